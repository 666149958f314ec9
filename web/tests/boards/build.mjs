// Makes the board checks: for each row of boards.mjs, the check program
// (check.s) assembled with its steps by Debian's cc65 (ca65, ld65), and the
// file set the page converts, in a folder of its own under OUT:
//
//   node web/tests/boards/build.mjs OUT
//
// check.prm, check.prg and check.chr (none with character RAM). Every
// 8 KiB of program data starts with its bank number (and its complement),
// and ends with the program; every 1 KiB of character data holds the four
// tiles of the picture, then its bank number through its last tile.
// OUT/boards.json lists the folders: [{folder, mapper, name, number, nes2,
// mame}] (number as typed, nes2 whether the image is NES 2.0, mame where
// MAME does not follow the board's page).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { boards } from './boards.mjs';
import { stepsSource } from './steps.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = process.argv[2];
if (!out) {
  throw new Error('usage: node build.mjs OUT');
}

function run(tool, args) {
  const done = spawnSync(tool, args, { encoding: 'utf8' });
  if (done.error || done.status !== 0) {
    throw new Error(`${tool} ${args.join(' ')}: ${done.error ?? done.stderr}`);
  }
}

// The program with `row`'s steps: 4 KiB for $F000.
function program(row) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'trellim-board-'));
  try {
    fs.writeFileSync(path.join(work, 'steps.inc'), stepsSource(row));
    run('ca65', ['-I', work, '-o', path.join(work, 'check.o'), path.join(here, 'check.s')]);
    run('ld65', ['-C', path.join(here, 'check.cfg'), '-o', path.join(work, 'check.bin'), path.join(work, 'check.o')]);
    const bytes = fs.readFileSync(path.join(work, 'check.bin'));
    if (bytes.length !== 0x1000) {
      throw new Error(`the check for ${row.name} is ${bytes.length} bytes, not 4096`);
    }
    return bytes;
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

function programData(row, code) {
  const data = Buffer.alloc(row.prg * 1024, 0xff);
  for (let bank = 0; bank < row.prg / 8; ++bank) {
    data[bank * 0x2000] = bank;
    data[bank * 0x2000 + 1] = bank ^ 0xff;
    code.copy(data, bank * 0x2000 + 0x1000);
  }
  return data;
}

const tiles = Buffer.concat([Buffer.alloc(16, 0), Buffer.alloc(8, 0xff), Buffer.alloc(8, 0),
  Buffer.alloc(8, 0), Buffer.alloc(8, 0xff), Buffer.alloc(16, 0xff)]);

function characterData(row) {
  const data = Buffer.alloc(row.chr * 1024, 0);
  for (let bank = 0; bank < row.chr; ++bank) {
    tiles.copy(data, bank * 0x400);
    data.fill(bank & 0xff, bank * 0x400 + 0x3f0, bank * 0x400 + 0x400);
  }
  return data;
}

fs.mkdirSync(out, { recursive: true });
const index = [];
boards.forEach((row, i) => {
  const folder = `${String(i).padStart(2, '0')}-mapper-${row.mapper}`;
  const where = path.join(out, folder);
  fs.rmSync(where, { recursive: true, force: true });
  fs.mkdirSync(where);
  fs.writeFileSync(path.join(where, 'check.prm'), `${row.prm}\r\n`);
  fs.writeFileSync(path.join(where, 'check.prg'), programData(row, program(row)));
  if (row.chr > 0) {
    fs.writeFileSync(path.join(where, 'check.chr'), characterData(row));
  }
  index.push({
    folder, mapper: row.mapper, name: row.name, number: row.number ?? String(row.mapper), nes2: Boolean(row.nes2),
    ...(row.mame ? { mame: row.mame } : {}),
  });
});
fs.writeFileSync(path.join(out, 'boards.json'), `${JSON.stringify(index, null, 1)}\n`);
