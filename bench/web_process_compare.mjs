// The page's whole cost in the browser against a bare page: headless Chromium started afresh for
// each run, the CPU seconds per second of every one of its processes (from /proc), the page idle
// (pointer resting), pouring (the left button held at one place: the pile growing), steady (the
// same held 25 s first: the pile at its steady size) and full (1000 creatures biting, hundreds of
// messages), in alternating rounds.
// The bare page puts a white 640 x 480 ImageData on a canvas at each animation frame and does
// nothing else. Usage: node bench/web_process_compare.mjs [site,site...] [rounds] [seconds] [scenes]
// (VIEWPORT=WxH sets the window's size, 800x700 unless given).
import { mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchChromium } from '../scripts/chromium.mjs';
import { serve } from '../scripts/serve-web.mjs';

// Several sites, comma-separated (another build of the page, to compare before and after); a
// site may end in ?query, for the page's address (site?show-every-frame).
const sites = (process.argv[2] || 'build-web/site').split(',');
const rounds = Number(process.argv[3] || 5);
const seconds = Number(process.argv[4] || 8);
const scenes = (process.argv[5] || 'idle,pouring,steady,full').split(',');
// How long the steady scene holds the button before it measures: the pile has reached its size.
const kSteadyHoldMs = 25000;
// Room for the page's canvas at 1x; VIEWPORT=1400x1100 gives it room for 2x.
const [width, height] = (process.env.VIEWPORT || '800x700').split('x').map(Number);
const viewport = { width, height };

const barePage = `<!doctype html><canvas id="screen" width="640" height="480"></canvas><script>
const context = document.getElementById('screen').getContext('2d', { alpha: false });
const image = context.createImageData(640, 480);
image.data.fill(255);
let frames = 0;
function frame() { context.putImageData(image, 0, 0); frames++; requestAnimationFrame(frame); }
requestAnimationFrame(frame);
window.bareFrames = () => frames;
</script>`;

// Every thread's time on the CPU (schedstat, in nanoseconds: the bare page's handful of 10 ms
// ticks would move its ratios in steps) of all the descendants of a process alive now (not of
// the process itself), in seconds: the browser this script started, with every process of its own.
async function treeCpu(root) {
  const parents = new Map(), cpu = new Map();
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = await readFile(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), Number(fields[1]));
      let nanoseconds = 0;
      for (const task of await readdir(`/proc/${name}/task`)) {
        try {
          const schedstat = await readFile(`/proc/${name}/task/${task}/schedstat`, 'utf8');
          nanoseconds += Number(schedstat.split(' ')[0]);
        } catch { /* the thread ended while we looked */ }
      }
      cpu.set(Number(name), nanoseconds / 1e9);
    } catch { /* it ended while we looked */ }
  }
  let total = 0;
  for (const [pid, seconds] of cpu) {
    if (pid === root) continue;
    for (let p = pid; p > 1; p = parents.get(p)) {
      if (p === root) { total += seconds; break; }
      if (!parents.has(p)) break;
    }
  }
  return total;
}

async function measure(site, isGame, scene) {
  const [folder, query] = site.split('?');
  const server = await serve(folder);
  const browser = await launchChromium();
  const page = await browser.newPage({ viewport });
  await page.goto(`http://127.0.0.1:${server.address().port}/${query ? '?' + query : ''}`);
  if (isGame) {
    await page.waitForFunction(() => window.Quillomarsh && Quillomarsh.log().includes('first frame shown'));
    const box = await page.locator('#screen').boundingBox();
    const at = (x, y) => [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 480];
    if (scene === 'full') {
      const pour = async () => {
        await page.mouse.move(...at(100, 150));
        await page.mouse.down();
        for (let i = 0; i < 520; i += 10) {
          await page.mouse.move(...at(100 + (i * 7) % 440, 150));
          await page.waitForTimeout(160);
        }
        await page.mouse.up();
      };
      await pour();
      await page.mouse.move(...at(60, 20));
      await page.mouse.down();
      await page.waitForTimeout(60);
      await page.mouse.up();
      await pour();
    }
    if (scene === 'pouring' || scene === 'steady') {  // the left button held at one place: a birth every frame
      await page.mouse.move(...at(300, 100));
      await page.mouse.down();
      if (scene === 'steady') await page.waitForTimeout(kSteadyHoldMs);
    } else {
      await page.mouse.move(...at(600, 300));
    }
  } else {
    await page.waitForFunction(() => window.bareFrames && window.bareFrames() > 10);
  }
  await page.waitForTimeout(1000);
  const frames = () => page.evaluate(() => (window.Quillomarsh ? Quillomarsh.framesMade() : window.bareFrames()));
  const root = process.pid;  // the browser is this script's child
  const cpuBefore = await treeCpu(root), framesBefore = await frames(), from = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const elapsed = (Date.now() - from) / 1000;
  const result = { cpu: (await treeCpu(root) - cpuBefore) / elapsed, fps: (await frames() - framesBefore) / elapsed };
  if (isGame && (scene === 'pouring' || scene === 'steady')) await page.mouse.up();
  await browser.close();
  server.close();
  return result;
}

const bareFolder = await mkdtemp(join(tmpdir(), 'quillomarsh-bare-'));
await writeFile(join(bareFolder, 'index.html'), barePage);
const median = (v) => { const s = [...v].sort((a, b) => a - b); const n = s.length; return n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2; };
for (const scene of scenes) {
  const ratios = sites.map(() => []);
  const runs = [null, ...sites];  // null: the bare page
  for (let round = 1; round <= rounds; round++) {
    // Each round starts with another, so that drift in the machine's load falls on all.
    const figures = new Map();
    for (let i = 0; i < runs.length; i++) {
      const site = runs[(i + round - 1) % runs.length];
      const f = await measure(site ?? bareFolder, site !== null, scene);
      figures.set(site, f);
      console.log(`${scene} ${round} ${site ?? 'bare page'}: ${f.cpu.toFixed(4)} CPU-s/s, ${f.fps.toFixed(1)} frames/s`);
    }
    sites.forEach((site, i) => ratios[i].push(figures.get(site).cpu / figures.get(null).cpu));
  }
  sites.forEach((site, i) => console.log(`${scene}: ${site} / bare page, median ${median(ratios[i]).toFixed(3)} ` +
                                         `(rounds: ${ratios[i].map((r) => r.toFixed(3)).join(' ')})`));
}
await rm(bareFolder, { recursive: true });
