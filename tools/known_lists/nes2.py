"""What a NES 2.0 header needs to know of a cartridge beyond its mapper
number (the NESdev wiki, "NES 2.0" and "NES 2.0 submappers"): the
submapper, the sizes of work RAM, battery-backed RAM and CHR-RAM, the CPU
and PPU timing, the console type and the default expansion device. Each
comes from what the list says of the cartridge: its slot and pcb, its
features, the sizes of its RAM data areas and the region in its title.
Where the list says nothing, the field is 0, which the format reads as
"none" or "not specified"."""

import re

from .checks import Refused

# Submappers that the board decides, by slot: a number, or a function of the
# features. Each row rests on the NESdev wiki's page on the board's mapper.
SUBMAPPERS = {
    # MMC1 with the PRG bank fixed (SEROM, SHROM, SH1ROM): 1.5.
    "sxrom": lambda f: 5 if re.search(r"-S(E|H|H1)ROM$", f.get("pcb") or "") else 0,
    # Discrete boards with and without bus conflicts (2.x, 3.x, 7.x): 1 none,
    # 2 AND-type. The list marks the boards without them; the boards it
    # names (Nintendo's UNROM, UOROM and CNROM, and the licensees' boards of
    # the same logic) have them, as "UxROM", "CNROM" and "UNIF to NES 2.0
    # Mapping" say; a board the list does not name is left unsaid (0).
    "uxrom": lambda f: discrete_bus_conflicts(f),
    "cnrom": lambda f: cnrom_submapper(f),
    "bandai_pt554": 2,  # CNROM with a speech chip: 3.2
    # AxROM: ANROM and AN1ROM have no bus conflicts (7.1), AMROM has them
    # (7.2); AOROM has them or not by its wiring, which the list marks.
    "axrom": lambda f: (1 if f.get("bus_conflict") == "no" else
                        {"ANROM": 1, "AN1ROM": 1, "AMROM": 2}.get(
                            (f.get("pcb") or "").split("-")[-1], 0)),
    # MMC3: the MMC3A's IRQ (4.4); MMC6 on HKROM (4.1); Acclaim's MC-ACC
    # clone, which counts the PPU's rising A12 edges late (4.3).
    "txrom": lambda f: (3 if f.get("pcb") == "ACCLAIM-MC-ACC"
                        else 4 if f.get("mmc3_type") == "MMC3A" else 0),
    "hkrom": 1,
    # Bandai: FCG-1 and FCG-2 (16.4), LZ93D50 (16.5).
    "fcg": 4,
    "lz93d50": 5,
    "lz93d50_ep2": 5,
    # BNROM (34.2) and NINA-001 (34.1).
    "bnrom": 2,
    "nina001": 1,
    # Sunsoft-4 with the Nantettatte!! Baseball subcartridge (68.1).
    "sunsoft_dcs": 1,
    # Irem G-101 with one-screen mirroring wired (Major League: 32.1).
    "g101": lambda f: 1 if f.get("mirroring") == "high" else 0,
    # Camerica BF9097, with the one-screen mirroring bit (Fire Hawk: 71.1).
    "bf9093": lambda f: 1 if f.get("pcb") == "CAMERICA-BF9097" else 0,
    # Namco 108 boards that hold 32 KiB of PRG-ROM without banking it
    # (NAMCOT-3407, 3417, 3451: 206.1).
    "namcot_3433": lambda f: (1 if f.get("pcb") in ("NAMCOT-3407", "NAMCOT-3417", "NAMCOT-3451")
                              else 0),
    # Namco 163: the list gives the sound's volume wiring as the submapper
    # ("SUBMAPPER 2" to "SUBMAPPER 5": 19.2 to 19.5).
    "namcot_163": lambda f: int((f.get("n163-vol") or "SUBMAPPER 0").split()[-1]),
    # VRC7: CPU A3 on pin 19 is VRC7b (85.1), CPU A4 VRC7a (85.2).
    "vrc7": lambda f: {"PRG A3": 1, "PRG A4": 2}.get(f.get("vrc7-pin19"), 0),
    # Irem's Holy Diver board (78.3) and Jaleco JF-16 (78.1).
    "holydivr": 3,
    "jf16": 1,
    # J.Y. Company JY830623C (91.1); UNL-8237A (215.1).
    "jy830623c": 1,
    "8237a": 1,
    # COOLBOY with its registers at $6000 (268.0), MINDKIDS at $5000 (268.1).
    "smd133": lambda f: 1 if f.get("smd133-addr") == "5K" else 0,
    # The Huang-2 chip, whose MMC1 mode banks PRG its own way (116.2).
    "huang2": 2,
    # Namco 175 (210.1) and Namco 340 (210.2).
    "namcot_175": 1,
    "namcot_340": 2,
}


def discrete_bus_conflicts(features):
    """2 (AND-type bus conflicts) for a discrete board the list names, 1
    where it says the board has none, 0 where it names no board."""
    if features.get("bus_conflict") == "no":
        return 1
    return 2 if features.get("pcb") else 0


def cnrom_submapper(features):
    """CNROM (3): bus conflicts as discrete_bus_conflicts(). CNROM with
    CHR-ROM chip selects (185): the value of the latch's two bits that
    enables CHR-ROM, from what pins 26 (bit 0) and 27 (bit 1) take, plus 4
    (185.4 to 185.7)."""
    if "chr-pin26" in features or "chr-pin27" in features:
        return 4 + (features.get("chr-pin26") == "CE") + 2 * (features.get("chr-pin27") == "CE")
    return discrete_bus_conflicts(features)


def vrc_submapper(map_no, features):
    """The Konami VRC2 and VRC4 variants, which share mappers 21, 23 and 25,
    each have a submapper of their own."""
    lines = (features.get("vrc4-pin3"), features.get("vrc4-pin4"))
    vrc4 = {("PRG A2", "PRG A1"): 1, ("PRG A7", "PRG A6"): 2,   # 21: VRC4a, VRC4c
            ("PRG A1", "PRG A0"): 1, ("PRG A3", "PRG A2"): 2,   # 23: VRC4f, VRC4e
            ("PRG A0", "PRG A1"): 1, ("PRG A2", "PRG A3"): 2}   # 25: VRC4b, VRC4d
    if features.get("slot") == "vrc4":
        return vrc4.get(lines, 0)
    if features.get("slot") == "vrc2" and map_no in (23, 25):
        return 3  # VRC2b (23.3), VRC2c (25.3)
    return 0


def submapper(map_no, features):
    if map_no is None:
        return 0
    if features.get("slot") in ("vrc2", "vrc4"):
        return vrc_submapper(map_no, features)
    rule = SUBMAPPERS.get(features.get("slot"), 0)
    return rule(features) if callable(rule) else rule


# EEPROMs that the format counts as battery-backed RAM, by slot: Bandai's
# 24C01 and 24C02, and the 93C66 of mapper 164's cy2000-3 board, to which
# all its games save (NESdev wiki, "INES Mapper 164").
EEPROM_BYTES = {"lz93d50_ep1": 128, "lz93d50_ep2": 256, "waixing_ffv": 512}

# Work RAM that a board mounts where the list gives it any RAM, whatever
# size the list says: the cy2000-3 board's 2 KiB, which no battery keeps
# (NESdev wiki, "INES Mapper 164"; the list gives it 8 KiB, most often
# battery-backed: what it saves is in the EEPROM).
WORK_RAM_MOUNTED = {"waixing_ffv": 2048}


def shift_count(size, where, field):
    """A RAM size as the header holds it: 64 << shift; a size between two
    powers of two takes the larger (5 KiB of RAM needs an 8 KiB window)."""
    if size == 0:
        return 0
    shift = max(1, (size - 1).bit_length() - 6)
    if shift > 15:
        raise Refused(f"{where}: {field} of {size} bytes is more than a NES 2.0 header counts")
    return shift


# Boards whose mapper keeps RAM of its own under a battery, which the list
# gives as "mapper_bram": the format counts it on the MMC6 (HKROM) but not
# the Namco 163's 128 bytes, where the battery bit stands alone.
UNCOUNTED_MAPPER_RAM = {"namcot_163"}


# Boards whose second CHR-RAM chip, which the list gives as "vram2", a
# battery keeps: Racermate's U2, CHR-RAM banks 8 to 15, on every board
# delivered (NESdev wiki, "INES Mapper 168"). Elsewhere (CPROM's
# Videomation) both chips are plain CHR-RAM.
BATTERY_VRAM2 = {"racermate"}


# Boards that see no more CHR-RAM than this, however much the list gives
# them: TXC's MXMDHTWO is BxROM-like (NESdev wiki, "INES Mapper 241"), its
# 8 KiB of CHR-RAM not banked.
CHR_RAM_SEEN = {"txc_commandos": 8192}


def ram_shifts(areas, features, where, has_chr):
    """The shift counts of work RAM, battery-backed RAM, CHR-RAM and
    battery-backed CHR-RAM from the sizes of the list's data areas: "wram",
    "bwram" (or, without it, "mapper_bram", RAM inside the mapper kept by a
    battery, as on MMC6 and Namco 163, or the board's EEPROM), "vram" and
    "vram2" (battery-backed on BATTERY_VRAM2's boards; no more than
    CHR_RAM_SEEN on its boards; WORK_RAM_MOUNTED's boards as it says). RAM
    inside the mapper that no battery keeps is the mapper's own, which the
    format does not count."""
    slot = features.get("slot")
    wram, bwram = areas.get("wram", 0), areas.get("bwram", 0)
    if slot in WORK_RAM_MOUNTED:
        wram, bwram = (WORK_RAM_MOUNTED[slot] if wram or bwram else 0), 0
    mapper_bram = 0 if slot in UNCOUNTED_MAPPER_RAM else areas.get("mapper_bram")
    prg_nvram = bwram or mapper_bram or EEPROM_BYTES.get(slot, 0)
    vram, chr_nvram = areas.get("vram", 0), areas.get("vram2", 0)
    if slot not in BATTERY_VRAM2:
        vram, chr_nvram = vram + chr_nvram, 0
    vram = min(vram, CHR_RAM_SEEN.get(slot, vram))
    # On a four-screen board with CHR-ROM, the RAM is the nametables' own,
    # which the format does not count as CHR-RAM.
    if features.get("mirroring") == "4screen" and has_chr:
        vram = 0
    return (shift_count(wram, where, "wram"),
            shift_count(prg_nvram, where, "battery-backed RAM"),
            shift_count(vram, where, "vram"),
            shift_count(chr_nvram, where, "battery-backed vram"))


# Regions as the lists name them, and the NES 2.0 timing they mean, by the
# NESdev wiki's convention ("NES 2.0", CPU/PPU Timing): 0 NTSC (RP2C02) for
# a ROM released only in Japan or North America, 1 PAL (RP2C07) for one
# released only in PAL regions, 2 where the same ROM was released in both;
# bootlegs and hacks of a licensed game take the original's; 3 Dendy only
# for an original game of a Chinese publisher the wiki names (Waixing,
# Yancheng, Nanjing); any other unlicensed game NTSC.
PAL_REGIONS = {"Europe", "Australia", "Germany", "France", "Spain", "Italy", "Sweden", "UK",
               "Netherlands", "Scandinavia", "PAL"}
NTSC_REGIONS = {"USA", "Japan", "Korea", "Canada", "Brazil", "Asia", "Taiwan", "Hong Kong"}
# Regions where the licensed games came from: a game named for one of them
# is not an original of a Chinese publisher.
LICENSED_REGIONS = {"USA", "Japan", "Canada"} | PAL_REGIONS
# Regions of famiclone markets without a licensed release of their own.
UNLICENSED_REGIONS = {"Russia", "Rus", "China", "Poland"}
DENDY_PUBLISHERS = {"waixing", "yancheng", "nanjing"}

# Why a timing is what it is, for the advice: the regions the lists name
# (or none named); "(World)" without the lists showing the same data in
# both kinds of region, taken as NTSC; Dendy for an original game of a
# Chinese publisher the wiki names; NTSC for another unlicensed game.
TIMING_FROM_REGIONS = 0
TIMING_WORLD_AS_NTSC = 1
TIMING_CHINESE_PUBLISHER = 2
TIMING_UNLICENSED = 3


def regions_of(title):
    """The region names in the brackets of a title."""
    regions = set()
    for group in re.findall(r"\(([^)]*)\)", title):
        regions.update(part.strip() for part in group.split(","))
    return regions


def chinese_publisher(publisher):
    """Whether the list's publisher (with or without its '?') is one the
    wiki names for Dendy timing."""
    return (publisher or "").rstrip("?").strip().lower() in DENDY_PUBLISHERS


def timing_of(regions, chinese_original=False):
    """(timing, basis) from the region names of every release of the same
    data, and whether the game is an original of a Chinese publisher the
    wiki names."""
    pal = bool(regions & PAL_REGIONS)
    ntsc = bool(regions & NTSC_REGIONS)
    if pal and ntsc:
        return 2, TIMING_FROM_REGIONS
    if pal:
        return 1, TIMING_FROM_REGIONS
    if chinese_original and not regions & LICENSED_REGIONS:
        return 3, TIMING_CHINESE_PUBLISHER
    if ntsc:
        return 0, TIMING_FROM_REGIONS
    if "World" in regions:
        return 0, TIMING_WORLD_AS_NTSC
    if regions & UNLICENSED_REGIONS:
        return 0, TIMING_UNLICENSED
    return 0, TIMING_FROM_REGIONS


# The default expansion device, by the list's peripheral feature: the
# Zapper in the second port ($4017) is device 8. Others are not said.
EXPANSION = {"zapper": 8}


def details(map_no, features, areas, where, has_chr):
    """The NES 2.0 fields of a cartridge that its own entry decides:
    (submapper, (work RAM, battery RAM, CHR-RAM, battery CHR-RAM shift
    counts), console type, expansion device). The timing depends on every
    release of the same data (timing_of). The cartridge list holds NES and
    Famicom cartridges only: console type 0."""
    return (submapper(map_no, features), ram_shifts(areas, features, where, has_chr),
            0, EXPANSION.get(features.get("peripheral"), 0))


# The mirroring the list gives a board that does not switch it, as the
# tables hold it: 1 horizontal, 2 vertical, 3 four screens; 0 where the list
# says none (the mapper switches it, or the list does not say).
MIRRORING = {"horizontal": 1, "vertical": 2, "4screen": 3}


def layout(features, areas):
    """The mirroring (bits 0 and 1, MIRRORING) and whether the cartridge
    keeps memory under a battery (bit 2: battery-backed RAM, RAM inside the
    mapper, an EEPROM or battery-backed CHR-RAM), as a header's byte 6 says
    them."""
    battery = bool(areas.get("bwram") or areas.get("mapper_bram") or
                   features.get("slot") in EEPROM_BYTES or
                   (features.get("slot") in BATTERY_VRAM2 and areas.get("vram2")))
    return MIRRORING.get(features.get("mirroring"), 0) | (4 if battery else 0)


# GoodNES's country codes in the list of dumps, and the console tags.
GOODNES_PAL = {"E", "A", "G", "F", "S", "I", "Sw", "PAL"}
GOODNES_NTSC = {"U", "J", "JU", "K"}
GOODNES_SEVERAL = {"UE", "JUE", "JE"}


def dump_system(name):
    """(timing, basis, console type) of a dump from the codes in its name:
    both kinds of region in one code ("(UE)") is timing 2, else the codes as
    timing_of() reads regions ("(W)" as "World"; "(R)" and "(Ch)" as the
    unlicensed regions: the list of dumps names no publisher); "(VS)" a Vs.
    System board (console 1), "(PC10)" a PlayChoice-10 (console 2)."""
    codes = set(re.findall(r"\(([^)]*)\)", name))
    if codes & GOODNES_SEVERAL:
        timing, basis = 2, TIMING_FROM_REGIONS
    else:
        timing, basis = timing_of(
            {"Europe" for code in codes & GOODNES_PAL} |
            {"USA" for code in codes & GOODNES_NTSC} |
            {"World" for code in codes & {"W"}} |
            {"China" for code in codes & {"R", "Ch"}})
    console = 1 if "VS" in codes else 2 if "PC10" in codes else 0
    return timing, basis, console
