// Serves a folder (the web build's site by default) on localhost, as any static web server would
// (text and WebAssembly compressed with gzip for a browser that takes it, a file the browser has
// already revalidated by its ETag), and prints its address. Usage: node scripts/serve-web.mjs [folder] [port]. Tests import serve().
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { gzipSync } from 'node:zlib';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.jpg': 'image/jpeg', '.png': 'image/png', '.woff': 'font/woff', '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

// The types worth compressing: the pictures are compressed already.
const compressible = new Set(['.html', '.js', '.wasm', '.txt', '.webmanifest']);

function answer(response, status, text) {
  response.writeHead(status, { 'Content-Type': 'text/plain' });
  response.end(text + '\n');
}

// The file under `root` a request's path names, or null for a path that is not one: badly
// encoded, with a NUL, or leading out of the folder (to a sibling whose name starts the same, too).
function fileFor(root, url) {
  let path;
  try {
    path = decodeURIComponent(new URL(url, 'http://localhost').pathname);
  } catch {
    return null;
  }
  if (path.includes('\0')) return null;
  const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
  return file.startsWith(root + sep) ? file : null;
}

// Starts serving `folder` on `port` (0: any free one); resolves to the server once it listens.
export function serve(folder, port = 0) {
  const root = resolve(folder);
  const server = createServer(async (request, response) => {
    const file = fileFor(root, request.url);
    if (file === null) return answer(response, 400, 'bad request');
    try {
      if (!(await stat(file)).isFile()) throw new Error('not a file');
      let body = await readFile(file);
      const tag = 'W/"' + createHash('sha256').update(body).digest('base64url').slice(0, 22) + '"';
      const headers = { 'Content-Type': types[extname(file)] || 'application/octet-stream',
                        'Cache-Control': 'no-cache', ETag: tag, Vary: 'Accept-Encoding' };
      if (request.headers['if-none-match'] === tag) {
        response.writeHead(304, headers);
        return response.end();
      }
      if (compressible.has(extname(file)) && /\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
        body = gzipSync(body);
        headers['Content-Encoding'] = 'gzip';
      }
      headers['Content-Length'] = body.length;
      response.writeHead(200, headers);
      response.end(body);
    } catch {
      answer(response, 404, 'not found');
    }
  });
  return new Promise((done) => server.listen(port, '127.0.0.1', () => done(server)));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const server = await serve(process.argv[2] || 'build-web/site', Number(process.argv[3] || 8640));
  console.log(`Quillomarsh is served at http://127.0.0.1:${server.address().port}/ (Ctrl-C ends it)`);
}
