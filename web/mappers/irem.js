// Irem's boards: the G-101 (mapper 32), the H3001 (65), TAM-S1 (97) and
// the board of Napoleon Senki (77).

// G-101: two 8 KiB program banks, one of which may swap with the fixed
// second-to-last bank, and eight 1 KiB character banks. Submapper 1 has
// one screen wired and no mode register.
previewBoards.board([32], 'Irem G-101', (Board) => class extends Board {
  start() {
    this.prg = 0;
    this.swap = 0;
    this.banks();
    if (this.sub === 1) {
      this.wire(3);
    }
  }

  banks() {
    this.prg8(this.swap ? 2 : 0, this.prg);
    this.prg8(this.swap ? 0 : 2, -2);
  }

  high(address, value) {
    switch (address & 0xf000) {
      case 0x8000:
        this.prg = value & 0x1f;
        this.banks();
        break;
      case 0x9000:
        if (this.sub !== 1) {
          this.mirror(value & 1);
          this.swap = value & 2;
          this.banks();
        }
        break;
      case 0xa000:
        this.prg8(1, value & 0x1f);
        break;
      case 0xb000:
        this.chr1(address & 7, value);
        break;
      default:
        break;
    }
  }
});

// H3001: like the G-101, with mirroring and a 16-bit counter of CPU cycles
// that interrupts when it reaches zero and stops there.
previewBoards.board([65], 'Irem H3001', (Board) => class extends Board {
  start() {
    this.prg = 0;
    this.swap = 0;
    this.reload = 0;
    this.counter = 0;
    this.counting = false;
    this.prg8(1, 1);
    this.banks();
  }

  banks() {
    this.prg8(this.swap ? 2 : 0, this.prg);
    this.prg8(this.swap ? 0 : 2, -2);
  }

  high(address, value) {
    switch (address & 0xf000) {
      case 0x8000:
        this.prg = value;
        this.banks();
        break;
      case 0xa000:
        this.prg8(1, value);
        break;
      case 0xb000:
        this.chr1(address & 7, value);
        break;
      case 0x9000:
        switch (address & 7) {
          case 0:
            this.swap = value & 0x80;
            this.banks();
            break;
          case 1:
            this.mirror(value & 0x40 ? 2 : value >> 7);
            break;
          case 3:
            this.counting = (value & 0x80) !== 0;
            this.irq(false);
            break;
          case 4:
            this.counter = this.reload;
            this.irq(false);
            break;
          case 5:
            this.reload = (this.reload & 0xff) | (value << 8);
            break;
          case 6:
            this.reload = (this.reload & 0xff00) | value;
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }

  clock(cycles) {
    if (this.counting && this.counter > 0) {
      this.counter = Math.max(0, this.counter - cycles);
      if (this.counter === 0) {
        this.irq(true);
      }
    }
  }
});

// TAM-S1: the first 16 KiB fixed to the last bank, the second switched,
// and the mirroring, from one latch at $8000-$BFFF.
previewBoards.board([97], 'Irem TAM-S1', (Board) => class extends Board {
  start() {
    this.prg16(0, -1);
  }

  high(address, value) {
    if (address < 0xc000) {
      this.prg16(1, value & 0x1f);
      this.mirror([2, 1, 0, 3][value >> 6]);
    }
  }
});

// Napoleon Senki: 32 KiB of program data and 2 KiB of character data at
// $0000 from one latch, character RAM above, and four nametables.
previewBoards.board([77], 'Irem 74*161/161/21/138', (Board) => class extends Board {
  start() {
    this.wire(4);
    // The RAM above the first 2 KiB starts empty, in tiles of its own (the
    // emulator's tiles of character data are shared with its banks).
    const ppu = this.nes.ppu;
    const Tile = ppu.ptTile[0].constructor;
    for (let tile = 0x80; tile < 0x200; ++tile) {
      ppu.ptTile[tile] = new Tile();
    }
    ppu.vramMem.fill(0, 0x800, 0x2000);
  }

  high(address, value) {
    this.prg32(value & 0x0f);
    this.chr2(0, value >> 4);
  }

  canWriteChr(address) {
    return address >= 0x800;
  }
});
