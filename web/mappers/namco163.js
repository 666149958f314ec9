// Namco 163 (mapper 19) and its cut-down siblings 175 and 340 (mapper
// 210): three 8 KiB program banks and the last fixed, eight 1 KiB banks of
// character data, one register per $800 of $8000-$FFFF.
//
// The 163 also chooses each quarter of the nametables ($C000-$DFFF: $E0
// and up the console's own, even or odd, below that a bank of character
// data), counts CPU cycles up to $7FFF for its interrupt ($5000 and $5800,
// read and written), and holds 128 bytes of its own RAM, which some games
// keep their saves in (address at $F800, data at $4800).
previewBoards.board([19], 'Namco 163', (Board) => class extends Board {
  start() {
    this.counter = 0;
    this.counting = false;
    this.ram = new Uint8Array(128);
    this.ramAddress = 0;
    this.pages = [0x2000, 0x2400, 0x2000, 0x2400];
    this.prg8(3, -1);
  }

  // Program data is read by the emulator itself; only $4800-$5FFF are the
  // board's.
  readsPrgFromCpuMem() {
    return true;
  }

  load(address) {
    if (address >= 0x4800 && address < 0x6000) {
      switch (address & 0xf800) {
        case 0x4800: {
          const value = this.ram[this.ramAddress & 0x7f];
          this.step();
          return value;
        }
        case 0x5000:
          return this.counter & 0xff;
        default:
          return (this.counter >> 8) | (this.counting ? 0x80 : 0);
      }
    }
    return super.load(address);
  }

  step() {
    if (this.ramAddress & 0x80) {
      this.ramAddress = 0x80 | ((this.ramAddress + 1) & 0x7f);
    }
  }

  write(address, value) {
    switch (address < 0x4800 || address >= 0x6000 ? -1 : address & 0xf800) {
      case 0x4800:
        this.ram[this.ramAddress & 0x7f] = value;
        this.step();
        return;
      case 0x5000:
        this.counter = (this.counter & 0x7f00) | value;
        this.irq(false);
        return;
      case 0x5800:
        this.counter = (this.counter & 0xff) | ((value & 0x7f) << 8);
        this.counting = (value & 0x80) !== 0;
        this.irq(false);
        return;
      default:
        super.write(address, value);
    }
  }

  high(address, value) {
    const register = (address - 0x8000) >> 11;
    if (register < 8) {
      this.chr1(register, value);
    } else if (register < 12) {
      const quarter = register - 8;
      if (value >= 0xe0) {
        this.pages[quarter] = value & 1 ? 0x2400 : 0x2000;
      } else {
        this.romNametable(quarter, value);
        this.pages[quarter] = 0x4000 + quarter * 0x400;
      }
      this.nametables(this.pages);
    } else if (register < 15) {
      this.prg8(register - 12, value & 0x3f);
    } else {
      this.ramAddress = value;
    }
  }

  clock(cycles) {
    if (this.counting && this.counter < 0x7fff) {
      this.counter = Math.min(0x7fff, this.counter + cycles);
      if (this.counter === 0x7fff) {
        this.irq(true);
      }
    }
  }
});

// 175 (submapper 1) has its mirroring wired, 340 (submapper 2) takes it
// from the top bits of $E000. Every 175 game writes there what it is wired
// for, and only 175 boards have a battery, so a header without the
// submapper is taken as a 175 when it has the battery bit, else as a 340.
previewBoards.board([210], 'Namco 175/340', (Board) => class extends Board {
  start() {
    this.prg8(3, -1);
    // A 2 KiB RAM, as one 175 game has, is seen four times in $6000-$7FFF.
    const rom = this.nes.rom;
    this.smallRam = rom.prgRamSize + rom.prgNvRamSize === 0x800;
    this.wired = this.sub === 1 || (this.sub === 0 && rom.batteryRam);
  }

  write(address, value) {
    if (this.smallRam && address >= 0x6000 && address < 0x8000) {
      for (let at = 0x6000; at < 0x8000; at += 0x800) {
        super.write(at | (address & 0x7ff), value);
      }
      return;
    }
    super.write(address, value);
  }

  high(address, value) {
    const register = (address - 0x8000) >> 11;
    if (register < 8) {
      this.chr1(register, value);
    } else if (register >= 12 && register < 15) {
      this.prg8(register - 12, value & 0x3f);
      if (register === 12 && !this.wired) {
        this.mirror([2, 0, 3, 1][value >> 6]);
      }
    }
  }
});
