// The preview runs the image just made in jsnes. The example programs draw
// pictures that the tests derive from their sources; the bank-switching one
// comes out right only with the number of its board.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import {
  browserForTests, convertInPage, data, dataWithCrc, download, engine, examplesFolder, fill, makeSet, openPage,
  outFolder, pageMessages, pickFiles, pressConvert, runNative, text, toggleNes2, visible,
} from './browser.mjs';
import { banksPicture, helloPicture, showsWithin } from './pictures.mjs';

const browser = browserForTests();

const hello = ['hello.prm', 'hello.prg', 'hello.chr'];
const banks = ['banks.prm', 'banks.prg'];

const frames = (page) => page.evaluate(() => preview.frames);

// Whether the preview runs on from `count` frames within ten seconds (on a
// busy machine a frame can take far longer than its sixtieth of a second).
const runsOn = (page, count) => page.waitForFunction((count) => preview.frames > count, { timeout: 10000 }, count)
  .then(() => true, () => false);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test(`${engine}: the example converts and runs in the preview`, async (t) => {
  const native = runNative(examplesFolder, 'hello', '0', 'hello.NES');
  const { context, page, console: messages } = await openPage(browser);
  await convertInPage(page, examplesFolder, { names: hello, mapNo: '0' });
  assert.ok(await visible(page, '#preview-screen'));
  assert.ok(await showsWithin(page, helloPicture(), 10), 'the preview does not show the greeting');
  // Running changes nothing of the download.
  assert.ok((await download(page)).image.equals(native.image));
  await page.evaluate(() => document.getElementById('preview-screen').scrollIntoView());
  const saved = path.join(outFolder, `trellim-page-preview-${engine}.png`);
  await page.screenshot({ path: saved, fullPage: true });
  // The README shows Chromium's picture: say when the committed one is not
  // the page as it is now.
  const committed = path.join(examplesFolder, '..', 'docs', 'trellim-page-preview.png');
  if (engine === 'chromium' && !fs.readFileSync(saved).equals(fs.readFileSync(committed))) {
    t.diagnostic(`docs/trellim-page-preview.png is not the page as it is: copy ${saved} over it`);
  }
  assert.deepEqual(pageMessages(messages), []);
  await context.close();
});

// A NES 2.0 header, as the command line writes it, runs in the preview too.
test(`${engine}: NES 2.0 images are the command line's and run in the preview`, async () => {
  const { context, page, console: messages } = await openPage(browser);
  const hello2 = runNative(examplesFolder, 'hello', '0', 'hello.NES', { nes2: true });
  assert.equal(hello2.image[7] & 0x0c, 0x08, 'the command line wrote no NES 2.0 header');
  const converted = await convertInPage(page, examplesFolder, { names: hello, mapNo: '0', nes2: true });
  assert.ok(converted.image.equals(hello2.image));
  assert.ok(await showsWithin(page, helloPicture(), 10), 'the preview does not show the greeting');
  await convertInPage(page, examplesFolder, { names: banks, mapNo: '2', nes2: true });
  assert.ok(await showsWithin(page, banksPicture(), 10), 'UxROM (2) does not show the text');
  assert.deepEqual(pageMessages(messages), []);
  await context.close();
});

// Made-up program data of `size` bytes: a reset vector to a loop at $E000,
// which every board here maps from the last 8 KiB of the data at power-on
// (a smaller chip is repeated across its window).
function looping(size) {
  const prg = Buffer.alloc(size, 0xea);
  prg.set([0x4c, 0x00, 0xe0], Math.max(0, size - 8192));  // JMP $E000
  prg.set([0x00, 0xe0, 0x00, 0xe0, 0x00, 0xe0], size - 6);
  return prg;
}

// Boards and sizes the emulator must load and run in both browsers, each
// image the command line's: a size only the NES 2.0 header says exactly,
// and the shapes of real test ROMs (CNROM with 32 KiB of each, which one
// browser once refused to preview, MMC1 and MMC3 at their larger sizes).
test(`${engine}: made-up programs on several boards are the command line's and run`, async () => {
  const rows = [
    { what: 'NROM, 8 KiB of program data in NES 2.0', mapNo: '0', nes2: true, prg: 8192, chr: 0, prgByte: 13 << 2 },
    { what: 'CNROM, 32 KiB + 32 KiB', mapNo: '3', nes2: false, prg: 32768, chr: 32768, prgByte: 2 },
    { what: 'CNROM, 32 KiB + 32 KiB in NES 2.0', mapNo: '3', nes2: true, prg: 32768, chr: 32768, prgByte: 2 },
    { what: 'MMC1, 256 KiB + 128 KiB', mapNo: '1', nes2: false, prg: 262144, chr: 131072, prgByte: 16 },
    { what: 'MMC3, 128 KiB + 128 KiB', mapNo: '4', nes2: false, prg: 131072, chr: 131072, prgByte: 8 },
  ];
  const { context, page, console: messages } = await openPage(browser);
  for (const row of rows) {
    const files = { 'board.prm': 'V', 'board.prg': looping(row.prg) };
    if (row.chr) {
      files['board.chr'] = data(row.chr, row.chr + row.prg);
    }
    const folder = makeSet(files);
    const native = runNative(folder, 'board', row.mapNo, 'board.NES', { nes2: row.nes2 });
    assert.equal(native.image[4], row.prgByte, `${row.what}: the size is not said as it should be`);
    const converted = await convertInPage(page, folder, { mapNo: row.mapNo, nes2: row.nes2 });
    assert.ok(converted.image.equals(native.image), row.what);
    assert.ok(await visible(page, '#preview-screen'), `${row.what}: ${await text(page, '#preview-note')}`);
    assert.ok(await runsOn(page, await frames(page)), `${row.what}: the preview does not run`);
    assert.match(await text(page, '#preview-note'), /running/, row.what);
    fs.rmSync(folder, { recursive: true });
  }
  assert.deepEqual(pageMessages(messages), []);
  await context.close();
});

test(`${engine}: the bank-switching example shows its text with its board's number only`, async () => {
  const { context, page } = await openPage(browser);
  await convertInPage(page, examplesFolder, { names: banks, mapNo: '2' });
  assert.ok(await showsWithin(page, banksPicture(), 10), 'UxROM (2) does not show the text');
  for (const wrong of ['0', '1']) {
    await fill(page, '#map-no', wrong);
    await pressConvert(page);
    assert.ok(!(await showsWithin(page, banksPicture(), 2)), `mapper ${wrong} shows the text`);
  }
  await context.close();
});

// An image the converter advised will not load as it stands still runs,
// with a word beside the picture that it proves nothing.
test(`${engine}: an image the converter advised against says so beside the picture`, async () => {
  const prg = fs.readFileSync(path.join(examplesFolder, 'hello.prg'));
  const folder = makeSet({
    'odd.prm': 'H', 'odd.prg': Buffer.concat([prg, Buffer.alloc(100)]),
    'odd.chr': fs.readFileSync(path.join(examplesFolder, 'hello.chr')),
  });
  const { context, page } = await openPage(browser);
  await convertInPage(page, folder, { mapNo: '0' });
  assert.match(await text(page, '#preview-note'), /running on NROM \(mapper 0\)\. .* The converter advised that this image will not load as it stands/);
  await convertInPage(page, examplesFolder, { names: hello, mapNo: '0' });
  assert.doesNotMatch(await text(page, '#preview-note'), /advised/);
  await context.close();
  fs.rmSync(folder, { recursive: true });
});

test(`${engine}: where the preview cannot run, a note and no error`, async () => {
  const rows = [
    {
      what: 'a disk set',
      folder: makeSet({ 'disk.prm': 'xDT', 'disk.dka': data(65500, 10) }), mapNo: '0',
      note: /^No preview for a disk set: disk games run only with the console's disk BIOS \(disksys\.rom\), which nobody may ship/,
    },
    {
      what: 'a mapper the emulator does not run',
      folder: makeSet(Object.fromEntries(hello.map((name) => [name, fs.readFileSync(path.join(examplesFolder, name))]))),
      mapNo: '96',
      // In the page's words, not the emulator's; not blaming the image.
      note: /^No preview: the preview cannot run this board \(mapper 96\)\. That says nothing of the image, which is as converted: an emulator that knows the board runs it, if the number is the game's\.$/,
    },
    {
      // The number is the lists' own (Oeka Kids's board, 96): no doubt
      // cast on it.
      what: 'a board the lists name that the preview does not run',
      folder: makeSet({ 'oeka.prm': 'V', 'oeka.prg': dataWithCrc(128 * 1024, 1, 0x9d048ea4) }),
      mapNo: 'auto',
      note: /^No preview: the preview cannot run this board \(mapper 96\)\. That says nothing of the image, which is as converted: an emulator that knows the board runs it\.$/,
    },
  ];
  const { context, page, console: messages } = await openPage(browser);
  for (const row of rows) {
    const got = await convertInPage(page, row.folder, { mapNo: row.mapNo });
    assert.match(got.result, /^Converted/, row.what);
    assert.match(await text(page, '#preview-note'), row.note, row.what);
    assert.ok(!(await visible(page, '#preview-screen')), row.what);
    fs.rmSync(row.folder, { recursive: true });
  }
  // Any other refusal is about the data: an image without program data,
  // which the converter never makes, given to the preview directly.
  await page.evaluate(() => pagePreview.start(
    new Blob([new Uint8Array([0x4e, 0x45, 0x53, 0x1a, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0])]), 'empty.NES', false));
  await page.waitForFunction(() => /^No preview:/.test(document.getElementById('preview-note').textContent));
  assert.match(await text(page, '#preview-note'), /^No preview: the emulator cannot run this image; its data does not fit what the header says of the board \(the mapper number, or the sizes\)\. The image itself is as converted\.$/);
  assert.ok(!(await visible(page, '#preview-screen')));
  assert.deepEqual(pageMessages(messages), []);
  await context.close();
});

test(`${engine}: pause, resume, reset, sound; stopped by a new pick or a hidden page`, async () => {
  const other = makeSet({ 'game.prm': 'H', 'game.prg': data(16384, 1) });
  const { context, page } = await openPage(browser);
  await convertInPage(page, examplesFolder, { names: hello, mapNo: '0' });
  await page.click('#preview-pause');
  assert.equal(await text(page, '#preview-pause'), 'Resume');
  const paused = await frames(page);
  await pause(300);
  assert.equal(await frames(page), paused, 'frames went on while paused');
  await page.click('#preview-pause');
  assert.ok(await runsOn(page, paused), 'no frames after Resume');
  await page.click('#preview-reset');
  assert.ok(await showsWithin(page, helloPicture(), 10));
  assert.equal(await page.$eval('#preview-sound', (button) => button.getAttribute('aria-pressed')), 'false');
  await page.click('#preview-sound');
  assert.equal(await page.$eval('#preview-sound', (button) => button.getAttribute('aria-pressed')), 'true');
  // A hidden page stops the preview.
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { value: true, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  const hidden = await frames(page);
  await pause(300);
  assert.equal(await frames(page), hidden, 'frames went on in a hidden page');
  await page.evaluate(() => { delete document.hidden; });
  // A new pick stops it and takes it away.
  await page.click('#preview-pause');
  await convertInPage(page, other, { mapNo: '0' }).catch(() => {});
  const input = await page.$('#files');
  await input.uploadFile(...hello.map((name) => path.join(examplesFolder, name)));
  await page.waitForFunction(() => document.getElementById('preview-area').hidden);
  const stopped = await frames(page);
  await pause(300);
  assert.equal(await frames(page), stopped, 'frames went on after a new pick');
  await context.close();
  fs.rmSync(other, { recursive: true });
});

// A key held on the picture is let go when the picture loses the focus, by
// Tab, Escape or a click elsewhere, or the page is hidden: the game never
// keeps a button held that nobody holds.
test(`${engine}: held keys are let go when the picture loses the focus`, async () => {
  const { context, page } = await openPage(browser);
  await convertInPage(page, examplesFolder, { names: hello, mapNo: '0' });
  const held = () => page.evaluate(() => preview.held);
  const leaving = [
    ['Tab', () => page.keyboard.press('Tab')],
    ['Escape', () => page.keyboard.press('Escape')],
    ['a click elsewhere', () => page.click('#map-no')],
    ['a hidden page', () => page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { value: true, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
      delete document.hidden;
    })],
  ];
  for (const [what, leave] of leaving) {
    await page.focus('#preview-screen');
    await page.keyboard.down('ArrowRight');
    await page.keyboard.down('KeyX');
    assert.deepEqual((await held()).sort(), ['BUTTON_A', 'BUTTON_RIGHT'], what);
    await leave();
    assert.deepEqual(await held(), [], what);
    await page.keyboard.up('ArrowRight');
    await page.keyboard.up('KeyX');
  }
  await context.close();
});

test(`${engine}: the preview takes keys only while it has focus; Escape leaves it`, async () => {
  const { context, page } = await openPage(browser);
  await convertInPage(page, examplesFolder, { names: hello, mapNo: '0' });
  // A key in a form field is left to the field; on the picture, the game
  // takes it.
  const taken = (selector) => page.$eval(selector, (target) => {
    const event = new KeyboardEvent('keydown', { code: 'ArrowUp', key: 'ArrowUp', bubbles: true, cancelable: true });
    target.dispatchEvent(event);
    return event.defaultPrevented;
  });
  assert.equal(await taken('#map-no'), false, 'a form field lost ArrowUp');
  assert.equal(await taken('#board'), false, 'a form field lost ArrowUp');
  assert.equal(await taken('#preview-screen'), true, 'the picture did not take ArrowUp');
  assert.ok(await page.evaluate(() => preview.running));
  await page.focus('#preview-screen');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'preview-pause');
  await context.close();
});

// Loading a large image takes the emulator half a second and more, and a
// Reset as long: both happen in the emulator's worker, so the page's thread
// answers throughout, from Convert to a running picture, and on Reset.
test(`${engine}: the preview never holds up the page's thread`, async (t) => {
  // MMC3 (4) with 512 KiB of program data, a loop in its fixed last bank,
  // and 4 MiB of character data (in NES 2.0, which counts that much), which
  // the emulator takes long to load.
  const prg = Buffer.alloc(512 * 1024, 0xea);
  prg.set([0x4c, 0x00, 0xe0], prg.length - 8192);  // JMP $E000
  prg.set([0x00, 0xe0, 0x00, 0xe0, 0x00, 0xe0], prg.length - 6);
  const folder = makeSet({ 'large.prm': 'H', 'large.prg': prg, 'large.chr': data(4 * 1024 * 1024, 7) });
  const { context, page } = await openPage(browser);
  await pickFiles(page, fs.readdirSync(folder).map((name) => path.join(folder, name)));
  await toggleNes2(page);
  assert.ok(await page.$eval('#nes2', (box) => box.checked), 'NES 2.0 is not chosen');
  // The longest wait of a timer that asks to run every 5 ms.
  const watch = () => page.evaluate(() => {
    window.longestWait = 0;
    window.watching = true;
    let last = performance.now();
    const beat = () => {
      const now = performance.now();
      window.longestWait = Math.max(window.longestWait, now - last - 5);
      last = now;
      if (window.watching) {
        setTimeout(beat, 5);
      }
    };
    setTimeout(beat, 5);
  });
  const longest = () => page.evaluate(() => {
    window.watching = false;
    return window.longestWait;
  });
  // Each round's longest wait, with how long the emulator's worker took to
  // load the image.
  const rounds = async (act) => {
    const waits = [];
    for (let round = 0; round < 3; ++round) {
      const before = await frames(page);
      await watch();
      await act();
      await page.waitForFunction((count) => preview.frames > count + 30, { timeout: 60000 }, before).catch(async (error) => {
        throw new Error(`${error.message}, round ${round + 1}: ${await text(page, '#result')} ${await text(page, '#preview-note')}`);
      });
      waits.push({ wait: await longest(), load: await page.evaluate(() => preview.loadTime) });
    }
    return waits;
  };
  const toRunning = await rounds(async () => {
    await fill(page, '#map-no', '4');
    await page.click('#convert');
  });
  const onReset = await rounds(() => page.click('#preview-reset'));
  const shown = (waits) => waits.map(({ wait, load }) => `${wait.toFixed(1)} (load ${load.toFixed(0)})`).join(', ');
  t.diagnostic(`longest waits of a timer, ms: to a running preview ${shown(toRunning)}; on Reset ${shown(onReset)}`);
  // A load in the page's thread holds it up for the whole load: a busy wait
  // as long as the load, put there on purpose, made every round wait 800 to
  // 1,330 ms here, in both browsers. The page's own work on a conversion, and
  // other processes on the machine's cores, hold it up too: for 5 to 50 ms
  // on a quiet machine, and on a busy one for 150 to 250 ms in every round,
  // where the load slows as well. So one round of three must wait less than
  // half of what the load took in the emulator's worker, or less than 100 ms
  // where that is more; a Reset loads the image again.
  const fine = (waits) => waits.some(({ wait, load }) => wait < Math.max(100, load / 2));
  assert.ok(fine(toRunning), `from Convert to a running preview, a timer waited ${shown(toRunning)} ms`);
  assert.ok(fine(onReset), `on Reset, a timer waited ${shown(onReset)} ms`);
  await context.close();
  fs.rmSync(folder, { recursive: true });
});
