// The boards the preview runs beside jsnes's own, each with the steps its
// check (check.s) takes (steps.mjs says how they are written): the table
// the test ROMs are made from.
//
// A row: mapper, name, prg and chr (KiB; chr 0 is character RAM), prm (the
// parameter line), steps(s, row) with `s` a Steps; and where the set is
// converted with more than the mapper number, number (as typed, `N.S` with
// a submapper) and nes2 (a NES 2.0 header). `mame` says where MAME 0.251,
// the reference the checks are also run in, does not follow the board's
// NESdev wiki page, so that its failure there says nothing of the check.

import {
  banks, chrChecks, eeprom, latchBoard, mixedChr, namco108, prgChecks, vrc4, vrc6, vrcIrq,
} from './steps.mjs';

export const boards = [
  {
    mapper: 206, name: 'Namco 108', prg: 128, chr: 64, prm: 'H',
    steps: (s, row) => namco108(s, row),
  },
  {
    mapper: 76, name: 'Namco 108 (NAMCOT-3446)', prg: 128, chr: 128, prm: 'H',
    steps: (s, row) => namco108(s, row, { chr: 'mapper76' }),
  },
  {
    mapper: 88, name: 'Namco 108 (NAMCOT-3443)', prg: 128, chr: 128, prm: 'H',
    steps: (s, row) => namco108(s, row, { chr: 'mapper88' }),
  },
  {
    mapper: 154, name: 'Namco 108 (NAMCOT-3453)', prg: 128, chr: 128, prm: 'H',
    mame: 'it takes the one-screen choice of bit 6 otherwise',
    steps: (s, row) => {
      namco108(s, row, { chr: 'mapper88' });
      s.mirroring((kind) => s.write(0x8000, kind === 3 ? 0x40 : 0), [2, 3]);
    },
  },
  {
    mapper: 95, name: 'Namco 108 (NAMCOT-3425)', prg: 128, chr: 32, prm: '',
    mame: 'it does not take the nametables from bit 5 of registers 0 and 1',
    steps: (s, row) => {
      namco108(s, row, { chr: 'mapper95' });
      const nametables = (top, bottom) => {
        s.write(0x8000, 0);
        s.write(0x8001, top ? 0x20 : 0);
        s.write(0x8000, 1);
        s.write(0x8001, bottom ? 0x20 : 0);
      };
      nametables(false, false);
      s.ppuWrite(0x2010, 0x11);
      nametables(true, true);
      s.ppuWrite(0x2010, 0x22);
      nametables(false, true);
      s.arrangement(['A', 'A', 'B', 'B']);
      nametables(true, false);
      s.arrangement(['B', 'B', 'A', 'A']);
    },
  },
  {
    mapper: 19, name: 'Namco 163', prg: 256, chr: 256, prm: '              E',
    steps: (s, row) => {
      const count = banks(row);
      prgChecks(s, row, [0, 1, 2], (slot, bank) => s.write(0xe000 + slot * 0x800, bank | (slot === 1 ? 0xc0 : 0)),
                [[3, count.prg - 1]]);
      chrChecks(s, row, (slot, bank) => s.write(0x8000 + slot * 0x800, bank));
      const nametables = (pages) => pages.forEach((page, quarter) => s.write(0xc000 + quarter * 0x800, page));
      s.markPages((kind) => nametables(kind === 0 ? [0xe0, 0xe1, 0xe0, 0xe1] : kind === 2 ? [0xe0, 0xe0, 0xe0, 0xe0]
        : [0xe1, 0xe1, 0xe1, 0xe1]), [0, 2, 3]);
      nametables([0xe1, 0x42, 0xe0, 0x97]);
      s.arrangement(['B', 0x42, 'A', 0x97]);
      nametables([0xe0, 0xe1, 0xe0, 0xe1]);
      // The chip's own 128 bytes, the address stepping on.
      s.write(0xf800, 0x80 | 0x10);
      s.write(0x4800, 0x12);
      s.write(0x4800, 0x34);
      s.write(0xf800, 0x80 | 0x10);
      s.read(0x4800, 0x12);
      s.read(0x4800, 0x34);
      // Work RAM, its writes let through by $F800 = $40.
      s.write(0xf800, 0x40);
      s.write(0x6000, 0x5a);
      s.read(0x6000, 0x5a);
      // The counter counts up to $7FFF.
      const start = 0x7fff - 4000;
      s.write(0x5000, start & 0xff);
      s.write(0x5800, 0x80 | (start >> 8));
      s.interrupt(4000, 4100, [[0x5800, 0]]);
    },
  },
  {
    mapper: 210, name: 'Namco 175/340', prg: 128, chr: 128, prm: '',
    mame: 'it takes the mirroring of $E000 otherwise',
    steps: (s, row) => {
      const count = banks(row);
      prgChecks(s, row, [0, 1, 2], (slot, bank) => s.write(0xe000 + slot * 0x800, bank | (slot === 0 ? 0x40 : 0)),
                [[3, count.prg - 1]]);
      chrChecks(s, row, (slot, bank) => s.write(0x8000 + slot * 0x800, bank));
      // Bits 6-7 of $E000: one screen A, vertical, one screen B, horizontal.
      s.mirroring((kind) => s.write(0xe000, 3 | ([1, 3, 0, 2][kind] << 6)), [0, 1, 2, 3]);
    },
  },
  {
    // Without a submapper, a header with a battery is a 175's: its
    // mirroring wired (horizontal here), whatever $E000's top bits say,
    // and its RAM at $6000.
    mapper: 210, name: 'Namco 175 (battery)', prg: 128, chr: 128, prm: '              E',
    mame: 'it takes the mirroring of $E000 on a 175 too',
    steps: (s, row) => {
      const count = banks(row);
      prgChecks(s, row, [0, 1, 2], (slot, bank) => s.write(0xe000 + slot * 0x800, bank), [[3, count.prg - 1]]);
      s.write(0xe000, 0);
      s.ppuWrite(0x2010, 0x11);
      s.ppuWrite(0x2810, 0x22);
      s.arrangement(['A', 'A', 'B', 'B']);
      s.write(0xc000, 1);
      s.write(0x6000, 0x5a);
      s.write(0x7ffe, 0xa5);
      s.read(0x6000, 0x5a);
      s.read(0x7ffe, 0xa5);
    },
  },
  // Each number without a submapper answers both its wirings; MAME takes
  // one (with 23 the VRC2b's, which has no swap mode).
  ...[[21, [0x02, 0x04]], [21, [0x40, 0x80], 'it takes only the other wiring of mapper 21'],
    [23, [0x01, 0x02], 'it takes mapper 23 for the VRC2b'], [23, [0x04, 0x08], 'it takes mapper 23 for the VRC2b'],
    [25, [0x02, 0x01]], [25, [0x08, 0x04], 'it takes only the other wiring of mapper 25'],
    [23, [0x01, 0x02], undefined, '23.1']].map(([mapper, lines, mame, number]) => ({
    mapper, name: `Konami VRC4 (A0 $${lines[0].toString(16)}, A1 $${lines[1].toString(16)})`, prg: 256, chr: 256,
    prm: '', number, nes2: Boolean(number), mame, steps: (s, row) => vrc4(s, row, lines),
  })),
  {
    mapper: 22, name: 'Konami VRC2a', prg: 128, chr: 128, prm: '',
    mame: 'it banks the character data of the VRC2a otherwise',
    steps: (s, row) => vrc4(s, row, [0x02, 0x01], { vrc2: true, chrShift: 1 }),
  },
  {
    mapper: 24, name: 'Konami VRC6', prg: 256, chr: 256, prm: '',
    steps: (s, row) => vrc6(s, row, false),
  },
  {
    mapper: 26, name: 'Konami VRC6 (A0, A1 crossed)', prg: 256, chr: 256, prm: '',
    steps: (s, row) => vrc6(s, row, true),
  },
  {
    mapper: 85, name: 'Konami VRC7', prg: 256, chr: 256, prm: '',
    mame: 'it needs the YM2413 ROM for the VRC7, which Debian does not ship',
    steps: (s, row) => {
      const count = banks(row);
      prgChecks(s, row, [0, 1, 2], (slot, bank) => s.write([0x8000, 0x8010, 0x9000][slot], bank),
                [[3, count.prg - 1]]);
      s.write(0x8008, 4);  // VRC7b's second register
      s.prg(1, 4, count.prg);
      chrChecks(s, row, (slot, bank) => s.write(0xa000 + (slot >> 1) * 0x1000 + (slot & 1) * 0x10, bank));
      s.mirroring((kind) => s.write(0xe000, kind), [0, 1, 2, 3]);
      vrcIrq(s, (register) => [0xe010, 0xf000, 0xf010][register]);
    },
  },
  {
    mapper: 75, name: 'Konami VRC1', prg: 128, chr: 128, prm: '',
    steps: (s, row) => {
      const count = banks(row);
      prgChecks(s, row, [0, 1, 2], (slot, bank) => s.write(0x8000 + slot * 0x2000, bank), [[3, count.prg - 1]]);
      // 4 KiB banks, their fifth bits in $9000.
      for (const [low, high] of [[0x13, 0x1e], [0x02, 0x0d]]) {
        s.write(0x9000, ((low >> 4) << 1) | ((high >> 4) << 2));
        s.write(0xe000, low & 0x0f);
        s.write(0xf000, high & 0x0f);
        s.chr(0, low * 4, count.chr);
        s.chr(7, high * 4 + 3, count.chr);
      }
      s.mirroring((kind) => s.write(0x9000, kind), [0, 1]);
    },
  },
  {
    mapper: 73, name: 'Konami VRC3', prg: 128, chr: 0, prm: '..T',
    steps: (s, row) => {
      const count = banks(row);
      s.write(0xf000, 5);
      s.prg(0, 10, count.prg);
      s.prg(1, 11, count.prg);
      s.prg(3, count.prg - 1, count.prg);
      s.ppuWrite(0x0123, 0x5c);
      s.ppuRead(0x0123, 0x5c);
      const latch = 0x10000 - 4000;
      [0x8000, 0x9000, 0xa000, 0xb000].forEach((address, i) => s.write(address, (latch >> (i * 4)) & 0x0f));
      s.write(0xc000, 0x02);
      s.interrupt(4000, 4100, [[0xd000, 0], [0xc000, 0]]);
      s.copyTiles(0x00);
    },
  },
  {
    mapper: 18, name: 'Jaleco SS 88006', prg: 256, chr: 256, prm: '',
    steps: (s, row) => {
      const count = banks(row);
      const pair = (address, value) => {
        s.write(address, value & 0x0f);
        s.write(address + 1, value >> 4);
      };
      prgChecks(s, row, [0, 1, 2], (slot, bank) => pair([0x8000, 0x8002, 0x9000][slot], bank), [[3, count.prg - 1]]);
      chrChecks(s, row, (slot, bank) => pair(0xa000 + (slot >> 1) * 0x1000 + (slot & 1) * 2, bank));
      s.mirroring((kind) => s.write(0xf002, [1, 0, 2, 3][kind]), [0, 1, 2, 3]);
      [0xe000, 0xe001, 0xe002, 0xe003].forEach((address, i) => s.write(address, (4000 >> (i * 4)) & 0x0f));
      s.write(0xf000, 0);
      s.write(0xf001, 0x01);
      s.interrupt(4000, 4100, [[0xf001, 0]]);
    },
  },
  // Mapper 16 without a submapper answers at both places; MAME takes it
  // for the LZ93D50.
  ...[[16, 0x8000], [16, 0x6000, 'it takes mapper 16 without a submapper for the LZ93D50'], [16, 0x6000, undefined, '16.4'],
    [159, 0x8000], [157, 0x8000, 'it runs a Datach game only in the Datach reader']].map(([mapper, base, mame, number]) => ({
    mapper, name: `Bandai FCG (registers at $${base.toString(16)})`, prg: 256, chr: 256, prm: '', mame, number,
    nes2: Boolean(number),
    steps: (s, row) => {
      const count = banks(row);
      for (const bank of [3, count.prg / 2 - 2]) {
        s.write(base + 8, bank);
        s.prg(0, bank * 2, count.prg);
        s.prg(1, bank * 2 + 1, count.prg);
      }
      s.prg(3, count.prg - 1, count.prg);
      chrChecks(s, row, (slot, bank) => s.write(base + slot, bank));
      s.mirroring((kind) => s.write(base + 9, kind), [0, 1, 2, 3]);
      // The FCG's counter is written itself; the LZ93D50's latch is copied
      // into it by the enable.
      s.write(base + 0x0b, 4000 & 0xff);
      s.write(base + 0x0c, 4000 >> 8);
      s.write(base + 0x0a, 1);
      s.interrupt(4000, 4100, [[base + 0x0a, 0]]);
      if (base === 0x8000) {
        eeprom(s, { small: mapper === 159, address: 0x23, value: 0x5a });
      }
    },
  })),
  {
    mapper: 153, name: 'Bandai FCG (LZ93D50, 512 KiB)', prg: 512, chr: 0, prm: '..T           E',
    mame: 'it takes the fifth program bank bit otherwise',
    steps: (s, row) => {
      const count = banks(row);
      for (const outer of [1, 0]) {
        for (let register = 0; register < 4; ++register) {
          s.write(0x8000 + register, outer);
        }
        s.write(0x8008, 5);
        s.prg(0, outer * 32 + 10, count.prg);
        s.prg(3, outer * 32 + 31, count.prg);
      }
      s.write(0x800d, 0x20);
      s.write(0x6000, 0xa5);
      s.read(0x6000, 0xa5);
      s.copyTiles(0x00);
    },
  },
  {
    mapper: 69, name: 'Sunsoft FME-7', prg: 256, chr: 256, prm: '              E',
    steps: (s, row) => {
      const count = banks(row);
      const command = (number, value) => {
        s.write(0x8000, number);
        s.write(0xa000, value);
      };
      prgChecks(s, row, [0, 1, 2], (slot, bank) => command(9 + slot, bank), [[3, count.prg - 1]]);
      command(8, 7);  // ROM at $6000
      s.prg(-1, 7, count.prg);
      command(8, 0xc0);  // RAM there
      s.write(0x6000, 0x3c);
      s.read(0x6000, 0x3c);
      chrChecks(s, row, (slot, bank) => command(slot, bank));
      s.mirroring((kind) => command(12, kind), [0, 1, 2, 3]);
      command(14, 4000 & 0xff);
      command(15, 4000 >> 8);
      command(13, 0x81);
      s.interrupt(4000, 4100, [[0x8000, 13], [0xa000, 0]]);
    },
  },
  {
    mapper: 67, name: 'Sunsoft-3', prg: 128, chr: 128, prm: '',
    steps: (s, row) => {
      const count = banks(row);
      for (const bank of [3, 5]) {
        s.write(0xf800, bank);
        s.prg(0, bank * 2, count.prg);
        s.prg(1, bank * 2 + 1, count.prg);
      }
      s.prg(3, count.prg - 1, count.prg);
      chrChecks(s, row, (slot, bank) => s.write(0x8800 + slot * 0x1000, bank), 2);
      s.mirroring((kind) => s.write(0xe800, kind), [0, 1, 2, 3]);
      s.write(0xd800, 0);
      s.write(0xc800, 4000 >> 8);
      s.write(0xc800, 4000 & 0xff);
      s.write(0xd800, 0x10);
      s.interrupt(4000, 4100, [[0x8000, 0], [0xd800, 0]]);
    },
  },
  {
    mapper: 68, name: 'Sunsoft-4', prg: 128, chr: 256, prm: '              E',
    steps: (s, row) => {
      const count = banks(row);
      for (const bank of [3, 5]) {
        s.write(0xf000, 0x10 | bank);
        s.prg(0, bank * 2, count.prg);
      }
      s.prg(3, count.prg - 1, count.prg);
      chrChecks(s, row, (slot, bank) => s.write(0x8000 + slot * 0x1000, bank), 2);
      s.mirroring((kind) => s.write(0xe000, kind), [0, 1, 2, 3]);
      // Nametables from the character data's last 128 KiB.
      s.write(0xc000, 0x05);
      s.write(0xd000, 0x7e);
      s.write(0xe000, 0x11);
      s.arrangement([0x85, 0x85, 0xfe, 0xfe]);
      s.write(0xe000, 0x00);
      s.write(0x6000, 0x77);
      s.read(0x6000, 0x77);
    },
  },
  {
    mapper: 89, name: 'Sunsoft-2 (89)', prg: 128, chr: 128, prm: '',
    steps: (s, row) => {
      latchBoard(s, row, (prg, chr) => (prg << 4) | (chr & 7) | ((chr & 8) << 4));
      s.mirroring((kind) => s.latch(kind === 3 ? 0x08 : 0), [2, 3]);
    },
  },
  {
    mapper: 93, name: 'Sunsoft-2 (93)', prg: 128, chr: 0, prm: '..T',
    steps: (s, row) => {
      latchBoard(s, row, (prg) => (prg << 4) | 1, { chrBanks: false });
      s.copyTiles(0x00);
    },
  },
  {
    mapper: 184, name: 'Sunsoft-1', prg: 32, chr: 32, prm: '',
    mame: 'it does not keep the $1000 bank in the upper half',
    steps: (s, row) => {
      for (const [low, high] of [[3, 6], [6, 5]]) {
        s.write(0x6000, low | ((high & 3) << 4));
        s.chr(0, low * 4, row.chr);
        s.chr(4, ((high & 3) | 4) * 4, row.chr);
      }
    },
  },
  {
    mapper: 33, name: 'Taito TC0190', prg: 128, chr: 256, prm: '',
    steps: (s, row) => {
      const count = banks(row);
      prgChecks(s, row, [0, 1], (slot, bank) => s.write(0x8000 + slot, bank), [[2, count.prg - 2], [3, count.prg - 1]]);
      mixedChr(s, row, (register, bank) => s.write(0x8002 + register, bank),
               (register, bank) => s.write(0xa000 + register, bank));
      s.mirroring((kind) => s.write(0x8000, (kind << 6) | 1), [0, 1]);
    },
  },
  {
    mapper: 48, name: 'Taito TC0690', prg: 128, chr: 256, prm: '',
    steps: (s, row) => {
      const count = banks(row);
      prgChecks(s, row, [0, 1], (slot, bank) => s.write(0x8000 + slot, bank), [[2, count.prg - 2], [3, count.prg - 1]]);
      mixedChr(s, row, (register, bank) => s.write(0x8002 + register, bank),
               (register, bank) => s.write(0xa000 + register, bank));
      s.mirroring((kind) => s.write(0xe000, kind << 6), [0, 1]);
      // 21 scanlines, counted while the PPU renders; it may start in the
      // vertical blank, which counts none.
      s.write(0xc000, 20 ^ 0xff);
      s.write(0xc001, 0);
      s.write(0xc002, 0);
      s.render(0x08);
      s.interrupt(21 * 113, 43 * 114, [[0xc003, 0]]);
      s.render(0x00);
    },
  },
  ...[80, 207].map((mapper) => ({
    mapper, name: `Taito X1-005 (${mapper})`, prg: 128, chr: 128, prm: '',
    steps: (s, row) => {
      const count = banks(row);
      prgChecks(s, row, [0, 1, 2], (slot, bank) => s.write(0x7efa + slot * 2 + (bank & 1), bank), [[3, count.prg - 1]]);
      // The 2 KiB banks are numbered in 1 KiB, their low bit unused.
      mixedChr(s, row, (register, bank) => s.write(0x7ef0 + register, bank << 1),
               (register, bank) => s.write(0x7ef2 + register, bank));
      if (mapper === 80) {
        s.mirroring((kind) => s.write(0x7ef6, kind ? 0 : 1), [0, 1]);
      } else {
        const halves = (top, bottom) => {
          s.write(0x7ef0, top ? 0x80 : 0);
          s.write(0x7ef1, bottom ? 0x80 : 0);
        };
        halves(false, false);
        s.ppuWrite(0x2010, 0x11);
        halves(true, true);
        s.ppuWrite(0x2010, 0x22);
        halves(true, false);
        s.arrangement(['B', 'B', 'A', 'A']);
      }
    },
  })),
  ...[82, 552].map((mapper) => ({
    mapper, name: `Taito X1-017 (${mapper})`, prg: 128, chr: 128, prm: '', nes2: mapper > 255,
    mame: mapper === 82 ? 'it does not run mapper 82' : undefined,
    steps: (s, row) => {
      const count = banks(row);
      const reversed = (bank) => [...Array(6).keys()].reduce((bits, i) => (bits << 1) | ((bank >> i) & 1), 0);
      prgChecks(s, row, [0, 1, 2], (slot, bank) => s.write(0x7efa + slot, mapper === 82 ? bank << 2 : reversed(bank)),
                [[3, count.prg - 1]]);
      const write2 = (register, bank) => s.write(0x7ef0 + register, bank << 1);
      const write1 = (register, bank) => s.write(0x7ef2 + register, bank);
      mixedChr(s, row, write2, write1);
      // Character A12 inverted: the 2 KiB banks at $1000.
      s.write(0x7ef6, 0x02);
      mixedChr(s, row, write2, write1, true);
      s.mirroring((kind) => s.write(0x7ef6, kind ? 0 : 1), [0, 1]);
    },
  })),
  {
    mapper: 32, name: 'Irem G-101', prg: 128, chr: 128, prm: '',
    steps: (s, row) => {
      const count = banks(row);
      prgChecks(s, row, [0, 1], (slot, bank) => s.write(slot ? 0xa000 : 0x8000, bank), [[2, count.prg - 2], [3, count.prg - 1]]);
      s.write(0x8000, 5);
      s.write(0x9000, 0x02);
      s.prg(2, 5, count.prg);
      s.prg(0, count.prg - 2, count.prg);
      s.write(0x9000, 0x00);
      chrChecks(s, row, (slot, bank) => s.write(0xb000 + slot, bank));
      s.mirroring((kind) => s.write(0x9000, kind), [0, 1]);
    },
  },
  {
    mapper: 65, name: 'Irem H3001', prg: 256, chr: 256, prm: '',
    steps: (s, row) => {
      const count = banks(row);
      // At power on, $8000 and $A000 hold banks 0 and 1.
      s.prg(0, 0, count.prg);
      s.prg(1, 1, count.prg);
      prgChecks(s, row, [0, 1], (slot, bank) => s.write(slot ? 0xa000 : 0x8000, bank), [[2, count.prg - 2], [3, count.prg - 1]]);
      s.write(0x8000, 6);
      s.write(0x9000, 0x80);
      s.prg(2, 6, count.prg);
      s.prg(0, count.prg - 2, count.prg);
      s.write(0x9000, 0x00);
      chrChecks(s, row, (slot, bank) => s.write(0xb000 + slot, bank));
      s.mirroring((kind) => s.write(0x9001, [0x00, 0x80, 0x40][kind]), [0, 1, 2]);
      s.write(0x9005, 4000 >> 8);
      s.write(0x9006, 4000 & 0xff);
      s.write(0x9004, 0);
      s.write(0x9003, 0x80);
      s.interrupt(4000, 4100, [[0x9003, 0]]);
    },
  },
  {
    mapper: 97, name: 'Irem TAM-S1', prg: 256, chr: 0, prm: '..T',
    mame: 'it has only horizontal and vertical mirroring',
    steps: (s, row) => {
      const count = banks(row);
      s.prg(0, count.prg - 2, count.prg);
      for (const bank of [3, 12]) {
        s.latch(bank, 0x9000);
        s.prg(2, bank * 2, count.prg);
        s.prg(3, bank * 2 + 1, count.prg);
      }
      // Bits 6-7: one screen A, horizontal, vertical, one screen B.
      s.mirroring((kind) => s.latch(1 | ([2, 1, 0, 3][kind] << 6), 0x9000), [0, 1, 2, 3]);
      s.copyTiles(0x00);
    },
  },
  {
    mapper: 77, name: 'Irem (Napoleon Senki)', prg: 128, chr: 32, prm: 'M',
    steps: (s, row) => {
      const count = banks(row);
      for (const [prg, chr] of [[2, 9], [1, 14]]) {
        s.latch(prg | (chr << 4));
        s.prg(0, prg * 4, count.prg);
        s.chr(0, chr * 2, row.chr);
        s.chr(1, chr * 2 + 1, row.chr);
      }
      s.ppuWrite(0x0810, 0x6b);
      s.ppuRead(0x0810, 0x6b);
      [0x11, 0x22, 0x33, 0x44].forEach((mark, quarter) => s.ppuWrite(0x2010 + quarter * 0x400, mark));
      [0x11, 0x22, 0x33, 0x44].forEach((mark, quarter) => s.ppuRead(0x2010 + quarter * 0x400, mark));
    },
  },
  {
    mapper: 70, name: '74161/161/32 (70)', prg: 128, chr: 128, prm: '',
    steps: (s, row) => latchBoard(s, row, (prg, chr) => (prg << 4) | chr),
  },
  {
    mapper: 152, name: '74161/161/32 (152)', prg: 128, chr: 128, prm: '',
    steps: (s, row) => {
      latchBoard(s, row, (prg, chr) => (prg << 4) | chr);
      s.mirroring((kind) => s.latch(kind === 3 ? 0x80 : 0), [2, 3]);
    },
  },
  // Mapper 78: Jaleco's board, or Irem's (Holy Diver) where an old header
  // asks for four screens.
  ...[['', 'it takes mapper 78 for Holy Diver'], ['', undefined, '78.1'], ['M']].map(([prm, mame, number]) => ({
    mapper: 78, name: `74161/32 (${prm ? 'Irem' : 'Jaleco JF-16'})`, prg: 128, chr: 128, prm, mame, number,
    nes2: Boolean(number),
    steps: (s, row) => {
      latchBoard(s, row, (prg, chr) => prg | (chr << 4));
      if (prm) {
        s.mirroring((kind) => s.latch(kind === 0 ? 0x08 : 0), [0, 1]);
      } else {
        s.mirroring((kind) => s.latch(kind === 3 ? 0x08 : 0), [2, 3]);
      }
    },
  })),
  {
    mapper: 148, name: 'Sachen SA-008-A', prg: 64, chr: 64, prm: '',
    steps: (s, row) => {
      for (const [prg, chr] of [[1, 5], [0, 2]]) {
        s.latch((prg << 3) | chr);
        s.prg(0, prg * 4, banks(row).prg);
        s.chr(0, chr * 8, row.chr);
      }
    },
  },
  // CNROM whose character ROM answers only to one value: without the
  // submapper, it does not answer the first two reads after a reset; with
  // it (185.7), it answers to a value whose low bits are 3.
  ...[['185', 'it takes another guess without the submapper'],
    ['185.7', 'it does not take the value that enables the ROM from the submapper']].map(([number, mame]) => ({
    mapper: 185, name: 'CNROM (protected)', prg: 32, chr: 8, prm: '', number, nes2: number !== '185', mame,
    steps: (s) => {
      s.latch(0x00);
      s.ppuReadNot(0x07f0, 1);
      s.latch(0x0f);
      s.chr(0, 0, 8);
      s.chr(7, 7, 8);
    },
  })),
  {
    mapper: 10, name: 'MMC4', prg: 128, chr: 128, prm: '              E',
    steps: (s, row) => {
      const count = banks(row);
      for (const bank of [3, 5]) {
        s.write(0xa000, bank);
        s.prg(0, bank * 2, count.prg);
      }
      s.prg(3, count.prg - 1, count.prg);
      // $FD and $FE banks of each half; the PPU reading tile $FD or $FE
      // switches between them.
      s.write(0xb000, 4);
      s.write(0xc000, 5);
      s.write(0xd000, 27);
      s.write(0xe000, 30);
      s.chr(0, 20, count.chr);
      s.chr(4, 120, count.chr);
      s.ppuRead(0x0fd8, 0);
      s.chr(0, 16, count.chr);
      s.ppuRead(0x1fd8, 0);
      s.chr(4, 108, count.chr);
      s.ppuRead(0x0fe8, 0);
      s.chr(0, 20, count.chr);
      s.mirroring((kind) => s.write(0xf000, kind), [0, 1]);
      s.write(0x6000, 0x99);
      s.read(0x6000, 0x99);
    },
  },
  {
    mapper: 155, name: 'MMC1A', prg: 128, chr: 128, prm: '',
    steps: (s, row) => {
      const count = banks(row);
      const serial = (address, value) => {
        for (let bit = 0; bit < 5; ++bit) {
          s.write(address, (value >> bit) & 1);
        }
      };
      s.write(0x8000, 0x80);
      serial(0x8000, 0x0c);  // 16 KiB at $8000 switched, the last fixed
      serial(0xe000, 5);
      s.prg(0, 10, count.prg);
      s.prg(3, count.prg - 1, count.prg);
      serial(0x8000, 0x1c);  // two 4 KiB character banks
      serial(0xa000, 9);
      serial(0xc000, 22);
      s.chr(0, 36, count.chr);
      s.chr(4, 88, count.chr);
    },
  },
  {
    mapper: 86, name: 'Jaleco JF-13', prg: 128, chr: 64, prm: '',
    steps: (s, row) => {
      for (const [prg, chr] of [[2, 5], [1, 2], [3, 7]]) {
        s.write(0x6000, (prg << 4) | (chr & 3) | ((chr & 4) << 4));
        s.prg(0, prg * 4, banks(row).prg);
        s.chr(0, chr * 8, row.chr);
      }
    },
  },
  {
    mapper: 87, name: 'Jaleco JF-05', prg: 32, chr: 32, prm: '',
    steps: (s, row) => {
      for (const chr of [2, 1, 3]) {
        s.write(0x6000, ((chr & 1) << 1) | (chr >> 1));
        s.chr(0, chr * 8, row.chr);
      }
    },
  },
  ...[72, 92].map((mapper) => ({
    mapper, name: `Jaleco JF-17 (${mapper})`, prg: 128, chr: 128, prm: '',
    steps: (s, row) => {
      const count = banks(row);
      for (const [prg, chr] of [[3, 5], [5, 14]]) {
        s.latch(0x80 | prg);
        s.latch(0x00);
        s.latch(0x40 | chr);
        s.latch(0x00);
        s.prg(mapper === 72 ? 0 : 2, prg * 2, count.prg);
        s.prg(mapper === 72 ? 2 : 0, mapper === 72 ? count.prg - 2 : 0, count.prg);
        s.chr(0, chr * 8, row.chr);
      }
    },
  })),
];
