// Debian's Chromium, headless, as the page's tests, benchmark and screenshot start it: no sandbox
// (root in a container), no GPU, and none of the background traffic a closed network refuses.
import { chromium } from '../tests/web/node_modules/playwright-core/index.mjs';
import { serve } from './serve-web.mjs';

export function launchChromium() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// Serves `folder`, opens the page in a fresh Chromium with this viewport and waits for its first
// frame. Gives the page, `at(x, y)` (the page position of screen pixel x, y as [x, y]) and
// `close()`.
export async function openServedGame(folder, viewport) {
  const server = await serve(folder);
  const browser = await launchChromium();
  const page = await browser.newPage({ viewport });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.Quillomarsh && Quillomarsh.log().includes('first frame shown'));
  const box = await page.locator('#screen').boundingBox();
  const at = (x, y) => [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 480];
  return { page, at, close: async () => { await browser.close(); server.close(); } };
}
