// What the page holds after a run: a large image is held once, as its
// download, and no longer than the browser keeps garbage, and the run's
// worker gives its memory back at once. Measured as the resident memory of
// the browser's processes, in a browser of this file's own.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import {
  browserForTests, browserMemory, data, engine, fill, makeSet, openPage, pickFiles, pressConvert, text,
  waitForCount,
} from './browser.mjs';

const mib = 1024 * 1024;
const browser = browserForTests();
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A 256 MiB disk set converted, then another set picked: the browser's
// processes come back to within one image of where they were (the
// download's Blob, which Firefox gives back only when it next collects
// garbage) within 30 seconds. Before, Firefox held the image twice over,
// in the page and in the worker, for minutes.
test(`${engine}: a large run's memory is given back after a new pick`, async (t) => {
  const size = 256 * mib;
  const folder = makeSet({ 'big.prm': 'xDT', 'big.dka': '', 'small.prm': 'H', 'small.prg': data(16384, 1) });
  fs.truncateSync(path.join(folder, 'big.dka'), size);
  const { context, page } = await openPage(browser);
  await pause(2000);
  const before = browserMemory(page);
  await pickFiles(page, ['big.prm', 'big.dka'].map((name) => path.join(folder, name)));
  await fill(page, '#map-no', '0');
  await pressConvert(page);
  assert.match(await text(page, '#result'), /^Converted: big\.NES \(268435472 bytes\)/);
  const converted = browserMemory(page);
  await pickFiles(page, ['small.prm', 'small.prg'].map((name) => path.join(folder, name)));
  let after = browserMemory(page);
  for (let second = 0; second < 30 && after - before > 1.5 * size / mib; ++second) {
    await pause(1000);
    after = browserMemory(page);
  }
  t.diagnostic(`MiB: ${before.toFixed(0)} before, ${converted.toFixed(0)} converted, ${after.toFixed(0)} after the new pick`);
  assert.ok(after - before < 1.5 * size / mib, `the browser still holds ${(after - before).toFixed(0)} MiB more`);
  await context.close();
  fs.rmSync(folder, { recursive: true });
});

// Convert all over 500 sets of 256 KiB: the page holds one set's data at a
// time and the ZIP, whose images the browser keeps as the worker made them,
// so the browser's processes grow by a few times the ZIP's size at most.
test(`${engine}: Convert all over 500 sets holds little more than the ZIP`, async (t) => {
  const sets = 500;
  const files = {};
  for (let i = 0; i < sets; ++i) {
    const name = `set${String(i).padStart(3, '0')}`;
    files[`${name}.prm`] = '';
    files[`${name}.prg`] = data(128 * 1024, 2 * i);
    files[`${name}.chr`] = data(128 * 1024, 2 * i + 1);
  }
  const folder = makeSet(files);
  const { context, page } = await openPage(browser);
  await pause(2000);
  const before = browserMemory(page);
  await pickFiles(page, Object.keys(files).map((name) => path.join(folder, name)));
  await fill(page, '#map-no', '0');
  const converted = Number(await page.evaluate(() => document.body.dataset.converted ?? '0'));
  const start = Date.now();
  await page.click('#convert-all');
  await waitForCount(page, 'converted', converted);
  const seconds = (Date.now() - start) / 1000;
  const result = await text(page, '#result');
  const zipBytes = Number(result.match(/^Converted 500 sets into images\.zip \((\d+) bytes\)/)?.[1]);
  assert.ok(zipBytes > sets * 256 * 1024, result);
  const after = browserMemory(page);
  const zip = zipBytes / mib;
  t.diagnostic(`MiB: ${before.toFixed(0)} before, ${after.toFixed(0)} after; the ZIP ${zip.toFixed(0)}; ${seconds.toFixed(1)} s`);
  assert.ok(after - before < 3 * zip, `the browser grew by ${(after - before).toFixed(0)} MiB for a ZIP of ${zip.toFixed(0)} MiB`);
  await context.close();
  fs.rmSync(folder, { recursive: true });
});
