// Debian's Chromium, headless, as the page's tests, benchmark and screenshot start it: no sandbox
// (root in a container), no GPU, and none of the background traffic a closed network refuses.
import { chromium } from '../tests/web/node_modules/playwright-core/index.mjs';

export function launchChromium() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}
