// Measures the page in headless Chromium: its size, the time from opening it
// until the converter is ready, conversions of a typical set, a 4 MiB and a
// 1 GiB disk set, each beside the native converter's time for the same set,
// Convert all over 100 sets beside 100 native runs, and the frames a second
// of the preview. Prints Markdown table rows. Run by
// bench/run with the same settings as the page's tests (TRELLIM_PAGE,
// TRELLIM_NATIVE, TRELLIM_OUT, TRELLIM_EXAMPLES).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import zlib from 'node:zlib';

import {
  data, examplesFolder, fill, launch, makeSet, nativePath, openPage, pagePath, pickFiles,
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
console.log(`| size of \`trellim.html\`, bytes | | ${page.length} (gzip -9: ${gzipped}) | | |`);

const browser = await launch();
const ready = [];
for (let i = 0; i < rounds; ++i) {
  const start = performance.now();
  const opened = await openPage(browser);
  ready.push(performance.now() - start);
  await opened.context.close();
}
console.log(`| ready after opening it from disk, median of ${rounds}, ms | | ${ms(median(ready))} | | |`);

// One conversion in the page: from the click on Convert (or `button`) until
// the result is shown, the image (or the ZIP) ready for download.
async function convertOnce(tab, button = 'convert') {
  return tab.evaluate((id) => new Promise((resolve) => {
    const before = Number(document.body.dataset.converted ?? 0);
    const start = performance.now();
    const observer = new MutationObserver(() => {
      if (Number(document.body.dataset.converted ?? 0) > before) {
        observer.disconnect();
        resolve({ time: performance.now() - start, ok: !document.getElementById('download').hidden });
      }
    });
    observer.observe(document.body, { attributes: true });
    document.getElementById(id).click();
  }).finally(() => {
    // The tests' record of the page's Blobs would keep every image alive;
    // the page itself lets each go when the next run starts.
    window.__blobs.clear();
  }), button);
}

const kib = 1024;
const sets = [
  ['typical (128 KiB + 128 KiB)', 'typical.prm', '4', rounds,
    { 'typical.prm': 'H\r\n', 'typical.prg': data(128 * kib, 1), 'typical.chr': data(128 * kib, 2) }],
  ['4 MiB disk file', 'big.prm', '0', rounds, { 'big.prm': 'xDT', 'big.dka': data(4096 * kib, 3) }],
  ['1 GiB disk file', 'huge.prm', '0', Math.max(3, rounds >> 2), { 'huge.prm': 'xDT', 'huge.dka': '' }, 1024 * 1024 * kib],
];
for (const [what, pasofile, mapNo, runs, files, sparse] of sets) {
  const folder = makeSet(files);
  if (sparse) {
    fs.truncateSync(path.join(folder, Object.keys(files)[1]), sparse);
  }
  const output = path.join(folder, pasofile.replace('.prm', '.NES'));
  const native = [];
  for (let i = 0; i < runs; ++i) {
    spawnSync('sync');
    const start = performance.now();
    spawnSync(nativePath, [pasofile, mapNo], { cwd: folder });
    native.push(performance.now() - start);
    fs.rmSync(output);
  }
  const { context, page: tab } = await openPage(browser);
  await pickFiles(tab, Object.keys(files).map((name) => path.join(folder, name)));
  await fill(tab, '#map-no', mapNo);
  const inPage = [];
  for (let i = 0; i < runs; ++i) {
    const { time, ok } = await convertOnce(tab);
    if (!ok) {
      throw new Error(`the page did not convert ${what}`);
    }
    inPage.push(time);
  }
  await context.close();
  fs.rmSync(folder, { recursive: true });
  const nativeMedian = median(native);
  const pageMedian = median(inPage);
  console.log(`| convert, median of ${runs}, ms | ${what} | page ${ms(pageMedian)} | native ${ms(nativeMedian)} (process start and flush to disk included) | ${(pageMedian / nativeMedian).toFixed(2)} |`);
}

// A collection: 100 typical sets converted by Convert all into one ZIP,
// from the click until the ZIP is offered, against 100 runs of the native
// converter one after the other, as the loop in the README runs them.
{
  const count = 100;
  const files = {};
  for (let i = 0; i < count; ++i) {
    const name = `set${String(i).padStart(3, '0')}`;
    files[`${name}.prm`] = 'H\r\n';
    files[`${name}.prg`] = data(128 * kib, 2 * i);
    files[`${name}.chr`] = data(128 * kib, 2 * i + 1);
  }
  const folder = makeSet(files);
  const names = Object.keys(files).filter((name) => name.endsWith('.prm'));
  const runs = Math.max(3, rounds >> 2);
  const native = [];
  for (let round = 0; round < runs; ++round) {
    spawnSync('sync');
    const start = performance.now();
    for (const name of names) {
      spawnSync(nativePath, [name, '4'], { cwd: folder });
    }
    native.push(performance.now() - start);
    for (const name of names) {
      fs.rmSync(path.join(folder, name.replace('.prm', '.NES')));
    }
  }
  const { context, page: tab } = await openPage(browser);
  await pickFiles(tab, Object.keys(files).map((name) => path.join(folder, name)));
  await fill(tab, '#map-no', '4');
  const inPage = [];
  for (let round = 0; round < runs; ++round) {
    const { time, ok } = await convertOnce(tab, 'convert-all');
    if (!ok) {
      throw new Error('the page did not convert the collection');
    }
    inPage.push(time);
  }
  await context.close();
  fs.rmSync(folder, { recursive: true });
  const nativeMedian = median(native);
  const pageMedian = median(inPage);
  console.log(`| Convert all of ${count} typical sets into a ZIP, median of ${runs}, ms | ${count} sets | page ${ms(pageMedian)} | native ${ms(nativeMedian)} (${count} runs one after the other) | ${(pageMedian / nativeMedian).toFixed(2)} |`);
}

// The preview: frames run in five seconds of the example.
{
  const { context, page: tab } = await openPage(browser);
  await pickFiles(tab, ['hello.prm', 'hello.prg', 'hello.chr'].map((name) => path.join(examplesFolder, name)));
  await fill(tab, '#map-no', '0');
  await convertOnce(tab);
  await tab.waitForFunction(() => preview.frames > 10);
  const first = await tab.evaluate(() => preview.frames);
  const start = performance.now();
  await new Promise((resolve) => setTimeout(resolve, 5000));
  const frames = (await tab.evaluate(() => preview.frames)) - first;
  const seconds = (performance.now() - start) / 1000;
  console.log(`| preview of examples/hello, frames a second over ${seconds.toFixed(1)} s | | ${(frames / seconds).toFixed(1)} | | |`);
  await context.close();
}
await browser.close();
