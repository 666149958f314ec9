// The page's ZIP writer on its own, in Node: what it writes is read back by
// Python's zipfile (names in UTF-8, every entry's CRC-32 tested), and its
// limit holds to the byte: an archive that reaches it exactly is made, one
// byte more is refused, so the page never makes a ZIP larger than a browser
// holds.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

import { readZip } from './zipfile.mjs';

const source = fs.readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'zip.js'), 'utf8');
const zipArchive = vm.runInNewContext(`${source}\nzipArchive`, { Blob, TextEncoder, DataView, Uint8Array, ArrayBuffer });

const blob = (text) => new Blob([text]);
const crc = (text) => zipArchive.crc32(new TextEncoder().encode(text));

test('the ZIP holds its entries as given, names in UTF-8, and passes Python\'s test', async () => {
  const archive = zipArchive.create(undefined, new Date(2026, 11, 13, 10, 0, 0));
  const entries = [['hello.NES', 'NES\x1a…'], ['games/própria/ゲーム.NES', 'x'.repeat(70000)], ['report.txt', ''], ['empty.NES', '']];
  for (const [name, text] of entries) {
    archive.add(name, blob(text), crc(text));
  }
  const zip = Buffer.from(await archive.finish().arrayBuffer());
  assert.deepEqual(readZip(zip).map(({ name, bytes, year }) => [name, bytes.toString(), year]),
                   entries.map(([name, text]) => [name, Buffer.from(text).toString(), 2026]));
});

test('the CRC-32 of the report is the standard one', () => {
  assert.equal(zipArchive.crc32(new TextEncoder().encode('123456789')), 0xcbf43926);
  assert.equal(zipArchive.crc32(new Uint8Array(0)), 0);
});

test('an archive reaches its limit exactly, and not a byte more', async () => {
  // One entry "a" of n bytes: 30 + 1 + n, its directory entry 46 + 1, the end 22.
  const limit = 1000;
  const fitting = limit - (30 + 1) - (46 + 1) - 22;
  const archive = zipArchive.create(limit);
  assert.equal(archive.fits('a', fitting + 1), false);
  assert.throws(() => archive.add('a', blob('y'.repeat(fitting + 1)), 0));
  assert.equal(archive.fits('a', fitting), true);
  archive.add('a', blob('y'.repeat(fitting)), crc('y'.repeat(fitting)));
  const made = archive.finish();
  assert.equal(made.size, limit);
  assert.equal(readZip(Buffer.from(await made.arrayBuffer()))[0].bytes.length, fitting);
  // Nothing more fits, not even an empty entry.
  assert.equal(archive.fits('b', 0), false);
  // Bytes kept for what is still to come count too.
  assert.equal(zipArchive.create(limit).fits('a', fitting, 1), false);
});
