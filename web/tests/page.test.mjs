// The page, used as a person uses it: pick the files, type or choose the
// mapper number, press Convert, take the download. Whatever the page gives
// must equal what the native converter gives for the same files.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { test } from 'node:test';

import {
  browserForTests, convertInPage, data, download, engine, examplesFolder, fill, makeSet, openPage,
  pagePath, pickFiles, pressConvert, runNative, text, visible,
} from './browser.mjs';

const kib = 1024;
const browser = browserForTests();

// Each row: a set, the name it is converted by, the mapper number, and
// whether the run succeeds. The page's report and image must be the native
// converter's, byte for byte, and its advice the converter's advice.
const rows = [
  {
    what: 'a cartridge set',
    files: { 'game.prm': 'H\r\n', 'game.prg': data(128 * kib, 1), 'game.chr': data(128 * kib, 2) },
    pasofile: 'game.prm', mapNo: '4', output: 'game.NES', converts: true,
  },
  {
    what: 'a disk set',
    files: {
      'disk.prm': 'HD', 'disk.chr': data(8 * kib, 2),
      'disk.dka': data(65500, 10), 'disk.dkb': data(65500, 11),
    },
    pasofile: 'disk.prm', mapNo: '0', output: 'disk.NES', converts: true,
  },
  {
    // No number: a disk set becomes its .fds image.
    what: 'a disk set into its .fds image, one side missing, one in the QD layout',
    files: {
      'fds.prm': 'HD', 'fds.chr': data(8 * kib, 2),
      'fds.dka': fs.readFileSync(path.join(examplesFolder, 'disk.dka')),
      'fds.dkc': qdSide(fs.readFileSync(path.join(examplesFolder, 'disk.dka'))),
    },
    pasofile: 'fds.prm', mapNo: '', output: 'fds.fds', converts: true, fds: true,
  },
  {
    what: 'a disk set that is not in any layout of a side, into its .fds image',
    files: { 'bad.prm': 'HD', 'bad.dka': data(65500, 10) },
    pasofile: 'bad.prm', mapNo: '', output: 'bad.fds', converts: false, fds: true,
  },
  {
    what: 'an upper-case set from a DOS disk',
    files: { 'GAME.PRM': 'H', 'GAME.PRG': data(32 * kib, 1), 'GAME.CHR': data(8 * kib, 2) },
    pasofile: 'GAME.PRM', mapNo: '1', output: 'GAME.NES', converts: true,
  },
  {
    what: 'a disk file of 4 MiB',
    files: { 'big.prm': 'xDT', 'big.dka': data(4096 * kib, 3) },
    pasofile: 'big.prm', mapNo: '0', output: 'big.NES', converts: true,
  },
  {
    what: 'sizes that are not whole units, with advice',
    files: { 'odd.prm': 'H', 'odd.prg': data(40000, 1), 'odd.chr': data(12000, 2) },
    pasofile: 'odd.prm', mapNo: '0', output: 'odd.NES', converts: true,
  },
  {
    what: 'a set without program data',
    files: { 'game.prm': 'H', 'game.chr': data(8 * kib, 2) },
    pasofile: 'game.prm', mapNo: '4', output: 'game.NES', converts: false,
  },
  {
    what: 'a mapper number that is not one',
    files: { 'game.prm': 'H', 'game.prg': data(16 * kib, 1) },
    pasofile: 'game.prm', mapNo: 'abc', output: 'game.NES', converts: false,
  },
  {
    what: 'a set without its parameter file',
    files: { 'game.prg': data(16 * kib, 1), 'game.chr': data(8 * kib, 2) },
    pasofile: 'game', mapNo: '0', output: 'game.NES', converts: false,
  },
];

// The example's side in the QD layout: each block of the 65,500-byte side
// followed by two CRC bytes (zeros, as some dumps carry), zero-filled to
// 65,536 bytes.
function qdSide(side) {
  const blocks = [];
  let at = 0;
  const take = (length) => {
    blocks.push(side.subarray(at, at + length), Buffer.alloc(2));
    at += length;
  };
  take(56);
  take(2);
  while (side[at] === 3) {
    const length = side.readUInt16LE(at + 13);
    take(16);
    take(1 + length);
  }
  const qd = Buffer.alloc(65536);
  Buffer.concat(blocks).copy(qd);
  return qd;
}

for (const row of rows) {
  test(`${engine}: ${row.what}: the page gives what the command line gives`, async () => {
    const folder = makeSet(row.files);
    const native = runNative(folder, row.pasofile, row.mapNo, row.output, { fds: row.fds });
    assert.equal(native.status, row.converts ? 0 : 1, native.report);
    const { context, page, console: messages } = await openPage(browser);
    const got = await convertInPage(page, folder, { mapNo: row.mapNo });
    assert.equal(got.report, native.report);
    if (row.converts) {
      assert.match(got.result, /^Converted/);
      assert.equal(got.name, row.output);
      assert.ok(got.image.equals(native.image), 'the downloaded image differs');
    } else {
      // The result line names what went wrong, in the converter's words.
      const message = native.report.split('\n').map((line) => line.trim())
        .filter((line) => line && line !== '<BR>').at(-1);
      // The converter's advice follows, each line of it checked below.
      assert.ok(got.result.startsWith(`Not converted: ${message}`), got.result);
      assert.ok(!got.result.slice(`Not converted: ${message}`.length).match(/^[^A]/), got.result);
      assert.equal(got.image, null, 'a failed run offers no download');
    }
    for (const advice of native.advice.split('\n').filter((line) => line)) {
      assert.ok(got.result.includes(`Advice: ${advice.replace(/^trellim: /, '')}`), advice);
    }
    assert.deepEqual(messages, []);
    await context.close();
    fs.rmSync(folder, { recursive: true });
  });
}

test(`${engine}: several parameter files: the person chooses the set`, async () => {
  const folder = makeSet({
    'one.prm': 'H', 'one.prg': data(16 * kib, 1),
    'two.prm': 'xD', 'two.dka': data(1000, 10), 'two.dkb': data(2000, 11),
  });
  const native = runNative(folder, 'two.prm', '2', 'two.NES');
  const { context, page } = await openPage(browser);
  await pickFiles(page, fs.readdirSync(folder).map((name) => path.join(folder, name)));
  assert.ok(await visible(page, '#set'));
  const before = Number(await page.evaluate(() => document.body.dataset.described ?? 0));
  await page.select('#set', 'two.prm');
  await page.waitForFunction((last) => Number(document.body.dataset.described ?? 0) > last, {}, before);
  assert.match(await text(page, '#set-info'), /^Set "two": found two\.prm, two\.dka, two\.dkb\./);
  // The mapper number from the list of boards.
  await page.select('#board', '2');
  assert.equal(await page.$eval('#map-no', (field) => field.value), '2');
  await pressConvert(page);
  assert.equal(await text(page, '#report'), native.report);
  const offered = await download(page);
  assert.equal(offered.name, 'two.NES');
  assert.ok(offered.image.equals(native.image));
  await context.close();
  fs.rmSync(folder, { recursive: true });
});

// Many runs in one page: each report holds exactly its own run, whatever
// came before (a line of one run once showed up in the next).
test(`${engine}: several conversions in a row, each report its own run's`, async () => {
  const folder = makeSet({
    'a.prm': 'H', 'a.prg': data(16 * kib, 1), 'a.chr': data(8 * kib, 2),
    'b.prm': 'xDT', 'b.dka': data(3000, 3),
  });
  const runs = [['a.prm', '0'], ['b.prm', '0'], ['a.prm', 'x'], ['a.prm', '4'], ['b.prm', '300']];
  const { context, page } = await openPage(browser);
  await pickFiles(page, fs.readdirSync(folder).map((name) => path.join(folder, name)));
  for (let round = 0; round < 3; ++round) {
    for (const [set, mapNo] of runs) {
      const native = runNative(folder, set, mapNo, set.replace('.prm', '.NES'));
      if ((await page.$eval('#set', (select) => select.value)) !== set) {
        const before = Number(await page.evaluate(() => document.body.dataset.described ?? 0));
        await page.select('#set', set);
        await page.waitForFunction((last) => Number(document.body.dataset.described ?? 0) > last, {}, before);
      }
      await fill(page, '#map-no', mapNo);
      await pressConvert(page);
      assert.equal(await text(page, '#report'), native.report, `${set} ${mapNo}, round ${round}`);
    }
  }
  await context.close();
  fs.rmSync(folder, { recursive: true });
});

test(`${engine}: fits a phone-width screen`, async () => {
  const { context, page } = await openPage(browser, { viewport: { width: 360, height: 740 } });
  await convertInPage(page, examplesFolder, { names: ['hello.prm', 'hello.prg', 'hello.chr'], mapNo: '0' });
  const overflow = await page.evaluate(
    () => document.documentElement.scrollWidth - document.documentElement.clientWidth);
  assert.equal(overflow, 0, 'the page scrolls sideways');
  await context.close();
});

test(`${engine}: the page makes no request but for itself`, async (t) => {
  // From a static host: every request the browser makes is seen here.
  const page = fs.readFileSync(pagePath);
  const served = [];
  const server = http.createServer((request, response) => {
    served.push(request.url);
    if (request.url === '/trellim.html') {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(page);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  const url = `http://127.0.0.1:${server.address().port}/trellim.html`;
  const folder = makeSet({ 'game.prm': 'H', 'game.prg': data(16 * kib, 1) });
  const opened = await openPage(browser, { url });
  const got = await convertInPage(opened.page, folder, { mapNo: '0' });
  assert.ok(got.image);
  assert.deepEqual(served, ['/trellim.html']);
  assert.deepEqual(opened.requests.filter((request) => !request.startsWith('blob:') && !request.startsWith('data:')), [url]);
  assert.deepEqual(opened.console, []);
  await opened.context.close();
  fs.rmSync(folder, { recursive: true });
});
