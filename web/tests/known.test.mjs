// As soon as files are picked, the page asks the converter what the set is:
// which of its files are there, which one a conversion would stop for, and
// what the list of known cartridges says of its data. The mapper field
// starts empty, takes the list's number, and Convert asks for a number
// until there is one.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import {
  browserForTests, data, dataWithCrc, download, engine, examplesFolder, fill, makeSet, openPage, pickFiles,
  pressConvert, runNative, text,
} from './browser.mjs';

const kib = 1024;
const browser = browserForTests();

const picked = (folder) => fs.readdirSync(folder).map((name) => path.join(folder, name));

test(`${engine}: a set the list knows: the page names it and fills in its number`, async () => {
  // Made-up data with the checksums of a cartridge of the list; the native
  // converter says which, and the page must say the same.
  const folder = makeSet({
    'game.prm': 'H\r\n',
    'game.prg': dataWithCrc(256 * kib, 1, 0xc78d17d3),
    'game.chr': dataWithCrc(128 * kib, 2, 0xc2928c49),
  });
  const native = runNative(folder, 'game', 'auto', 'game.NES');
  const known = native.report.match(/^game : (.*)   board : (.*)   map-no : (\d+) $/m);
  assert.ok(known, native.report);
  const [, title, board, mapNo] = known;
  const { context, page, console: messages } = await openPage(browser);
  assert.equal(await page.$eval('#map-no', (field) => field.value), '', 'the field starts empty');
  await pickFiles(page, picked(folder));
  assert.ok((await text(page, '#set-info')).includes(
    `Known cartridge: ${title}, board ${board}, mapper number ${mapNo}.`));
  assert.equal(await page.$eval('#map-no', (field) => field.value), mapNo);
  await pressConvert(page);
  assert.ok((await download(page)).image.equals(native.image));
  assert.deepEqual(messages, []);
  await context.close();
  fs.rmSync(folder, { recursive: true });
});

test(`${engine}: a set only the list of dumps knows: the page names the dump and its standing, and fills in its number`, async () => {
  // Made-up program data with the checksum of a bad dump that only the list
  // of dumps holds, and no character data; the native converter says which
  // dump, and the page must say the same.
  const folder = makeSet({ 'game.prm': 'H.T', 'game.prg': dataWithCrc(128 * kib, 1, 0x0e8486d3) });
  const native = runNative(folder, 'game', 'auto', 'game.NES');
  const dump = native.report.match(/^dump : (.*)   map-no : (\d+)   from : (.*) $/m);
  const standing = native.report.match(/^standing : (.*) $/m);
  assert.ok(dump && standing, native.report);
  const [, name, mapNo, from] = dump;
  const { context, page, console: messages } = await openPage(browser);
  await pickFiles(page, picked(folder));
  const info = await text(page, '#set-info');
  assert.ok(info.includes(`Known dump: ${name}, in the list of dumps, mapper number ${mapNo} (from ${from}).`), info);
  assert.ok(info.includes(`The list calls it ${standing[1]}.`), info);
  assert.equal(await page.$eval('#map-no', (field) => field.value), mapNo);
  await pressConvert(page);
  assert.ok((await download(page)).image.equals(native.image));
  assert.deepEqual(messages, []);
  await context.close();
  fs.rmSync(folder, { recursive: true });
});

test(`${engine}: what the page says of a set as soon as it is picked`, async () => {
  // Each pick starts the mapper field afresh: a number typed for the set
  // before is gone, the lists' number comes in, and a disk set needs none.
  const known = {
    prg: dataWithCrc(256 * kib, 1, 0xc78d17d3), chr: dataWithCrc(128 * kib, 2, 0xc2928c49),
  };
  const rows = [
    {
      what: 'a set the lists do not know',
      files: { 'game.prm': 'H', 'game.prg': data(16 * kib, 1), 'game.chr': data(8 * kib, 2) },
      says: ['Not in the list of known cartridges nor in the list of dumps: choose the mapper number yourself.'],
      mapNo: '',
    },
    {
      what: 'a disk set',
      files: { 'disk.prm': 'xD', 'disk.dka': data(1000, 3) },
      says: [
        'A disk set: Convert writes its .fds image, which emulators load disk games from and run with your own copy of the console\'s disk BIOS (disksys.rom), which this page does not ship. No mapper number is needed; type one (0 is usual) only for the old iNES disk image instead.',
        'disk.dka is not a disk side that a .fds can hold (no block 1 (01 *NINTENDO-HVC*) at its start): only the old iNES disk image can be made, with a mapper number.',
      ],
      mapNo: '',
    },
    {
      what: 'a disk set of the example\'s side',
      files: { 'disk.prm': 'xD', 'disk.dka': fs.readFileSync(path.join(examplesFolder, 'disk.dka')) },
      says: ['Not in the list of known disks. Its block 1: maker $00   game TRL   version 0   disk 1 side A   made 2014-12-13.'],
      mapNo: '',
    },
    {
      what: 'a set without its program data',
      files: { 'game.prm': 'H', 'game.chr': data(8 * kib, 2) },
      says: ['game.prg is missing: a conversion would stop for want of it. Pick it too.'],
      mapNo: '',
    },
    {
      // The lists need no parameter file: the data is still identified.
      what: 'a known set without its parameter file',
      files: { 'game.prg': known.prg, 'game.chr': known.chr },
      says: [
        'game.prm is missing: every set needs its parameter file, whose first line holds the mirroring and battery letters (an empty file is a valid default). Pick it too, or make one.',
        'Known cartridge: ',
      ],
      mapNo: '4',
    },
    {
      what: 'a disk set without disk files',
      files: { 'disk.prm': 'xD', 'disk.chr': data(8 * kib, 2) },
      says: ['A disk set needs at least one of its disk files (.dka to .dkd), and none was picked.'],
      mapNo: '',
    },
    {
      // A .nes file is taken as an image made before, which Convert
      // repairs; this one is none, and the converter says why.
      what: 'a .nes file that is no iNES image',
      files: { 'x.orig.NES': data(16400, 4) },
      says: [
        'Image "x.orig.NES": picked as an image made before (.nes), which Convert would repair.',
        'A repair would stop with "file:x.orig.NES is not an iNES image: it does not start with NES and 0x1A": this file cannot be repaired.',
      ],
      mapNo: '',
    },
    {
      // Names are shown as they were picked, not as the converter builds them.
      what: 'a set in capitals',
      files: { 'GAME.PRM': 'H', 'GAME.PRG': data(16 * kib, 1), 'GAME.CHR': data(8 * kib, 2) },
      says: ['Set "GAME": found GAME.PRM, GAME.PRG, GAME.CHR.'],
      mapNo: '',
    },
  ];
  const { context, page } = await openPage(browser);
  for (const row of rows) {
    const folder = makeSet(row.files);
    await fill(page, '#map-no', '7');  // typed for the set before
    await pickFiles(page, picked(folder));
    const info = await text(page, '#set-info');
    for (const says of row.says) {
      assert.ok(info.includes(says), `${row.what}: ${info}`);
    }
    assert.equal(await page.$eval('#map-no', (field) => field.value), row.mapNo, row.what);
    // A disk set has no board to show.
    assert.equal(await page.$eval('#board', (list) => list.value), row.mapNo === '4' ? '4' : '', row.what);
    fs.rmSync(folder, { recursive: true });
  }
  await context.close();
});

test(`${engine}: Convert asks for a mapper number until there is one`, async () => {
  const folder = makeSet({ 'game.prm': 'H', 'game.prg': data(16 * kib, 1) });
  const native = runNative(folder, 'game.prm', '3', 'game.NES');
  const { context, page } = await openPage(browser);
  await pickFiles(page, picked(folder));
  await page.click('#convert');
  assert.equal(await text(page, '#result'), 'Choose a mapper number first.');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'map-no');
  assert.equal(await text(page, '#report'), '');
  await fill(page, '#map-no', '3');
  await pressConvert(page);
  assert.ok((await download(page)).image.equals(native.image));
  await context.close();
  fs.rmSync(folder, { recursive: true });
});
