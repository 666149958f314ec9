// The boards' checks in a reference: MAME (Debian's mame, headless) runs
// each check's image as the native converter writes it, and reads the
// check's verdict from the console's memory, so that a check that is wrong
// itself is not taken for a fault of the preview. The rows where MAME does
// not follow the board's NESdev wiki page say so in boards.mjs and are
// passed over. Skipped where MAME is not installed.
//
//   TRELLIM_NATIVE=trellim TRELLIM_BOARDS=folder node --test web/tests/boards/mame.mjs
//
// (Not named as a test file: the page's suites, which run every test file
// under web/tests/, do not run it.)
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const mame = ['/usr/games/mame', '/usr/bin/mame'].find((candidate) => fs.existsSync(candidate));
const native = process.env.TRELLIM_NATIVE && path.resolve(process.env.TRELLIM_NATIVE);
const boardsFolder = process.env.TRELLIM_BOARDS && path.resolve(process.env.TRELLIM_BOARDS);

// After 150 frames: the check's result ($AA: every step held) and the
// address of the step that failed, from zero page.
const script = `
local frames = 0
emu.register_frame_done(function()
  frames = frames + 1
  if frames == 150 then
    local space = manager.machine.devices[":maincpu"].spaces["program"]
    print(string.format("verdict %02x %02x%02x", space:read_u8(9), space:read_u8(11), space:read_u8(10)))
    manager.machine:exit()
  end
end)
`;

test('the boards\' checks hold in MAME', { skip: !mame && 'MAME is not installed' }, () => {
  assert.ok(native && boardsFolder, 'TRELLIM_NATIVE and TRELLIM_BOARDS say where the converter and the checks are');
  if (!fs.existsSync(path.join(boardsFolder, 'boards.json'))) {
    const made = spawnSync(process.execPath, [path.join(here, 'build.mjs'), boardsFolder], { encoding: 'utf8' });
    assert.equal(made.status, 0, made.stderr);
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'trellim-mame-'));
  fs.writeFileSync(path.join(work, 'verdict.lua'), script);
  const failures = [];
  let ran = 0;
  for (const check of JSON.parse(fs.readFileSync(path.join(boardsFolder, 'boards.json'), 'utf8'))) {
    if (check.mame) {
      continue;
    }
    // Converted in a folder of its own: the page's suites run the same sets.
    const folder = path.join(work, 'set');
    fs.rmSync(folder, { recursive: true, force: true });
    fs.cpSync(path.join(boardsFolder, check.folder), folder, { recursive: true });
    const converted = spawnSync(native, [...(check.nes2 ? ['--nes2'] : []), 'check', check.number], { cwd: folder });
    assert.equal(converted.status, 0, `${check.folder}: ${converted.stdout}`);
    fs.renameSync(path.join(folder, 'check.NES'), path.join(work, 'check.nes'));
    const run = spawnSync(mame, ['nes', '-cart', 'check.nes', '-video', 'none', '-sound', 'none', '-nothrottle',
      '-skip_gameinfo', '-autoboot_script', 'verdict.lua'], { cwd: work, encoding: 'utf8', timeout: 120000 });
    const verdict = /verdict ([0-9a-f]{2}) ([0-9a-f]{4})/.exec(run.stdout);
    if (!verdict || verdict[1] !== 'aa') {
      failures.push(`${check.folder} (${check.name}, ${check.number}): ` +
                    (verdict ? `failed at the step at $${verdict[2]}` : `no verdict: ${run.stdout}${run.stderr}`));
    }
    ++ran;
  }
  fs.rmSync(work, { recursive: true, force: true });
  assert.deepEqual(failures, []);
  assert.ok(ran > 0, 'no check ran');
});
