// Builds trellim.html, one self-contained page, from what Emscripten made of
// the converter and the page's own files:
//
//   node web/build-page.mjs MODULE.js MODULE.wasm ZOPFLI OUTPUT.html
//
// The page holds, inline, in this order: its HTML head and style
// (page.html); at the end of the head, the worker's source (Emscripten's
// module script followed by worker.js) as the text of a script element that
// does not run, the worker's client (page-worker.js), which starts the
// worker from it at once, and the WebAssembly, gzipped by ZOPFLI (Debian's
// zopfli, whose deflate is some 4 % smaller than zlib's strongest and
// unpacks the same) and in base64, handed to the worker, which unpacks and
// compiles it with the browser's DecompressionStream while the page reads
// the rest of itself; the page's body; at its end, the emulator's worker's
// source, which is jsnes as published on npm (web/node_modules/jsnes,
// pinned in package-lock.json), the preview's boards (web/mappers/) and
// emulator-worker.js, as the text
// of a script element that does not run, which the preview starts that
// worker from; then the preview (preview.js) and the page's scripts
// (page-preview.js, the preview area; page-result.js, the result and its
// download; page-files.js, what a pick or drop holds; zip.js, the archive
// of Convert all; page-batch.js, the list of sets and Convert all;
// page-describe.js, what the page says of a set; page.js, the form, last).
// Gzip before base64 keeps the page small even when the page itself is
// served compressed. Every byte of the page is ASCII, which browsers read
// fastest. The licences of everything the page ships are in it too.
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const [moduleScript, moduleWasm, zopfli, output] = process.argv.slice(2);
if (!output) {
  throw new Error('usage: node build-page.mjs MODULE.js MODULE.wasm ZOPFLI OUTPUT.html');
}
const web = path.dirname(fileURLToPath(import.meta.url));
const top = path.dirname(web);
const read = (file) => fs.readFileSync(file, 'utf8');

// Acorn, the JavaScript parser that Emscripten itself uses (Debian's
// node-acorn, which the emscripten package brings).
const require = createRequire(import.meta.url);
const acorn = (() => {
  try {
    return require('acorn');
  } catch {
    return require('/usr/share/nodejs/acorn');
  }
})();

// Terser, the JavaScript minifier (Debian's node-terser), which rewrites the
// page's own scripts smaller: comments and blanks gone, local names
// shortened, every character ASCII. Names that the scripts share (each is
// a script of its own in the page) are kept. About 10 KB of the page,
// gzipped, beside the comments alone.
const terser = (() => {
  try {
    return require('terser');
  } catch {
    return require('/usr/share/nodejs/terser');
  }
})();

async function minified(script, name) {
  const { code } = await terser.minify(script, {
    ecma: 2020,
    compress: { passes: 2 },
    mangle: true,
    format: { ascii_only: true, comments: false },
  });
  if (!code) {
    throw new Error(`terser gave nothing for ${name}`);
  }
  acorn.parse(code, { ecmaVersion: 'latest' });
  return code;
}

// The page's own scripts without the comments that fill whole lines, which
// are for their readers in the repository, not for the browser. Acorn finds
// the comments, so no string or template that looks like one is touched,
// and the result must parse again.
function withoutComments(script) {
  const lines = [];
  acorn.parse(script, {
    ecmaVersion: 'latest',
    onComment(block, text, start, end) {
      const lineStart = script.lastIndexOf('\n', start - 1) + 1;
      const lineEnd = script.indexOf('\n', end);
      if (script.slice(lineStart, start).trim() === '' &&
          script.slice(end, lineEnd === -1 ? script.length : lineEnd).trim() === '') {
        lines.push([lineStart, lineEnd === -1 ? script.length : lineEnd + 1]);
      }
    },
  });
  let kept = '';
  let from = 0;
  for (const [start, end] of lines) {
    kept += script.slice(from, start);
    from = end;
  }
  kept += script.slice(from);
  acorn.parse(kept, { ecmaVersion: 'latest' });
  return kept;
}
const own = (name) => minified(withoutComments(read(path.join(web, name))), name);

const escapeHtml = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// A script goes into the page as it is; it must not end its own element.
// The page's policy lets exactly these scripts run, by their SHA-256: an
// inline script that anything else put into the page would not.
const scriptHashes = [];
function inline(script, name) {
  if (/<\/script|<!--/i.test(script)) {
    throw new Error(`${name} cannot be put inside a <script> element as it is`);
  }
  const text = `\n${script}\n`;
  scriptHashes.push(`'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`);
  return `<script>${text}</script>`;
}

// Text kept in the page as data (a worker's script, the module in base64):
// a <script> element of a type no browser runs, so it needs no hash, and
// its text is as it is, with nothing escaped. The page reads the element's
// text.
function dataElement(script, id) {
  if (/<\/script|<!--/i.test(script)) {
    throw new Error(`${id} cannot be put inside a <script> element as it is`);
  }
  return `<script type="text/plain" id="${id}">\n${script}\n</script>`;
}

const jsnesFolder = path.join(web, 'node_modules', 'jsnes');
const jsnes = JSON.parse(read(path.join(jsnesFolder, 'package.json')));
const licences = [
  {
    what: `jsnes ${jsnes.version}, the emulator of the preview, by Ben Firshman and its contributors ` +
          `(${jsnes.homepage}), bundled as published; licence ${jsnes.license}:`,
    text: read(path.join(jsnesFolder, 'LICENSE')),
  },
  {
    what: 'trellim, everything else in this page, the converter compiled to WebAssembly included:',
    text: read(path.join(top, 'LICENSE')),
  },
  {
    what: 'The list of known cartridges inside the converter:',
    text: read(path.join(top, 'packaging', 'known-cartridges-licence.txt')),
  },
];
const licenceHtml = licences.map((licence) => `<p>${escapeHtml(licence.what)}</p>\n<pre>${escapeHtml(licence.text)}</pre>`).join('\n');

const wasm = fs.readFileSync(moduleWasm);
const zopfliRun = spawnSync(zopfli, ['--gzip', '-c', moduleWasm], { maxBuffer: 64 << 20 });
if (zopfliRun.error || zopfliRun.status !== 0) {
  throw new Error(`${zopfli} did not compress ${moduleWasm}: ${zopfliRun.error ?? zopfliRun.stderr}`);
}
const wasmGzip = zopfliRun.stdout;
if (!zlib.gunzipSync(wasmGzip).equals(wasm)) {
  throw new Error(`${zopfli} did not give ${moduleWasm} back`);
}
const workerSource = `${await minified(read(moduleScript), moduleScript)}\n${await own('worker.js')}`;

// The preview's boards beside jsnes's own (web/mappers/): boards.js, which
// they register with, then each board's script, before the worker's
// script that adds them to jsnes.
const mapperFiles = ['boards.js', ...fs.readdirSync(path.join(web, 'mappers'))
  .filter((name) => name.endsWith('.js') && name !== 'boards.js').sort()];
const mapperSources = await Promise.all(mapperFiles.map((name) => own(path.join('mappers', name))));
const emulatorSource = [read(path.join(jsnesFolder, 'dist', 'jsnes.min.js')), ...mapperSources,
                        await own('emulator-worker.js')].join('\n');

// What starts the worker goes first, in the head: the worker's script and
// its client, which starts it at once, then the module as data, handed to
// the worker by a script of one line. The worker starts, unpacks and
// compiles the module while the page reads the rest of itself.
const start = [
  dataElement(workerSource, 'worker-source'),
  inline(await own('page-worker.js'), 'page-worker.js'),
  dataElement(wasmGzip.toString('base64'), 'module'),
  inline("converterWorker.giveModule(document.getElementById('module').textContent.trim());", 'the module'),
].join('\n');

const pageScripts = ['preview.js', 'page-preview.js', 'page-result.js', 'page-files.js', 'zip.js', 'page-batch.js',
  'page-describe.js', 'page.js'];
const scripts = [
  dataElement(emulatorSource, 'emulator-source'),
  ...(await Promise.all(pageScripts.map(async (name) => inline(await own(name), name)))),
].join('\n');

const template = read(path.join(web, 'page.html'));
for (const marker of ['<!--LICENCES-->', '<!--START-->', '<!--SCRIPTS-->', "'script-hashes'"]) {
  if (template.split(marker).length !== 2) {
    throw new Error(`page.html must hold ${marker} once`);
  }
}
const page = template.replace('<!--LICENCES-->', () => licenceHtml).replace('<!--START-->', () => start)
  .replace('<!--SCRIPTS-->', () => scripts)
  .replace("'script-hashes'", () => scriptHashes.join(' '));
if (/[^\x00-\x7f]/.test(page)) {
  throw new Error('the page must be ASCII: write other characters as entities or escapes');
}
fs.writeFileSync(output, page);
