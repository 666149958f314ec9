// Convert all: a whole folder of sets in one step, into one ZIP whose
// images are the command-line converter's, byte for byte, with report.txt,
// every run's report in order, and a table that says what happened to
// every set. The ZIP is read back by Python's zipfile, which checks every
// entry's CRC-32: a reader that is not ours.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import {
  browserForTests, data, dataWithCrc, download, dropFolder, engine, examplesFolder, fill, nativePath, openPage,
  pageMessages, pickFiles, pressConvert, runNative, text, visible, waitForCount,
} from './browser.mjs';
import { readZip } from './zipfile.mjs';

const kib = 1024;
const browser = browserForTests();

// A folder `games` of files (an object from paths inside it to contents).
function collection(files) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'trellim-batch-'));
  const top = path.join(root, 'games');
  for (const [name, contents] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(top, name)), { recursive: true });
    fs.writeFileSync(path.join(top, name), contents);
  }
  return { root, top };
}

// The entries of a ZIP, by name.
const unzip = (bytes) => new Map(readZip(bytes).map((entry) => [entry.name, entry.bytes]));

// The table's rows as text; a set's own number field as "field:VALUE,
// showing PLACEHOLDER".
async function rows(page) {
  return page.$$eval('#batch-sets tr', (list) => list.map((row) => [...row.cells].map((cell) => {
    const field = cell.querySelector('input');
    return field ? `field:${field.value}, showing ${field.placeholder}` : cell.textContent;
  })));
}

async function convertAll(page) {
  const before = Number(await page.evaluate(() => document.body.dataset.converted ?? '0'));
  await page.click('#convert-all');
  await waitForCount(page, 'converted', before);
}

// The native converter on each set the page converted, in the table's
// order: the image it makes, and its report, which report.txt must hold in
// the same order.
function nativeRuns(top, table, numbers) {
  const runs = [];
  for (const [label] of table) {
    const number = numbers[label];
    if (number === undefined) {
      continue;
    }
    const folder = path.join(path.dirname(top), path.dirname(label));
    const pasofile = path.basename(label);
    // A disk set is converted to its .fds image ("fds").
    const fds = number === 'fds';
    const output = `${pasofile.replace(/\.[^.]*$/, '')}.${fds ? 'fds' : 'NES'}`;
    runs.push({ label, ...runNative(folder, pasofile, number, output, { fds }) });
  }
  return runs;
}

// Known (with its number), unknown, a disk set (the example's side), a set
// missing its parameter file, and two sets named game in two folders, one
// with a name beyond ASCII, which the ZIP must keep as UTF-8.
const files = {
  'known/game.prm': 'H\r\n',
  'known/game.prg': dataWithCrc(256 * kib, 1, 0xc78d17d3),
  'known/game.chr': dataWithCrc(128 * kib, 2, 0xc2928c49),
  'própria/game.prm': 'V',
  'própria/game.prg': data(32 * kib, 3),
  'própria/game.chr': data(8 * kib, 4),
  ...Object.fromEntries(['hello.prm', 'hello.prg', 'hello.chr']
    .map((name) => [name, fs.readFileSync(path.join(examplesFolder, name))])),
  'disk/side.prm': 'HD',
  'disk/side.dka': fs.readFileSync(path.join(examplesFolder, 'disk.dka')),
  'lost/lost.prg': data(16 * kib, 8),
};

test(`${engine}: a dropped folder of sets becomes one ZIP of the command line's images, with the skipped and failed sets listed`, async () => {
  const { root, top } = collection(files);
  const { context, page, console: messages } = await openPage(browser);
  await dropFolder(page, top);
  assert.equal(await page.$eval('#convert-all', (button) => button.hidden), false);
  const listed = await rows(page);
  assert.deepEqual(listed.map((row) => row[0]), [
    'games/disk/side.prm', 'games/hello.prm', 'games/known/game.prm', 'games/lost/lost', 'games/própria/game.prm',
  ]);
  const byLabel = (table) => Object.fromEntries(table.map((row) => [row[0], row]));
  let table = byLabel(listed);
  assert.match(table['games/known/game.prm'][2], /^\d+, from the lists$/);
  assert.equal(table['games/própria/game.prm'][1], 'not in the lists');
  assert.equal(table['games/própria/game.prm'][2], 'field:, showing needed');
  assert.equal(table['games/disk/side.prm'][1], 'a disk set, not in the list of disks');
  assert.equal(table['games/disk/side.prm'][2], 'none: a .fds');
  assert.match(table['games/lost/lost'][1], /lost\.prm missing$/);

  // First without a number: only the known set and the disk set (into its
  // .fds image) convert; the one missing a file fails with the converter's
  // own message; the rest wait for a number.
  await convertAll(page);
  table = byLabel(await rows(page));
  assert.match(table['games/known/game.prm'][3], /^Converted: game\.NES Preview$/);
  assert.match(table['games/própria/game.prm'][3], /^Skipped: needs a number/);
  assert.match(table['games/disk/side.prm'][3], /^Converted: side\.fds$/);
  assert.equal(table['games/lost/lost'][3], 'Not converted: file:lost.prm not found');
  let zip = await download(page);
  assert.equal(zip.name, 'games.zip');
  let entries = unzip(zip.image);
  let runs = nativeRuns(top, listed, {
    'games/disk/side.prm': 'fds', 'games/known/game.prm': 'auto', 'games/lost/lost': 'auto',
  });
  assert.deepEqual([...entries.keys()], ['side.fds', 'game.NES', 'report.txt', 'report.csv']);
  assert.ok(entries.get('side.fds').equals(runs[0].image));
  assert.ok(entries.get('game.NES').equals(runs[1].image));
  // Each run's report and advice, then what the page decided (the sets it
  // skipped), and the summary the command line ends with.
  const skipped = '\nThe page\'s choices for the sets:\n' +
    'games/hello.prm: skipped: no list gives its mapper number, and none was given\n' +
    'games/própria/game.prm: skipped: no list gives its mapper number, and none was given\n';
  const summary = '\n5 sets: 2 converted, 0 already there, 3 failed\n';
  const reports = runs.map((run) => run.report + run.advice).join('');
  assert.equal(entries.get('report.txt').toString(), reports + skipped + summary);
  assert.equal(await text(page, '#report'), reports + skipped + summary);
  assert.match(await text(page, '#result'), /^Converted 2 sets into games\.zip \(\d+ bytes\)/);
  assert.ok((await text(page, '#result')).endsWith('5 sets: 2 converted, 0 already there, 3 failed'));
  // report.csv: a row a set, in the table's order, as trellim --all
  // --report writes them.
  const csv = entries.get('report.csv').toString().split('\r\n');
  assert.deepEqual(csv.slice(0, 3), [
    'set,image,title,board,map-no,standing,result,reason',
    'games/disk/side.prm,side.fds,,,,,converted,',
    'games/hello.prm,,,,,,failed,"skipped: no list gives its mapper number, and none was given"',
  ]);
  assert.match(csv[3], /^games\/known\/game\.prm,game\.NES,.+,converted,$/);
  assert.deepEqual(csv.slice(4), [
    'games/lost/lost,,,,,,failed,file:lost.prm not found',
    'games/própria/game.prm,,,,,,failed,"skipped: no list gives its mapper number, and none was given"',
    '',
  ]);

  // A second batch with a number typed above and one in a set's own field:
  // the field above fills only the fields left empty, every set that can be
  // converted is, and the two images named game.NES keep their folders'
  // paths.
  await fill(page, '#map-no', '0');
  table = byLabel(await rows(page));
  assert.equal(table['games/própria/game.prm'][2], 'field:, showing 0');
  await fill(page, 'input[aria-label="Mapper number for games/hello.prm"]', '2');
  table = byLabel(await rows(page));
  assert.equal(table['games/hello.prm'][2], 'field:2, showing 0');
  await convertAll(page);
  table = byLabel(await rows(page));
  assert.match(table['games/hello.prm'][3], /^Converted: hello\.NES, number 2 given, not from a list Preview$/);
  assert.match(table['games/própria/game.prm'][3], /^Converted: games\/própria\/game\.NES, number 0 given, not from a list Preview$/);
  zip = await download(page);
  entries = unzip(zip.image);
  runs = nativeRuns(top, listed, {
    'games/hello.prm': '2', 'games/disk/side.prm': 'fds', 'games/known/game.prm': 'auto',
    'games/lost/lost': 'auto', 'games/própria/game.prm': '0',
  });
  const expected = new Map(runs.filter((run) => run.image).map((run) => [run.label, run.image]));
  assert.deepEqual([...entries.keys()].sort(), [
    'games/known/game.NES', 'games/própria/game.NES', 'hello.NES', 'report.csv', 'report.txt', 'side.fds',
  ]);
  assert.ok(entries.get('games/known/game.NES').equals(expected.get('games/known/game.prm')));
  assert.ok(entries.get('games/própria/game.NES').equals(expected.get('games/própria/game.prm')));
  assert.ok(entries.get('hello.NES').equals(expected.get('games/hello.prm')));
  assert.ok(entries.get('side.fds').equals(expected.get('games/disk/side.prm')));
  assert.equal(entries.get('report.txt').toString(), runs.map((run) => run.report + run.advice).join('') +
    '\nThe page\'s choices for the sets:\n' +
    'games/hello.prm: converted to hello.NES with mapper number 2, given, not from a list\n' +
    'games/própria/game.prm: converted to games/própria/game.NES with mapper number 0, given, not from a list\n' +
    '\n5 sets: 4 converted, 0 already there, 1 failed\n');

  // Each image can be previewed from the table.
  await page.click('button[aria-label="Preview hello.NES"]');
  await page.waitForFunction(() => document.getElementById('preview-note').textContent.startsWith('hello.NES, running'));

  // One set of a folder converts alone too, as it did in the batch, and
  // the batch's results go, as any result does when a new run starts.
  const described = Number(await page.evaluate(() => document.body.dataset.described ?? '0'));
  await page.select('#set', 'games/própria/game.prm');
  await waitForCount(page, 'described', described);
  await pressConvert(page);
  const alone = await download(page);
  assert.equal(alone.name, 'game.NES');
  assert.ok(alone.image.equals(expected.get('games/própria/game.prm')));

  assert.ok((await rows(page)).every((row) => row[3] === ''));
  assert.deepEqual(pageMessages(messages), []);
  await context.close();
  fs.rmSync(root, { recursive: true });
});

// Presses Convert all, and the moment a row first says "Converted" (before
// the batch takes its next set's result) presses Cancel ("cancel") or types
// a 3 after the number ("type 3"), from the page's own thread: on a busy
// machine the batch could otherwise end between a look from outside and
// the action.
async function convertAllThen(page, act) {
  await page.evaluate((act) => new Promise((resolve) => {
    const table = document.getElementById('batch-sets');
    const observer = new MutationObserver(() => {
      if (![...table.querySelectorAll('tr')].some((row) => row.cells[3].textContent.startsWith('Converted'))) {
        return;
      }
      observer.disconnect();
      if (act === 'cancel') {
        // As a click does, the button takes the focus first.
        const cancel = document.getElementById('cancel');
        cancel.focus();
        cancel.click();
      } else {
        const field = document.getElementById('map-no');
        field.focus();
        field.value += '3';
        field.dispatchEvent(new InputEvent('input', { bubbles: true, data: '3', inputType: 'insertText' }));
      }
      resolve();
    });
    observer.observe(table, { subtree: true, childList: true, characterData: true });
    document.getElementById('convert-all').click();
  }), act);
}

test(`${engine}: Cancel part way through Convert all leaves no download, and the next batch is whole`, async () => {
  const many = {};
  for (let i = 0; i < 16; ++i) {
    many[`set${String(i).padStart(2, '0')}/s.prm`] = '';
    many[`set${String(i).padStart(2, '0')}/s.prg`] = data(2048 * kib, 10 + i);
  }
  const { root, top } = collection(many);
  const { context, page, console: messages } = await openPage(browser);
  await dropFolder(page, top);
  await fill(page, '#map-no', '2');
  await convertAllThen(page, 'cancel');
  assert.equal(await text(page, '#result'), 'Cancelled: nothing was converted.');
  assert.equal(await download(page), null);
  assert.ok((await rows(page)).every((row) => row[3] === ''), 'no result is left in the table');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'convert-all');

  // Typing a number while it runs stops it too, and the page says so.
  await convertAllThen(page, 'type 3');
  assert.equal(await text(page, '#result'), 'Convert all stopped: the mapper number changed while it ran, so nothing was converted. Press Convert all again.');
  assert.equal(await download(page), null);
  await fill(page, '#map-no', '2');

  await convertAll(page);
  const entries = unzip((await download(page)).image);
  assert.equal(entries.size, 18);
  const native = runNative(path.join(top, 'set07'), 's.prm', '2', 's.NES');
  assert.ok(entries.get('games/set07/s.NES').equals(native.image));
  assert.deepEqual(pageMessages(messages), []);
  await context.close();
  fs.rmSync(root, { recursive: true });
});

// Cancel while the sets are still being read, then Convert all: the sets
// are read again and every one gets its result; none stays "being read".
test(`${engine}: Cancel before the sets are described leaves a way out`, async () => {
  const many = {};
  for (let i = 0; i < 40; ++i) {
    many[`d${String(i).padStart(2, '0')}/d.prm`] = 'HD';
    many[`d${String(i).padStart(2, '0')}/d.dka`] = fs.readFileSync(path.join(examplesFolder, 'disk.dka'));
  }
  const { root, top } = collection(many);
  const { context, page, console: messages } = await openPage(browser);
  await dropFolder(page, top, { wait: false });
  // The sets are listed while they are still being read.
  await page.waitForFunction(() => document.querySelectorAll('#batch-sets tr').length === 40 &&
    !document.getElementById('convert-all').hidden);
  await page.evaluate(() => {
    document.getElementById('convert-all').click();
    document.getElementById('cancel').click();
  });
  await convertAll(page);
  const table = await rows(page);
  assert.equal(table.length, 40);
  assert.ok(table.every((row) => /^Converted: /.test(row[3])), JSON.stringify(table.filter((row) => !/^Converted: /.test(row[3]))));
  assert.equal(unzip((await download(page)).image).size, 42);
  assert.deepEqual(pageMessages(messages), []);
  await context.close();
  fs.rmSync(root, { recursive: true });
});

// Convert all with the titles asked for names each image as trellim --all
// --titles names it; the table and the ZIP follow the sets' paths; the
// mapper field shows, and does not hold, the chosen set's listed number;
// and the focus goes to the result.
test(`${engine}: titles, the order of the paths, the number field and the focus`, async () => {
  const known = { prg: dataWithCrc(256 * kib, 1, 0xc78d17d3), chr: dataWithCrc(128 * kib, 2, 0xc2928c49) };
  const { root, top } = collection({
    'z/ZZ.PRM': 'H', 'z/ZZ.PRG': known.prg, 'z/ZZ.CHR': known.chr,
    'a/twin.prm': 'H', 'a/twin.prg': known.prg, 'a/twin.chr': known.chr,
    'b.prm': '', 'b.prg': data(16 * kib, 3),
  });
  const { context, page } = await openPage(browser);
  await dropFolder(page, top);
  assert.deepEqual((await rows(page)).map((row) => row[0]), ['games/a/twin.prm', 'games/b.prm', 'games/z/ZZ.PRM']);
  assert.equal(await page.$eval('#map-no', (field) => field.value), '');
  assert.equal(await page.$eval('#map-no', (field) => field.placeholder), '4, from the lists');
  assert.ok(await visible(page, '#map-no-many'));
  await page.click('#titles');
  await convertAll(page);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'result');
  const names = [...unzip((await download(page)).image).keys()];
  // The command line's names for the same folder.
  const native = spawnSync(nativePath, ['--all', '--titles', '--dry-run', 'games'], { cwd: root });
  const nativeNames = [...native.stdout.toString().matchAll(/converted into (.*?\.(?:nes|NES|fds))/g)].map((match) => path.basename(match[1]));
  assert.deepEqual(nativeNames, ['Super Mario Bros. 3 (USA).nes', 'Super Mario Bros. 3 (USA).nes']);
  assert.deepEqual(names, ['games/a/Super Mario Bros. 3 (USA).nes', 'games/z/Super Mario Bros. 3 (USA).nes',
                           'report.txt', 'report.csv']);
  await context.close();
  fs.rmSync(root, { recursive: true });
});

// Every set of a folder is listed, one without its parameter file beside
// others too; files of no set are left out and said once; a batch that
// converts nothing offers no ZIP.
test(`${engine}: every set is listed, files of no set are not, and an empty ZIP is not offered`, async () => {
  const { root, top } = collection({
    'a/x.prm': '', 'a/x.prg': data(16 * kib, 1), 'a/y.prg': data(16 * kib, 2), 'a/y.chr': data(8 * kib, 3),
    'a/readme.txt': 'notes', 'a/.DS_Store': 'x', 'Thumbs.db': 'x',
  });
  const { context, page } = await openPage(browser);
  await dropFolder(page, top);
  assert.deepEqual((await rows(page)).map((row) => row[0]), ['games/a/x.prm', 'games/a/y']);
  assert.match(await text(page, '#picked-note'), /^Picked: 7 files from /);
  const info = await text(page, '#set-info');
  assert.ok(info.includes('Left out, as no set\'s files: '), info);
  for (const name of ['games/a/readme.txt', 'games/a/.DS_Store', 'games/Thumbs.db']) {
    assert.ok(info.includes(name), `${name}: ${info}`);
  }
  await convertAll(page);
  const table = await rows(page);
  assert.equal(table[0][3], 'Skipped: needs a number: no list gives one. Type it in its field, then Convert all again.');
  assert.equal(table[1][3], 'Not converted: file:y.prm not found');
  assert.equal(await text(page, '#result'), 'No set was converted.1 set skipped for want of a mapper number.1 set not converted: the list of sets says why.2 sets: 0 converted, 0 already there, 2 failed');
  assert.equal(await download(page), null);
  await context.close();
  fs.rmSync(root, { recursive: true });
});

// Names that one folder of the ZIP could hold only once are told apart:
// café in NFC and in NFD (one name on macOS), and the folders σ and ς (one
// folder under Windows' and macOS' case folding).
test(`${engine}: names in the ZIP differ after Unicode normalisation and case folding`, async () => {
  const nfc = 'caf\u00e9';
  const nfd = 'cafe\u0301';
  const { root, top } = collection({
    [`a/${nfc}.prm`]: '', [`a/${nfc}.prg`]: data(16 * kib, 1),
    [`b/${nfd}.prm`]: '', [`b/${nfd}.prg`]: data(16 * kib, 2),
    'σ/x.prm': '', 'σ/x.prg': data(16 * kib, 3),
    'ς/x.prm': '', 'ς/x.prg': data(16 * kib, 4),
  });
  const { context, page, console: messages } = await openPage(browser);
  await dropFolder(page, top);
  await fill(page, '#map-no', '0');
  await convertAll(page);
  const names = [...unzip((await download(page)).image).keys()];
  assert.equal(names.length, 6, names.join(', '));
  const folded = names.map((name) => name.normalize('NFC').toUpperCase().toLowerCase());
  assert.equal(new Set(folded).size, names.length, names.join(', '));
  assert.deepEqual(pageMessages(messages), []);
  await context.close();
  fs.rmSync(root, { recursive: true });
});

// The ZIP of what fitted is always made. One image fills the ZIP to its
// limit, beside the room kept for report.txt; an image that no ZIP could
// hold beside the report is sent to Convert on its own, the others to
// another batch; the reports of all of them are more than the room kept,
// so report.txt is cut, and its last line says so. A browser's limit of
// gigabytes is out of a test's reach: the batch runs here with a limit of
// 20,000 bytes and made-up conversions.
test(`${engine}: a batch that fills the ZIP still gives the ZIP of what fitted`, async () => {
  const long = (i) => `${'n'.repeat(196)}${i}`;
  const sets = { 'big.prm': '', 'big.prg': data(16 * kib, 1), 'huge.prm': '', 'huge.prg': data(16 * kib, 2) };
  for (let i = 0; i < 8; ++i) {
    sets[`${long(i)}.prm`] = '';
    sets[`${long(i)}.prg`] = data(16 * kib, 3 + i);
  }
  const { root, top } = collection(sets);
  const { context, page, console: messages } = await openPage(browser);
  await dropFolder(page, top);
  const limit = 20000;
  // big.NES fills the ZIP: its headers and the end of the archive take 112
  // bytes, and the reports so far (its own) and 4,096 bytes more are kept
  // for report.txt.
  const made = await page.evaluate(async (limit) => {
    const report = new TextEncoder().encode('a line of a run\'s report\n'.repeat(40));
    const sizes = { big: limit - 112 - report.length - 4096, huge: limit - 200 };
    const batch = await pageBatch.run({
      typed: '0', limit, current: () => true, onProgress() {},
      tabulate: async (rows) => ({ csv: `set,image\r\n${rows.map(() => 'a row\r\n').join('')}`, summary: '\n10 sets\n' }),
      async convert(entry) {
        const bytes = new Uint8Array(sizes[entry.pasofile.replace(/\.prm$/, '')] ?? 100).fill(7);
        return {
          type: 'converted', status: 0, blob: new Blob([bytes]), crc: zipArchive.crc32(bytes),
          report, advice: new Uint8Array(0), unreadable: [],
        };
      },
    });
    return {
      zip: Array.from(new Uint8Array(await batch.archive.arrayBuffer())),
      counts: batch.counts,
      results: [...document.querySelectorAll('#batch-sets tr')].map((row) => row.cells[3].textContent),
    };
  }, limit);
  assert.equal(made.zip.length, limit);
  const entries = unzip(Buffer.from(made.zip));
  assert.deepEqual([...entries.keys()], ['big.NES', 'report.txt', 'report.csv']);
  const report = entries.get('report.txt').toString();
  assert.ok(report.startsWith('a line of a run\'s report\n'));
  assert.ok(report.endsWith('\n(report.txt cut here: the ZIP has no room for the rest)\n'), report.slice(-200));
  assert.deepEqual(made.counts, { converted: 1, skipped: 0, failed: 9 });
  assert.match(made.results[0], /^Converted: big\.NES, number 0 given, not from a list/);
  assert.equal(made.results[1], 'Converted, but left out: no ZIP a browser can hold has room for it beside report.txt. Choose this set and press Convert to take its image alone.');
  for (const left of made.results.slice(2)) {
    assert.equal(left, 'Converted, but left out: the ZIP would be more than a browser can hold. Convert the rest in another batch.');
  }
  assert.deepEqual(pageMessages(messages), []);
  await context.close();
  fs.rmSync(root, { recursive: true });
});

// Firefox's driver cannot pick a folder in a file input (its input.setFiles
// refuses a directory); the folder drop above is tried in both browsers.
test(`${engine}: the folder picker takes a folder's sets with their paths`, { skip: engine === 'firefox' && 'Firefox\'s driver picks no folder' }, async () => {
  const { root, top } = collection({ 'a/x.prm': '', 'a/x.prg': data(16 * kib, 1), 'b/x.prm': 'V', 'b/x.prg': data(16 * kib, 2) });
  const { context, page } = await openPage(browser);
  await pickFiles(page, [path.join(top, 'a', 'x.prm')]);
  assert.equal(await page.$eval('#batch', (section) => section.hidden), true, 'one set lists no sets');
  const before = Number(await page.evaluate(() => document.body.dataset.picks ?? '0'));
  const input = await page.$('#folder');
  await input.uploadFile(top);
  await waitForCount(page, 'picks', before);
  assert.deepEqual((await rows(page)).map((row) => row[0]), ['games/a/x.prm', 'games/b/x.prm']);
  await context.close();
  fs.rmSync(root, { recursive: true });
});
