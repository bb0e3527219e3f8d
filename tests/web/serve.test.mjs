// The page's own static server (make serve): what it serves, and what it refuses and lives on.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, mkdir, rm, writeFile } from 'node:fs/promises';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gunzipSync } from 'node:zlib';
import { serve } from '../../scripts/serve-web.mjs';

let folder, server;

before(async () => {
  folder = await mkdtemp(join(tmpdir(), 'quillomarsh-serve-'));
  await mkdir(join(folder, 'site'));
  await mkdir(join(folder, 'site-secret'));
  await writeFile(join(folder, 'site', 'index.html'), '<p>the page</p>');
  await writeFile(join(folder, 'site-secret', 'key.txt'), 'not for the web');
  await writeFile(join(folder, 'outside.txt'), 'not for the web');
  server = await serve(join(folder, 'site'));
});
after(async () => {
  server.close();
  await rm(folder, { recursive: true, force: true });
});

// A raw request path, sent as it is (fetch would tidy it first), with the headers given.
function get(path, headers = {}) {
  return new Promise((done, fail) => {
    const sent = request({ host: '127.0.0.1', port: server.address().port, path, headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => { chunks.push(chunk); });
      response.on('end', () => {
        const bytes = Buffer.concat(chunks);
        done({ status: response.statusCode, headers: response.headers, bytes, body: bytes.toString() });
      });
    });
    sent.on('error', fail);
    sent.end();
  });
}

const cases = [
  ['/', 200, 'the page'],
  ['/index.html', 200, 'the page'],
  ['/missing.jpg', 404, 'not found'],
  ['/%E0%A4%A', 400, 'bad request'],                // not UTF-8
  ['/%00index.html', 400, 'bad request'],           // a NUL
  ['/..%2Fsite-secret%2Fkey.txt', 400, 'bad request'],  // a sibling whose name starts the same
  ['/../outside.txt', 404, 'not found'],           // taken as /outside.txt, in the site
  ['/%2E%2E/outside.txt', 404, 'not found'],
];

for (const [path, status, body] of cases) {
  test(`${path} gets ${status}, and the server answers on`, async () => {
    const got = await get(path);
    assert.equal(got.status, status);
    assert.match(got.body, new RegExp(body));
    assert.equal((await get('/')).status, 200, 'the server went down');
  });
}

// Text goes compressed to a browser that takes gzip, as it is to one that does not; a picture
// goes as it is. A file the browser holds already (its ETag) is not sent again.
test('the page is compressed for a browser that takes it, and not sent twice', async () => {
  const plain = await get('/index.html');
  assert.equal(plain.headers['content-encoding'], undefined);
  const page = '<p>the page</p>' + ' with room to spare'.repeat(50);
  await writeFile(join(folder, 'site', 'long.html'), page);
  await writeFile(join(folder, 'site', 'picture.jpg'), page);
  const packed = await get('/long.html', { 'Accept-Encoding': 'gzip, deflate, br' });
  assert.equal(packed.headers['content-encoding'], 'gzip');
  assert.equal(Number(packed.headers['content-length']), packed.bytes.length);
  assert.ok(packed.bytes.length < page.length / 4, `${packed.bytes.length} bytes of ${page.length}`);
  assert.equal(gunzipSync(packed.bytes).toString(), page);
  const picture = await get('/picture.jpg', { 'Accept-Encoding': 'gzip' });
  assert.equal(picture.headers['content-encoding'], undefined);
  assert.equal(picture.body, page);
  const again = await get('/long.html', { 'If-None-Match': packed.headers.etag });
  assert.equal(again.status, 304);
  assert.equal(again.bytes.length, 0);
  await writeFile(join(folder, 'site', 'long.html'), page + 'changed');
  const changed = await get('/long.html', { 'If-None-Match': packed.headers.etag });
  assert.equal(changed.status, 200);
  assert.equal(changed.body, page + 'changed');
});
