// Namco 108 and its boards (mapper 206, with 76, 88, 154 and 95 its
// variants): the MMC3's predecessor, eight bank registers behind a select
// at $8000 and a data port at $8001, no interrupt, the last 16 KiB fixed.
// Registers 0 and 1 are 2 KiB of character data at $0000 and $0800,
// 2 to 5 are 1 KiB at $1000 to $1C00, 6 and 7 program data at $8000 and
// $A000.
previewBoards.board([206, 76, 88, 95, 154], 'Namco 108', (Board) => class extends Board {
  start() {
    this.select = 0;
    this.prg16(1, -1);
    this.number = this.nes.rom.mapperType;
  }

  high(address, value) {
    if (this.number === 154) {
      // One screen, chosen by bit 6 of every write.
      this.mirror(value & 0x40 ? 3 : 2);
    }
    if (address >= 0xa000) {
      return;
    }
    if ((address & 1) === 0) {
      this.select = value & 7;
      return;
    }
    const register = this.select;
    if (register >= 6) {
      this.prg8(register - 6, value & 0x0f);
    } else if (this.number === 76) {
      // 2 KiB banks at $0000 to $1800, from registers 2 to 5.
      if (register >= 2) {
        this.chr2(register - 2, value & 0x3f);
      }
    } else if (register < 2) {
      // Mapper 88 and 154 take the left pattern table from the first
      // 64 KiB, mapper 95 the nametable from bit 5.
      this.chr2(register, (value & (this.number === 95 ? 0x1f : 0x3f)) >> 1);
      if (this.number === 95) {
        const page = value & 0x20 ? 0x2400 : 0x2000;
        this.pages = this.pages || [0x2000, 0x2000, 0x2000, 0x2000];
        this.pages[register * 2] = page;
        this.pages[register * 2 + 1] = page;
        this.nametables(this.pages);
      }
    } else {
      this.chr1(register + 2, this.number === 88 || this.number === 154 ? value | 0x40 : value & 0x3f);
    }
  }
});
