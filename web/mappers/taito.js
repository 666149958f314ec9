// Taito's chips: TC0190 (mapper 33) and TC0690 (48), X1-005 (80, and 207
// with its nametables chosen per half), X1-017 (82, and 552 with the
// program bank bits in their true order).

// TC0190 and TC0690: two 8 KiB program banks and the last 16 KiB fixed,
// two 2 KiB and four 1 KiB character banks. The TC0690 adds the MMC3's
// scanline counter, its latch written inverted.
previewBoards.board([33, 48], 'Taito TC0190/TC0690', (Board) => class extends Board {
  start() {
    this.tc0690 = this.nes.rom.mapperType === 48;
    this.prg16(1, -1);
    this.latch = 0;
    this.counter = 0;
    this.reload = false;
    this.enabled = false;
    // The TC0690 interrupts a little after the MMC3 would.
    this.irqClockDot = 280;
  }

  high(address, value) {
    const register = address & 3;
    switch (address & 0xe000) {
      case 0x8000:
        if (register < 2) {
          this.prg8(register, value & 0x3f);
          if (register === 0 && !this.tc0690) {
            this.mirror((value >> 6) & 1);
          }
        } else {
          this.chr2(register - 2, value);
        }
        break;
      case 0xa000:
        this.chr1(4 + register, value);
        break;
      case 0xc000:
        if (!this.tc0690) {
          break;
        }
        if (register === 0) {
          this.latch = value ^ 0xff;
        } else if (register === 1) {
          this.reload = true;
          this.counter = 0;
        } else {
          this.enabled = register === 2;
          if (!this.enabled) {
            this.irq(false);
          }
        }
        break;
      default:
        if (this.tc0690) {
          this.mirror((value >> 6) & 1);
        }
    }
  }

  clockIrqCounter() {
    if (!this.tc0690) {
      return;
    }
    if (this.counter === 0 || this.reload) {
      this.counter = this.latch;
      this.reload = false;
    } else {
      --this.counter;
    }
    if (this.counter === 0 && this.enabled) {
      this.irq(true);
    }
  }
});

// X1-005 and X1-017: registers at $7EF0-$7EFF, which the RAM around them
// does not see.
previewBoards.board([80, 207, 82, 552], 'Taito X1-005/X1-017', (Board) => class extends Board {
  start() {
    this.number = this.nes.rom.mapperType;
    this.x1017 = this.number === 82 || this.number === 552;
    this.chr = [0, 0, 0, 0, 0, 0];
    this.invert = 0;
    this.pages = [0x2000, 0x2000, 0x2400, 0x2400];
    this.prg8(3, -1);
  }

  write(address, value) {
    if (address < 0x7ef0 || address > 0x7eff) {
      super.write(address, value);
      return;
    }
    const register = address - 0x7ef0;
    if (register < 6) {
      this.chr[register] = value;
      if (this.number === 207 && register < 2) {
        // Bit 7 of each 2 KiB bank chooses the nametable of its half.
        const page = value & 0x80 ? 0x2400 : 0x2000;
        this.pages[register * 2] = page;
        this.pages[register * 2 + 1] = page;
        this.nametables(this.pages);
      }
      this.banks();
    } else if (register < 8) {
      if (register === 6 || !this.x1017) {
        if (this.number !== 207) {
          this.mirror(value & 1 ? 0 : 1);
        }
        if (this.x1017) {
          this.invert = value & 2 ? 4 : 0;
          this.banks();
        }
      }
    } else if (this.x1017 && register >= 0x0a && register <= 0x0c) {
      this.prg8(register - 0x0a, this.number === 552 ? reversed6(value) : (value >> 2) & 0x0f);
    } else if (!this.x1017 && register >= 0x0a) {
      this.prg8((register - 0x0a) >> 1, value);
    }
  }

  banks() {
    const invert = this.invert;
    this.chr2(invert >> 1, (this.chr[0] & 0x7f) >> 1);
    this.chr2((invert >> 1) + 1, (this.chr[1] & 0x7f) >> 1);
    for (let i = 0; i < 4; ++i) {
      this.chr1((4 ^ invert) + i, this.chr[2 + i]);
    }
  }
});

// The six bits of a bank number, last to first.
function reversed6(value) {
  let bits = 0;
  for (let i = 0; i < 6; ++i) {
    bits = (bits << 1) | ((value >> i) & 1);
  }
  return bits;
}
