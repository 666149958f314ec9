// Konami's VRC chips: VRC1 (mapper 75), VRC2 and VRC4 (21, 22, 23, 25),
// VRC3 (73), VRC6 (24, 26) and VRC7 (85).
//
// VRC4, VRC6 and VRC7 share one interrupt: an 8-bit counter that counts up
// from a latch to $FF, once a CPU cycle or, through a prescaler of 341/3
// cycles, once a scanline, and interrupts as it passes $FF.
const vrcInterrupt = (Board) => class extends Board {
  irqLatch(value) {
    this.latch = value;
  }

  irqControl(value) {
    this.control = value;
    if (value & 2) {
      this.counter = this.latch;
      this.prescaler = 341;
    }
    this.irq(false);
  }

  irqAcknowledge() {
    this.control = (this.control & ~2) | ((this.control & 1) << 1);
    this.irq(false);
  }

  clock(cycles) {
    if (!(this.control & 2)) {
      return;
    }
    for (let i = 0; i < cycles; ++i) {
      if (!(this.control & 4)) {
        this.prescaler -= 3;
        if (this.prescaler > 0) {
          continue;
        }
        this.prescaler += 341;
      }
      if (this.counter === 0xff) {
        this.counter = this.latch;
        this.irq(true);
      } else {
        ++this.counter;
      }
    }
  }
};

// VRC2 and VRC4 are wired to two of the CPU's address lines, which differ
// by board: mapper 21 takes A1/A2 (VRC4a) and A6/A7 (VRC4c), 22 A1/A0
// (VRC2a, which also drops the character banks' low bit), 23 A0/A1 (VRC2b)
// and A2/A3 (VRC4e), 25 A1/A0 (VRC2c, VRC4b) and A3/A2 (VRC4d). Each
// number answers both of its wirings, as games never write where the other
// would see it.
const vrc4Lines = {
  21: [[0x02, 0x04], [0x40, 0x80]],
  22: [[0x02, 0x01]],
  23: [[0x01, 0x02], [0x04, 0x08]],
  25: [[0x02, 0x01], [0x08, 0x04]],
};

previewBoards.board([21, 22, 23, 25], 'Konami VRC2/VRC4', (Board) => class extends vrcInterrupt(Board) {
  start() {
    this.lines = vrc4Lines[this.nes.rom.mapperType];
    // VRC2 (mapper 22, or submapper 3 of 23 and 25) has only vertical and
    // horizontal mirroring, and no swap of its program banks.
    this.vrc2 = this.nes.rom.mapperType === 22 || this.sub === 3;
    this.chr = new Uint16Array(8);
    this.prg = [0, 1];
    this.swap = 0;
    this.banks();
  }

  banks() {
    this.prg8(this.swap ? 2 : 0, this.prg[0]);
    this.prg8(1, this.prg[1]);
    this.prg8(this.swap ? 0 : 2, -2);
    this.prg8(3, -1);
  }

  high(address, value) {
    let register = 0;
    for (const [a0, a1] of this.lines) {
      register |= (address & a0 ? 1 : 0) | (address & a1 ? 2 : 0);
    }
    const top = address & 0xf000;
    if (top === 0x8000 || top === 0xa000) {
      this.prg[top === 0x8000 ? 0 : 1] = value & 0x1f;
      this.banks();
    } else if (top === 0x9000) {
      if (this.vrc2) {
        this.mirror(value & 1);
      } else if (register === 2) {
        this.swap = value & 2;
        this.banks();
      } else if (register === 0) {
        this.mirror(value);
      }
    } else if (top === 0xf000) {
      if (register === 0) {
        this.irqLatch((this.latch & 0xf0) | (value & 0x0f));
      } else if (register === 1) {
        this.irqLatch((this.latch & 0x0f) | (value << 4));
      } else if (register === 2) {
        this.irqControl(value);
      } else {
        this.irqAcknowledge();
      }
    } else {
      // $B000-$E003: two registers, low and high bits, per 1 KiB bank.
      const slot = ((top - 0xb000) >> 11) | (register >> 1);
      const bank = this.chr;
      bank[slot] = register & 1 ? (bank[slot] & 0x0f) | ((value & 0x1f) << 4) : (bank[slot] & 0x1f0) | (value & 0x0f);
      this.chr1(slot, this.nes.rom.mapperType === 22 ? bank[slot] >> 1 : bank[slot]);
    }
  }
});

// VRC1: three 8 KiB program banks and the last fixed, two 4 KiB character
// banks whose fifth bits are in the mirroring register.
previewBoards.board([75], 'Konami VRC1', (Board) => class extends Board {
  start() {
    this.chr = [0, 0];
    this.prg8(3, -1);
  }

  high(address, value) {
    switch (address & 0xf000) {
      case 0x8000:
        this.prg8(0, value & 0x0f);
        break;
      case 0xa000:
        this.prg8(1, value & 0x0f);
        break;
      case 0xc000:
        this.prg8(2, value & 0x0f);
        break;
      case 0x9000:
        this.mirror(value & 1);
        this.chr = [(this.chr[0] & 0x0f) | ((value & 2) << 3), (this.chr[1] & 0x0f) | ((value & 4) << 2)];
        break;
      case 0xe000:
      case 0xf000: {
        const half = (address >> 12) & 1;
        this.chr[half] = (this.chr[half] & 0x10) | (value & 0x0f);
        break;
      }
      default:
        return;
    }
    this.chr4(0, this.chr[0]);
    this.chr4(1, this.chr[1]);
  }
});

// VRC3: one 16 KiB program bank, character RAM, and a 16-bit (or 8-bit)
// counter of CPU cycles that interrupts as it passes $FFFF and starts
// again from its latch.
previewBoards.board([73], 'Konami VRC3', (Board) => class extends Board {
  start() {
    this.latch = 0;
    this.counter = 0;
    this.control = 0;
  }

  high(address, value) {
    const top = address & 0xf000;
    if (top < 0xc000) {
      const shift = (top - 0x8000) >> 10;
      this.latch = (this.latch & ~(0x0f << shift)) | ((value & 0x0f) << shift);
    } else if (top === 0xc000) {
      this.control = value;
      if (value & 2) {
        this.counter = this.latch;
      }
      this.irq(false);
    } else if (top === 0xd000) {
      this.control = (this.control & ~2) | ((this.control & 1) << 1);
      this.irq(false);
    } else if (top === 0xf000) {
      this.prg16(0, value & 7);
    }
  }

  clock(cycles) {
    if (!(this.control & 2)) {
      return;
    }
    for (let i = 0; i < cycles; ++i) {
      const mask = this.control & 4 ? 0xff : 0xffff;
      if ((this.counter & mask) === mask) {
        this.counter = (this.counter & ~mask) | (this.latch & mask);
        this.irq(true);
      } else {
        ++this.counter;
      }
    }
  }
});

// VRC6: 16 KiB of program data at $8000, 8 KiB at $C000, eight 1 KiB
// character banks. Mapper 26 has the two low address lines swapped.
previewBoards.board([24, 26], 'Konami VRC6', (Board) => class extends vrcInterrupt(Board) {
  start() {
    this.prg8(3, -1);
  }

  high(address, value) {
    const register = this.nes.rom.mapperType === 26 ? ((address & 1) << 1) | ((address >> 1) & 1) : address & 3;
    switch (address & 0xf000) {
      case 0x8000:
        this.prg16(0, value & 0x0f);
        break;
      case 0xc000:
        this.prg8(2, value & 0x1f);
        break;
      case 0xb000:
        if (register === 3) {
          this.mirror((value >> 2) & 3);
        }
        break;
      case 0xd000:
      case 0xe000:
        this.chr1(((address >> 12) - 0xd) * 4 + register, value);
        break;
      case 0xf000:
        if (register === 0) {
          this.irqLatch(value);
        } else if (register === 1) {
          this.irqControl(value);
        } else if (register === 2) {
          this.irqAcknowledge();
        }
        break;
      default:
        break;
    }
  }
});

// VRC7: three 8 KiB program banks and the last fixed, eight 1 KiB
// character banks; its second register of each pair is at $x010 (VRC7a)
// or $x008 (VRC7b).
previewBoards.board([85], 'Konami VRC7', (Board) => class extends vrcInterrupt(Board) {
  start() {
    this.prg8(3, -1);
  }

  high(address, value) {
    const second = (address & 0x18) !== 0;
    const top = address & 0xf000;
    if (top === 0x8000) {
      this.prg8(second ? 1 : 0, value & 0x3f);
    } else if (top === 0x9000) {
      if (!second) {
        this.prg8(2, value & 0x3f);
      }
    } else if (top < 0xe000) {
      this.chr1(((top - 0xa000) >> 11) | (second ? 1 : 0), value);
    } else if (top === 0xe000) {
      if (second) {
        this.irqLatch(value);
      } else {
        this.mirror(value & 3);
      }
    } else if (second) {
      this.irqAcknowledge();
    } else {
      this.irqControl(value);
    }
  }
});
