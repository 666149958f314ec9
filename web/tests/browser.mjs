// What the page's tests share: Debian's Chromium or Firefox (TRELLIM_ENGINE)
// driven by puppeteer-core, the page opened from disk, the native converter
// run on the same files, and file sets written into fresh folders.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { pathToFileURL } from 'node:url';

import puppeteer from 'puppeteer-core';

function setting(name) {
  const value = process.env[name];
  if (!value) {
    throw new Error(`${name} is not set; run these tests with cmake --workflow --preset web`);
  }
  return path.resolve(value);
}

export const engine = process.env.TRELLIM_ENGINE ?? 'chromium';
export const pagePath = setting('TRELLIM_PAGE');
export const nativePath = setting('TRELLIM_NATIVE');
export const outFolder = setting('TRELLIM_OUT');
export const examplesFolder = setting('TRELLIM_EXAMPLES');

// Switches that keep Chromium off the network: no background services, no
// updates, no metrics. As root, Chromium runs only without its sandbox.
const chromiumOffline = [
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--disable-default-apps', '--disable-domain-reliability', '--disable-breakpad',
  '--disable-client-side-phishing-detection', '--metrics-recording-only', '--no-pings',
  '--no-first-run', '--disable-quic', '--disable-gpu', '--disable-dev-shm-usage',
];
// The same for Firefox, as preferences.
const firefoxOffline = {
  'app.update.enabled': false,
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'browser.safebrowsing.downloads.enabled': false,
  'browser.shell.checkDefaultBrowser': false,
  'datareporting.healthreport.uploadEnabled': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'extensions.update.enabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'toolkit.telemetry.enabled': false,
};

// Starts the engine of this run, as Debian installs it; no browser is ever
// downloaded. With `dark`, the browser prefers the dark colour scheme; with
// `headed`, it opens windows on the display (web/opens.mjs under xvfb-run).
function start({ dark = false, headed = false } = {}) {
  if (engine === 'firefox') {
    const executablePath = process.env.FIREFOX ?? '/usr/bin/firefox-esr';
    if (!fs.existsSync(executablePath)) {
      throw new Error(`no browser at ${executablePath}: apt-get install firefox-esr`);
    }
    return puppeteer.launch({
      browser: 'firefox',
      executablePath,
      headless: !headed,
      extraPrefsFirefox: { ...firefoxOffline, 'layout.css.prefers-color-scheme.content-override': dark ? 0 : 1 },
    });
  }
  const executablePath = process.env.CHROMIUM ?? '/usr/bin/chromium';
  if (!fs.existsSync(executablePath)) {
    throw new Error(`no browser at ${executablePath}: apt-get install chromium`);
  }
  const args = [...chromiumOffline, `--blink-settings=preferredColorScheme=${dark ? 0 : 1}`];
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox');
  }
  return puppeteer.launch({ browser: 'chrome', executablePath, headless: !headed, args });
}

// A browser: `openPage` opens pages in it, and starts it again when it
// stops answering (see there); `close` ends it.
export async function launch(options = {}) {
  const session = browserSession(options);
  session.browser = await start(options);
  return session;
}

// The browser of a file of tests: started before its first test, ended
// after its last.
export function browserForTests(options = {}) {
  const session = browserSession(options);
  before(async () => {
    session.browser = await start(options);
  });
  after(async () => {
    await session.browser?.close();
  });
  return session;
}

function browserSession(options) {
  return {
    options,
    browser: null,
    restarts: 0,
    async close() {
      await this.browser.close();
    },
  };
}

// Keeps every Blob the page makes a URL for, as long as the URL lasts, so
// that a test can read the bytes behind the download link without a request
// (the page's policy allows none) and without the browser's download
// machinery.
const keepBlobs = `(() => {
  const original = URL.createObjectURL;
  const revoke = URL.revokeObjectURL;
  window.__blobs = new Map();
  URL.createObjectURL = function (object) {
    const url = original.call(URL, object);
    if (object instanceof Blob) {
      window.__blobs.set(url, object);
    }
    return url;
  };
  URL.revokeObjectURL = function (url) {
    window.__blobs.delete(url);
    return revoke.call(URL, url);
  };
})();`;

// The resident memory of the browser's processes together, in MiB (Linux).
export function browserMemory(page) {
  const parents = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (/^\d+$/.test(name)) {
      try {
        const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
        parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
      } catch {
        // a process that ended meanwhile
      }
    }
  }
  const tree = [page.browser().process().pid];
  for (let i = 0; i < tree.length; ++i) {
    for (const [pid, parent] of parents) {
      if (parent === tree[i]) {
        tree.push(pid);
      }
    }
  }
  let kib = 0;
  for (const pid of tree) {
    try {
      kib += Number(fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]);
    } catch {
      // a process that ended meanwhile
    }
  }
  return kib / 1024;
}

// Opens the page (from disk unless `url` is given) in a fresh context of
// `session`'s browser and waits until the converter is ready. Every request
// the page makes is kept in `requests`, and every message on its console
// and every error in `console`.
//
// Headless Firefox used to stop answering now and then while it opened the
// page (3 of 450 opens on a 2-core machine; none in 1,000 since the worker
// decodes the module itself, web/opens.mjs): its content process and the
// page's worker, still starting, waited on each other inside Firefox, and
// every later command to that browser timed out. A page that is not ready
// within `readyWithin`, in a browser that no longer answers, is taken as
// that: the browser is ended and started again, at most twice in a test
// file, and each time the test's output says so.
const readyWithin = 30_000;

export async function openPage(session, { url = pathToFileURL(pagePath).href, viewport } = {}) {
  for (;;) {
    const consoleMessages = [];
    let page = null;
    let timer;
    const stuck = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`the page was not ready within ${readyWithin / 1000} s`)),
                         readyWithin);
    });
    try {
      return await Promise.race([stuck, (async () => {
        const context = await session.browser.createBrowserContext();
        page = await context.newPage();
        await page.setViewport(viewport ?? { width: 1000, height: 900 });
        const requests = [];
        page.on('request', (request) => requests.push(request.url()));
        page.on('console', (message) => consoleMessages.push(`${message.type()}: ${message.text()}`));
        page.on('pageerror', (error) => consoleMessages.push(`error: ${error.message}`));
        await page.evaluateOnNewDocument(keepBlobs);
        await page.goto(url);
        await page.waitForSelector('body[data-ready="true"]', { timeout: 0 });
        return { context, page, requests, console: consoleMessages };
      })()]);
    } catch (error) {
      const answered = page && await Promise.race([
        page.evaluate(() => document.body.innerText),
        new Promise((resolve) => setTimeout(() => resolve(null), 5000)),
      ]).catch(() => null);
      if (answered !== null && answered !== undefined) {
        // The browser answers: the page itself is at fault.
        error.message += `\nthe page shows:\n${answered}\nits console:\n${consoleMessages.join('\n')}`;
        throw error;
      }
      if (session.restarts === 2) {
        throw error;
      }
      session.restarts += 1;
      console.log(`# ${engine} stopped answering while it opened the page (${error.message}); starting it again`);
      // The browser's processes, the stuck one among them, are one group.
      const child = session.browser.process();
      try {
        process.kill(-child.pid, 'SIGKILL');
      } catch {
        child?.kill('SIGKILL');
      }
      session.browser = await start(session.options);
    } finally {
      clearTimeout(timer);
    }
  }
}

// A fresh folder holding `files`, an object from names to contents.
export function makeSet(files) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'trellim-page-'));
  for (const [name, contents] of Object.entries(files)) {
    fs.writeFileSync(path.join(folder, name), contents);
  }
  return folder;
}

// `size` bytes of a pattern that differs with `seed`.
export function data(size, seed) {
  const bytes = Buffer.alloc(size);
  let state = (2463534242 + seed * 2654435761) >>> 0;
  for (let i = 0; i < size; ++i) {
    state ^= state << 13;
    state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5;
    state >>>= 0;
    bytes[i] = state & 0xff;
  }
  return bytes;
}

// The native converter run in `folder`: its report, advice, status, and the
// image it wrote (null when none), which it removes again so that the
// page's run starts from the same folder.
export function runNative(folder, pasofile, mapNo, outputName, { nes2 = false, fds = false } = {}) {
  const args = fds ? ['--fds', pasofile] : [...(nes2 ? ['--nes2'] : []), pasofile, mapNo];
  const result = spawnSync(nativePath, args, { cwd: folder });
  const output = path.join(folder, outputName);
  const image = fs.existsSync(output) ? fs.readFileSync(output) : null;
  fs.rmSync(output, { force: true });
  return {
    report: result.stdout.toString('utf8'), advice: result.stderr.toString('utf8'),
    status: result.status, image,
  };
}

async function count(page, name) {
  return Number((await page.evaluate((key) => document.body.dataset[key] ?? '0', name)));
}

// Waits until the page's counter `name` (picks, described, converted) has
// gone past `before`. A batch on a busy machine can take minutes: the wait
// fails only when the page shows no sign of work (its progress bar, the
// batch's results) for 30 seconds, and then says what the page showed.
export async function waitForCount(page, name, before) {
  // The first look only takes the signs as they are.
  for (let seen = null; ;) {
    let answer;
    try {
      answer = await page.waitForFunction((key, last, seen) => {
        const passed = Number(document.body.dataset[key] ?? 0) > last;
        const now = `${document.getElementById('progress').value} ` +
          [...document.querySelectorAll('#batch-sets tr')].map((row) => row.cells[3]?.textContent).join('\n');
        return (passed || now !== seen) && [passed, now];
      }, { polling: 100, timeout: 30000 }, name, before, seen).then((handle) => handle.jsonValue());
    } catch (error) {
      throw new Error(`waited 30 s for the page's count "${name}" to pass ${before}, with no sign of ` +
                      `work meanwhile (${error.message}); the page showed:\n${await pageState(page)}`);
    }
    const [passed, now] = answer;
    if (passed) {
      return;
    }
    seen = now;
  }
}

// What the page shows and counts, for a test's failure: its counters, which
// buttons are there, the result, and the text of the form and the table.
export async function pageState(page) {
  return page.evaluate(() => {
    const shown = (id) => {
      const node = document.getElementById(id);
      return `${id}${node.hidden ? ' hidden' : ''}${node.disabled ? ' disabled' : ''}` +
             `${node.getAttribute('aria-disabled') === 'true' ? ' busy' : ''}`;
    };
    return [
      `counts: ${JSON.stringify({ ...document.body.dataset })}`,
      `buttons: ${['convert', 'convert-all', 'cancel', 'progress-field', 'download'].map(shown).join(', ')}`,
      `focus: ${document.activeElement?.id || document.activeElement?.tagName}`,
      `result: ${document.getElementById('result').textContent}`,
      `set: ${document.getElementById('set-info').textContent}`,
      `table:\n${[...document.querySelectorAll('#batch-sets tr')].map((row) =>
        [...row.cells].map((cell) => cell.textContent).join(' | ')).join('\n')}`,
    ].join('\n');
  }).catch((error) => `(the page did not answer: ${error.message})`);
}

// Watches where the page's buttons are, as a person's eye would, from now
// until buttonMoves() is asked: every 10 ms, and at every frame the browser
// draws, the place of each of `ids` that can be pressed (shown, not
// disabled).
export async function watchButtons(page, ids) {
  await page.evaluate((watched) => {
    const places = Object.fromEntries(watched.map((id) => [id, []]));
    const look = () => {
      for (const id of watched) {
        const node = document.getElementById(id);
        if (node && !node.hidden && !node.disabled && node.getClientRects().length > 0) {
          const box = node.getBoundingClientRect();
          places[id].push([box.left + window.scrollX, box.top + window.scrollY]);
        }
      }
    };
    const timer = setInterval(look, 10);
    const frame = () => {
      look();
      window.__buttonWatch.frame = requestAnimationFrame(frame);
    };
    window.__buttonWatch = { places, timer, frame: requestAnimationFrame(frame) };
  }, ids);
}

// Ends watchButtons(): for each button watched, the places it was seen at
// (rounded to the pixel, in order, each once) and how many looks saw it.
export async function buttonMoves(page) {
  return page.evaluate(() => {
    const watch = window.__buttonWatch;
    clearInterval(watch.timer);
    cancelAnimationFrame(watch.frame);
    return Object.fromEntries(Object.entries(watch.places).map(([id, places]) => {
      const distinct = [];
      for (const [x, y] of places) {
        const last = distinct[distinct.length - 1];
        if (!last || Math.abs(last[0] - x) > 1 || Math.abs(last[1] - y) > 1) {
          distinct.push([Math.round(x), Math.round(y)]);
        }
      }
      return [id, { looks: places.length, places: distinct }];
    }));
  });
}

// Picks `files` (paths) in the page's file input, as a person does, and
// waits until the page has taken them in.
export async function pickFiles(page, files) {
  const before = await count(page, 'picks');
  const input = await page.$('#files');
  await input.uploadFile(...files);
  await waitForCount(page, 'picks', before);
}

// Drops files made of `files` ({ name, bytes }) on the drop area, the way a
// browser delivers a drop, and waits until the page has taken them in.
export async function dropFiles(page, files) {
  const before = await count(page, 'picks');
  await page.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const file of list) {
      const bytes = Uint8Array.from(atob(file.base64), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], file.name));
    }
    const area = document.getElementById('drop');
    area.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    area.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files.map((file) => ({ name: file.name, base64: Buffer.from(file.bytes).toString('base64') })));
  await waitForCount(page, 'picks', before);
}

// Drops the folder `folder` on the drop area as a browser delivers a dropped
// folder: an entry whose folders the page reads through. No script can make
// a browser drop a real folder, so the entries are made here, each file a
// File of the bytes on disk, with the calls the browser's entries answer
// (createReader and readEntries, a batch at a time, then an empty one; file).
// With `wait` false, returns as soon as the drop is made, before the page
// has taken the pick and described its sets.
export async function dropFolder(page, folder, { wait = true } = {}) {
  const before = await count(page, 'picks');
  const files = [];
  const walk = (at, relative) => {
    for (const name of fs.readdirSync(at).sort()) {
      const full = path.join(at, name);
      const inside = `${relative}/${name}`;
      if (fs.statSync(full).isDirectory()) {
        walk(full, inside);
      } else {
        files.push({ path: inside, base64: fs.readFileSync(full).toString('base64') });
      }
    }
  };
  const top = path.basename(folder);
  walk(folder, `/${top}`);
  await page.evaluate((topName, list) => {
    const folderEntry = (fullPath) => {
      const children = new Map();
      return {
        isDirectory: true, isFile: false, name: fullPath.split('/').pop(), fullPath, children,
        createReader() {
          const batches = [[...children.values()].slice(0, 2), [...children.values()].slice(2), []];
          return { readEntries(resolve) { setTimeout(() => resolve(batches.shift() ?? []), 0); } };
        },
      };
    };
    const root = folderEntry(`/${topName}`);
    for (const file of list) {
      const parts = file.path.split('/').slice(2);
      let at = root;
      for (const part of parts.slice(0, -1)) {
        if (!at.children.has(part)) {
          at.children.set(part, folderEntry(`${at.fullPath}/${part}`));
        }
        at = at.children.get(part);
      }
      const bytes = Uint8Array.from(atob(file.base64), (c) => c.charCodeAt(0));
      const made = new File([bytes], parts[parts.length - 1]);
      at.children.set(made.name, {
        isDirectory: false, isFile: true, name: made.name, fullPath: file.path,
        file(resolve) { setTimeout(() => resolve(made), 0); },
      });
    }
    const transfer = {
      types: ['Files'],
      files: [new File([], topName)],
      items: [{ kind: 'file', webkitGetAsEntry: () => root }],
    };
    const area = document.getElementById('drop');
    for (const type of ['dragover', 'drop']) {
      const event = new Event(type, { bubbles: true, cancelable: true });
      Object.defineProperty(event, 'dataTransfer', { value: transfer });
      area.dispatchEvent(event);
    }
  }, top, files);
  if (wait) {
    await waitForCount(page, 'picks', before);
  }
}

// Presses Convert, a click where it is as a person clicks it, and waits
// until the page shows the run's result.
export async function pressConvert(page) {
  const before = await count(page, 'converted');
  await page.click('#convert');
  await waitForCount(page, 'converted', before);
}

// Ticks or clears NES 2.0 and waits until the sets are described again for
// it, so that what the test reads next is said of the header it asked for.
export async function toggleNes2(page) {
  const before = await count(page, 'described');
  await page.click('#nes2');
  await waitForCount(page, 'described', before);
}

export async function fill(page, selector, text) {
  await page.$eval(selector, (field, value) => {
    field.value = value;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
}

export async function text(page, selector) {
  return page.$eval(selector, (node) => node.textContent);
}

export async function visible(page, selector) {
  return page.$eval(selector, (node) => !node.hidden && node.getClientRects().length > 0);
}

// The bytes behind the download link, and the name it offers; null when the
// page offers no download.
export async function download(page) {
  const offered = await page.evaluate(async () => {
    const link = document.getElementById('download');
    if (link.hidden || !link.href) {
      return null;
    }
    const bytes = new Uint8Array(await window.__blobs.get(link.href).arrayBuffer());
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return { name: link.download, base64: btoa(binary) };
  });
  return offered && { name: offered.name, image: Buffer.from(offered.base64, 'base64') };
}

// Picks the files of `folder` in the page (`names` of them, or all), chooses
// the set and the mapper number, presses Convert and takes the download.
export async function convertInPage(page, folder, { mapNo, set, names, nes2 = false } = {}) {
  const picked = (names ?? fs.readdirSync(folder)).map((name) => path.join(folder, name));
  await pickFiles(page, picked);
  if (set) {
    const before = await count(page, 'described');
    await page.select('#set', set);
    await waitForCount(page, 'described', before);
  }
  if (mapNo !== undefined) {
    await fill(page, '#map-no', mapNo);
  }
  if (nes2 !== await page.$eval('#nes2', (box) => box.checked)) {
    await toggleNes2(page);
  }
  await pressConvert(page);
  // The emulator loads the image in its own worker: the preview is settled
  // once it runs or says why not.
  await page.waitForFunction(() => !document.getElementById('preview-note').textContent.endsWith('starting the preview.'));
  const report = await text(page, '#report');
  const result = await text(page, '#result');
  const offered = await download(page);
  return { report, result, image: offered?.image ?? null, name: offered?.name ?? null };
}

// The console messages of the page's own: without the hint Chromium gives
// when a test reads the picture again and again (screen), which the page
// itself never does.
export function pageMessages(messages) {
  return messages.filter((message) => !message.startsWith('warn: Canvas2D: Multiple readback operations'));
}

// The preview's canvas as RGBA bytes.
export async function screen(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('preview-screen');
    const bytes = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  });
  return Buffer.from(base64, 'base64');
}

const crcTable = Array.from({ length: 256 }, (_, byte) => {
  let entry = byte;
  for (let bit = 0; bit < 8; ++bit) {
    entry = entry & 1 ? (entry >>> 1) ^ 0xedb88320 : entry >>> 1;
  }
  return entry >>> 0;
});

export function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// `size` bytes of data(size, seed) whose last four are chosen so that the
// whole has the CRC-32 `crc`: the register is run back from the wanted end
// over four steps, and the difference from where the rest leaves it gives
// the four bytes.
export function dataWithCrc(size, seed, crc) {
  const bytes = data(size, seed);
  const byTopByte = new Map(crcTable.map((entry, byte) => [entry >>> 24, byte]));
  let register = (crc ^ 0xffffffff) >>> 0;
  for (let step = 0; step < 4; ++step) {
    const index = byTopByte.get(register >>> 24);
    register = (((register ^ crcTable[index]) << 8) | index) >>> 0;
  }
  const patch = (register ^ (crc32(bytes.subarray(0, size - 4)) ^ 0xffffffff)) >>> 0;
  bytes.writeUInt32LE(patch, size - 4);
  return bytes;
}
