// What the page's tests share: Debian's Chromium driven by playwright-core,
// the page opened from disk, the native converter run on the same files, and
// a file set written into a fresh folder.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { chromium } from 'playwright-core';

function setting(name) {
  const value = process.env[name];
  if (!value) {
    throw new Error(`${name} is not set; run these tests with cmake --workflow --preset web`);
  }
  return path.resolve(value);
}

export const pagePath = setting('TRELLIM_PAGE');
export const nativePath = setting('TRELLIM_NATIVE');
export const outFolder = setting('TRELLIM_OUT');
const chromiumPath = process.env.CHROMIUM ?? '/usr/bin/chromium';

// Switches that keep Chromium off the network: no background services, no
// updates, no metrics. As root, Chromium runs only without its sandbox.
const offline = [
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--disable-default-apps', '--disable-domain-reliability', '--disable-breakpad',
  '--disable-client-side-phishing-detection', '--metrics-recording-only', '--no-pings',
  '--no-first-run', '--disable-quic', '--disable-gpu', '--disable-dev-shm-usage',
];

export async function launch() {
  if (!fs.existsSync(chromiumPath)) {
    throw new Error(`no browser at ${chromiumPath}: apt-get install chromium`);
  }
  const args = process.getuid?.() === 0 ? [...offline, '--no-sandbox'] : offline;
  return chromium.launch({ executablePath: chromiumPath, args });
}

// Opens the page (from disk unless `url` is given) in a fresh context and
// waits until the converter is ready. Every request the page makes is kept
// in `requests`, and every message on its console in `console`.
export async function openPage(browser, { url = pathToFileURL(pagePath).href, viewport } = {}) {
  const context = await browser.newContext({ acceptDownloads: true, viewport });
  const page = await context.newPage();
  const requests = [];
  const consoleMessages = [];
  page.on('request', (request) => requests.push(request.url()));
  page.on('console', (message) => consoleMessages.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => consoleMessages.push(`error: ${error.message}`));
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]');
  return { context, page, requests, console: consoleMessages };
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

// The native converter run in `folder`: its report, status, and the image it
// wrote (null when none), which it removes again so that the page's run
// starts from the same folder.
export function runNative(folder, pasofile, mapNo, outputName) {
  const result = spawnSync(nativePath, [pasofile, mapNo], { cwd: folder });
  const output = path.join(folder, outputName);
  const image = fs.existsSync(output) ? fs.readFileSync(output) : null;
  fs.rmSync(output, { force: true });
  return { report: result.stdout.toString('utf8'), status: result.status, image };
}

// Picks `files` (paths) in the page's file input, as a person does, and
// waits until the page has read them.
export async function pickFiles(page, files) {
  const before = Number((await page.getAttribute('body', 'data-picks')) ?? 0);
  await page.setInputFiles('#files', files);
  await page.waitForSelector(`body[data-picks="${before + 1}"]`);
}

// Picks the files of `folder` in the page (`names` of them, or all), chooses
// the set and the mapper number, presses Convert and takes the download.
export async function convertInPage(page, folder, { mapNo, set, names } = {}) {
  const picked = (names ?? fs.readdirSync(folder)).map((name) => path.join(folder, name));
  await pickFiles(page, picked);
  if (set) {
    await page.selectOption('#set', set);
  }
  await page.fill('#map-no', mapNo);
  await page.click('#convert');
  const report = await page.textContent('#report');
  const result = await page.textContent('#result');
  if (!(await page.isVisible('#download'))) {
    return { report, result, image: null, name: null };
  }
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  const image = fs.readFileSync(await download.path());
  return { report, result, image, name: download.suggestedFilename() };
}
