// Measures the page in headless Chromium: its size, the time from opening it
// until the converter is ready, and the time to convert a typical set and a
// 4 MiB disk set, each beside the native converter's time for the same set.
// Prints Markdown table rows. Run by bench/run with the same settings as the
// page's tests (TRELLIM_PAGE, TRELLIM_NATIVE, TRELLIM_OUT).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import zlib from 'node:zlib';

import {
  data, launch, makeSet, nativePath, openPage, pagePath, pickFiles,
} from './tests/browser.mjs';

const rounds = Number(process.env.ROUNDS ?? 8);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const ms = (value) => value.toFixed(1);

const page = fs.readFileSync(pagePath);
const gzipped = zlib.gzipSync(page, { level: 9 }).length;
console.log(`| page size, bytes | trellim.html | ${page.length} | gzip -9: ${gzipped} | |`);

const browser = await launch();
const ready = [];
for (let i = 0; i < rounds; ++i) {
  const start = performance.now();
  const opened = await openPage(browser);
  ready.push(performance.now() - start);
  await opened.context.close();
}
console.log(`| page ready after opening, median of ${rounds}, ms | from disk | ${ms(median(ready))} | | |`);

const kib = 1024;
const sets = [
  ['typical (128 KiB + 128 KiB)', 'typical.prm', '4',
   { 'typical.prm': 'H\r\n', 'typical.prg': data(128 * kib, 1), 'typical.chr': data(128 * kib, 2) }],
  ['4 MiB disk file', 'big.prm', '0', { 'big.prm': 'xDT', 'big.dka': data(4096 * kib, 3) }],
];
for (const [what, pasofile, mapNo, files] of sets) {
  const folder = makeSet(files);
  const output = path.join(folder, pasofile.replace('.prm', '.NES'));
  const native = [];
  for (let i = 0; i < rounds; ++i) {
    const start = performance.now();
    spawnSync(nativePath, [pasofile, mapNo], { cwd: folder });
    native.push(performance.now() - start);
    fs.rmSync(output);
  }
  const { context, page: tab } = await openPage(browser);
  await pickFiles(tab, Object.keys(files).map((name) => path.join(folder, name)));
  await tab.fill('#map-no', mapNo);
  const inPage = [];
  for (let i = 0; i < rounds; ++i) {
    // The conversion runs inside the button's click handler: the files into
    // the in-memory file system, the run, the image back out.
    inPage.push(await tab.evaluate(() => {
      const start = performance.now();
      document.getElementById('convert').click();
      return performance.now() - start;
    }));
  }
  if (!(await tab.isVisible('#download'))) {
    throw new Error(`the page did not convert ${what}`);
  }
  await context.close();
  fs.rmSync(folder, { recursive: true });
  const nativeMedian = median(native);
  const pageMedian = median(inPage);
  console.log(`| convert, median of ${rounds}, ms | ${what} | page ${ms(pageMedian)} | native ${ms(nativeMedian)} (process start included) | ${(pageMedian / nativeMedian).toFixed(2)} |`);
}
await browser.close();
