// Images made before: an image picked alone is repaired as trellim --fix
// repairs it, its download under its own name (or the .fds of an old disk
// image); beside sets, Convert all repairs it into the same ZIP, while a
// set's own earlier image stands in nobody's way.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import {
  browserForTests, dataWithCrc, download, engine, examplesFolder, makeSet, nativePath, openPage,
  pickFiles, pressConvert, runNative, text, toggleNes2, waitForCount,
} from './browser.mjs';
import { readZip } from './zipfile.mjs';

const kib = 1024;
const browser = browserForTests();

// A cartridge of the list: made-up data with its checksums.
const knownSet = {
  'game.prm': 'H\r\n',
  'game.prg': dataWithCrc(256 * kib, 1, 0xc78d17d3),
  'game.chr': dataWithCrc(128 * kib, 2, 0xc2928c49),
};

// The image the command line makes of the known set, with its header
// broken as older tools broke it: the mapper number 0 and a tool's
// signature in bytes 7 to 15.
function brokenImage() {
  const folder = makeSet(knownSet);
  const made = runNative(folder, 'game', 'auto', 'game.NES');
  assert.equal(made.status, 0, made.report);
  fs.rmSync(folder, { recursive: true });
  const image = Buffer.from(made.image);
  image[6] &= 0x0f;
  image.write('DiskDude!', 7, 'latin1');
  return image;
}

// What trellim --fix makes of `image` named `name`: its report, advice,
// status and the file it writes (`output`).
function nativeFix(name, image, output, { nes2 = false } = {}) {
  const folder = makeSet({ [name]: image });
  const result = spawnSync(nativePath, ['--fix', ...(nes2 ? ['--nes2'] : []), name], { cwd: folder });
  const written = path.join(folder, output);
  const fixed = fs.existsSync(written) ? fs.readFileSync(written) : null;
  fs.rmSync(folder, { recursive: true });
  return {
    report: result.stdout.toString('utf8'), advice: result.stderr.toString('utf8'), status: result.status,
    image: fixed,
  };
}

for (const nes2 of [false, true]) {
  test(`${engine}: an image picked alone is repaired to the command line's bytes${nes2 ? ', NES 2.0' : ''}`, async () => {
    const name = 'Old Game.nes';
    const broken = brokenImage();
    const native = nativeFix(name, broken, name, { nes2 });
    assert.equal(native.status, 0, native.report);
    const folder = makeSet({ [name]: broken });
    const { context, page, console: messages } = await openPage(browser);
    await pickFiles(page, [path.join(folder, name)]);
    const info = await text(page, '#set-info');
    assert.match(info, /^Image "Old Game\.nes": an iNES image made before\. Convert repairs its header/);
    assert.match(info, /Known cartridge: /);
    if (nes2) {
      await toggleNes2(page);
    }
    await pressConvert(page);
    assert.equal(await text(page, '#report'), native.report);
    const offered = await download(page);
    assert.equal(offered.name, name);
    assert.ok(offered.image.equals(native.image), 'the repaired image differs');
    assert.deepEqual(messages, []);
    await context.close();
    fs.rmSync(folder, { recursive: true });
  });
}

test(`${engine}: an old disk image becomes the .fds the command line makes`, async () => {
  const set = makeSet({
    'disk.prm': 'HD', 'disk.dka': fs.readFileSync(path.join(examplesFolder, 'disk.dka')),
  });
  const old = runNative(set, 'disk.prm', '0', 'disk.NES');
  fs.rmSync(set, { recursive: true });
  const native = nativeFix('disk.NES', old.image, 'disk.fds');
  assert.equal(native.status, 0, native.report);
  const folder = makeSet({ 'disk.NES': old.image });
  const { context, page } = await openPage(browser);
  await pickFiles(page, [path.join(folder, 'disk.NES')]);
  assert.match(await text(page, '#set-info'), /an old disk image, the disk sides behind an iNES header\. Convert makes disk\.fds of it/);
  await pressConvert(page);
  assert.equal(await text(page, '#report'), native.report);
  const offered = await download(page);
  assert.equal(offered.name, 'disk.fds');
  assert.ok(offered.image.equals(native.image));
  await context.close();
  fs.rmSync(folder, { recursive: true });
});

// A folder converted before: the set beside its earlier image converts
// again (the image is the set's own, replaced as the command line replaces
// it, not an image to repair); another image is repaired into the same ZIP.
test(`${engine}: Convert all repairs images beside sets, and a set's earlier image stands in no way`, async () => {
  const folder = makeSet({ ...knownSet, 'game.NES': Buffer.from('an earlier image'), 'other.nes': brokenImage() });
  const set = runNative(folder, 'game', 'auto', 'game.NES');
  fs.writeFileSync(path.join(folder, 'game.NES'), 'an earlier image');
  const repaired = nativeFix('other.nes', fs.readFileSync(path.join(folder, 'other.nes')), 'other.nes');
  const { context, page } = await openPage(browser);
  await pickFiles(page, fs.readdirSync(folder).map((name) => path.join(folder, name)));
  const labels = await page.$$eval('#batch-sets tr', (list) => list.map((row) => row.cells[0].textContent));
  assert.deepEqual(labels, ['game.prm', 'other.nes']);
  // The set alone, with Convert (and the number the lists gave the field):
  // its image, which replaces the earlier one.
  await page.select('#set', 'game.prm');
  await pressConvert(page);
  assert.match(await text(page, '#result'), /^Converted/);
  assert.ok((await download(page)).image.equals(set.image));
  const before = Number(await page.evaluate(() => document.body.dataset.converted ?? '0'));
  await page.click('#convert-all');
  await waitForCount(page, 'converted', before);
  const zip = new Map(readZip((await download(page)).image).map((entry) => [entry.name, entry.bytes]));
  assert.deepEqual([...zip.keys()], ['game.NES', 'other.nes', 'report.txt', 'report.csv']);
  assert.ok(zip.get('game.NES').equals(set.image));
  assert.ok(zip.get('other.nes').equals(repaired.image));
  assert.equal(zip.get('report.txt').toString('utf8'), set.report + set.advice + repaired.report +
                                                       repaired.advice + '\n2 sets: 2 converted, 0 already there, 0 failed\n');
  await context.close();
  fs.rmSync(folder, { recursive: true });
});
