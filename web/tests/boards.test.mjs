// The preview runs the boards Famicom games were made on. Each board's check
// (boards/: a program of this project's, assembled by ca65, that switches
// the board's banks, its mirroring and its interrupt, and reads back what
// must then be there) is converted in the page with its mapper number: the
// preview must show the check's picture, which it draws only when every
// step held, and name the board. The image the page offers is the native
// converter's, byte for byte.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import {
  browserForTests, convertInPage, engine, openPage, outFolder, pageMessages, runNative, screen, text,
} from './browser.mjs';
import { boardCheckPicture, colourCount, showsWithin } from './pictures.mjs';

const browser = browserForTests();
const here = path.dirname(fileURLToPath(import.meta.url));

// The checks the build assembled (TRELLIM_BOARDS), or assembled here.
const boardsFolder = process.env.TRELLIM_BOARDS ?? path.join(outFolder, 'boards');
let checks = [];
before(() => {
  if (!fs.existsSync(path.join(boardsFolder, 'boards.json'))) {
    const made = spawnSync(process.execPath, [path.join(here, 'boards', 'build.mjs'), boardsFolder], { encoding: 'utf8' });
    assert.equal(made.status, 0, made.stderr);
  }
  checks = JSON.parse(fs.readFileSync(path.join(boardsFolder, 'boards.json'), 'utf8'));
});

test(`${engine}: every board's check shows its picture in the preview`, async () => {
  const { context, page, console: messages } = await openPage(browser);
  const failures = [];
  for (const check of checks) {
    // A folder of its own: the other browser's suite runs the same sets.
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'trellim-board-'));
    fs.cpSync(path.join(boardsFolder, check.folder), folder, { recursive: true });
    const what = `${check.folder} (${check.name}, ${check.number})`;
    const native = runNative(folder, 'check', check.number, 'check.NES', { nes2: check.nes2 });
    const got = await convertInPage(page, folder, { mapNo: check.number, nes2: check.nes2 });
    if (!got.image || !native.image || !got.image.equals(native.image)) {
      failures.push(`${what}: the page's image is not the native converter's`);
      fs.rmSync(folder, { recursive: true, force: true });
      continue;
    }
    fs.rmSync(folder, { recursive: true, force: true });
    const note = await text(page, '#preview-note');
    const running = new RegExp(`^check\\.NES, running on .+ \\(mapper ${check.mapper}\\)\\. `).test(note);
    if (!running) {
      failures.push(`${what}: the preview says "${note}"`);
    } else if (!(await showsWithin(page, boardCheckPicture(), 15))) {
      failures.push(`${what}: no picture; the canvas holds ${colourCount(await screen(page), 8)} colours`);
    }
  }
  assert.deepEqual(failures, []);
  assert.deepEqual(pageMessages(messages), []);
  await context.close();
});

// The check can fail: the Namco 163's run as a Namco 108 (mapper 206)
// stops at its first step and shows one flat colour.
test(`${engine}: a check run on the wrong board shows one flat colour`, async () => {
  const check = checks.find((row) => row.mapper === 19);
  const { context, page } = await openPage(browser);
  await convertInPage(page, path.join(boardsFolder, check.folder), { mapNo: '206', names: ['check.prm', 'check.prg', 'check.chr'] });
  assert.match(await text(page, '#preview-note'), /^check\.NES, running on Namco 108 \(mapper 206\)\. /);
  const end = Date.now() + 15000;
  let colours = 0;
  do {
    await new Promise((resolve) => setTimeout(resolve, 200));
    colours = colourCount(await screen(page), 8);
  } while (colours !== 1 && Date.now() < end);
  assert.equal(colours, 1);
  await context.close();
});
