// The pictures the example programs draw, derived from their own sources and
// data, not from a screenshot: the frame and the lines of text that
// examples/*.s lay out, in the tiles of the font that the program's data
// holds. A canvas matches when every pixel of one colour index in the
// picture has one colour on the canvas, and different indexes different
// colours; the NES palette's exact shades are the emulator's business.
import fs from 'node:fs';
import path from 'node:path';

import { examplesFolder, screen } from './browser.mjs';

const width = 256;
const height = 240;

// The constants and the table of lines of examples/NAME.s.
function layout(name) {
  const source = fs.readFileSync(path.join(examplesFolder, `${name}.s`), 'utf8');
  const constant = (key) => {
    const match = source.match(new RegExp(`^${key}\\s*=\\s*(\\$?[0-9A-Fa-f]+)`, 'm'));
    if (!match) {
      throw new Error(`${name}.s has no ${key}`);
    }
    return match[1].startsWith('$') ? parseInt(match[1].slice(1), 16) : Number(match[1]);
  };
  const lines = [...source.matchAll(/^\s*\.byte\s+(\d+),\s*(\d+),\s*"([^"]*)",\s*0\s*$/gm)]
    .map((line) => ({ row: Number(line[1]), column: Number(line[2]), text: line[3] }));
  return {
    top: constant('FRAME_TOP'), bottom: constant('FRAME_BOTTOM'),
    left: constant('FRAME_LEFT'), right: constant('FRAME_RIGHT'), lines, constant,
  };
}

// The colour index (0 to 3) of every pixel: nametable 0 as the program
// fills it, drawn with `font` (the 4 KiB of pattern table 0).
function render({ top, bottom, left, right, lines }, font) {
  const tiles = new Uint8Array(32 * 30);
  for (let row = top; row <= bottom; ++row) {
    for (let column = left; column <= right; ++column) {
      if (row === top || row === bottom || column === left || column === right) {
        tiles[row * 32 + column] = 0x7f;
      }
    }
  }
  for (const line of lines) {
    [...line.text].forEach((character, i) => {
      tiles[line.row * 32 + line.column + i] = character.charCodeAt(0);
    });
  }
  const picture = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const tile = tiles[(y >> 3) * 32 + (x >> 3)];
      const low = font[tile * 16 + (y & 7)];
      const high = font[tile * 16 + 8 + (y & 7)];
      const bit = 7 - (x & 7);
      picture[y * width + x] = ((low >> bit) & 1) | (((high >> bit) & 1) << 1);
    }
  }
  return picture;
}

// What hello draws: its font is the first 4 KiB of hello.chr.
export function helloPicture() {
  return render(layout('hello'), fs.readFileSync(path.join(examplesFolder, 'hello.chr')));
}

// What banks draws when the bank that holds the font is switched in.
export function banksPicture() {
  const banks = layout('banks');
  const bank = banks.constant('FONT_BANK');
  const data = fs.readFileSync(path.join(examplesFolder, 'banks.prg'));
  return render(banks, data.subarray(bank * 0x4000, bank * 0x4000 + 4096));
}

// Whether `rgba` (the canvas's bytes) shows `picture`.
export function shows(rgba, picture) {
  const colours = new Map();
  for (let i = 0; i < picture.length; ++i) {
    const colour = rgba.readUInt32BE(i * 4);
    const index = picture[i];
    if (!colours.has(index)) {
      colours.set(index, colour);
    } else if (colours.get(index) !== colour) {
      return false;
    }
  }
  return new Set(colours.values()).size === colours.size;
}

// Whether the canvas shows `picture` within `seconds`.
export async function showsWithin(page, picture, seconds) {
  const end = Date.now() + seconds * 1000;
  do {
    if (shows(await screen(page), picture)) {
      return true;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  } while (Date.now() < end);
  return false;
}

// What a board check (boards/check.s) draws when every step held: 4x4
// blocks of tiles 0 to 3, each its own solid colour, in diagonal bands,
// framed by tile 0 (the first and last rows and columns). When a step fails, it shows one flat colour
// instead.
export function boardCheckPicture() {
  const picture = new Uint8Array(width * height);
  for (let y = 8; y < height - 8; ++y) {
    for (let x = 8; x < width - 8; ++x) {
      picture[y * width + x] = ((y >> 5) + (x >> 5)) & 3;
    }
  }
  return picture;
}

// How many colours `rgba` (the canvas's bytes) holds, leaving out `margin`
// pixels at each edge (the preview shows the edges black, as a television
// hides them).
export function colourCount(rgba, margin = 0) {
  const colours = new Set();
  for (let y = margin; y < height - margin; ++y) {
    for (let x = margin; x < width - margin; ++x) {
      colours.add(rgba.readUInt32BE((y * width + x) * 4));
    }
  }
  return colours.size;
}
