// Measures how soon the page is ready, against the same bytes with every
// script made inert, and where its start-up goes. Opens the page and its
// inert copy one after the other, ROUNDS times each (default 8), each in a
// fresh context of one headless Chromium (or Firefox with
// TRELLIM_ENGINE=firefox), from disk:
//
//   ready   the page: from the start of the navigation until the page says
//           its converter is ready (body[data-ready])
//   inert   the copy, every <script> a <template>: until its load event
//
// and, for both, the steps between (medians, in the order they came): the
// file read, the HTML parsed and its scripts run (domInteractive), the load
// event; for the page also the worker asked for, made, its script run, the
// module read by the page and handed over, taken by the worker, decoded
// from base64, unpacked and compiled, instantiated, the runtime ready, and
// the answer back on the page. Prints Markdown table rows;
// docs/performance.md has the command.
//
//   TRELLIM_PAGE=build/page/trellim.html node web/startup.mjs
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';

import { data, fill, launch, makeSet, pagePath, pickFiles } from './tests/browser.mjs';

const rounds = Number(process.env.ROUNDS ?? 8);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const ms = (value) => value.toFixed(1);

const bytes = fs.readFileSync(pagePath);
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'trellim-startup-'));
const inertPath = path.join(folder, 'trellim-inert.html');
fs.writeFileSync(inertPath, bytes.toString('utf8').replace(/<script\b/g, '<template').replace(/<\/script>/g, '</template>'));
console.log(`| size of \`trellim.html\`, bytes | ${bytes.length} (gzip -9: ${zlib.gzipSync(bytes, { level: 9 }).length}) |`);

// Records, from the page's own clock, when body[data-ready] appears.
const watchReady = `(() => {
  new MutationObserver((changes, observer) => {
    if (document.body && document.body.dataset.ready === 'true') {
      window.__readyAt = performance.now();
      observer.disconnect();
    }
  }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-ready'] });
})();`;

// The first conversion after each open: a typical set (128 KiB of program
// and of character data) picked as soon as the page is ready, from the
// click on Convert until the image is ready for download.
const kib = 1024;
const typical = makeSet({ 'typical.prm': 'H\r\n', 'typical.prg': data(128 * kib, 1), 'typical.chr': data(128 * kib, 2) });
const firstConversion = [];
async function convertFirst(tab) {
  await pickFiles(tab, ['typical.prm', 'typical.prg', 'typical.chr'].map((name) => path.join(typical, name)));
  await fill(tab, '#map-no', '4');
  return tab.evaluate(() => new Promise((resolve) => {
    const before = Number(document.body.dataset.converted ?? 0);
    const start = performance.now();
    const observer = new MutationObserver(() => {
      if (Number(document.body.dataset.converted ?? 0) > before) {
        observer.disconnect();
        resolve(document.getElementById('download').hidden ? NaN : performance.now() - start);
      }
    });
    observer.observe(document.body, { attributes: true });
    document.getElementById('convert').click();
  }));
}

const session = await launch();
const ready = [];
const inert = [];
const steps = new Map();
const step = (name, value) => steps.set(name, [...(steps.get(name) ?? []), value]);
for (let round = 0; round < rounds; ++round) {
  for (const kind of ['inert', 'page']) {
    const context = await session.browser.createBrowserContext();
    const tab = await context.newPage();
    await tab.evaluateOnNewDocument(watchReady);
    await tab.goto(pathToFileURL(kind === 'page' ? pagePath : inertPath).href, { waitUntil: 'load' });
    if (kind === 'inert') {
      const marks = await tab.evaluate(() => {
        const navigation = performance.getEntriesByType('navigation')[0];
        return { response: navigation.responseEnd, interactive: navigation.domInteractive, loaded: navigation.loadEventEnd };
      });
      inert.push(marks.loaded);
      for (const [name, value] of Object.entries(marks)) {
        step(`inert ${name}`, value);
      }
    } else {
      await tab.waitForFunction(() => window.__readyAt !== undefined, { timeout: 30000 });
      const marks = await tab.evaluate(() => {
        const navigation = performance.getEntriesByType('navigation')[0];
        const origin = performance.timeOrigin;
        const startup = (converterWorker.startup && converterWorker.startup()) || {};
        const since = (time) => (time === undefined ? NaN : time - origin);
        return {
          ready: window.__readyAt,
          response: navigation.responseEnd,
          interactive: navigation.domInteractive,
          loaded: navigation.loadEventEnd,
          started: since(startup.started),
          created: since(startup.created),
          scriptRun: since(startup.scriptRun),
          given: since(startup.given),
          asked: since(startup.asked),
          decoded: since(startup.decoded),
          compiled: since(startup.compiled),
          instantiated: since(startup.instantiated),
          workerReady: since(startup.ready),
          answered: since(startup.answered),
        };
      });
      ready.push(marks.ready);
      firstConversion.push(await convertFirst(tab));
      for (const [name, value] of Object.entries(marks)) {
        step(name, value);
      }
    }
    await context.close();
  }
}
await session.close();
fs.rmSync(folder, { recursive: true });
fs.rmSync(typical, { recursive: true });

const readyMedian = median(ready);
const inertMedian = median(inert);
console.log(`| ready, median of ${rounds} opens, ms | ${ms(readyMedian)} |`);
console.log(`| the same bytes with every script inert, until load, median of ${rounds}, ms | ${ms(inertMedian)} |`);
console.log(`| ready / inert | ${(readyMedian / inertMedian).toFixed(2)} |`);
console.log(`| the first conversion, a typical set picked once ready, median of ${rounds}, ms | ${ms(median(firstConversion))} |`);
for (const [name, label] of [['inert response', 'the file read (responseEnd)'], ['inert interactive', 'its HTML parsed (domInteractive)'], ['inert loaded', 'its load event ended']]) {
  console.log(`| inert: ${label}, median ms since the navigation started | ${ms(median(steps.get(name)))} |`);
}
const names = {
  response: 'the file read (responseEnd)',
  interactive: 'HTML parsed, its scripts run (domInteractive)',
  loaded: 'load event ended',
  started: 'worker asked for',
  created: 'worker made',
  scriptRun: 'worker\'s script run',
  given: 'module read by the page and handed over',
  asked: 'module taken by the worker',
  decoded: 'module decoded from base64',
  compiled: 'module unpacked and compiled',
  instantiated: 'module instantiated',
  workerReady: 'runtime ready',
  answered: 'answer on the page',
};
let previous = 0;
const inOrder = Object.entries(names).map(([name, label]) => [label, median(steps.get(name))])
  .sort((a, b) => a[1] - b[1]);
for (const [label, at] of inOrder) {
  console.log(`| ${label}, median ms since the navigation started (step) | ${ms(at)} (+${ms(at - previous)}) |`);
  previous = at;
}
