// The page passes axe-core's audit (WCAG 2 A and AA, WCAG 2.1 AA and best
// practice) in every state a person sees, in the light and the dark colour
// scheme, and can be used by keyboard alone. axe-core is a tool of the tests
// only; the page never holds it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { test } from 'node:test';

import {
  browserForTests, convertInPage, data, dataWithCrc, engine, examplesFolder, fill, makeSet,
  openPage, pickFiles, pressConvert, waitForCount,
} from './browser.mjs';

const require = createRequire(import.meta.url);
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const tags = ['wcag2a', 'wcag2aa', 'wcag21aa', 'best-practice'];

const kib = 1024;
const browsers = { light: browserForTests(), dark: browserForTests({ dark: true }) };

// axe's findings on the page as it stands, as readable lines.
async function audit(page) {
  await page.evaluate(axeSource);
  const results = await page.evaluate((wanted) => axe.run(document, { runOnly: { type: 'tag', values: wanted } }), tags);
  return results.violations.map((violation) =>
    `${violation.id} (${violation.impact}): ${violation.nodes.map((node) => node.target.join(' ')).join('; ')}`);
}

const picked = (folder) => fs.readdirSync(folder).map((name) => path.join(folder, name));
const hello = ['hello.prm', 'hello.prg', 'hello.chr'].map((name) => path.join(examplesFolder, name));

// Each state: how to bring a fresh page into it.
const states = [
  { what: 'just opened', reach: async () => {} },
  {
    what: 'one set picked',
    reach: async (page, folders) => pickFiles(page, picked(folders.game)),
  },
  {
    what: 'several sets picked',
    reach: async (page, folders) => pickFiles(page, picked(folders.several)),
  },
  {
    what: 'several sets converted at once, one skipped',
    reach: async (page, folders) => {
      await pickFiles(page, picked(folders.several));
      const before = Number(await page.evaluate(() => document.body.dataset.converted ?? '0'));
      await page.click('#convert-all');
      await waitForCount(page, 'converted', before);
    },
  },
  {
    what: 'a set with a missing file picked',
    reach: async (page, folders) => pickFiles(page, picked(folders.missing)),
  },
  {
    what: 'a set the list knows picked',
    reach: async (page, folders) => pickFiles(page, picked(folders.known)),
  },
  {
    what: 'converted, the preview running',
    reach: async (page) => {
      await pickFiles(page, hello);
      await fill(page, '#map-no', '0');
      await pressConvert(page);
      await page.waitForFunction(() => preview.frames > 10);
    },
  },
  {
    what: 'failed',
    reach: async (page, folders) => convertInPage(page, folders.missing, { mapNo: '0' }),
  },
  {
    what: 'no preview: a disk set',
    reach: async (page, folders) => convertInPage(page, folders.disk, { mapNo: '0' }),
  },
  {
    what: 'no preview: a mapper the emulator does not run',
    reach: async (page) => {
      await pickFiles(page, hello);
      await fill(page, '#map-no', '96');
      await pressConvert(page);
    },
  },
];

for (const scheme of ['light', 'dark']) {
  test(`${engine}, ${scheme}: no finding of the audit in any state`, async () => {
    const folders = {
      game: makeSet({ 'game.prm': 'H', 'game.prg': data(16 * kib, 1), 'game.chr': data(8 * kib, 2) }),
      several: makeSet({
        'one.prm': 'H', 'one.prg': data(16 * kib, 1), 'two.prm': 'xD', 'two.dka': data(100, 3),
        'three.prm': 'H', 'three.prg': dataWithCrc(256 * kib, 1, 0xc78d17d3),
        'three.chr': dataWithCrc(128 * kib, 2, 0xc2928c49),
      }),
      missing: makeSet({ 'game.prm': 'H', 'game.chr': data(8 * kib, 2) }),
      known: makeSet({
        'game.prm': 'H', 'game.prg': dataWithCrc(256 * kib, 1, 0xc78d17d3),
        'game.chr': dataWithCrc(128 * kib, 2, 0xc2928c49),
      }),
      disk: makeSet({ 'disk.prm': 'xDT', 'disk.dka': data(1000, 3) }),
    };
    const findings = [];
    for (const state of states) {
      const { context, page } = await openPage(browsers[scheme]);
      assert.equal(await page.evaluate(() => matchMedia('(prefers-color-scheme: dark)').matches), scheme === 'dark');
      await state.reach(page, folders);
      findings.push(...(await audit(page)).map((finding) => `${state.what}: ${finding}`));
      await context.close();
    }
    assert.deepEqual(findings, []);
    for (const folder of Object.values(folders)) {
      fs.rmSync(folder, { recursive: true });
    }
  });
}

test(`${engine}: every control reachable by keyboard in order, its focus visible`, async () => {
  const { context, page } = await openPage(browsers.light);
  await pickFiles(page, hello);
  await fill(page, '#map-no', '0');
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Tab');
  const order = [];
  for (let step = 0; step < 13; ++step) {
    const focused = await page.evaluate(() => {
      const active = document.activeElement;
      const style = getComputedStyle(active);
      return {
        id: active.id || active.tagName.toLowerCase(),
        outlined: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0,
      };
    });
    order.push(focused.id);
    assert.ok(focused.outlined, `no visible focus on ${focused.id}`);
    if (focused.id === 'convert') {
      // Enter on the button converts; the result's controls follow it.
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => !document.getElementById('download').hidden);
    }
    await page.keyboard.press('Tab');
  }
  assert.deepEqual(order, [
    'files', 'folder', 'map-no', 'board', 'nes2', 'convert', 'download', 'report', 'preview-screen',
    'preview-pause', 'preview-reset', 'preview-sound', 'summary',
  ]);
  // Escape leaves the picture for its controls (tried in preview.test.mjs);
  // the game's keys do not move the focus.
  await context.close();
});
