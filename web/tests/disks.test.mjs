// The page's disk sets under hostile use: a folder converted before
// converts again, a disk set is judged by what --fds reads, a side changed
// while the pick is being read is never converted from its new bytes, a
// Cancel leaves no set stuck, and sets whose names differ only in case are
// each described by the files their runs use.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import {
  browserForTests, data, download, dropFolder, engine, examplesFolder, makeSet, openPage, pickFiles,
  pressConvert, runNative, text, waitForCount,
} from './browser.mjs';
import { readZip } from './zipfile.mjs';

const kib = 1024;
const browser = browserForTests();
const side = fs.readFileSync(path.join(examplesFolder, 'disk.dka'));

const picked = (folder) => fs.readdirSync(folder).map((name) => path.join(folder, name));
const unzip = (bytes) => new Map(readZip(bytes).map((entry) => [entry.name, entry.bytes]));

// Pressed as soon as the sets are listed, while their descriptions may
// still be on their way: what lands then is below the button, which stays
// where the pointer finds it.
async function convertAll(page) {
  const before = Number(await page.evaluate(() => document.body.dataset.converted ?? '0'));
  await page.click('#convert-all');
  await waitForCount(page, 'converted', before);
}

async function batchResults(page) {
  return page.$$eval('#batch-sets tr', (list) => Object.fromEntries(
    list.map((row) => [row.cells[0].textContent, [row.cells[1].textContent, row.cells[3].textContent]])));
}

// Beside the disk set: its earlier .fds (a folder converted before), a
// 2 MiB .chr the parameter line would have it read, a sparse .prg of 2.2 GB
// that --fds never reads. Each way, Convert and Convert all give the .fds
// the command line gives, and nothing says the run would stop.
test(`${engine}: a disk set is judged by what --fds reads, its earlier .fds in no way`, async () => {
  const cases = [
    { why: 'an earlier .fds', files: { 'game.fds': 'an earlier image' } },
    { why: 'a 2 MiB .chr', files: { 'game.chr': data(2048 * kib, 2) } },
    { why: 'a sparse .prg of 2.2 GB', files: { 'game.prg': '' }, sparse: 'game.prg' },
  ];
  for (const { why, files, sparse } of cases) {
    const folder = makeSet({ 'game.prm': 'HD', 'game.dka': side, 'other.prm': 'xDT', 'other.dka': side, ...files });
    if (sparse) {
      fs.truncateSync(path.join(folder, sparse), 2306932700);
    }
    const earlier = fs.existsSync(path.join(folder, 'game.fds')) ? fs.readFileSync(path.join(folder, 'game.fds')) : null;
    const native = runNative(folder, 'game.prm', '', 'game.fds', { fds: true });
    if (earlier) {
      fs.writeFileSync(path.join(folder, 'game.fds'), earlier);
    }
    assert.equal(native.status, 0, native.report);
    const { context, page, console: messages } = await openPage(browser);
    await pickFiles(page, picked(folder));
    await page.select('#set', 'game.prm');
    await page.waitForFunction(() => document.getElementById('set-info').textContent.startsWith('Set "game"'));
    const info = await text(page, '#set-info');
    assert.ok(!info.includes('would stop') && !info.includes('more than a browser can hold'), `${why}: ${info}`);
    await pressConvert(page);
    assert.equal(await text(page, '#report'), native.report, why);
    const offered = await download(page);
    assert.equal(offered.name, 'game.fds', why);
    assert.ok(offered.image.equals(native.image), why);
    await convertAll(page);
    const results = await batchResults(page);
    assert.ok(!results['game.prm'][0].includes('would stop'), `${why}: ${results['game.prm'][0]}`);
    assert.equal(results['game.prm'][1], 'Converted: game.fds', why);
    assert.ok(unzip((await download(page)).image).get('game.fds').equals(native.image), why);
    assert.deepEqual(messages, [], why);
    await context.close();
    fs.rmSync(folder, { recursive: true });
  }
});

// A disk side rewritten once the table lists the sets, while the large
// files of other sets are still being read: no browser converts its new
// bytes under the size it had. The side is refused as changed (Firefox's
// new bytes fail the print taken at the pick; Chromium may refuse the
// read), or converted as it was picked, where the browser still gives
// those bytes.
test(`${engine}: a side changed while the pick is being read is refused`, async () => {
  const files = { 'zz.prm': 'HD', 'zz.dka': side };
  for (let i = 0; i < 12; ++i) {
    files[`c${i}.prm`] = 'H';
    files[`c${i}.prg`] = data(2048 * kib, i);
  }
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'trellim-sides-'));
  const top = path.join(root, 'games');
  fs.mkdirSync(top);
  for (const [name, contents] of Object.entries(files)) {
    fs.writeFileSync(path.join(top, name), contents);
  }
  const asPicked = runNative(top, 'zz.prm', '', 'zz.fds', { fds: true }).image;
  const { context, page } = await openPage(browser);
  await dropFolder(page, top, { wait: false });
  await page.waitForFunction(() => document.querySelectorAll('#batch-sets tr').length === 13);
  const longer = Buffer.concat([side, Buffer.alloc(4500, 7)]);
  fs.writeFileSync(path.join(top, 'zz.dka'), longer);
  await convertAll(page);
  const results = await batchResults(page);
  const zip = unzip((await download(page)).image);
  if (zip.has('zz.fds')) {
    assert.ok(zip.get('zz.fds').equals(asPicked), 'zz.fds is not the side as it was picked');
  } else {
    assert.match(results['games/zz.prm'][1],
                 /^Not converted: the browser could not read zz\.dka \((changed since it was picked|NotReadableError)\)/,
                 results['games/zz.prm'][1]);
  }
  await context.close();
  fs.rmSync(root, { recursive: true });
});

// Convert all, Cancel at once, the disk set chosen, Convert: the sets are
// read again, no row stays "being read", and Convert makes the .fds.
test(`${engine}: Cancel while the sets are read leaves no set stuck`, async () => {
  const files = { 'zz.prm': 'HD', 'zz.dka': side };
  for (let i = 0; i < 8; ++i) {
    files[`c${i}.prm`] = 'H';
    files[`c${i}.prg`] = data(1024 * kib, i);
  }
  const folder = makeSet(files);
  const native = runNative(folder, 'zz.prm', '', 'zz.fds', { fds: true });
  const { context, page } = await openPage(browser);
  const before = Number(await page.evaluate(() => document.body.dataset.picks ?? '0'));
  const input = await page.$('#files');
  await input.uploadFile(...picked(folder));
  await page.waitForFunction(() => !document.getElementById('convert-all').hidden);
  await page.evaluate(() => {
    document.getElementById('convert-all').click();
    document.getElementById('cancel').click();
  });
  await page.waitForFunction((last) => Number(document.body.dataset.picks ?? 0) > last, {}, before);
  await page.select('#set', 'zz.prm');
  // Pressed while the sets may still be read again.
  await pressConvert(page);
  assert.equal(await text(page, '#report'), native.report);
  assert.equal((await download(page)).name, 'zz.fds');
  await page.waitForFunction(() => [...document.querySelectorAll('#batch-sets tr')]
    .every((row) => row.cells[1].textContent !== 'being read'), { timeout: 20000 });
  await context.close();
  fs.rmSync(folder, { recursive: true });
});

// GAME.PRM and GAME.DKA beside game.prm and game.dka: set "game.prm" names
// the files its run uses, and set "GAME.PRM", whose parameter file the
// converter cannot tell from game.prm, stops as the command line does.
test(`${engine}: sets whose names differ only in case name the files their runs use`, async () => {
  const folder = makeSet({ 'game.prm': 'HD', 'game.dka': side, 'GAME.PRM': 'HD', 'GAME.DKA': side });
  const upper = runNative(folder, 'GAME.PRM', '', 'GAME.fds', { fds: true });
  assert.equal(upper.status, 1, upper.report);
  const { context, page } = await openPage(browser);
  await pickFiles(page, picked(folder));
  const describedBefore = Number(await page.evaluate(() => document.body.dataset.described ?? '0'));
  await page.select('#set', 'game.prm');
  await waitForCount(page, 'described', describedBefore);
  assert.match(await text(page, '#set-info'), /^Set "game": found game\.prm, game\.dka\./);
  const again = Number(await page.evaluate(() => document.body.dataset.described ?? '0'));
  await page.select('#set', 'GAME.PRM');
  await waitForCount(page, 'described', again);
  await pressConvert(page);
  assert.equal(await text(page, '#report'), upper.report);
  assert.match(await text(page, '#result'), /^Not converted: file:GAME\.prm not found/);
  await context.close();
  fs.rmSync(folder, { recursive: true });
});
