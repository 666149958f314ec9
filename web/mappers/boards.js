// The preview's boards beside the ones jsnes knows: the cartridges Famicom
// games were made on (Namco's, Konami's, Sunsoft's, Taito's, Jaleco's,
// Irem's, Bandai's chips), each in a script of its own in this folder,
// which registers its class maker here with `board`. The build puts this
// script first, the boards' scripts after it, and the emulator's worker
// last, which calls `install` once jsnes is defined.
//
// jsnes keeps its mappers to itself; what it shows is the NES, the ROM it
// loads and the mapper it makes for it. `install` loads a tiny image to
// reach the classes of the ROM and of jsnes's plain board (Mapper0), makes
// every board's class from `Board` (below, a Mapper0 with the banking,
// mirroring and interrupt helpers the boards share), and has the ROM make
// one of them for the numbers registered here. Each board follows its
// NESdev wiki page; sound of the expansion chips is not played.
const previewBoards = (() => {
  'use strict';

  const makers = [];
  const classes = {};
  const aliases = {};

  // `make(Board)` gives the board's class; `numbers` are the mapper
  // numbers it runs, `name` what the preview calls it.
  function board(numbers, name, make) {
    makers.push({ numbers, name, make });
  }

  // A number that jsnes runs as another it knows.
  function alias(number, as) {
    aliases[number] = as;
  }

  const wrap = (value, count) => ((value % count) + count) % count;

  function boardClass(Mapper0) {
    return class Board extends Mapper0 {
      loadROM() {
        const { rom, cpu } = this.nes;
        if (!rom.valid || rom.romCount < 1) {
          throw new Error('the image holds no program data');
        }
        // jsnes puts the second nametable at $2800 in horizontal mirroring
        // and at $2400 in the others, so that what a game wrote there goes
        // when it switches: the console has one second nametable.
        const ppu = this.nes.ppu;
        const setMirroring = ppu.setMirroring.bind(ppu);
        ppu.setMirroring = (type) => {
          if (type !== ppu.currentMirroring) {
            setMirroring(type);
            if (type === rom.HORIZONTAL_MIRRORING) {
              this.nametables([0x2000, 0x2000, 0x2400, 0x2400]);
              ppu.currentMirroring = type;
            }
          }
        };
        this.prgCount = rom.romCount * 2;  // 8 KiB banks
        this.chrCount = rom.vromCount * 4; // 1 KiB banks
        this.sub = rom.subMapper;
        this.prg32(-1);
        this.loadCHRROM();
        this.start();
        this.loadBatteryRam();
        if (this.clock) {
          // A counter of CPU cycles: the emulator runs an instruction at a
          // time, and the board counts its cycles after each.
          const emulate = cpu.emulate;
          cpu.emulate = () => {
            const cycles = emulate.call(cpu);
            this.clock(cycles);
            return cycles;
          };
        }
        cpu.requestIrq(cpu.IRQ_RESET);
      }

      start() {}

      write(address, value) {
        if (address < 0x8000) {
          super.write(address, value);
        } else {
          this.high(address, value);
        }
      }

      high() {}

      // Program data in 8 KiB banks at $8000 + slot * $2000; a bank below
      // zero counts from the end, as the fixed banks do.
      prg8(slot, bank) {
        this.load8kRomBank(wrap(bank, this.prgCount), 0x8000 + slot * 0x2000);
      }

      prg16(slot, bank) {
        this.prg8(slot * 2, bank * 2);
        this.prg8(slot * 2 + 1, bank * 2 + 1);
      }

      prg32(bank) {
        this.prg16(0, bank * 2);
        this.prg16(1, bank * 2 + 1);
      }

      // Character data in 1 KiB banks at PPU slot * $400; none for a board
      // with character RAM, which stays as the game writes it.
      chr1(slot, bank) {
        if (this.chrCount) {
          this.load1kVromBank(wrap(bank, this.chrCount), slot * 0x400);
        }
      }

      chr2(slot, bank) {
        this.chr1(slot * 2, bank * 2);
        this.chr1(slot * 2 + 1, bank * 2 + 1);
      }

      chr4(slot, bank) {
        this.chr2(slot * 2, bank * 2);
        this.chr2(slot * 2 + 1, bank * 2 + 1);
      }

      chr8(bank) {
        this.chr4(0, bank * 2);
        this.chr4(1, bank * 2 + 1);
      }

      // 0: vertical, 1: horizontal, 2: one screen (the first nametable),
      // 3: one screen (the second).
      mirror(kind) {
        const rom = this.nes.rom;
        this.nes.ppu.setMirroring([rom.VERTICAL_MIRRORING, rom.HORIZONTAL_MIRRORING,
          rom.SINGLESCREEN_MIRRORING, rom.SINGLESCREEN_MIRRORING2][kind & 3]);
      }

      // The arrangement the board is wired for, which the emulator sets
      // once the board is loaded: a kind as for `mirror`, or 4 for four
      // nametables.
      wire(kind) {
        const rom = this.nes.rom;
        const wired = [rom.VERTICAL_MIRRORING, rom.HORIZONTAL_MIRRORING, rom.SINGLESCREEN_MIRRORING,
          rom.SINGLESCREEN_MIRRORING2, rom.FOURSCREEN_MIRRORING][kind];
        rom.getMirroringType = () => wired;
      }

      // Each quarter of the nametable space from a page of the PPU's
      // memory: $2000 and $2400 are the console's two nametables; pages
      // from $4000 on are character data a board shows as a nametable
      // (`romNametable`).
      nametables(pages) {
        const ppu = this.nes.ppu;
        const table = ppu.vramMirrorTable;
        pages.forEach((page, quarter) => {
          for (let i = 0; i < 0x400; ++i) {
            table[0x2000 + quarter * 0x400 + i] = page + i;
            if (quarter < 3 || i < 0x300) {
              table[0x3000 + quarter * 0x400 + i] = page + i;
            }
          }
        });
        ppu.currentMirroring = -1;  // so that the next setMirroring is made
      }

      // Puts the 1 KiB bank of character data at PPU memory $4000 +
      // place * $400, where `nametables` can show it.
      romNametable(place, bank) {
        const rom = this.nes.rom;
        if (this.chrCount) {
          bank = wrap(bank, this.chrCount);
          this.nes.ppu.vramMem.set(rom.vrom[bank >> 2].subarray((bank & 3) * 0x400, (bank & 3) * 0x400 + 0x400),
                                   0x4000 + place * 0x400);
        }
      }

      irq(on) {
        const cpu = this.nes.cpu;
        if (on) {
          cpu.requestIrq(cpu.IRQ_NORMAL);
        } else {
          cpu.clearIrq();
        }
      }
    };
  }

  // Adds the boards to the ROM class of jsnes (`jsnes`, as its script
  // defines it), once.
  function install(jsnes) {
    if (Object.keys(classes).length) {
      return;
    }
    const probe = new jsnes.NES({ emulateSound: false });
    const image = new Uint8Array(16 + 0x4000 + 0x2000);
    image.set([0x4e, 0x45, 0x53, 0x1a, 1, 1]);
    probe.loadROM(image);
    const ROM = probe.rom.constructor;
    const Board = boardClass(probe.mmap.constructor);
    for (const { numbers, name, make } of makers) {
      const made = make(Board);
      made.mapperName = name;
      for (const number of numbers) {
        classes[number] = made;
      }
    }
    const supported = ROM.prototype.mapperSupported;
    const create = ROM.prototype.createMapper;
    const as = (rom) => (rom.mapperType in aliases ? Object.assign(Object.create(rom), { mapperType: aliases[rom.mapperType] })
      : rom);
    ROM.prototype.mapperSupported = function mapperSupported() {
      return this.mapperType in classes || supported.call(as(this));
    };
    ROM.prototype.createMapper = function createMapper() {
      const made = classes[this.mapperType];
      return made ? new made(this.nes) : create.call(as(this));
    };
  }

  // The mapper numbers the boards here run, aliases included.
  const numbers = () => [...makers.flatMap((maker) => maker.numbers), ...Object.keys(aliases).map(Number)];

  return { board, alias, install, numbers };
})();
