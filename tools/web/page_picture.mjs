// Takes the README's picture of the page: the viewer's menu on the demo
// pack, in Debian's headless Chromium (after `npm ci` in tests/web).
//   node tools/web/page_picture.mjs [build-web/site] [docs/page/artview-page.png]
import path from 'node:path';
import { launchBrowser } from '../../tests/web/browser.mjs';
import { serveSite } from './serve_site.mjs';

const site = path.resolve(process.argv[2] || 'build-web/site');
const output = path.resolve(process.argv[3] || 'docs/page/artview-page.png');
const { server, url } = await serveSite(site);
const browser = await launchBrowser({ width: 960, height: 660 });
try {
  const page = await browser.newPage();
  await page.goto(`${url}?program=artview`);
  await page.waitForFunction(() => window.pcservices.state === 'running');
  await page.keyboard.press('Space');
  for (let i = 0; i < 3; ++i) await page.keyboard.press('ArrowDown');
  await page.waitForFunction(() => window.pcservices.shot().text.includes('[Q] Quit'));
  await new Promise(resolve => setTimeout(resolve, 300));
  await page.screenshot({ path: output });
  console.log(`wrote ${output}`);
} finally {
  await browser.close();
  server.close();
}
