// The page's figures: the site's size, the time from the page's load to its
// first frame, and the CPU share of the page's renderer process at the
// viewer's menu and while each intro animates, in Debian's headless Chromium.
//   node bench/web/site_bench.mjs [build-web/site] [seconds]
// (after `npm ci` in tests/web). BENCH_RUNS sets how many loads the first
// frame is the median of (5).
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser } from '../../tests/web/browser.mjs';
import { serveSite } from '../../tools/web/serve_site.mjs';

const root = path.resolve(process.argv[2] || 'build-web/site');
const seconds = Number(process.argv[3] || 10);
const runs = Number(process.env.BENCH_RUNS || 5);

function folderBytes(folder) {
  let total = 0;
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const file = path.join(folder, entry.name);
    total += entry.isDirectory() ? folderBytes(file) : fs.statSync(file).size;
  }
  return total;
}

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// CPU seconds of each kind of the browser's processes so far, all their
// threads, as the kernel counts them (clock ticks of 1/100 s).
async function cpuByKind(session) {
  const { processInfo } = await session.send('SystemInfo.getProcessInfo');
  const byKind = {};
  for (const process of processInfo) {
    const stat = fs.readFileSync(`/proc/${process.id}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    byKind[process.type] = (byKind[process.type] || 0) + (Number(fields[11]) + Number(fields[12])) / 100;
  }
  return byKind;
}

async function cpuShare(browser, session, url, settle) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.pcservices && window.pcservices.state === 'running');
  await settle(page);
  const before = await cpuByKind(session);
  await sleep(seconds * 1000);
  const after = await cpuByKind(session);
  const state = await page.evaluate(() => window.pcservices.shot().line);
  await page.close();
  const share = kind => (100 * ((after[kind] || 0) - (before[kind] || 0))) / seconds;
  return { renderer: share('renderer'), gpu: share('GPU'), browser: share('browser'), state };
}

const { server, url } = await serveSite(root);
const browser = await launchBrowser();
try {
  const session = await browser.target().createCDPSession();
  console.log(`Site: ${(folderBytes(root) / 1024).toFixed(0)} KB in ${root}`);
  for (const file of fs.readdirSync(root).filter(name => /\.(wasm|js)$/.test(name)).sort())
    console.log(`  ${file}: ${(fs.statSync(path.join(root, file)).size / 1024).toFixed(0)} KB`);

  const firstFrames = [];
  for (let i = 0; i < runs; ++i) {
    const page = await browser.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.pcservices.firstFrameMs !== null);
    firstFrames.push(await page.evaluate(() => window.pcservices.firstFrameMs));
    await page.close();
  }
  console.log(`First frame after the page's load: ${median(firstFrames).toFixed(0)} ms (median of ${runs}; ` +
              `${firstFrames.map(ms => ms.toFixed(0)).join(', ')})`);

  const measurements = [
    ['artview at its menu', `${url}?program=artview`, async page => {
      await page.focus('#screen');
      await page.keyboard.press('Space');
      await page.waitForFunction(() => window.pcservices.shot().text.includes('[Q] Quit'));
    }],
    ['picintro animating', `${url}?program=picintro`, () => sleep(1000)],
    ['logointro animating', `${url}?program=logointro`, () => sleep(2000)],
  ];
  for (const [what, address, settle] of measurements) {
    const share = await cpuShare(browser, session, address, settle);
    console.log(`${what}: the page's renderer process ${share.renderer.toFixed(1)} % of one core ` +
                `(the GPU process, which composites, ${share.gpu.toFixed(1)} %; ` +
                `the browser ${share.browser.toFixed(1)} %) over ${seconds} s`);
  }
} finally {
  await browser.close();
  server.close();
}
