// What a first visit to the page downloads: the site served as a static server serves it (text
// and WebAssembly with gzip), opened in a fresh headless Chromium, until its service worker has
// kept the site and the first frame is shown. Counted twice: the bytes the server wrote on every
// connection (headers and bodies), and what Chromium's DevTools protocol says each request of the
// page, its worker and its service worker took from the network (encodedDataLength), file by
// file. Usage: node bench/web_first_visit.mjs [site,site...]
// Playwright reports the service worker's own requests only when asked to, before it is loaded.
process.env.PW_EXPERIMENTAL_SERVICE_WORKER_NETWORK_EVENTS = '1';
const { launchChromium } = await import('../scripts/chromium.mjs');
const { serve } = await import('../scripts/serve-web.mjs');

const sites = (process.argv[2] || 'build-web/site').split(',');

async function visit(site) {
  const server = await serve(site);
  let written = 0;
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => { written += socket.bytesWritten; sockets.delete(socket); });
  });
  const browser = await launchChromium();
  const context = await browser.newContext({ viewport: { width: 800, height: 700 } });
  const page = await context.newPage();
  // What Chromium says each request took from the network (body and headers as received):
  // the page's, its worker's and the service worker's.
  const files = new Map();
  context.on('requestfinished', async (request) => {
    const sizes = await request.sizes().catch(() => null);
    const response = await request.response().catch(() => null);
    if (!sizes || !response || response.fromServiceWorker()) return;
    const from = request.serviceWorker() ? 'service worker' : 'page';
    const name = `${from} ${new URL(request.url()).pathname.replace(/^\//, '') || '(the page)'}`;
    files.set(name, (files.get(name) || 0) + sizes.responseBodySize + sizes.responseHeadersSize);
  });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.Quillomarsh && Quillomarsh.log().includes('first frame shown'));
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 60000 });
  await page.waitForTimeout(500);
  await browser.close();
  for (const socket of sockets) socket.destroy();
  await new Promise((done) => server.close(done));
  return { written, files };
}

for (const site of sites) {
  const { written, files } = await visit(site);
  let seen = 0;
  for (const [name, bytes] of [...files].sort()) {
    seen += bytes;
    console.log(`  ${name}: ${bytes} B`);
  }
  console.log(`${site}: ${(written / 1000).toFixed(1)} kB written by the server, ` +
              `${(seen / 1000).toFixed(1)} kB by the browser's count`);
}
