// Bandai's FCG boards: the FCG-1 and FCG-2 chips (mapper 16, submapper 4),
// with registers at $6000-$7FFF, and the LZ93D50 (16 submapper 5, 153,
// 157, 159), with the same registers at $8000-$FFFF and a serial EEPROM
// for the saves. A mapper 16 header that does not say which answers both.
// Registers, by the low four address bits: 0-7 the 1 KiB character banks,
// 8 the 16 KiB program bank at $8000 (the last 16 KiB fixed), 9 the
// mirroring, A-C a counter of CPU cycles that interrupts as it reaches
// zero, D the EEPROM's lines. Mapper 153 has character RAM, and takes a
// fifth program bank bit from the character registers.

// The EEPROM on the I2C bus: a 24C02 (256 bytes, a device byte and then
// the address) or, for mapper 159, an X24C01 (128 bytes, the address in
// the first byte). Bits go in and out most significant first; Bandai's
// programs send them the other way round, which only changes where in
// the chip a byte lands.
class BandaiEeprom {
  constructor(size) {
    this.data = new Uint8Array(size).fill(0xff);
    this.scl = 1;
    this.sda = 1;
    this.out = 1;
    this.phase = '';
  }

  lines(scl, sda) {
    if (this.scl && scl && sda !== this.sda) {
      // The data line moving while the clock is high: start (falling) or
      // stop (rising).
      this.phase = sda ? '' : 'device';
      this.count = 0;
      this.ack = false;
      this.out = 1;
    } else if (!this.scl && scl) {
      this.rise(sda);
    } else if (this.scl && !scl) {
      this.out = !this.phase || (this.count === 8 && !this.ack) ? 1
        : this.count === 8 ? 0
          : this.phase === 'read' ? (this.current >> (7 - this.count)) & 1 : 1;
    }
    this.scl = scl;
    this.sda = sda;
  }

  rise(sda) {
    if (!this.phase) {
      return;
    }
    if (this.count < 8) {
      this.byte = ((this.byte << 1) | sda) & 0xff;
      if (++this.count === 8 && this.phase !== 'read') {
        this.take(this.byte);
      }
      return;
    }
    // The ninth clock: the chip's acknowledgement of a byte it took, or
    // the program's of a byte it read, which asks for the next.
    this.count = 0;
    if (this.ack) {
      this.ack = false;
    } else if (sda) {
      this.phase = '';
      return;
    } else {
      this.address = (this.address + 1) % this.data.length;
    }
    this.current = this.data[this.address];
  }

  take(byte) {
    this.ack = true;
    const small = this.data.length === 128;
    if (this.phase === 'device') {
      if (small) {
        this.address = byte >> 1;
      }
      this.phase = byte & 1 ? 'read' : small ? 'write' : 'address';
    } else if (this.phase === 'address') {
      this.address = byte;
      this.phase = 'write';
    } else {
      this.data[this.address] = byte;
      this.address = (this.address + 1) % this.data.length;
    }
  }
}

previewBoards.board([16, 153, 157, 159], 'Bandai FCG', (Board) => class extends Board {
  start() {
    const type = this.nes.rom.mapperType;
    this.fcg = type === 16 && this.sub !== 5;
    this.lz93d50 = type !== 16 || this.sub !== 4;
    this.eeprom = type === 159 ? new BandaiEeprom(128) : type !== 153 && this.lz93d50 ? new BandaiEeprom(256) : null;
    this.outer = 0;
    this.bank = 0;
    this.counter = 0;
    this.latch = 0;
    this.counting = false;
    this.banks();
  }

  banks() {
    this.prg16(0, this.outer | this.bank);
    this.prg16(1, this.outer | 0x0f);
  }

  readsPrgFromCpuMem() {
    return true;
  }

  load(address) {
    if (this.eeprom && address >= 0x6000 && address < 0x8000) {
      return (this.nes.cpu.dataBus & 0xef) | ((this.eeprom.out & this.eeprom.sda) << 4);
    }
    return super.load(address);
  }

  write(address, value) {
    if (address >= 0x8000 ? this.lz93d50 : address >= 0x6000 && this.fcg) {
      this.register(address & 0x0f, value, address >= 0x8000);
    } else if (address < 0x8000) {
      super.write(address, value);
    }
  }

  register(register, value, lz93d50) {
    if (register < 8) {
      if (this.nes.rom.mapperType === 153) {
        this.outer = (value & 1) << 4;
        this.banks();
      }
      this.chr1(register, value);
    } else if (register === 8) {
      this.bank = value & 0x0f;
      this.banks();
    } else if (register === 9) {
      this.mirror(value);
    } else if (register === 0x0a) {
      this.counting = (value & 1) !== 0;
      if (lz93d50) {
        this.counter = this.latch;
      }
      this.irq(false);
    } else if (register === 0x0b || register === 0x0c) {
      const shift = register === 0x0b ? 0 : 8;
      const set = (old) => (old & (0xff00 >> shift)) | (value << shift);
      if (lz93d50) {
        this.latch = set(this.latch);
      } else {
        this.counter = set(this.counter);
      }
    } else if (register === 0x0d && this.eeprom) {
      this.eeprom.lines((value >> 5) & 1, (value >> 6) & 1);
    }
  }

  clock(cycles) {
    if (this.counting) {
      if (this.counter > 0 && this.counter <= cycles) {
        this.irq(true);
      }
      this.counter = (this.counter - cycles) & 0xffff;
    }
  }
});
