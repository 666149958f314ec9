// Boards of a latch or two: Bandai's and Taito's 74161/161/32 (mappers 70
// and 152), Irem's and Jaleco's 74161/32 (78), the Tengen/Sachen board of
// mapper 148 and CNROM with its copy protection (185).

// A 16 KiB program bank at $8000 (the last fixed) and an 8 KiB character
// bank: mapper 70 from bits 4-7 and 0-3, mapper 152 from bits 4-6 and 0-3
// with one-screen mirroring from bit 7.
previewBoards.board([70, 152], '74161/161/32', (Board) => class extends Board {
  high(address, value) {
    const mapper152 = this.nes.rom.mapperType === 152;
    this.prg16(0, (value >> 4) & (mapper152 ? 7 : 0x0f));
    this.chr8(value & 0x0f);
    if (mapper152) {
      this.mirror(value & 0x80 ? 3 : 2);
    }
  }
});

// Mapper 78: a 16 KiB program bank (bits 0-2), an 8 KiB character bank
// (bits 4-7) and bit 3 for the mirroring: one screen on Jaleco's board
// (submapper 1), horizontal or vertical on Irem's (submapper 3, or an old
// header that asks for four screens, as Holy Diver's dumps do).
previewBoards.board([78], '74161/32 (Irem, Jaleco)', (Board) => class extends Board {
  start() {
    const rom = this.nes.rom;
    this.irem = this.sub === 3 || (!rom.isNES2 && rom.fourScreen);
    if (this.irem) {
      this.wire(1);
    }
  }

  high(address, value) {
    this.prg16(0, value & 7);
    this.chr8(value >> 4);
    this.mirror(this.irem ? (value & 8 ? 0 : 1) : value & 8 ? 3 : 2);
  }
});

// Mapper 148: a 32 KiB program bank (bit 3) and an 8 KiB character bank
// (bits 0-2).
previewBoards.board([148], 'Sachen SA-008-A', (Board) => class extends Board {
  high(address, value) {
    this.prg32((value >> 3) & 1);
    this.chr8(value & 7);
  }
});

// CNROM whose character ROM answers only to the right bank value: the
// submapper names it (4 to 7: 0 to 3); without it, the ROM is taken as
// not answering to the first two reads through $2007 after a reset, which
// is what every game's check needs. A ROM that does not answer reads as
// $FF.
previewBoards.board([185], 'CNROM (protected)', (Board) => class extends Board {
  start() {
    this.value = 0;
    this.reads = 0;
    const ppu = this.nes.ppu;
    const vramLoad = ppu.vramLoad;
    ppu.vramLoad = () => {
      const address = ppu.vramAddress & 0x3fff;
      const value = vramLoad.call(ppu);
      if (address < 0x2000) {
        const answers = this.sub >= 4 ? (this.value & 3) === this.sub - 4 : this.reads++ >= 2;
        if (!answers) {
          ppu.vramBufferedReadValue = 0xff;
        }
      }
      return value;
    };
  }

  high(address, value) {
    this.value = value;
  }
});
