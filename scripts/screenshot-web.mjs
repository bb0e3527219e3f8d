// Retakes docs/screenshot-web.png: the web build in headless Chromium with grass on stems and a
// dog on the ground. Usage: node scripts/screenshot-web.mjs (after make web)
import { openServedGame } from './chromium.mjs';

const { page, at, close } = await openServedGame('build-web/site', { width: 800, height: 560 });
async function click(x, y, ms = 40) {
  await page.mouse.move(...at(x, y));
  await page.mouse.down();
  await page.waitForTimeout(ms);
  await page.mouse.up();
}
for (const x of [160, 250, 330, 420]) await click(x, 80);
await page.waitForTimeout(2500);
await click(60, 20);
await click(520, 120);
await page.waitForTimeout(1200);
await page.mouse.move(...at(470, 250));
await page.mouse.down();
await page.waitForTimeout(30);
await page.screenshot({ path: 'docs/screenshot-web.png' });
await page.mouse.up();
await close();
