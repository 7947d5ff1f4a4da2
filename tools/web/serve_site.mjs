// Serves a folder as a static site on the loopback address, as any static
// server would: the page loads only its own files.
//   node tools/web/serve_site.mjs build-web/site [port]
// Imported, serveSite gives the tests and benchmarks a server of their own
// on a free port; `mounts` adds further folders under a path of the site.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

function fileOf(root, mounts, urlPath) {
  let relative;
  try {
    relative = decodeURIComponent(urlPath);
  } catch (error) {
    return null;  // a malformed escape names no file
  }
  let base = root;
  for (const [prefix, folder] of Object.entries(mounts)) {
    if (relative.startsWith(prefix)) {  // prefix: '/name/'
      base = folder;
      relative = relative.slice(prefix.length - 1);
      break;
    }
  }
  if (relative === '/' || relative === '') relative = '/index.html';
  const file = path.resolve(base, `.${path.posix.normalize(relative)}`);
  // Nothing outside the served folders.
  return file.startsWith(path.resolve(base) + path.sep) ? file : null;
}

export function serveSite(root, { port = 0, host = '127.0.0.1', mounts = {} } = {}) {
  const server = http.createServer((request, response) => {
    const file = fileOf(root, mounts, new URL(request.url, 'http://localhost').pathname);
    if (file === null || request.method !== 'GET') {
      response.writeHead(404).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {
        'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
      });
      response.end(data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve({ server, url: `http://${host}:${server.address().port}/` }));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const root = process.argv[2];
  const port = Number(process.argv[3] || 8000);
  if (!root || !fs.existsSync(path.join(root, 'index.html'))) {
    console.error('usage: node tools/web/serve_site.mjs SITE_FOLDER [PORT] (the folder holds index.html)');
    process.exit(2);
  }
  const { url } = await serveSite(root, { port });
  console.log(`The art pack is served on ${url} (Ctrl-C ends).`);
}
