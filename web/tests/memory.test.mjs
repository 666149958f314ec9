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
