// The page's own static server (make serve): what it serves, and what it refuses and lives on.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, mkdir, rm, writeFile } from 'node:fs/promises';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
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

// A raw request path, sent as it is (fetch would tidy it first).
function get(path) {
  return new Promise((done, fail) => {
    const sent = request({ host: '127.0.0.1', port: server.address().port, path }, (response) => {
      let body = '';
      response.on('data', (chunk) => { body += chunk; });
      response.on('end', () => done({ status: response.statusCode, body }));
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
