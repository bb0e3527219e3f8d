// The web build as a person uses it: served on localhost, opened in Debian's Chromium, driven by
// the mouse and by fingers, and judged by the canvas's pixels and the kit's log.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { cp, mkdtemp, readFile, rm, writeFile, mkdir } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { launchChromium } from '../../scripts/chromium.mjs';
import { serve } from '../../scripts/serve-web.mjs';

const site = resolve(process.env.QUILLOMARSH_SITE || 'build-web/site');
const output = resolve(process.env.QUILLOMARSH_WEB_OUTPUT || 'build-web/e2e-output');
let browser;
const open = [];  // servers and folders to close after each test

before(async () => {
  browser = await launchChromium();
  await mkdir(output, { recursive: true });
});
after(async () => { await browser.close(); });
afterEach(async () => {
  for (const close of open.splice(0)) await close();
});

// A copy of the site in a folder of the test's own, changed by `change`, served on a free port:
// its address, and the server and folder for a test that stops or changes them.
async function serveSite(change = async () => {}) {
  const folder = await mkdtemp(join(tmpdir(), 'quillomarsh-web-'));
  await cp(site, folder, { recursive: true });
  await change(folder);
  const server = await serve(folder);
  open.push(async () => {
    server.closeAllConnections();
    server.close();
    await rm(folder, { recursive: true, force: true });
  });
  return { url: `http://127.0.0.1:${server.address().port}/`, server, folder };
}

async function startSite(change) {
  return (await serveSite(change)).url;
}

// Reads the canvas inside the page: colours of screen pixels, counts, and a checksum. The game's
// worker draws on the canvas and has its pixels: each of these answers in a promise.
const kHelpers = () => {
  window.screenPixels = () => Quillomarsh.canvasPixels();
  window.pixelAt = async (x, y) => {
    const d = await window.screenPixels(), i = (y * 640 + x) * 4;
    return [d[i], d[i + 1], d[i + 2]];
  };
  // Pixels within `tolerance` of the colour in x0..x1, y0..y1.
  window.countColour = async (rgb, x0, y0, x1, y1, tolerance = 24) => {
    const d = await window.screenPixels();
    let n = 0;
    for (let y = y0; y <= y1; y++)
      for (let x = x0; x <= x1; x++) {
        const i = (y * 640 + x) * 4;
        if (Math.abs(d[i] - rgb[0]) <= tolerance && Math.abs(d[i + 1] - rgb[1]) <= tolerance &&
            Math.abs(d[i + 2] - rgb[2]) <= tolerance) n++;
      }
    return n;
  };
  // Columns in x0..x1 where the dark green stem rises from the bottom edge: ten rows of exactly
  // its colour (a 16-bit (0, 127, 0)) above row 479. Only a stem has that shape there.
  window.stemColumns = async (x0 = 0, x1 = 639) => {
    const d = await window.screenPixels(), columns = [];
    for (let x = x0; x <= x1; x++) {
      let run = 0;
      for (let y = 479; y >= 440; y--) {
        const i = (y * 640 + x) * 4;
        run = d[i] === 0 && d[i + 1] === 125 && d[i + 2] === 0 ? run + 1 : 0;
        if (run >= 10) { columns.push(x); break; }
      }
    }
    return columns;
  };
  window.checksum = async () => {
    const d = await window.screenPixels();
    let h = 0;
    for (let i = 0; i < d.length; i += 4) h = (h * 31 + d[i] + d[i + 1] * 7 + d[i + 2] * 13) | 0;
    return h;
  };
};

async function openGame(url, contextOptions = {}) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 1100 }, ...contextOptions });
  open.push(() => context.close());
  const page = await context.newPage();
  await page.addInitScript(kHelpers);
  await page.goto(url);
  await waitFor(page, () => (window.Quillomarsh && Quillomarsh.log().includes('first frame shown')));
  return page;
}

async function waitFor(page, predicate, arg, limit = 10000) {
  const deadline = Date.now() + limit;
  for (;;) {
    if (await page.evaluate(predicate, arg)) return;
    if (Date.now() > deadline) {
      await page.screenshot({ path: join(output, `${Date.now()}.png`) }).catch(() => {});
      throw new Error(`timed out waiting for ${predicate}`);
    }
    await page.waitForTimeout(30);
  }
}

// The page position of screen pixel x, y (its centre).
async function at(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  return { x: box.x + (x + 0.5) * box.width / 640, y: box.y + (y + 0.5) * box.height / 480 };
}

// Waits until the program has made `count` more frames: what a held button or finger did in
// them has happened, however fast the machine is.
async function framesPass(page, count = 3) {
  const made = await page.evaluate(() => Quillomarsh.framesMade());
  await waitFor(page, async ([made, count]) => (await Quillomarsh.framesMade()) >= made + count, [made, count]);
}

async function press(page, x, y, button = 'left', until = null) {
  const p = await at(page, x, y);
  await page.mouse.move(p.x, p.y);
  await page.mouse.down({ button });
  if (until) await waitFor(page, until);
  else await framesPass(page);
  await page.mouse.up({ button });
}

const log = (page) => page.evaluate(() => Quillomarsh.log());

test('shows a 640 x 480 white field with its buttons, crisp', async () => {
  const page = await openGame(await startSite());
  const p = await at(page, 600, 400);
  await page.mouse.move(p.x, p.y);
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('screen');
    return { w: c.width, h: c.height, rendering: getComputedStyle(c).imageRendering };
  });
  assert.deepEqual([canvas.w, canvas.h], [640, 480]);
  assert.equal(canvas.rendering, 'pixelated');
  const box = await page.locator('#screen').boundingBox();
  assert.equal(box.width, 1280, 'enlarged by the whole factor the page has room for');
  // The pointer sprite starts at the top left corner: judge the field once it has followed the
  // mouse to 600, 400.
  await waitFor(page, async () => (await countColour([255, 255, 255], 570, 370, 630, 430, 8)) < 1000);
  await waitFor(page, async () => (await countColour([0, 255, 0], 0, 0, 38, 38)) === 39 * 39);
  assert.equal(await page.evaluate(() => countColour([255, 0, 0], 40, 0, 78, 38)), 4 * 39 - 4);
  assert.equal(await page.evaluate(() => countColour([0, 0, 255], 80, 0, 118, 38)), 4 * 39 - 4);
  assert.equal(await page.evaluate(() => countColour([255, 255, 255], 0, 41, 300, 150, 8)), 301 * 110);
});

test('the pointer sprite follows the mouse', async () => {
  const page = await openGame(await startSite());
  for (const [x, y] of [[150, 240], [500, 240]]) {
    const p = await at(page, x, y);
    await page.mouse.move(p.x, p.y);
    await waitFor(page, async ([x, y]) => (await countColour([255, 255, 255], x - 30, y - 30, x + 30, y + 30, 8)) < 1000, [x, y]);
  }
  assert.equal(await page.evaluate(() => countColour([255, 255, 255], 100, 200, 200, 280, 8)), 101 * 81,
               'the sprite left its old place');
});

test('a click pours grass that falls, roots and grows a dark-green stem', async () => {
  const page = await openGame(await startSite());
  await press(page, 300, 100);
  const away = await at(page, 600, 100);
  await page.mouse.move(away.x, away.y);
  await waitFor(page, async () => (await stemColumns(300, 340)).length > 0);
  assert.deepEqual(await page.evaluate(() => stemColumns(300, 340)), [316]);
  assert.match(await log(page), /sprite "ubo1\.jpg" loaded: 32x50/);
});

test('the red button makes dogs that walk the bottom without a stem', async () => {
  const page = await openGame(await startSite());
  // Held until it shows selected: filled below the birth messages written over its top.
  await press(page, 60, 20, 'left', async () => (await countColour([255, 0, 0], 41, 17, 77, 37)) === 37 * 21);
  await press(page, 400, 100);
  const away = await at(page, 600, 100);
  await page.mouse.move(away.x, away.y);
  await waitFor(page, async () => (await countColour([255, 255, 255], 380, 440, 440, 479, 8)) < 2000);
  const before = await page.evaluate(() => checksum());
  await waitFor(page, async (b) => (await checksum()) !== b, before);
  await framesPass(page, 90);  // a second and a half of walking
  // The click on the red button itself dropped a grass (its stem at x 76); nothing else roots.
  assert.deepEqual(await page.evaluate(async () => (await stemColumns()).filter((x) => x < 69 || x > 84)), []);
});

test('holding the right button removes every creature', async () => {
  const page = await openGame(await startSite());
  await press(page, 200, 100);
  await press(page, 450, 200);
  await waitFor(page, async () => (await stemColumns()).length >= 2);
  await press(page, 560, 300, 'right',
              async () => (await stemColumns()).length === 0 && (await countColour([255, 255, 255], 0, 446, 639, 479, 8)) === 640 * 34);
});

// Touches through the DevTools protocol, as a touch screen gives them, on one session a page.
const sessions = new WeakMap();
async function touch(page, type, points) {
  if (!sessions.has(page)) sessions.set(page, await page.context().newCDPSession(page));
  const touchPoints = [];
  for (const [x, y] of points) touchPoints.push(await at(page, x, y));
  await sessions.get(page).send('Input.dispatchTouchEvent', { type, touchPoints });
}

test('one finger pours creatures and two fingers remove them, with the page held still', async () => {
  const page = await openGame(await startSite(), { hasTouch: true });
  await touch(page, 'touchStart', [[200, 100]]);
  await framesPass(page);
  await touch(page, 'touchEnd', []);
  await waitFor(page, async () => (await stemColumns()).includes(216));
  await touch(page, 'touchStart', [[500, 300], [540, 300]]);
  await waitFor(page, async () => (await stemColumns()).length === 0 && (await countColour([255, 255, 255], 0, 446, 639, 479, 8)) === 640 * 34);
  await touch(page, 'touchEnd', []);
  assert.equal(await page.evaluate(() => window.scrollX + window.scrollY), 0);
});

test('on an upright phone the canvas fits the width, never scrolls, and a finger lands true', async () => {
  const page = await openGame(await startSite(), {
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const box = await page.locator('#screen').boundingBox();
  assert.ok(box.width <= 390 && box.width >= 380, `canvas ${box.width} wide on a 390 wide screen`);
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth));
  await touch(page, 'touchStart', [[300, 200]]);
  await framesPass(page);
  await touch(page, 'touchEnd', []);
  await waitFor(page, async () => (await stemColumns(280, 350)).length > 0);
  assert.deepEqual(await page.evaluate(() => stemColumns(280, 350)), [316]);
  await page.setViewportSize({ width: 844, height: 390 });  // turned on its side
  await waitFor(page, () => document.getElementById('screen').getBoundingClientRect().bottom <= 390);
  const turned = await page.locator('#screen').boundingBox();
  assert.ok(turned.height <= 390 && turned.y + turned.height <= 390, 'it re-fits the turned screen');
});

test('a hidden or unfocused page runs no frames until it comes back', async () => {
  const page = await openGame(await startSite());
  await press(page, 300, 100);
  for (const [leave, back] of [
    [() => { document.hasFocus = () => false; window.dispatchEvent(new Event('blur')); },
     () => { document.hasFocus = () => true; window.dispatchEvent(new Event('focus')); }],
    [() => { Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
             document.dispatchEvent(new Event('visibilitychange')); },
     () => { Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
             document.dispatchEvent(new Event('visibilitychange')); }]]) {
    const pauses = (await log(page)).split('paused: window inactive').length;
    await page.evaluate(leave);
    await waitFor(page, (n) => Quillomarsh.log().split('paused: window inactive').length > n, pauses);
    const still = await page.evaluate(() => checksum());
    const made = await page.evaluate(() => Quillomarsh.framesMade());
    // Ninety of the browser's own frames: running, the program would have made as many, and the
    // fall and the blinks would show.
    await page.evaluate(() => new Promise((done) => {
      let n = 0;
      const tick = () => (++n >= 90 ? done() : requestAnimationFrame(tick));
      requestAnimationFrame(tick);
    }));
    assert.equal(await page.evaluate(() => Quillomarsh.framesMade()), made, 'frames ran while paused');
    assert.equal(await page.evaluate(() => checksum()), still, 'the screen changed while paused');
    await page.evaluate(back);
    await waitFor(page, async (s) => (await checksum()) !== s, still);
    const text = await log(page);
    const pausedAt = [...text.matchAll(/paused: window inactive at frame (\d+)/g)].pop();
    const resumedAt = [...text.matchAll(/resumed after [\d.]+ s at frame (\d+)/g)].pop();
    assert.ok(pausedAt && resumedAt, text);
    assert.equal(resumedAt[1], pausedAt[1], 'no frame ran from the pause to its end');
  }
});

// With the pointer resting, the pictures the canvas shows over three seconds (the pointer sprite
// and its blink, which lasts two frames), by checksum, and a screenshot of the page's canvas
// showing the resting one.
async function idlePictures(url) {
  const page = await openGame(url);
  const p = await at(page, 300, 250);
  await page.mouse.move(p.x, p.y);
  await framesPass(page);
  const sums = new Set();
  let shot = null, resting = null;
  const until = Date.now() + 3000;
  while (Date.now() < until || sums.size < 2) {
    const sum = await page.evaluate(() => checksum());
    sums.add(sum);
    if (shot === null) {
      const taken = await page.locator('#screen').screenshot();
      if (await page.evaluate(() => checksum()) === sum) [shot, resting] = [taken, sum];
    }
    if (Date.now() > until + 10000) break;
  }
  const counts = await page.evaluate(async () => [await Quillomarsh.framesMade(), await Quillomarsh.framesShown()]);
  const text = await log(page);
  await page.context().close();
  return { sums: [...sums].sort(), shot, resting, made: counts[0], shown: counts[1], log: text };
}

test('frames that repeat the last one are not put again, and the page shows the same', async () => {
  const url = await startSite();
  const every = await idlePictures(url + '?show-every-frame');
  const skipping = await idlePictures(url);
  assert.equal(every.sums.length, 2, 'the pointer sprite and its blink');
  assert.deepEqual(skipping.sums, every.sums);
  assert.equal(skipping.resting, every.resting);
  assert.ok(skipping.shot.equals(every.shot), 'the screenshots differ');
  assert.match(every.log, /every frame is shown/);
  assert.ok(every.shown >= every.made, `${every.shown} of ${every.made} frames put`);
  assert.equal(skipping.log.split('unchanged frames are skipped').length, 2, skipping.log);
  assert.ok(skipping.shown < skipping.made / 5, `${skipping.shown} of ${skipping.made} frames put`);
});

// While grass pours, each frame is put only where it changed; the canvas shows the whole frame
// all the same (paused, it holds the last one put).
test('while grass pours only what changed is put, and the canvas shows all of the frame', async () => {
  const page = await openGame(await startSite());
  const p = await at(page, 300, 100);
  await page.mouse.move(p.x, p.y);
  await page.mouse.down();
  await framesPass(page, 10);
  const [shownBefore, putBefore] = await page.evaluate(async () => [await Quillomarsh.framesShown(), await Quillomarsh.pixelsPut()]);
  await framesPass(page, 60);
  const [shown, put] = await page.evaluate(async () => [await Quillomarsh.framesShown(), await Quillomarsh.pixelsPut()]);
  const pauses = (await log(page)).split('paused: window inactive').length;
  await page.evaluate(() => { document.hasFocus = () => false; window.dispatchEvent(new Event('blur')); });
  await waitFor(page, (n) => Quillomarsh.log().split('paused: window inactive').length > n, pauses);
  await page.mouse.up();
  const perFrame = (put - putBefore) / (shown - shownBefore);
  assert.ok(shown - shownBefore >= 50, `${shown - shownBefore} frames put while pouring`);
  assert.ok(perFrame < 640 * 480 / 4, `${perFrame} pixels put a frame while pouring`);
  const differing = await page.evaluate(async () => {
    const canvas = await window.screenPixels(), back = await Quillomarsh.backBufferRgba();
    let n = 0;
    for (let i = 0; i < back.length; i++) n += canvas[i] !== back[i] ? 1 : 0;
    return n;
  });
  assert.equal(differing, 0, 'the canvas does not show the frame the program made');
});

test('a second tab of the page refuses to run and says so, while the first runs on', async () => {
  const url = await startSite();
  const first = await openGame(url);
  const second = await first.context().newPage();
  await second.goto(url);
  await waitFor(second, () => document.documentElement.dataset.exit === '255');
  assert.match(await second.locator('#note').innerText(), /already running/);
  assert.equal(await second.evaluate(() => Quillomarsh.log()), '', 'the refused tab kept no log');
  await first.bringToFront();
  await press(first, 300, 100);
  await waitFor(first, async () => (await stemColumns(300, 340)).length > 0);
});

test('missing and broken sprites are refused with a log line and the game runs on', async () => {
  const url = await startSite(async (folder) => {
    await rm(join(folder, 'ubo1.jpg'));
    await writeFile(join(folder, 'ubo2.jpg'), 'these are not the sprites you are looking for\n');
    await writeFile(join(folder, 'ubo3.jpg'), Buffer.from([0xFF, 0xD8, 0xFF, 0xE0, 0x00]));
  });
  const page = await openGame(url);
  const text = await log(page);
  assert.match(text, /sprite "ubo1\.jpg" refused: cannot open: No such file or directory/);
  assert.match(text, /sprite "ubo2\.jpg" refused: not a usable JPEG: Not a JPEG file: starts with 0x74 0x68/);
  assert.match(text, /sprite "ubo3\.jpg" refused: not a usable JPEG: Premature end of JPEG file/);
  assert.match(text, /sprite "ubo4\.jpg" loaded/);
  await press(page, 300, 100);
  await waitFor(page, async () => (await stemColumns(300, 340)).length > 0);
});

// A second button pressed or let go while another is held comes as a pointermove: the buttons
// the kit reads follow every event, in either order of a chord.
for (const [first, second] of [['left', 'right'], ['right', 'left']]) {
  test(`a chord of ${first} then ${second}, let go in the same order, leaves no button held`, async () => {
    const page = await openGame(await startSite());
    const bit = { left: 1, right: 2 };
    const held = async (want) => {
      await waitFor(page, (want) => Quillomarsh.heldButtons() === want, want);
    };
    const p = await at(page, 300, 200);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down({ button: first });
    await held(bit[first]);
    await page.mouse.down({ button: second });
    await held(3);
    await page.mouse.up({ button: first });
    await held(bit[second]);
    await page.mouse.up({ button: second });
    await held(0);
    // And nothing pours on: frames pass with no birth message.
    await framesPass(page, 10);
    assert.equal(await page.evaluate(() => Quillomarsh.heldButtons()), 0);
  });
}

// The picture of the largest size a sprite may have takes memory the page grows to give.
test('a sprite of 4096 x 4096 loads and the game runs on', async () => {
  const url = await startSite(async (folder) => {
    await cp(resolve('tests/data/jpeg/largest.jpg'), join(folder, 'ubo1.jpg'));
  });
  const page = await openGame(url);
  assert.match(await log(page), /sprite "ubo1\.jpg" loaded: 4096x4096/);
  // A creature dropped at 300, 100 covers all below and right of it in the picture's one colour.
  await press(page, 300, 100);
  await waitFor(page, async () => (await countColour([200, 120, 40], 300, 150, 639, 479, 16)) > 300 * 300);
});

// A camera's sideways picture is drawn as stored, as every kit draws it, not turned as its Exif
// orientation says.
test('a sprite with an Exif orientation is drawn as stored', async () => {
  const url = await startSite(async (folder) => {
    for (const name of ['ubo3.jpg', 'ubo4.jpg'])
      await cp(resolve('tests/data/jpeg/exif-rotated.jpg'), join(folder, name));
  });
  const page = await openGame(url);
  assert.match(await log(page), /sprite "ubo3\.jpg" loaded: 128x128/);
  // The pointer sprite's pixel (5, 5) and (5, 120): the picture's colour (2x, 2y, 255 - x - y/2)
  // there, where a turned picture would show another.
  const p = await at(page, 400, 300);
  await page.mouse.move(p.x, p.y);
  const left = 400 - 148, top = 300 - 145;
  await waitFor(page, async ([x, y]) => (await countColour([10, 10, 250], x, y, x, y, 16)) === 1, [left + 5, top + 5]);
  assert.equal(await page.evaluate(([x, y]) => countColour([10, 240, 190], x, y, x, y, 16), [left + 5, top + 120]), 1);
});

// A browser that lacks what the page needs (an OffscreenCanvas for the game's worker to draw
// on, WebAssembly's vectors) is told so on the page, and no game starts.
for (const [lacking, take] of [
  ['an OffscreenCanvas', () => { delete HTMLCanvasElement.prototype.transferControlToOffscreen; }],
  ["WebAssembly's vectors", () => { WebAssembly.validate = () => false; }]]) {
  test(`a browser without ${lacking} is told it needs a newer one`, async () => {
    const context = await browser.newContext({ viewport: { width: 1400, height: 1100 } });
    open.push(() => context.close());
    const page = await context.newPage();
    await page.addInitScript(take);
    await page.goto(await startSite());
    await waitFor(page, () => !document.getElementById('note').hidden);
    assert.match(await page.locator('#note').innerText(), /needs a newer browser: Chrome or Edge 91, Firefox 105 or Safari 16\.4/);
    assert.equal(await page.evaluate(() => Quillomarsh.log()), '');
  });
}

// The screen is kept awake while the game runs, and let sleep while it is paused.
test('a wake lock is held while playing and let go while paused', async () => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 1100 } });
  open.push(() => context.close());
  const page = await context.newPage();
  await page.addInitScript(() => {
    window.wakeLocks = [];  // what the page asked for and let go, in order
    Object.defineProperty(navigator, 'wakeLock', { configurable: true, value: {
      request: async (type) => {
        window.wakeLocks.push('request ' + type);
        const listeners = [];
        return { release: async () => { window.wakeLocks.push('release'); listeners.forEach((f) => f()); },
                 addEventListener: (name, f) => listeners.push(f) };
      } } });
  });
  await page.addInitScript(kHelpers);
  await page.goto(await startSite());
  await waitFor(page, () => window.Quillomarsh && Quillomarsh.log().includes('first frame shown'));
  await waitFor(page, () => wakeLocks.join() === 'request screen');
  await page.evaluate(() => { document.hasFocus = () => false; window.dispatchEvent(new Event('blur')); });
  await waitFor(page, () => wakeLocks.join() === 'request screen,release');
  await page.evaluate(() => { document.hasFocus = () => true; window.dispatchEvent(new Event('focus')); });
  await waitFor(page, () => wakeLocks.join() === 'request screen,release,request screen');
});

// Installable: a manifest with a name, large icons and a window of its own; and after one visit
// its service worker has the whole site, so that it opens and plays with the server gone.
test('the page is an installable app that plays offline after one visit', async () => {
  const { url, server } = await serveSite();
  const page = await openGame(url);
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    return (await fetch(link.href)).json();
  });
  assert.equal(manifest.name, 'Quillomarsh');
  assert.equal(manifest.display, 'standalone');
  assert.ok(manifest.icons.some((icon) => icon.sizes === '512x512'), 'an icon of 512 pixels');
  for (const icon of manifest.icons) {
    const size = await page.evaluate(async (src) => {
      const bitmap = await createImageBitmap(await (await fetch(src)).blob());
      return `${bitmap.width}x${bitmap.height}`;
    }, icon.src);
    assert.equal(size, icon.sizes, icon.src);
  }
  await waitFor(page, () => navigator.serviceWorker.controller !== null);
  server.closeAllConnections();
  server.close();
  await page.reload();
  await waitFor(page, () => window.Quillomarsh && Quillomarsh.log().includes('first frame shown'));
  assert.match(await log(page), /sprite "ubo1\.jpg" loaded/);
  await press(page, 300, 100);
  await waitFor(page, async () => (await stemColumns(300, 340)).length > 0);
});

// The service worker keeps what the page fetched to play from the browser's own copy: a first
// visit downloads each file once, and a file it keeps that the server has changed since (another
// build's) is fetched afresh, not kept.
test('a first visit downloads each file once, and the offline copy is of this build', async () => {
  const { url, server, folder } = await serveSite();
  const sent = [];
  server.on('request', (request, response) => {
    response.on('finish', () => sent.push([request.url, response.statusCode]));
  });
  const page = await openGame(url);
  await waitFor(page, () => navigator.serviceWorker.controller !== null);
  const whole = sent.filter(([, status]) => status === 200).map(([path]) => path).sort();
  assert.deepEqual(whole.filter((path, i) => whole.indexOf(path) !== i), [], `downloaded twice: ${whole}`);
  for (const file of ['/', '/page.js', '/game.js', '/game.wasm', '/ubo1.jpg', '/ubo4.jpg'])
    assert.ok(whole.includes(file), `${file} never came: ${whole}`);
  const kept = await page.evaluate(async () => {
    const cache = await caches.open((await caches.keys())[0]);
    return (await cache.keys()).map((request) => new URL(request.url).pathname).sort();
  });
  for (const file of ['/index.html', '/page.js', '/game.js', '/game.wasm', '/ubo1.jpg', '/ubo4.jpg'])
    assert.ok(kept.includes(file), `${file} not kept: ${kept}`);
  // Another visit, in a browser whose cache holds a sprite the server has changed since: the
  // worker that keeps this build's files fetches it again rather than keep what it holds.
  const second = await browser.newContext({ viewport: { width: 1400, height: 1100 } });
  open.push(() => second.close());
  const other = await second.newPage();
  await other.goto(url + '?replay=nosuch.qmr');
  await waitFor(other, () => document.documentElement.dataset.exit === '255');
  const sprite = join(folder, 'ubo2.jpg');
  const original = await readFile(sprite);
  await writeFile(sprite, Buffer.concat([original, Buffer.from('changed')]));
  await other.evaluate(() => fetch('ubo2.jpg'));  // the browser's copy is now the changed one
  await writeFile(sprite, original);
  await other.evaluate(() => navigator.serviceWorker.register('service-worker.js'));
  await waitFor(other, () => Promise.race([navigator.serviceWorker.ready.then(() => true),
                                            new Promise((done) => setTimeout(() => done(false), 500))]));
  const size = await other.evaluate(async () => {
    const cache = await caches.open((await caches.keys())[0]);
    return (await (await cache.match('ubo2.jpg')).arrayBuffer()).byteLength;
  });
  assert.equal(size, original.length, 'the service worker kept another build\'s sprite');
});

// A new build's worker keeps its files in a cache of its own and removes the old build's.
test('a new build of the page replaces the cache of the old', async () => {
  const { url, folder } = await serveSite();
  const page = await openGame(url);
  await waitFor(page, () => navigator.serviceWorker.controller !== null);
  const [old] = await page.evaluate(() => caches.keys());
  assert.match(old, /^quillomarsh-[0-9a-f]{16}$/);
  const worker = join(folder, 'service-worker.js');
  await writeFile(worker, (await readFile(worker, 'utf8')).replace(old, 'quillomarsh-0123456789abcdef'));
  await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
  await waitFor(page, () => caches.keys().then((names) => names.join() === 'quillomarsh-0123456789abcdef'));
});

// The shared table of sprite files, which every kit's decoder is held to, through the page and
// the core's libjpeg: four at a time as the four sprites, each loaded or refused as the table
// says (tests/web/write_sprite_cases.cpp writes them).
test('the sprite files of the shared table load or are refused as on every kit', async () => {
  const folder = process.env.QUILLOMARSH_SPRITE_CASES || 'build-web/sprite-cases';
  const cases = JSON.parse(await readFile(join(folder, 'cases.json'), 'utf8'));
  assert.ok(cases.length > 20, 'the table was not written');
  for (let first = 0; first < cases.length; first += 4) {
    const group = cases.slice(first, first + 4);
    const url = await startSite(async (site) => {
      for (const [i, c] of group.entries()) await cp(join(folder, c.file), join(site, `ubo${i + 1}.jpg`));
    });
    const page = await openGame(url);
    const text = await log(page);
    for (const [i, c] of group.entries()) {
      const name = `sprite "ubo${i + 1}.jpg" `;
      const line = text.split('\n').find((l) => l.includes(name)) || '';
      const verdict = line.slice(line.indexOf(name) + name.length);
      if (c.loads) {
        assert.match(verdict, /^loaded: /, `${c.file}: ${line}`);
      } else {
        assert.ok(verdict.startsWith('refused: ' + c.startsWith), `${c.file}: ${line}`);
        if (c.says) assert.ok(verdict.includes(c.says), `${c.file}: ${line}`);
      }
    }
    await page.context().close();
  }
});

// A replay's verdict, as the page's log has it, once it has one.
async function verdict(page, limit = 60000) {
  await waitFor(page, () => /replay: (all|frame|stopped)|cannot replay/.test(Quillomarsh.log()), undefined, limit);
  return (await log(page)).split('\n').find((l) => /replay: |cannot replay/.test(l));
}

// Opens a replay on the page without waiting for a first frame, which a refused one never has.
async function openReplay(url) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 1100 } });
  open.push(() => context.close());
  const page = await context.newPage();
  await page.addInitScript(kHelpers);
  await page.goto(url);
  return page;
}

// A session played with the mouse on the page, saved with Save replay, plays back on the page
// with every frame matched; the file and the sprites go where another kit's test plays them.
test('a session saved with Save replay plays back with every frame matched', async () => {
  const { url, folder } = await serveSite();
  const page = await openGame(url);
  await press(page, 200, 100);
  await press(page, 450, 200);
  await waitFor(page, async () => (await stemColumns()).length >= 2);
  await press(page, 60, 20);  // the red button: dogs
  await press(page, 350, 150);
  await press(page, 560, 300, 'right', async () => (await stemColumns()).length === 0);
  await framesPass(page, 60);  // a block of frames is whole: Save replay holds them
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-replay')]);
  assert.equal(download.suggestedFilename(), 'quillomarsh.qmr');
  await download.saveAs(join(folder, 'session.qmr'));
  const keep = process.env.QUILLOMARSH_E2E_KEEP_RECORDING;
  if (keep) {
    await mkdir(keep, { recursive: true });
    for (const name of ['session.qmr', 'ubo1.jpg', 'ubo2.jpg', 'ubo3.jpg', 'ubo4.jpg']) await cp(join(folder, name), join(keep, name));
  }
  await page.context().close();
  const replay = await openReplay(url + '?replay=session.qmr&fast');
  assert.match(await verdict(replay), /replay: all \d+ frames matched/);
  assert.match(await replay.locator('#note').innerText(), /^replay: all \d+ frames matched$/);
});

// Play replay… takes a file from the machine, and the page plays it.
test('Play replay… plays the file it is given', async () => {
  const { url, folder } = await serveSite();
  const page = await openGame(url);
  await press(page, 300, 100);
  await framesPass(page, 70);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-replay')]);
  const saved = join(folder, 'mine.qmr');
  await download.saveAs(saved);
  await page.locator('#replay-file').setInputFiles(saved);
  await page.waitForURL(/replay=mine\.qmr/);
  assert.match(await verdict(page), /replay: all \d+ frames matched/);
});

// A replay file of `frames` frames (docs/replay.md), each reading the pointer a step on and the
// buttons `buttonReads` times, with pictures no frame will match: the reader takes it whole, and
// the verdict names its first frame.
function replayFile(frames, buttonReads) {
  const bytes = [];
  const little = (value, count) => { for (let i = 0; i < count; i++) bytes.push(Number((BigInt(value) >> BigInt(8 * i)) & 255n)); };
  const check = (from) => {
    let hash = 0xcbf29ce484222325n;
    for (let i = from; i < bytes.length; i++) hash = ((hash ^ BigInt(bytes[i])) * 0x100000001b3n) & 0xffffffffffffffffn;
    return hash;
  };
  for (const c of 'QMREPLAY') bytes.push(c.charCodeAt(0));
  little(1, 2); little(640, 2); little(480, 2); little(12345, 8);
  bytes.push(5, ...[...'1.0.0'].map((c) => c.charCodeAt(0)), 0);
  little(check(0), 8);
  for (let f = 0; f < frames; f += 60) {
    const block = bytes.length, count = Math.min(60, frames - f);
    bytes.push(0x46, count, 0, 0, 0, 0);
    for (let i = 0; i < count; i++) {
      bytes.push(0x11, (f + i) % 2 ? 2 : 4, 1);  // a step of +1 or +2 right, -1 down
      for (let b = 0; b < buttonReads; b++) bytes.push((f + i + b) % 3);
      bytes.push(0x30);
      little(f + i + 1, 8);
    }
    const length = bytes.length - block - 6;
    for (let i = 0; i < 4; i++) bytes[block + 2 + i] = (length >> (8 * i)) & 255;
    // The block's check over its bytes, from its F.
    let hash = 0xcbf29ce484222325n;
    for (let i = block; i < bytes.length; i++) hash = ((hash ^ BigInt(bytes[i])) * 0x100000001b3n) & 0xffffffffffffffffn;
    little(hash, 8);
  }
  const end = bytes.length;
  bytes.push(0x45); little(frames, 8); little(check(end), 8);
  return Buffer.from(bytes);
}

// Play replay… hands the file to the page it starts again as through IndexedDB, which takes an
// hour's session whole: 216000 frames in more than the 3.75 MiB the tab's session storage took.
test('Play replay… plays an hour-long session', async () => {
  const { url, folder } = await serveSite();
  const file = replayFile(216000, 8);
  assert.ok(file.length > 4 * 1024 * 1024, `${file.length} bytes`);
  await writeFile(join(folder, 'hour.qmr'), file);
  const page = await openGame(url);
  await page.locator('#replay-file').setInputFiles(join(folder, 'hour.qmr'));
  await page.waitForURL(/replay=hour\.qmr/);
  assert.match(await verdict(page), /replay: frame 1 of 216000 differs from the recording/, await log(page));
  assert.match(await log(page), /replaying hour\.qmr: 216000 frames recorded by Quillomarsh 1\.0\.0/);
});

test('a file the page cannot replay says why on the page', async () => {
  const url = await startSite(async (site) => { await writeFile(join(site, 'notes.qmr'), 'not a replay'); });
  for (const [name, why] of [['nosuch.qmr', 'cannot open: No such file or directory'], ['notes.qmr', 'not a replay file'],
                             ['https://example.com/x.qmr', "cannot open: only a file of the page's own site"]]) {
    const page = await openReplay(url + '?replay=' + encodeURIComponent(name));
    assert.ok((await verdict(page)).includes(`cannot replay ${name}: ${why}`), await log(page));
    await waitFor(page, () => document.documentElement.dataset.exit === '255');
    assert.ok((await page.locator('#note').innerText()).includes(`cannot replay ${name}: ${why}`));
    await page.context().close();
  }
});

// A name that resolves, as fetch resolves it, to another site or to no site at all is refused
// before anything is fetched: each a way a name can look like a path and not be one. A path of
// the page's own site still plays.
test('a ?replay= name of another site is refused, however it is written', async () => {
  const url = await startSite();
  const kRefused = "only a file of the page's own site can be read";
  const cases = [
    ['https://evil.example/x.qmr', 'an address'],
    ['HTTPS://evil.example/x.qmr', 'an address in capitals'],
    ['//evil.example/x.qmr', 'a path of another host'],
    ['%5C%5Cevil.example/x.qmr', 'two backslashes'],
    ['/%5Cevil.example/x.qmr', 'a slash and a backslash'],
    ['%20//evil.example/x.qmr', 'a space before two slashes'],
    ['%09//evil.example/x.qmr', 'a tab before two slashes'],
    ['%0A//evil.example/x.qmr', 'a line break before two slashes'],
    ['/%09/evil.example/x.qmr', 'a tab between two slashes'],
    ['%20data:,x', 'a data: address after a space'],
    ['blob:' + url + 'x', 'a blob: address'],
    ['javascript:alert(1)', 'a javascript: address'],
  ];
  for (const [raw, what] of cases) {
    const context = await browser.newContext({ viewport: { width: 1400, height: 1100 } });
    open.push(() => context.close());
    const elsewhere = [];
    context.on('request', (request) => {
      if (!request.url().startsWith(url)) elsewhere.push(request.url());
    });
    const page = await context.newPage();
    await page.goto(url + '?replay=' + raw + '&fast');
    const line = await verdict(page);
    assert.ok(line.includes('cannot replay ') && line.endsWith(kRefused), `${what} (${raw}): ${line}`);
    await waitFor(page, () => document.documentElement.dataset.exit === '255');
    assert.deepEqual(elsewhere, [], `${what} (${raw}) fetched from elsewhere`);
    await context.close();
  }
  // Paths of the page's own site, however written, are fetched there: here a file that is not
  // there, so the server's answer is what is told.
  for (const raw of ['nosuch.qmr', './nosuch.qmr', '/nosuch.qmr', encodeURIComponent(url + 'nosuch.qmr')]) {
    const page = await openReplay(url + '?replay=' + raw);
    assert.ok((await verdict(page)).endsWith('No such file or directory'), raw);
    await page.context().close();
  }
});

// A session recorded on another kit (X11, Wayland, Windows) plays back on the page with every
// frame matched, over the sprites it was made with.
test('a recording made elsewhere plays back with every frame matched', { skip: !process.env.QUILLOMARSH_E2E_REPLAY }, async () => {
  const from = process.env.QUILLOMARSH_E2E_REPLAY;
  const url = await startSite(async (site) => {
    for (const name of ['session.qmr', 'ubo1.jpg', 'ubo2.jpg', 'ubo3.jpg', 'ubo4.jpg']) await cp(join(from, name), join(site, name));
  });
  const page = await openReplay(url + '?replay=session.qmr&fast');
  assert.match(await verdict(page), /replay: all \d+ frames matched/);
});
