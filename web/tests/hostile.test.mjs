// The page under hostile use: nothing a person does may leave a stale or
// wrong download, a stuck form or a frozen tab.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import {
  browserForTests, buttonMoves, convertInPage, data, download, dropFiles, dropFolder, engine,
  examplesFolder, fill, makeSet, openPage, pickFiles, pressConvert, runNative, text, toggleNes2,
  visible, waitForCount, watchButtons,
} from './browser.mjs';

const kib = 1024;
const mib = 1024 * kib;
const browser = browserForTests();

const picked = (folder) => fs.readdirSync(folder).map((name) => path.join(folder, name));
const count = (page, name) => page.evaluate((key) => Number(document.body.dataset[key] ?? 0), name);

async function expectNoResult(page, why) {
  assert.equal(await download(page), null, `${why}: a download is still offered`);
  assert.equal(await text(page, '#result'), '', why);
  assert.equal(await text(page, '#report'), '', why);
}

test(`${engine}: a change to what the conversion depends on takes its result away`, async () => {
  const folder = makeSet({
    'one.prm': 'H', 'one.prg': data(16 * kib, 1), 'two.prm': 'H', 'two.prg': data(16 * kib, 2),
  });
  const { context, page } = await openPage(browser);
  await convertInPage(page, folder, { mapNo: '0', set: 'one.prm' });
  await fill(page, '#map-no', '4');
  await expectNoResult(page, 'another mapper number typed');
  await pressConvert(page);
  await page.select('#board', '1');
  await expectNoResult(page, 'a board chosen');
  await pressConvert(page);
  const before = await count(page, 'described');
  await page.select('#set', 'two.prm');
  await expectNoResult(page, 'another set chosen');
  await waitForCount(page, 'described', before);
  await pressConvert(page);
  assert.equal((await download(page)).name, 'two.NES');
  await pickFiles(page, [path.join(folder, 'one.prm'), path.join(folder, 'one.prg')]);
  await expectNoResult(page, 'other files picked');
  await context.close();
  fs.rmSync(folder, { recursive: true });
});

test(`${engine}: the latest pick wins`, async () => {
  const big = makeSet({ 'big.prm': 'xDT', 'big.dka': '' });
  fs.truncateSync(path.join(big, 'big.dka'), 300 * mib);
  const small = makeSet({ 'small.prm': 'H', 'small.prg': data(16 * kib, 1) });
  const native = runNative(small, 'small.prm', '0', 'small.NES');
  const { context, page } = await openPage(browser);
  const input = await page.$('#files');
  const before = await count(page, 'picks');
  await input.uploadFile(...picked(big));
  await input.uploadFile(...picked(small));
  await page.waitForFunction((last) => Number(document.body.dataset.picks ?? 0) > last, {}, before);
  await page.waitForFunction(() => document.getElementById('set-info').textContent.includes('small'));
  assert.equal(await page.$eval('#set', (select) => select.value), 'small.prm');
  await fill(page, '#map-no', '0');
  await pressConvert(page);
  const offered = await download(page);
  assert.equal(offered.name, 'small.NES');
  assert.ok(offered.image.equals(native.image));
  await context.close();
  fs.rmSync(big, { recursive: true });
  fs.rmSync(small, { recursive: true });
});

test(`${engine}: a file the browser cannot read is named, and the page goes on`, async () => {
  const earlier = makeSet({ 'old.prm': 'H', 'old.prg': data(16 * kib, 2) });
  const folder = makeSet({ 'game.prm': 'H', 'game.prg': data(16 * kib, 1), 'game.chr': data(8 * kib, 2) });
  const { context, page } = await openPage(browser);
  await convertInPage(page, earlier, { mapNo: '0' });
  // A file changed on disk after it was picked (Chromium refuses that) or
  // gone (Firefox refuses that).
  await pickFiles(page, picked(folder));
  await expectNoResult(page, 'new files picked');
  if (engine === 'firefox') {
    fs.rmSync(path.join(folder, 'game.prg'));
  } else {
    fs.appendFileSync(path.join(folder, 'game.prg'), 'more');
  }
  await fill(page, '#map-no', '0');
  await pressConvert(page);
  const result = await text(page, '#result');
  assert.match(result, /^Not converted: Read Error/);
  assert.match(result, /The browser could not read game\.prg \(\w+\): pick the files again\./);
  assert.equal(await download(page), null);
  // A folder picked with the files (only Chromium lets the driver do that).
  if (engine === 'chromium') {
    fs.mkdirSync(path.join(folder, 'sub'));
    await pickFiles(page, [path.join(folder, 'sub'), path.join(folder, 'game.prm')]);
    assert.match(await text(page, '#set-info'), /The browser could not read sub \(NotFoundError\)/);
    await expectNoResult(page, 'a folder picked');
  }
  // The page takes the next pick as usual.
  const fresh = makeSet({ 'next.prm': 'H', 'next.prg': data(16 * kib, 3) });
  const got = await convertInPage(page, fresh, { mapNo: '0' });
  assert.equal(got.name, 'next.NES');
  // Text dragged onto the drop area is not a pick.
  const picks = await count(page, 'picks');
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.setData('text/plain', 'game.prm');
    const area = document.getElementById('drop');
    area.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    area.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  });
  assert.equal(await count(page, 'picks'), picks);
  assert.equal((await download(page)).name, 'next.NES');
  await context.close();
  for (const made of [earlier, folder, fresh]) {
    fs.rmSync(made, { recursive: true });
  }
});

test(`${engine}: a mapper text of 1.3 million characters, then a conversion as usual`, async () => {
  const folder = makeSet({ 'game.prm': 'H', 'game.prg': data(16 * kib, 1) });
  const native = runNative(folder, 'game.prm', '0', 'game.NES');
  const { context, page } = await openPage(browser);
  await pickFiles(page, picked(folder));
  const long = '7'.repeat(1310000);
  await fill(page, '#map-no', long);
  await pressConvert(page);
  const report = await text(page, '#report');
  assert.equal(report, `\nZelvony v1.1b \n\nmap-no:${long} not a number from 0 to 255 \n\n <BR> \n\n`);
  await fill(page, '#map-no', '0');
  await pressConvert(page);
  assert.ok((await download(page)).image.equals(native.image));
  // A converter module that fails: the page says so and starts it again.
  // Only Chromium lets the driver reach into the worker to break it.
  if (engine === 'chromium') {
    const [worker] = page.workers();
    await worker.evaluate(() => {
      trellim._trellim_convert = () => {
        throw new Error('out of order');
      };
    });
    await pressConvert(page);
    assert.equal(await text(page, '#result'),
      'The converter stopped unexpectedly (out of order). It has been started again: try again.');
    await pressConvert(page);
    assert.ok((await download(page)).image.equals(native.image));
  }
  await context.close();
  fs.rmSync(folder, { recursive: true });
});

test(`${engine}: a long conversion leaves the page responsive, shows progress and can be cancelled`, async () => {
  const folder = makeSet({ 'big.prm': 'xDT', 'big.dka': '' });
  fs.truncateSync(path.join(folder, 'big.dka'), 400 * mib);
  const { context, page } = await openPage(browser);
  await pickFiles(page, picked(folder));
  await fill(page, '#map-no', '0');
  // Once the progress bar moves, the page's own thread answers at once
  // while the worker converts: a thread held up by the conversion would
  // delay every one of five timers, where a busy machine delays some.
  // Cancel is pressed from the page's thread right after, while the
  // conversion still runs.
  const { delay, cancelShown } = await page.evaluate(async () => {
    document.getElementById('convert').click();
    while (!(document.getElementById('progress').value > 0)) {
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    const delays = [];
    for (let i = 0; i < 5; ++i) {
      delays.push(await new Promise((resolve) => {
        const start = performance.now();
        setTimeout(() => resolve(performance.now() - start), 0);
      }));
    }
    const cancel = document.getElementById('cancel');
    const cancelShown = !cancel.hidden && cancel.getClientRects().length > 0;
    cancel.focus();
    cancel.click();
    return { delay: Math.min(...delays), cancelShown };
  });
  assert.ok(delay < 200, `the quickest of five timers waited ${delay} ms`);
  assert.ok(cancelShown);
  assert.equal(await text(page, '#result'), 'Cancelled: nothing was converted.');
  // The focus, on Cancel as it went away, is on Convert.
  assert.equal(await page.evaluate(() => document.activeElement.id), 'convert');
  assert.equal(await download(page), null);
  assert.ok(!(await visible(page, '#progress-field')));
  assert.equal(await page.$eval('#convert', (button) => button.disabled), false);
  // After a cancel the next run goes as usual.
  fs.truncateSync(path.join(folder, 'big.dka'), 0);
  fs.writeFileSync(path.join(folder, 'small.prm'), 'H');
  fs.writeFileSync(path.join(folder, 'small.prg'), data(16 * kib, 1));
  const got = await convertInPage(page, folder, { mapNo: '0', names: ['small.prm', 'small.prg'] });
  assert.equal(got.name, 'small.NES');
  await context.close();
  fs.rmSync(folder, { recursive: true });
});

// Typing the number and pressing Convert while the page is still taking a
// pick and describing it: the description arrives, and a disk set never
// reaches the preview.
test(`${engine}: a description still on its way is kept`, async () => {
  const { context, page } = await openPage(browser);
  for (let round = 0; round < 5; ++round) {
    const before = await page.evaluate(() => Number(document.body.dataset.converted ?? 0));
    await page.evaluate((base64) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File(['xD'], 'disk.prm'));
      transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], 'disk.dka'));
      document.getElementById('drop').dispatchEvent(
        new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      const field = document.getElementById('map-no');
      field.value = '0';
      field.dispatchEvent(new Event('input', { bubbles: true }));
      document.getElementById('convert').click();
    }, data(1000, 3).toString('base64'));
    await waitForCount(page, 'converted', before);
    assert.match(await text(page, '#result'), /^Converted/, `round ${round}`);
    assert.ok((await text(page, '#set-info')).includes('A disk set:'), `round ${round}`);
    assert.match(await text(page, '#preview-note'), /^No preview for a disk set/, `round ${round}`);
  }
  await context.close();
});

// A person presses a button as soon as it is there. What the page says of
// the sets lands later, and must not move a button from under the pointer:
// for forty disk sets of a dropped folder (Convert all pressed the moment
// it shows) and for one set (Convert), every button is seen at one place
// from the pick until the run has ended, and the click converts.
test(`${engine}: the buttons stay where they are while the sets are described`, async () => {
  const side = fs.readFileSync(path.join(examplesFolder, 'disk.dka'));
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'trellim-still-'));
  const top = path.join(root, 'games');
  for (let i = 0; i < 40; ++i) {
    const folder = path.join(top, `d${String(i).padStart(2, '0')}`);
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, 'd.prm'), 'HD');
    fs.writeFileSync(path.join(folder, 'd.dka'), side);
  }
  const one = makeSet({ 'd.prm': 'HD', 'd.dka': side });
  const watched = ['convert', 'convert-all', 'cancel', 'download'];
  const cases = [
    {
      why: 'forty sets, Convert all',
      button: '#convert-all',
      pick: (page) => dropFolder(page, top, { wait: false }),
      result: 'Converted 40 sets into games.zip (',
    },
    {
      why: 'one set, Convert',
      button: '#convert',
      pick: async (page) => (await page.$('#files')).uploadFile(...picked(one)),
      result: 'Converted: d.fds (65516 bytes) is ready.',
    },
  ];
  for (const { why, button, pick, result } of cases) {
    const { context, page } = await openPage(browser);
    const before = await count(page, 'converted');
    await watchButtons(page, watched);
    await pick(page);
    await page.waitForFunction((selector) => {
      const node = document.querySelector(selector);
      return !node.hidden && !node.disabled;
    }, {}, button);
    await page.click(button);
    await waitForCount(page, 'converted', before);
    // The descriptions have landed, and the download has been offered.
    await page.waitForFunction(() => [...document.querySelectorAll('#batch-sets tr')]
      .every((row) => row.cells[1].textContent !== 'being read'));
    await new Promise((resolve) => setTimeout(resolve, 300));
    const moves = await buttonMoves(page);
    assert.ok((await text(page, '#result')).startsWith(result), `${why}: ${await text(page, '#result')}`);
    for (const [id, seen] of Object.entries(moves)) {
      assert.ok(seen.places.length <= 1, `${why}: ${id} moved: ${JSON.stringify(seen.places)}`);
    }
    assert.ok(moves.cancel.looks > 0 && moves.download.looks > 0, `${why}: ${JSON.stringify(moves)}`);
    await context.close();
  }
  fs.rmSync(root, { recursive: true });
  fs.rmSync(one, { recursive: true });
});

// Convert and Cancel in one task of the page's script: each answer goes to
// the request it belongs to, and the page goes on as usual.
test(`${engine}: Convert and Cancel at once leave the page working`, async () => {
  const folder = makeSet({ 'game.prm': 'H', 'game.prg': data(16 * kib, 1) });
  const { context, page } = await openPage(browser);
  await pickFiles(page, picked(folder));
  await fill(page, '#map-no', '0');
  await page.evaluate(() => {
    document.getElementById('convert').click();
    document.getElementById('cancel').click();
  });
  assert.equal(await text(page, '#result'), 'Cancelled: nothing was converted.');
  // Nor does the progress bar come back when its delay has passed, while
  // the cancelled run still waits for the converter to start afresh.
  await new Promise((resolve) => setTimeout(resolve, 400));
  assert.ok(!(await visible(page, '#progress-field')));
  const got = await convertInPage(page, folder, { mapNo: '0' });
  assert.equal(got.name, 'game.NES');
  await context.close();
  fs.rmSync(folder, { recursive: true });
});

// A small set picked beside another set's 5 GB file: the run's output and
// its progress are sized by the set's own files, not by all picked bytes.
test(`${engine}: a large file of another set picked beside a small set`, async () => {
  const folder = makeSet({
    'small.prm': 'H', 'small.prg': data(16 * kib, 1), 'small.chr': data(8 * kib, 2),
    'other.prm': 'xDT', 'other.dka': '',
  });
  fs.truncateSync(path.join(folder, 'other.dka'), 5 * 1024 * mib);
  const native = runNative(folder, 'small', '0', 'small.NES');
  const { context, page } = await openPage(browser);
  const got = await convertInPage(page, folder, { set: 'small.prm', mapNo: '0' });
  assert.match(got.result, /^Converted/, got.result);
  assert.ok(got.image.equals(native.image));
  await context.close();
  fs.rmSync(folder, { recursive: true });
});

// The page's policy lets only its own scripts run, by their hashes: an
// inline script put into the page runs not, and the page works.
test(`${engine}: an inline script put into the page does not run`, async () => {
  const { context, page } = await openPage(browser);
  const ran = await page.evaluate(() => new Promise((resolve) => {
    const script = document.createElement('script');
    script.textContent = 'window.injected = true;';
    document.body.append(script);
    setTimeout(() => resolve(window.injected === true), 100);
  }));
  assert.equal(ran, false);
  const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (meta) => meta.content);
  assert.ok(!/script-src[^;]*unsafe-inline/.test(policy), policy);
  await context.close();
});

// After "pick the files again", the very same files picked again are taken:
// the input is emptied once it has given its files.
test(`${engine}: the same files picked again are taken`, async () => {
  const folder = makeSet({ 'game.prm': 'H', 'game.prg': data(16 * kib, 1) });
  const { context, page } = await openPage(browser);
  for (let time = 0; time < 3; ++time) {
    await pickFiles(page, picked(folder));  // waits until the page has taken the pick
    assert.ok((await text(page, '#set-info')).startsWith('Set "game": found game.prm, game.prg.'));
  }
  assert.equal(await page.$eval('#files', (input) => input.value), '');
  await context.close();
  fs.rmSync(folder, { recursive: true });
});

// A picked file copied or renamed over after the pick: Chromium refuses to
// read it, Firefox gives its new bytes under the old size. Either way the
// run stops with its Read Error and no image mixes the two; picked again,
// the set converts as it now is.
test(`${engine}: a file replaced after the pick makes no image`, async () => {
  const cases = [
    { why: 'a longer file copied over', name: 'game.prg', prm: 'H', before: data(32 * kib, 1), after: data(64 * kib, 2) },
    { why: 'a file of the same size copied over', name: 'game.prg', prm: 'H', before: data(32 * kib, 1), after: data(32 * kib, 3) },
    { why: 'a new file renamed over', name: 'game.prg', prm: 'H', before: data(32 * kib, 1), after: data(32 * kib, 4), rename: true },
    { why: 'a disk file copied over', name: 'game.dka', prm: 'xDT', before: data(65500, 5), after: data(65500, 6) },
  ];
  const { context, page } = await openPage(browser);
  for (const { why, name, prm, before, after, rename } of cases) {
    const folder = makeSet({ 'game.prm': prm, [name]: before });
    await pickFiles(page, picked(folder));
    const file = path.join(folder, name);
    if (rename) {
      fs.writeFileSync(`${file}.new`, after);
      fs.renameSync(`${file}.new`, file);
    } else {
      fs.writeFileSync(file, after);
    }
    await fill(page, '#map-no', '0');
    await pressConvert(page);
    const result = await text(page, '#result');
    assert.match(result, /^Not converted: /, why);
    assert.match(result, new RegExp(`The browser could not read ${name.replace('.', '\\.')} ` +
                                    '\\((changed since it was picked|NotReadableError)\\): pick the files again\\.'), why);
    assert.equal(await download(page), null, why);
    // Picked again, the set converts as it is now, as the command line does.
    const native = runNative(folder, 'game.prm', '0', 'game.NES');
    const got = await convertInPage(page, folder, { mapNo: '0' });
    assert.ok(got.image && got.image.equals(native.image), why);
    fs.rmSync(folder, { recursive: true });
  }
  await context.close();
});

// A worker started afresh (after Cancel, or after a large set) still knows
// each file as the pick read it: a file replaced since is refused by name
// in Convert all, never converted from its new bytes, and the rest go on.
test(`${engine}: a file changed after the worker restarted is still refused`, async () => {
  for (const size of [16 * kib, 32 * kib]) {
    const folder = makeSet({
      's1.prm': 'H', 's1.prg': data(16 * kib, 1), 's2.prm': 'V', 's2.prg': data(16 * kib, 2),
    });
    const { context, page } = await openPage(browser);
    await pickFiles(page, picked(folder));
    await fill(page, '#map-no', '0');
    await page.evaluate(() => converterWorker.restart());
    fs.writeFileSync(path.join(folder, 's1.prg'), data(size, 9));
    const before = Number(await page.evaluate(() => document.body.dataset.converted ?? '0'));
    await page.click('#convert-all');
    await waitForCount(page, 'converted', before);
    const rows = await page.$$eval('#batch-sets tr', (list) => list.map((row) => row.cells[3].textContent));
    assert.match(rows[0], /^Not converted: the browser could not read s1\.prg \((changed since it was picked|NotReadableError)\): a file that changed or went away since it was picked\. Pick the files again\.$/, `${size}: ${rows[0]}`);
    assert.match(rows[1], /^Converted: s2\.NES/, `${size}`);
    await context.close();
    fs.rmSync(folder, { recursive: true });
  }
});

// What will stop a run is said when the set is picked, in the converter's
// words, and Convert then says it again at once, without offering a retry.
test(`${engine}: what stops a conversion is said at pick`, async () => {
  const sparse = (folder, name, size) => fs.truncateSync(path.join(folder, name), size);
  const cases = [
    { why: 'empty program data', files: { 'game.prm': 'H', 'game.prg': '' }, said: 'A conversion would stop with "file:game.prg is empty"', stop: 'file:game.prg is empty' },
    { why: 'program data of 300 MB', files: { 'game.prm': 'H', 'game.prg': '' }, grow: ['game.prg', 300 * mib], said: '"file:game.prg too large"', stop: 'file:game.prg too large' },
    { why: 'character data of 3 MB', files: { 'game.prm': 'H', 'game.prg': data(16 * kib, 1), 'game.chr': '' }, grow: ['game.chr', 3 * mib], said: '"file:game.chr too large"', stop: 'file:game.chr too large' },
    { why: 'program data of 5 MiB, which only NES 2.0 counts', files: { 'game.prm': 'H', 'game.prg': '' }, grow: ['game.prg', 5 * mib], said: '"file:game.prg too large"', stop: 'file:game.prg too large', nes2Converts: true },
    { why: 'a disk file of 2 GiB', files: { 'game.prm': 'xDT', 'game.dka': '' }, grow: ['game.dka', 2 * 1024 * mib], said: 'The image would be 2,147,483,664 bytes, more than a browser can hold', page: true },
  ];
  const { context, page } = await openPage(browser);
  for (const { why, files, grow, said, stop, page: pageLimit, nes2Converts } of cases) {
    const folder = makeSet(files);
    if (grow) {
      sparse(folder, ...grow);
    }
    await pickFiles(page, picked(folder));
    const info = await text(page, '#set-info');
    assert.ok(info.includes(said), `${why}: ${info}`);
    assert.ok(!info.includes('choose the mapper number yourself'), `${why}: ${info}`);
    if (stop) {
      // Without a number, the page says why no number helps.
      await fill(page, '#map-no', '');
      await page.click('#convert');
      await page.waitForFunction(() => document.getElementById('result').textContent !== '');
      assert.equal(await text(page, '#result'), `This set cannot be converted: ${stop}.`, why);
    }
    await fill(page, '#map-no', '0');
    const started = Date.now();
    await pressConvert(page);
    const result = await text(page, '#result');
    assert.ok(result.startsWith(`Not converted: ${stop ?? 'The image would be'}`), `${why}: ${result}`);
    assert.ok(!/try again/.test(result), `${why}: ${result}`);
    assert.equal(await download(page), null, why);
    if (pageLimit) {
      assert.ok(Date.now() - started < 5000, `${why}: the file was read before refusing it`);
    }
    if (nes2Converts) {
      // The line goes and comes back with NES 2.0, and Convert stays where
      // it was: a click on its way does not land elsewhere.
      const convertTop = () => page.$eval('#convert', (button) => button.getBoundingClientRect().top);
      const top = await convertTop();
      await toggleNes2(page);
      assert.ok(!(await text(page, '#set-info')).includes('too large'), why);
      assert.equal(await convertTop(), top, `${why}: Convert moved with NES 2.0`);
      await toggleNes2(page);
      assert.ok((await text(page, '#set-info')).includes('too large'), why);
      assert.equal(await convertTop(), top, `${why}: Convert moved without NES 2.0`);
    }
    fs.rmSync(folder, { recursive: true });
  }
  await context.close();
});

test(`${engine}: two picked files of one name: the page says which is used`, async () => {
  const { context, page } = await openPage(browser);
  await dropFiles(page, [
    { name: 'game.prm', bytes: Buffer.from('H') },
    { name: 'game.prg', bytes: data(16 * kib, 1) },
    { name: 'game.prm', bytes: Buffer.from('xD') },
  ]);
  assert.match(await text(page, '#set-info'),
    /Two picked files are named game\.prm: the first \(1 bytes\) is used, the other \(2 bytes\) cannot be\./);
  assert.deepEqual(await page.$$eval('#set option', (options) => options.map((option) => option.value)), ['game.prm']);
  await context.close();
});

test(`${engine}: names that break lines, or that browsers will not save as they are`, async () => {
  const rows = [
    { base: 'a\nb', saved: 'a_b.NES', note: true },
    { base: '.hidden', saved: '_hidden.NES', note: true },
    { base: 'back\\slash', saved: 'back_slash.NES', note: true },
    { base: 'n'.repeat(41), saved: `${'n'.repeat(41)}.NES`, note: false },
    { base: 'w'.repeat(246), saved: null, note: true },
    // Controls and invisible format characters, which browsers would drop
    // or change on their own: replaced, and the saved name shown.
    { base: 'evil\u202egpj', saved: 'evil_gpj.NES', note: true },
    { base: 'c1\u0085ctl', saved: 'c1_ctl.NES', note: true },
    { base: 'zw\u200bsp', saved: 'zw_sp.NES', note: true },
    { base: 'ls\u2028ep', saved: 'ls_ep.NES', note: true },
  ];
  const { context, page } = await openPage(browser, { viewport: { width: 360, height: 740 } });
  for (const row of rows) {
    await dropFiles(page, [
      { name: `${row.base}.prm`, bytes: Buffer.from('H') },
      { name: `${row.base}.prg`, bytes: data(16 * kib, 1) },
    ]);
    assert.ok((await text(page, '#set-info')).startsWith(`Set "${row.base}": found ${row.base}.prm, ${row.base}.prg.`),
      JSON.stringify(row.base));
    await fill(page, '#map-no', '0');
    await pressConvert(page);
    const offered = await download(page);
    assert.ok(offered, JSON.stringify(row.base));
    if (row.saved) {
      assert.equal(offered.name, row.saved);
    } else {
      assert.ok(Buffer.byteLength(offered.name) <= 200 && offered.name.endsWith('.NES'), offered.name);
    }
    const note = await page.$eval('#download-note', (node) => (node.hidden ? '' : node.textContent));
    if (row.note) {
      assert.equal(note, `Browsers would not save the name ${row.base}.NES as it is, so the image is offered as ${offered.name}.`);
    } else {
      assert.equal(note, '');
    }
    const overflow = await page.evaluate(
      () => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    assert.equal(overflow, 0, `the page scrolls sideways for ${row.base.length} characters`);
  }
  await context.close();
});
