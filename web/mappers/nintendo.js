// Nintendo's MMC4 (mapper 10), and the MMC1A (155), which jsnes's MMC1
// runs as it is.

// MMC4: a 16 KiB program bank at $8000 (the last fixed) and two 4 KiB
// character halves, each switched between two banks by the tiles the PPU
// fetches ($FD or $FE), as the MMC2 does.
previewBoards.board([10], 'MMC4', (Board) => class extends Board {
  start() {
    this.chr = [0, 0, 0, 0];  // $0000 for $FD and $FE, $1000 for $FD and $FE
    this.latches = [1, 1];
  }

  high(address, value) {
    const top = address & 0xf000;
    if (top === 0xa000) {
      this.prg16(0, value & 0x0f);
    } else if (top === 0xf000) {
      this.mirror(value & 1);
    } else if (top > 0xa000) {
      const register = (top - 0xb000) >> 12;
      this.chr[register] = value & 0x1f;
      this.bank(register >> 1);
    }
  }

  bank(half) {
    this.chr4(half, this.chr[half * 2 + this.latches[half]]);
  }

  latchAccess(address) {
    const tile = address & 0xff8;
    if (tile === 0xfd8 || tile === 0xfe8) {
      const half = address >> 12;
      const latch = tile === 0xfd8 ? 0 : 1;
      if (this.latches[half] !== latch) {
        this.latches[half] = latch;
        this.bank(half);
      }
    }
  }
});

previewBoards.alias(155, 1);
