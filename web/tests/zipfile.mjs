// A ZIP read back by Python's zipfile, a reader that is not the page's:
// every entry's CRC-32 is tested first, then each entry is given as
// { name, bytes, year } (the year of its time stamp), in the archive's order.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export function readZip(bytes) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'trellim-zip-'));
  const file = path.join(folder, 'out.zip');
  fs.writeFileSync(file, bytes);
  const script = 'import base64, json, sys, zipfile\n' +
    'z = zipfile.ZipFile(sys.argv[1])\n' +
    'bad = z.testzip()\n' +
    'assert bad is None, bad\n' +
    'print(json.dumps([[i.filename, base64.b64encode(z.read(i)).decode(), i.date_time[0]] for i in z.infolist()]))\n';
  const result = spawnSync('python3', ['-c', script, file], { maxBuffer: 1 << 30 });
  fs.rmSync(folder, { recursive: true });
  assert.equal(result.status, 0, result.stderr.toString());
  return JSON.parse(result.stdout.toString())
    .map(([name, base64, year]) => ({ name, bytes: Buffer.from(base64, 'base64'), year }));
}
