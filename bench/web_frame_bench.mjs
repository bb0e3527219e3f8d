// The frame in the browser: the web build in headless Chromium, filled with 1000 creatures
// (500 rooted grass, 500 dogs biting them: hundreds of messages, 30 lines shown), then the main
// thread's time per frame (game, conversion to the canvas, drawing) over 300 frames, and the
// heap before and after them. Usage: node bench/web_frame_bench.mjs [site folder]
import { openServedGame } from '../scripts/chromium.mjs';

const { page, at, close } = await openServedGame(process.argv[2] || 'build-web/site', { width: 1400, height: 1100 });
const frames = () => page.evaluate(() => Quillomarsh.framesMade());

// Pours for `count` frames along the field, moving the pointer as it goes.
async function pour(count) {
  await page.mouse.move(...at(100, 150));
  await page.mouse.down();
  for (let i = 0; i < count; i += 10) {
    await page.mouse.move(...at(100 + (i * 7) % 440, 150));
    await page.waitForTimeout(160);
  }
  await page.mouse.up();
}
await pour(520);  // grass; the first drops also roots while the rest fall
await page.mouse.move(...at(60, 20));
await page.mouse.down();
await page.waitForTimeout(60);
await page.mouse.up();
await pour(520);  // dogs, into the same stretch, until the pool is full
await page.mouse.move(...at(600, 300));
await page.waitForTimeout(3000);  // all landed: every dog on the ground, biting

const heapBefore = await page.evaluate(() => Quillomarsh.heapInUse());
const start = await frames();
await page.waitForTimeout(5500);
const times = (await page.evaluate(() => Quillomarsh.frameTimes())).slice(-300).sort((a, b) => a - b);
const heapAfter = await page.evaluate(() => Quillomarsh.heapInUse());
const pick = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
console.log(`frames measured: ${times.length} (${(await frames()) - start} since the scene was full)`);
console.log(`worker time per frame: median ${pick(0.5).toFixed(2)} ms, 95th percentile ` +
            `${pick(0.95).toFixed(2)} ms, longest ${times[times.length - 1].toFixed(2)} ms`);
console.log(`heap in use: ${heapBefore} bytes before, ${heapAfter} after (${heapAfter - heapBefore} allocated)`);
await close();
