// Builds trellim.html, one self-contained page, from what Emscripten made of
// the converter and the page's own files:
//
//   node web/build-page.mjs MODULE.js MODULE.wasm OUTPUT.html
//
// The page holds, inline: its HTML and style (page.html); the emulator's
// worker's source, which is jsnes as published on npm (web/node_modules/jsnes,
// pinned in package-lock.json) followed by emulator-worker.js, as the text of
// a script element that does not run, which the preview starts that worker
// from; the preview (preview.js) and the
// page's scripts (page-worker.js, the worker's client;
// page-preview.js, the preview area; page-result.js, the result and its
// download; page-files.js, what a pick or drop holds; zip.js, the archive
// of Convert all; page-batch.js, the list of sets and Convert all;
// page-describe.js, what the page says of a set; page.js,
// the form, last); the worker's source, which is
// Emscripten's module script followed by worker.js, as a string the page
// starts the worker from; and the WebAssembly, gzipped and in base64, which
// the worker unpacks with the browser's DecompressionStream. Gzip before
// base64 keeps the page small even when the page itself is served
// compressed. The licences of everything the page ships are in it too.
import crypto from 'node:crypto';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const [moduleScript, moduleWasm, output] = process.argv.slice(2);
if (!output) {
  throw new Error('usage: node build-page.mjs MODULE.js MODULE.wasm OUTPUT.html');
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

// The page's own scripts without the comments that fill whole lines, which
// are for their readers in the repository, not for the browser (about
// 9 KB of the page, gzipped). Acorn finds the comments, so no string or template
// that looks like one is touched, and the result must parse again.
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
const own = (name) => withoutComments(read(path.join(web, name)));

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

// A worker's script, kept in the page as data: a <script> element of a type
// no browser runs, so it needs no hash, and its text is as it is, with
// nothing escaped. The page starts the worker from the element's text.
function workerScript(script, id) {
  if (/<\/script|<!--/i.test(script)) {
    throw new Error(`${id} cannot be put inside a <script> element as it is`);
  }
  return `<script type="text/plain" id="${id}">\n${script}\n</script>`;
}

// A string of JavaScript that no HTML parser ends early.
const jsString = (text) => JSON.stringify(text).replace(/<\//g, '<\\/').replace(/<!--/g, '<\\!--');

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
const wasmGzip = zlib.gzipSync(wasm, { level: 9 });
const workerSource = `${read(moduleScript)}\n${own('worker.js')}`;

const emulatorSource = `${read(path.join(jsnesFolder, 'dist', 'jsnes.min.js'))}\n${own('emulator-worker.js')}`;

const scripts = [
  workerScript(emulatorSource, 'emulator-source'),
  inline(own('preview.js'), 'preview.js'),
  inline(`const workerSource = ${jsString(workerSource)};\n` +
         `const wasmGzipBase64 = "${wasmGzip.toString('base64')}";`, 'the module'),
  ...['page-worker.js', 'page-preview.js', 'page-result.js', 'page-files.js', 'zip.js', 'page-batch.js', 'page-describe.js', 'page.js']
    .map((name) => inline(own(name), name)),
].join('\n');

const template = read(path.join(web, 'page.html'));
for (const marker of ['<!--LICENCES-->', '<!--SCRIPTS-->', "'script-hashes'"]) {
  if (template.split(marker).length !== 2) {
    throw new Error(`page.html must hold ${marker} once`);
  }
}
const page = template.replace('<!--LICENCES-->', () => licenceHtml).replace('<!--SCRIPTS-->', () => scripts)
  .replace("'script-hashes'", () => scriptHashes.join(' '));
fs.writeFileSync(output, page);
