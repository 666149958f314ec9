// Jaleco's boards: the SS 88006 chip (mapper 18) and the discrete JF
// boards (72, 86, 87, 92).
//
// SS 88006: each bank number written four bits at a time, the low half at
// the even address of a pair; three 8 KiB program banks and the last
// fixed, eight 1 KiB character banks, and a counter of CPU cycles that
// counts down its low 4, 8, 12 or 16 bits and interrupts as they pass zero.
previewBoards.board([18], 'Jaleco SS 88006', (Board) => class extends Board {
  start() {
    this.registers = new Uint8Array(11);  // 3 program, 8 character banks
    this.reload = 0;
    this.counter = 0;
    this.control = 0;
    this.prg8(3, -1);
  }

  high(address, value) {
    const group = (address >> 12) & 7;  // $8000, $9000, ... $F000
    const pair = group * 2 + ((address >> 1) & 1);
    const nibble = (value & 0x0f) << ((address & 1) * 4);
    const keep = address & 1 ? 0x0f : 0xf0;
    if (pair < 12) {
      if (pair === 3) {
        return;  // $9002: the RAM's enables
      }
      const register = pair < 3 ? pair : pair - 1;
      this.registers[register] = (this.registers[register] & keep) | nibble;
      if (register < 3) {
        this.prg8(register, this.registers[register] & 0x3f);
      } else {
        this.chr1(register - 3, this.registers[register]);
      }
    } else if (group === 6) {
      // $E000-$E003: the reload value, four bits at a time.
      const shift = (address & 3) * 4;
      this.reload = (this.reload & ~(0x0f << shift)) | ((value & 0x0f) << shift);
    } else {
      switch (address & 3) {
        case 0:
          this.counter = this.reload;
          this.irq(false);
          break;
        case 1:
          this.control = value;
          this.irq(false);
          break;
        case 2:
          this.mirror([1, 0, 2, 3][value & 3]);
          break;
        default:
          break;
      }
    }
  }

  clock(cycles) {
    if (!(this.control & 1)) {
      return;
    }
    const control = this.control;
    const mask = control & 8 ? 0x000f : control & 4 ? 0x00ff : control & 2 ? 0x0fff : 0xffff;
    for (let i = 0; i < cycles; ++i) {
      const low = this.counter & mask;
      this.counter = (this.counter & ~mask) | ((low - 1) & mask);
      if (low === 0) {
        this.irq(true);
      }
    }
  }
});

// JF-17 and its kind: a latch at $8000-$FFFF whose bit 7 takes a 16 KiB
// program bank (at $8000 for 72, at $C000 for 92, the other half fixed)
// and bit 6 an 8 KiB character bank, both from the low four bits.
previewBoards.board([72, 92], 'Jaleco JF-17', (Board) => class extends Board {
  start() {
    if (this.nes.rom.mapperType === 92) {
      this.prg16(0, 0);
    }
  }

  high(address, value) {
    if (value & 0x80) {
      this.prg16(this.nes.rom.mapperType === 92 ? 1 : 0, value & 0x0f);
    }
    if (value & 0x40) {
      this.chr8(value & 0x0f);
    }
  }
});

// JF-13 (86) and JF-05 to JF-11 (87): latches at $6000, which hold no RAM.
previewBoards.board([86, 87], 'Jaleco JF-13/JF-05', (Board) => class extends Board {
  write(address, value) {
    if (address < 0x6000 || address >= 0x8000) {
      super.write(address, value);
    } else if (this.nes.rom.mapperType === 87) {
      // The two bits of the 8 KiB character bank, in the wrong order.
      this.chr8(((value & 1) << 1) | ((value >> 1) & 1));
    } else if (address < 0x7000) {
      this.prg32((value >> 4) & 3);
      this.chr8((value & 3) | ((value >> 4) & 4));
    }
  }
});
