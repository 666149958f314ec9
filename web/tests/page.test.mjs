// The page, used as a person uses it: pick the files, type or choose the
// mapper number, press Convert, take the download. Whatever the page gives
// must equal what the native converter gives for the same files.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, test } from 'node:test';

import {
  convertInPage, data, launch, makeSet, openPage, outFolder, pagePath, pickFiles, runNative,
} from './browser.mjs';

const kib = 1024;
let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// Each row: a set, the name it is converted by, the mapper number, and
// whether the run succeeds. The page's report and image must be the native
// converter's, byte for byte.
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

for (const row of rows) {
  test(`${row.what}: the page gives what the command line gives`, async () => {
    const folder = makeSet(row.files);
    const native = runNative(folder, row.pasofile, row.mapNo, row.output);
    assert.equal(native.status, row.converts ? 0 : 1, native.report);
    const { context, page, console: messages } = await openPage(browser);
    const got = await convertInPage(page, folder, { mapNo: row.mapNo });
    assert.equal(got.report, native.report);
    if (row.converts) {
      assert.match(got.result, /^Converted/);
      assert.equal(got.name, row.output);
      assert.ok(got.image.equals(native.image), 'the downloaded image differs');
    } else {
      assert.match(got.result, /^Not converted/);
      assert.equal(got.image, null, 'a failed run offers no download');
    }
    assert.deepEqual(messages, []);
    await context.close();
    fs.rmSync(folder, { recursive: true });
  });
}

test('several parameter files: the person chooses the set', async () => {
  const folder = makeSet({
    'one.prm': 'H', 'one.prg': data(16 * kib, 1),
    'two.prm': 'xD', 'two.dka': data(1000, 10), 'two.dkb': data(2000, 11),
  });
  const native = runNative(folder, 'two.prm', '2', 'two.NES');
  const { context, page } = await openPage(browser);
  await pickFiles(page, fs.readdirSync(folder).map((name) => path.join(folder, name)));
  assert.ok(await page.isVisible('#set'));
  await page.selectOption('#set', 'two.prm');
  assert.equal(await page.textContent('#set-info'), 'Set "two": found .prm .dka .dkb.');
  // The mapper number from the list of boards.
  await page.selectOption('#board', '2');
  assert.equal(await page.inputValue('#map-no'), '2');
  await page.click('#convert');
  assert.equal(await page.textContent('#report'), native.report);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.equal(download.suggestedFilename(), 'two.NES');
  assert.ok(fs.readFileSync(await download.path()).equals(native.image));
  await context.close();
  fs.rmSync(folder, { recursive: true });
});

test('usable by keyboard alone, every control labelled', async () => {
  const folder = makeSet({ 'game.prm': 'H', 'game.prg': data(16 * kib, 1) });
  const native = runNative(folder, 'game.prm', '7', 'game.NES');
  const { context, page } = await openPage(browser);
  // Every control is found by its visible label.
  for (const label of ['Files of one set', 'Mapper number (0 to 255)', 'or a common board:']) {
    assert.equal(await page.getByLabel(label).count(), 1, label);
  }
  await pickFiles(page, ['game.prm', 'game.prg'].map((name) => path.join(folder, name)));
  await page.getByLabel('Mapper number (0 to 255)').focus();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('7');
  // Tab to the list of boards, then to the button, and press it with Enter.
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'board');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'convert');
  await page.keyboard.press('Enter');
  assert.equal(await page.textContent('#report'), native.report);
  assert.ok(await page.isVisible('#download'));
  await context.close();
  fs.rmSync(folder, { recursive: true });
});

test('fits a phone-width screen; a screenshot for people to look at', async () => {
  const folder = makeSet({
    'game.prm': 'H', 'game.prg': data(128 * kib, 1), 'game.chr': data(128 * kib, 2),
  });
  const { context, page } = await openPage(browser, { viewport: { width: 360, height: 740 } });
  await convertInPage(page, folder, { mapNo: '4' });
  const overflow = await page.evaluate(
    () => document.documentElement.scrollWidth - document.documentElement.clientWidth);
  assert.equal(overflow, 0, 'the page scrolls sideways');
  await page.screenshot({ path: path.join(outFolder, 'trellim-page-phone.png'), fullPage: true });
  await page.setViewportSize({ width: 1000, height: 900 });
  await page.screenshot({ path: path.join(outFolder, 'trellim-page.png'), fullPage: true });
  await context.close();
  fs.rmSync(folder, { recursive: true });
});

test('the page makes no request but for itself', async (t) => {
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
  // Anything but the page itself would be refused here, and noted.
  await opened.context.route('**/*', (route) =>
    (route.request().url() === url ? route.continue() : route.abort()));
  const got = await convertInPage(opened.page, folder, { mapNo: '0' });
  assert.ok(got.image);
  assert.deepEqual(opened.requests, [url]);
  assert.deepEqual(served, ['/trellim.html']);
  assert.deepEqual(opened.console, []);
  await opened.context.close();
  fs.rmSync(folder, { recursive: true });
});
