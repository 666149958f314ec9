// How a board's check is written: the steps its program (check.s) takes,
// as bytes it interprets, and the steps each family of boards shares. A
// step switches banks as the board's NESdev wiki page says and reads back
// the number of the bank that must then be there; every 8 KiB of program
// data holds its number in its first byte, every 1 KiB of character data
// in its last tile ($3F0 on). Mirroring is checked by the page of the
// console's nametable memory each quarter shows, interrupts by when they
// come.

// How many nametable pages of the console each quarter shows, by
// mirroring: vertical, horizontal, one screen (A), one screen (B).
const arrangements = [['A', 'B', 'A', 'B'], ['A', 'A', 'B', 'B'], ['A', 'A', 'A', 'A'], ['B', 'B', 'B', 'B']];
const pageMarks = { A: 0x11, B: 0x22 };

export class Steps {
  constructor() {
    this.bytes = [];
  }

  write(address, value) {
    this.bytes.push(1, address & 0xff, address >> 8, value & 0xff);
  }

  // A write to a latch that the ROM drives too: where the ROM holds the
  // same value (the numbers at $x000 of every bank).
  latch(value, base = 0xf000) {
    this.write(base + (value & 0xff), value);
  }

  read(address, value) {
    this.bytes.push(2, address & 0xff, address >> 8, value & 0xff);
  }

  readMasked(address, mask, value) {
    this.bytes.push(8, address & 0xff, address >> 8, mask, value);
  }

  ppuWrite(address, value) {
    this.bytes.push(3, address >> 8, address & 0xff, value & 0xff);
  }

  ppuRead(address, value) {
    this.bytes.push(4, address >> 8, address & 0xff, value & 0xff);
  }

  ppuReadNot(address, value) {
    this.bytes.push(9, address >> 8, address & 0xff, value & 0xff);
  }

  // The 8 KiB bank at $8000 + slot * $2000 (slot -1: $6000) is `bank`.
  prg(slot, bank, count) {
    this.read(0x8000 + slot * 0x2000, wrap(bank, count));
  }

  // The 1 KiB bank at PPU slot * $400 is `bank`.
  chr(slot, bank, count) {
    this.ppuRead(slot * 0x400 + 0x3f0, wrap(bank, count));
  }

  render(mask) {
    this.bytes.push(6, mask);
  }

  copyTiles(high) {
    this.bytes.push(7, high);
  }

  // An interrupt between `least` and `most` CPU cycles after the wait
  // starts (loops of 13 cycles, with room for the wait's own steps), which
  // `acks` ([address, value] writes) acknowledge.
  interrupt(least, most, acks) {
    const low = Math.max(0, Math.floor(least / 13 * 0.8) - 4);
    const high = Math.min(0xfffe, Math.ceil(most / 13 * 1.2) + 8);
    this.bytes.push(5, low & 0xff, low >> 8, high & 0xff, high >> 8, acks.length);
    for (const [address, value] of acks) {
      this.bytes.push(address & 0xff, address >> 8, value);
    }
  }

  // Marks the console's two nametables ($11 in A, $22 in B, at $010) with
  // `set(kind)`, the writes that choose a mirroring; `kinds` are the ones
  // the board has.
  markPages(set, kinds) {
    if (kinds.includes(0)) {
      set(0);
      this.ppuWrite(0x2010, pageMarks.A);
      this.ppuWrite(0x2410, pageMarks.B);
    } else {
      set(2);
      this.ppuWrite(0x2010, pageMarks.A);
      set(3);
      this.ppuWrite(0x2010, pageMarks.B);
    }
  }

  // What each quarter of the nametables shows: 'A' or 'B', the console's
  // own, or a number, the 1 KiB bank of character data shown there.
  arrangement(pages) {
    pages.forEach((page, quarter) => {
      if (typeof page === 'number') {
        this.ppuRead(0x2000 + quarter * 0x400 + 0x3f0, page);
      } else {
        this.ppuRead(0x2010 + quarter * 0x400, pageMarks[page]);
      }
    });
  }

  // Each of `kinds` chosen by `set(kind)` shows its arrangement.
  mirroring(set, kinds) {
    this.markPages(set, kinds);
    for (const kind of kinds) {
      set(kind);
      this.arrangement(arrangements[kind]);
    }
  }
}

const wrap = (bank, count) => (((bank % count) + count) % count) & 0xff;

// The number of 8 KiB (prg) or 1 KiB (chr) banks of a row.
export const banks = (row) => ({ prg: row.prg / 8, chr: row.chr });

// Checks of a board with 8 KiB program banks: each slot of `slots` set by
// `set(slot, bank)` to a few banks, the fixed slots `fixed` ([slot, bank]).
export function prgChecks(s, row, slots, set, fixed = []) {
  const count = banks(row).prg;
  const choices = [count - 3, 1, Math.floor(count / 2) + 1];
  for (const [i, slot] of slots.entries()) {
    const bank = choices[(i + 1) % choices.length];
    set(slot, bank);
    s.prg(slot, bank, count);
  }
  for (const [slot, bank] of fixed) {
    s.prg(slot, bank, count);
  }
}

// Each 1 KiB slot (or `size` KiB) set by `set(slot, bank)` to a bank of its
// own, high and low ones.
export function chrChecks(s, row, set, size = 1) {
  const count = banks(row).chr / size;
  for (let slot = 0; slot < 8 / size; ++slot) {
    const bank = wrap(count - 1 - slot * 3, count);
    set(slot, bank);
    for (let part = 0; part < size; ++part) {
      s.chr(slot * size + part, bank * size + part, banks(row).chr);
    }
  }
}

// Two 2 KiB character banks at $0000 and four 1 KiB at $1000 (or the
// other way round with `invert`): `write2(register, value)` and
// `write1(register, value)` the writes that set them.
export function mixedChr(s, row, write2, write1, invert = false) {
  const count = banks(row).chr;
  const first2 = invert ? 4 : 0;
  const first1 = invert ? 0 : 4;
  [0x31, count / 2 - 1].forEach((bank, register) => {
    write2(register, bank);
    s.chr(first2 + register * 2, bank * 2, count);
    s.chr(first2 + register * 2 + 1, bank * 2 + 1, count);
  });
  [0xd4, 0x05, count - 3, 0x3b].forEach((bank, register) => {
    write1(register, bank);
    s.chr(first1 + register, bank, count);
  });
}

// Namco 108 and its variants: bank select at $8000, data at $8001.
export function namco108(s, row, { chr = 'plain' } = {}) {
  const select = (register, value) => {
    s.write(0x8000, register);
    s.write(0x8001, value);
  };
  const count = banks(row);
  prgChecks(s, row, [0, 1], (slot, bank) => select(6 + slot, bank), [[2, count.prg - 2], [3, count.prg - 1]]);
  if (chr === 'plain' || chr === 'mapper95') {
    select(0, 0x1a);
    s.chr(0, 0x1a, count.chr);
    s.chr(1, 0x1b, count.chr);
    select(1, 0x06);
    s.chr(2, 0x06, count.chr);
    s.chr(3, 0x07, count.chr);
    [0x1f, 0x11, 0x05, 0x18].forEach((bank, i) => {
      select(2 + i, bank);
      s.chr(4 + i, bank, count.chr);
    });
  } else if (chr === 'mapper76') {
    // Registers 2-5: 2 KiB banks at $0000-$1800.
    [0x3f, 0x21, 0x05, 0x30].forEach((bank, i) => {
      select(2 + i, bank);
      s.chr(i * 2, bank * 2, count.chr);
      s.chr(i * 2 + 1, bank * 2 + 1, count.chr);
    });
  } else {
    // Mapper 88: the left pattern table from the first 64 KiB, the right
    // from the second.
    select(0, 0x3a);
    s.chr(0, 0x3a, count.chr);
    select(2, 0x05);
    s.chr(4, 0x45, count.chr);
  }
}

// VRC2 and VRC4: `lines` the address bits of A0 and A1 for each register
// pair.
export function vrc4(s, row, lines, { vrc2 = false, chrShift = 0 } = {}) {
  const at = (base, register) => base | (register & 1 ? lines[0] : 0) | (register & 2 ? lines[1] : 0);
  const count = banks(row);
  prgChecks(s, row, [0, 1], (slot, bank) => s.write(slot ? 0xa000 : 0x8000, bank), [[2, count.prg - 2], [3, count.prg - 1]]);
  if (!vrc2) {
    // Swap mode: $8000's bank at $C000, the second-to-last at $8000.
    s.write(0x8000, 3);
    s.write(at(0x9000, 2), 2);
    s.prg(2, 3, count.prg);
    s.prg(0, count.prg - 2, count.prg);
    s.write(at(0x9000, 2), 0);
    s.prg(0, 3, count.prg);
  }
  chrChecks(s, row, (slot, bank) => {
    const base = 0xb000 + (slot >> 1) * 0x1000;
    const written = bank << chrShift;
    s.write(at(base, (slot & 1) * 2), written & 0x0f);
    s.write(at(base, (slot & 1) * 2 + 1), written >> 4);
  });
  s.mirroring((kind) => s.write(0x9000, kind), vrc2 ? [0, 1] : [0, 1, 2, 3]);
  if (!vrc2) {
    const irq = (latch, control, least, most) => {
      s.write(at(0xf000, 0), latch & 0x0f);
      s.write(at(0xf000, 1), latch >> 4);
      s.write(at(0xf000, 2), control);
      s.interrupt(least, most, [[at(0xf000, 3), 0], [at(0xf000, 2), 0]]);
    };
    irq(0x00, 0x06, 256, 300);                     // 256 CPU cycles
    irq(0xf0, 0x02, 16 * 113, 16 * 114 + 50);      // 16 scanlines
  }
}

export const vrcIrq = (s, at) => {
  s.write(at(0), 0x00);
  s.write(at(1), 0x06);
  s.interrupt(256, 300, [[at(2), 0], [at(1), 0]]);
  s.write(at(0), 0xf0);
  s.write(at(1), 0x02);
  s.interrupt(16 * 113, 16 * 114 + 50, [[at(2), 0], [at(1), 0]]);
};

// VRC6: `swap` for mapper 26, whose A0 and A1 are crossed.
export function vrc6(s, row, swap) {
  const at = (base, register) => base | (swap ? ((register & 1) << 1) | ((register >> 1) & 1) : register);
  const count = banks(row);
  s.write(0x8000, 5);
  s.prg(0, 10, count.prg);
  s.prg(1, 11, count.prg);
  s.write(0xc000, count.prg - 5);
  s.prg(2, count.prg - 5, count.prg);
  s.prg(3, count.prg - 1, count.prg);
  chrChecks(s, row, (slot, bank) => s.write(at(slot < 4 ? 0xd000 : 0xe000, slot & 3), bank));
  s.mirroring((kind) => s.write(at(0xb000, 3), 0x80 | (kind << 2)), [0, 1, 2, 3]);
  vrcIrq(s, (register) => at(0xf000, register));
}

// Bandai's serial EEPROM through $800D (bit 5 the clock, bit 6 the data,
// bit 7 set while the chip drives the data, which $6000 bit 4 reads):
// `value` written at `address` and read back, with the 24C02's device byte
// and address, or the X24C01's address in the first byte (`small`).
export function eeprom(s, { small, address, value }) {
  const lines = (clock, data) => s.write(0x800d, (clock << 5) | (data << 6) | (data ? 0x80 : 0));
  const start = () => {
    lines(1, 1);
    lines(1, 0);
    lines(0, 0);
  };
  const stop = () => {
    lines(0, 0);
    lines(1, 0);
    lines(1, 1);
  };
  // A byte out, most significant bit first, and the chip's acknowledgement.
  const send = (byte) => {
    for (let bit = 7; bit >= 0; --bit) {
      const data = (byte >> bit) & 1;
      lines(0, data);
      lines(1, data);
      lines(0, data);
    }
    lines(0, 1);
    lines(1, 1);
    s.readMasked(0x6000, 0x10, 0x00);
    lines(0, 1);
  };
  const first = (read) => (small ? (address << 1) | read : 0xa0 | read);
  start();
  send(first(0));
  if (!small) {
    send(address);
  }
  send(value);
  stop();
  start();
  if (!small) {
    send(first(0));
    send(address);
    start();
  }
  send(first(1));
  for (let bit = 7; bit >= 0; --bit) {
    lines(0, 1);
    lines(1, 1);
    s.readMasked(0x6000, 0x10, ((value >> bit) & 1) << 4);
  }
  lines(0, 1);
  lines(1, 1);  // no acknowledgement: the last byte
  lines(0, 1);
  stop();
}

// The latch boards of 16 KiB program banks at $8000 and 8 KiB character
// banks: `value(prg, chr)` the byte that selects both.
export function latchBoard(s, row, value, { prgSlot = 0, chrBanks = true, base } = {}) {
  const count = banks(row);
  for (const [prg, chr] of [[1, 3], [count.prg / 2 - 2, 1], [2, count.chr / 8 - 1]]) {
    s.latch(value(prg, chr), base);
    s.prg(prgSlot * 2, prg * 2, count.prg);
    s.prg(prgSlot * 2 + 1, prg * 2 + 1, count.prg);
    if (chrBanks) {
      s.chr(0, chr * 8, count.chr);
      s.chr(7, chr * 8 + 7, count.chr);
    }
  }
}

// The check's steps for `row`, as ca65 source, with the steps that put
// everything back for the picture last.
export function stepsSource(row) {
  const s = new Steps();
  row.steps(s, row);
  s.bytes.push(0);
  const lines = [];
  for (let i = 0; i < s.bytes.length; i += 16) {
    lines.push(`        .byte   ${s.bytes.slice(i, i + 16).map((byte) => `$${byte.toString(16).padStart(2, '0')}`).join(', ')}`);
  }
  return `${lines.join('\n')}\n`;
}
