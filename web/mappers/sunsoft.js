// Sunsoft's boards: Sunsoft-1 (mapper 184), Sunsoft-2 (89, 93),
// Sunsoft-3 (67), Sunsoft-4 (68) and the FME-7 (69).

// Sunsoft-1: two 4 KiB character banks from a latch at $6000-$7FFF, the
// second always from the upper half.
previewBoards.board([184], 'Sunsoft-1', (Board) => class extends Board {
  write(address, value) {
    if (address >= 0x6000 && address < 0x8000) {
      this.chr4(0, value & 7);
      this.chr4(1, ((value >> 4) & 7) | 4);
    } else {
      super.write(address, value);
    }
  }
});

// Sunsoft-2: a 16 KiB program bank at $8000 (the last fixed) from bits 4-6;
// on mapper 89 also an 8 KiB character bank (bits 0-2 and 7) and one-screen
// mirroring (bit 3); mapper 93 has character RAM.
previewBoards.board([89, 93], 'Sunsoft-2', (Board) => class extends Board {
  high(address, value) {
    this.prg16(0, (value >> 4) & 7);
    if (this.nes.rom.mapperType === 89) {
      this.chr8((value & 7) | ((value >> 4) & 8));
      this.mirror(value & 8 ? 3 : 2);
    }
  }
});

// Sunsoft-3: four 2 KiB character banks, a 16 KiB program bank, and a
// 16-bit counter of CPU cycles, written high byte first, that interrupts
// as it passes zero and then stops.
previewBoards.board([67], 'Sunsoft-3', (Board) => class extends Board {
  start() {
    this.counter = 0;
    this.counting = false;
    this.lowNext = false;
  }

  high(address, value) {
    switch (address & 0xf800) {
      case 0x8800:
      case 0x9800:
      case 0xa800:
      case 0xb800:
        this.chr2((address - 0x8800) >> 12, value);
        break;
      case 0xc800:
        this.counter = this.lowNext ? (this.counter & 0xff00) | value : (this.counter & 0xff) | (value << 8);
        this.lowNext = !this.lowNext;
        break;
      case 0xd800:
        this.counting = (value & 0x10) !== 0;
        this.lowNext = false;
        break;
      case 0xe800:
        this.mirror(value);
        break;
      case 0xf800:
        this.prg16(0, value);
        break;
      default:
        if ((address & 0xf800) === 0x8000) {
          this.irq(false);
        }
    }
  }

  clock(cycles) {
    if (this.counting) {
      if (this.counter < cycles) {
        this.counting = false;
        this.counter = 0xffff;
        this.irq(true);
      } else {
        this.counter -= cycles;
      }
    }
  }
});

// Sunsoft-4: four 2 KiB character banks, a 16 KiB program bank, and
// nametables that may come from the character data (the last 128 KiB).
previewBoards.board([68], 'Sunsoft-4', (Board) => class extends Board {
  start() {
    this.pages = [0x80, 0x80];
    this.control = 0;
  }

  high(address, value) {
    const top = address & 0xf000;
    if (top < 0xc000) {
      this.chr2((top - 0x8000) >> 12, value);
    } else if (top < 0xe000) {
      this.pages[(top - 0xc000) >> 12] = value | 0x80;
      this.arrange();
    } else if (top === 0xe000) {
      this.control = value;
      this.arrange();
    } else {
      this.prg16(0, value & 0x0f);
    }
  }

  arrange() {
    const low = [0, 1, 0, 1];
    const kind = this.control & 3;
    const quarters = kind === 0 ? low : kind === 1 ? [0, 0, 1, 1] : kind === 2 ? [0, 0, 0, 0] : [1, 1, 1, 1];
    if (this.control & 0x10) {
      this.romNametable(0, this.pages[0]);
      this.romNametable(1, this.pages[1]);
      this.nametables(quarters.map((page) => 0x4000 + page * 0x400));
    } else {
      this.mirror(kind);
    }
  }
});

// FME-7: a command register at $8000 and its parameter at $A000: eight
// 1 KiB character banks, program banks at $6000 (ROM or RAM), $8000, $A000
// and $C000 (the last fixed), the mirroring, and a 16-bit counter of CPU
// cycles that interrupts as it passes zero.
previewBoards.board([69], 'Sunsoft FME-7', (Board) => class extends Board {
  start() {
    this.command = 0;
    this.counter = 0;
    this.control = 0;
    this.ram = new Uint8Array(0x2000);
    this.romAt6000 = false;
    this.prg8(3, -1);
  }

  write(address, value) {
    if (address >= 0x6000 && address < 0x8000 && this.romAt6000) {
      return;  // ROM there
    }
    super.write(address, value);
  }

  high(address, value) {
    if (address < 0xa000) {
      this.command = value & 0x0f;
      return;
    }
    if (address >= 0xc000) {
      return;  // the sound chip
    }
    const command = this.command;
    const mem = this.nes.cpu.mem;
    if (command < 8) {
      this.chr1(command, value);
    } else if (command === 8) {
      // Bit 6: ROM at $6000 (0) or RAM (1). The RAM is kept aside while
      // ROM shows there.
      const rom = (value & 0x40) === 0;
      if (rom && !this.romAt6000) {
        this.ram.set(mem.subarray(0x6000, 0x8000));
      } else if (!rom && this.romAt6000) {
        mem.set(this.ram, 0x6000);
      }
      this.romAt6000 = rom;
      if (rom) {
        this.load8kRomBank(((value & 0x3f) % this.prgCount), 0x6000);
      }
    } else if (command < 12) {
      this.prg8(command - 9, value & 0x3f);
    } else if (command === 12) {
      this.mirror(value);
    } else if (command === 13) {
      this.control = value;
      this.irq(false);
    } else {
      const shift = command === 14 ? 0 : 8;
      this.counter = (this.counter & (0xff00 >> shift)) | (value << shift);
    }
  }

  clock(cycles) {
    if (this.control & 0x80) {
      if (this.counter < cycles && this.control & 1) {
        this.irq(true);
      }
      this.counter = (this.counter - cycles) & 0xffff;
    }
  }
});
