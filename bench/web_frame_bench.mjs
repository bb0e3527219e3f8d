// The frame in the browser: the web build in headless Chromium, in each scene the time the game
// takes a frame (game, conversion to the canvas, drawing: the worker's busy time between its
// waits, or the main thread's in a build that runs there) over 300 frames, and the heap before
// and after them. Scenes: pouring (the left button held at one place: the pile growing), steady
// (the same held 25 s first: the pile at its steady size) and full (1000 creatures: 500 rooted
// grass, 500 dogs biting them, hundreds of messages, 30 lines shown). Several builds may be
// given, comma-separated (the code before a change beside it), each run in turn in every scene.
// Usage: node bench/web_frame_bench.mjs [site,site...] [scenes]
import { openServedGame } from '../scripts/chromium.mjs';

const sites = (process.argv[2] || 'build-web/site').split(',');
const scenes = (process.argv[3] || 'pouring,steady,full').split(',');

async function measure(site, scene) {
  const { page, at, close } = await openServedGame(site, { width: 1400, height: 1100 });
  const frames = () => page.evaluate(() => Quillomarsh.framesMade());
  const heap = () => page.evaluate(() => (Quillomarsh.heapInUse ? Quillomarsh.heapInUse() : Module._webHeapInUse()));
  // Pours for `count` frames along the field, moving the pointer as it goes.
  const pour = async (count) => {
    await page.mouse.move(...at(100, 150));
    await page.mouse.down();
    for (let i = 0; i < count; i += 10) {
      await page.mouse.move(...at(100 + (i * 7) % 440, 150));
      await page.waitForTimeout(160);
    }
    await page.mouse.up();
  };
  if (scene === 'full') {
    await pour(520);  // grass; the first drops also roots while the rest fall
    await page.mouse.move(...at(60, 20));
    await page.mouse.down();
    await page.waitForTimeout(60);
    await page.mouse.up();
    await pour(520);  // dogs, into the same stretch, until the pool is full
    await page.mouse.move(...at(600, 300));
    await page.waitForTimeout(3000);  // all landed: every dog on the ground, biting
  } else {
    await page.mouse.move(...at(300, 100));
    await page.mouse.down();
    await page.waitForTimeout(scene === 'steady' ? 25000 : 1000);
  }
  const heapBefore = await heap();
  const start = await frames();
  await page.waitForTimeout(5500);
  const times = (await page.evaluate(() => Quillomarsh.frameTimes())).slice(-300).sort((a, b) => a - b);
  const heapAfter = await heap();
  const made = (await frames()) - start;
  await close();
  const pick = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
  return { count: times.length, made, median: pick(0.5), p95: pick(0.95), longest: times[times.length - 1],
           allocated: heapAfter - heapBefore };
}

for (const scene of scenes) {
  for (const site of sites) {
    const r = await measure(site, scene);
    console.log(`${scene} ${site}: ${r.count} frames measured (${r.made} made), time a frame: median ` +
                `${r.median.toFixed(2)} ms, 95th percentile ${r.p95.toFixed(2)} ms, longest ` +
                `${r.longest.toFixed(2)} ms; ${r.allocated} bytes allocated`);
  }
}
