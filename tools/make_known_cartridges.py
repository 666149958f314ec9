#!/usr/bin/env python3
"""Writes src/known_cartridges_list.cpp, the list of known cartridges that
trellim identifies file sets by, from the cartridge list that Debian's
mame-data package installs (licence CC0-1.0).

    tools/make_known_cartridges.py [nes.xml] [output.cpp]

For every cartridge the list gives the chips of its program data (dataarea
"prg") and of its character data (dataarea "chr"), each with its size and
CRC-32. A file set keeps each kind of data in one file, so an entry's key is
the size and CRC-32 of all its program chips one after the other, and the
same of its character chips; a chip marked loadflag="reload" or "fill" only
mirrors or pads the others and is left out. The CRC-32 of chips laid end to
end is combined from theirs, as zlib's crc32_combine does.

The iNES mapper number comes from the board: MAME's slot name, and where
that does not decide it the pcb or the wiring features, through BOARDS below.
An entry whose board is not there, or whose number would not fit a header
byte, gets no number: nothing is guessed. Entries with the same key become
one row; when they disagree on the number, the row has none, and every
board with its number is kept beside it, so that the program can say so.

The input is not trusted: every value read is checked against what the
table can hold (sizes, CRC-32s, offsets, text), and anything else is refused
with one line that names the entry and the field, and exit status 1. The
table is written to a temporary file beside the output and takes the
output's name only once it is whole, so a failure leaves the earlier output
as it was.
"""

import os
import re
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

SOURCE = "/usr/share/games/mame/hash/nes.xml"
OUTPUT = "src/known_cartridges_list.cpp"


def vrc4(features):
    """Konami VRC4: pins 3 and 4 take two CPU address lines, and which two
    tells the variant (NESdev wiki, "VRC2 and VRC4", "VRC2 pinout")."""
    return {
        ("PRG A2", "PRG A1"): 21,  # VRC4a, PCB 352398
        ("PRG A7", "PRG A6"): 21,  # VRC4c, PCB 352889
        ("PRG A3", "PRG A2"): 23,  # VRC4e, PCB 352396
        ("PRG A1", "PRG A0"): 23,  # VRC4f
        ("PRG A0", "PRG A1"): 25,  # VRC4b, PCB 351406
        ("PRG A2", "PRG A3"): 25,  # VRC4d, PCB 352400
    }.get((features.get("vrc4-pin3"), features.get("vrc4-pin4")))


def vrc2(features):
    """Konami VRC2: VRC2b has CPU A1 on pin 3 and A0 on pin 4; VRC2a and
    VRC2c swap them, and VRC2a leaves pin 21 (CHR A10) unconnected, which
    halves its CHR banks (NESdev wiki, "VRC2 and VRC4")."""
    lines = (features.get("vrc2-pin3"), features.get("vrc2-pin4"))
    if lines == ("PRG A1", "PRG A0"):
        return 23  # VRC2b
    if lines == ("PRG A0", "PRG A1"):
        return 22 if features.get("vrc2-pin21") == "NC" else 25  # VRC2a, VRC2c
    return None


def vrc6(features):
    """Konami VRC6: VRC6a (351951) has A0 and A1 as wired, VRC6b (351949A)
    swaps them (NESdev wiki, "VRC6")."""
    return {("PRG A1", "PRG A0"): 24, ("PRG A0", "PRG A1"): 26}.get(
        (features.get("vrc6-pin9"), features.get("vrc6-pin10")))


def namco_108(features):
    """Namco 108 family: most boards are DxROM, mapper 206; 3433 and 3443
    wire PPU A12 to CHR A16 (88); 3453 adds one-screen mirroring (154)
    (NESdev wiki, "DxROM", "INES Mapper 154")."""
    return {"NAMCOT-3433": 88, "NAMCOT-3443": 88, "NAMCOT-3453": 154}.get(
        features.get("pcb"), 206)


def mirroring_control(with_control, fixed):
    """Boards made with and without a mapper-controlled nametable, told by
    the list's mirroring feature."""
    return lambda features: (with_control if features.get("mirroring") == "pcb_controlled"
                             else fixed)


def cnrom(features):
    """CNROM: boards that enable CHR ROM through diodes on CHR pins 26 and
    27, a copy protection, are mapper 185 (NESdev wiki, "INES Mapper 185")."""
    return 185 if "chr-pin26" in features or "chr-pin27" in features else 3


def x1_005(features):
    """Taito X1-005: the board that drives CIRAM A10 from pin 17 instead of
    CHR A17 (Fudou Myouou Den) is mapper 207 (NESdev wiki, "INES Mapper 207")."""
    return 207 if features.get("x1-pin17") == "CIRAM A10" else 80


# Slot name: the mapper number, or a function of the features that gives it.
# Each row rests on the board's documentation (NESdev wiki pages on the board
# and on its iNES mapper); a board missing here gets no number.
BOARDS = {
    "nrom": 0,            # NROM and its Famicom kin (RROM, SROM, STROM): no mapper
    "hvc_basic": 0,       # Family BASIC: NROM with PRG RAM
    "sxrom": 1,           # MMC1 boards SxROM
    "sorom": 1,           # MMC1, SOROM
    "szrom": 1,           # MMC1, SZROM
    "uxrom": 2,           # UxROM, 74HC161 and 74HC32
    "cnrom": cnrom,       # CNROM (3), or with CHR enable diodes (185)
    "bandai_pt554": 3,    # Bandai PT-554: CNROM with a speech chip
    "txrom": 4,           # MMC3 boards TxROM
    "hkrom": 4,           # MMC6, HKROM: iNES gives it MMC3's number
    "exrom": 5,           # MMC5 boards ExROM
    "axrom": 7,           # AxROM, one-screen mirroring
    "pxrom": 9,           # MMC2, PxROM
    "fxrom": 10,          # MMC4, FxROM
    "discrete_74x377": 11,  # Color Dreams and NINA-07 (74LS377)
    "cprom": 13,          # CPROM, CHR RAM banking
    "fcg": 16,            # Bandai FCG-1/2
    "lz93d50": 16,        # Bandai LZ93D50, no EEPROM
    "lz93d50_ep2": 16,    # Bandai LZ93D50 with a 24C02 EEPROM
    "ss88006": 18,        # Jaleco SS88006
    "namcot_163": 19,     # Namco 129/163
    "vrc4": vrc4,         # Konami VRC4 (21, 23, 25)
    "vrc2": vrc2,         # Konami VRC2 (22, 23, 25)
    "vrc6": vrc6,         # Konami VRC6 (24, 26)
    "unrom512": 30,       # UNROM 512 (homebrew)
    "g101": 32,           # Irem G-101
    "tc0190fmc": 33,      # Taito TC0190FMC
    "tc0350fmr": 33,      # Taito TC0350FMR, TC0190FMC's predecessor
    "bnrom": 34,          # BNROM
    "nina001": 34,        # AVE NINA-001, also mapper 34
    "txc_strikew": 36,    # TXC 01-22000-400 (Strike Wolf)
    "pal_zz": 37,         # PAL-ZZ (Super Mario Bros. + Tetris + Nintendo World Cup)
    "bitcorp_dis": 38,    # Bit Corp 74*161/138 (Crime Busters)
    "smb2ja": 40,         # SMB2J pirate, BTL-SMB2A
    "caltron6in1": 41,    # Caltron 6-in-1
    "bmc_hik8in1": 45,    # Super HIK 8-in-1 MMC3 multicarts
    "tc0190fmcp": 48,     # Taito TC0190FMC with PAL16R4 (IRQ)
    "smb2jb": 50,         # SMB2J pirate, BTL-SMB2B
    "nes_qj": 47,         # NES-QJ (Super Spike V'Ball + Nintendo World Cup)
    "mmalee2": 55,        # Mario 1 Malee 2 pirate
    "bmc_gka": 57,        # GK multicarts, board A
    "bmc_gkb": 58,        # GK multicarts, board B
    "tengen_800032": 64,  # Tengen RAMBO-1
    "h3001": 65,          # Irem H3001
    "gxrom": 66,          # GxROM and MHROM
    "sunsoft3": 67,       # Sunsoft-3
    "sunsoft4": 68,       # Sunsoft-4 (also Tengen 800042)
    "sunsoft_dcs": 68,    # Sunsoft-4 with the Nantettatte!! Baseball subcartridge
    "sunsoft_fme7": 69,   # Sunsoft FME-7
    "sunsoft5a": 69,      # Sunsoft 5A, FME-7 compatible
    "sunsoft5b": 69,      # Sunsoft 5B, FME-7 with sound
    "discrete_74x161": mirroring_control(152, 70),  # Bandai/Taito 74*161/161/32
    "bf9093": 71,         # Camerica BF9093 and kin
    "jf17": 72,           # Jaleco JF-17
    "jf17pcm": 72,        # Jaleco JF-17 with speech
    "vrc3": 73,           # Konami VRC3
    "waixing_a": 74,      # Waixing MMC3 clone with 2 KiB CHR RAM
    "vrc1": 75,           # Konami VRC1 (also Jaleco JF-20, JF-22)
    "namcot_3446": 76,    # Namco 3446
    "lrog017": 77,        # Irem LROG017 (Napoleon Senki)
    "jf16": 78,           # Jaleco JF-16
    "holydivr": 78,       # Irem Holy Diver board
    "nina006": 79,        # AVE NINA-03/06 and their Sachen clones
    "x1_005": x1_005,     # Taito X1-005 (80), alternative wiring (207)
    "x1_017": 82,         # Taito X1-017
    "vrc7": 85,           # Konami VRC7 (either wiring of its address lines)
    "jf13": 86,           # Jaleco JF-13
    "discrete_74x139": 87,  # Jaleco JF-05 to JF-10, Konami and Taito 74*139/74
    "namcot_3433": namco_108,  # Namco 108 family (206, 88, 154)
    "sunsoft2": mirroring_control(89, 93),  # Sunsoft-2 on Sunsoft-3 (89) or 3R (93)
    "jyc_a": 90,          # J.Y. Company, extended nametables off
    "jf19": 92,           # Jaleco JF-19/21
    "jf19pcm": 92,        # Jaleco JF-19 with speech
    "un1rom": 94,         # UN1ROM (Senjou no Ookami)
    "namcot_3425": 95,    # Namco 3425, CHR A15 drives CIRAM A10
    "oekakids": 96,       # Bandai Oeka Kids
    "tam_s1": 97,         # Irem TAM-S1
    "goldenfive": 104,    # Camerica Golden Five
    "nes_event": 105,     # NES-EVENT (Nintendo World Championships 1990)
    "ntdec_asder": 112,   # NTDEC Asder
    "hes": 113,           # HES NTD-8
    "sg_lionk": 114,      # SuperGame / Hosenkan MMC3 clone
    "kasing": 115,        # Kasheng MMC3 clone with an outer bank register
    "somari": 116,        # SOMARI-P (Someri Team SL-12)
    "futuremedia": 117,   # Future Media
    "txsrom": 118,        # MMC3 with CHR A17 driving CIRAM A10
    "tqrom": 119,         # MMC3 with CHR ROM and RAM
    "kay": 121,           # Kay Panda Prince
    "txc_22211": 132,     # TXC 22211A
    "sa72008": 133,       # Sachen SA72008
    "s8259d": 137,        # Sachen 8259D
    "s8259b": 138,        # Sachen 8259B
    "s8259c": 139,        # Sachen 8259C
    "jf11": 140,          # Jaleco JF-11/14
    "s8259a": 141,        # Sachen 8259A
    "tca01": 143,         # Sachen TCA01
    "agci_50282": 144,    # AGCI 50282 (Death Race)
    "sa72007": 145,       # Sachen SA72007
    "tcu01": 147,         # Sachen TC-U01
    "sa0037": 148,        # Sachen SA-0037 (also Tengen 800008)
    "sa0036": 149,        # Sachen SA-0036
    "s74x374": 150,       # Sachen 74LS374N
    "fjump2": 153,        # Bandai LZ93D50 with 8 KiB WRAM
    "daou_306": 156,      # Daou 306
    "datach": 157,        # Bandai Datach Joint ROM System
    "tengen_800037": 158,  # Tengen 800037
    "lz93d50_ep1": 159,   # Bandai LZ93D50 with a 24C01 EEPROM
    "nanjing": 163,       # Nanjing
    "waixing_ffv": 164,   # Waixing FFV
    "waixing_sh2": 165,   # Waixing SH2
    "racermate": 168,     # Racermate Challenge II
    "fk23c": 176,         # BMC-FK23C
    "fk23ca": 176,        # BMC-FK23CA
    "hengg_xhzs": 176,    # Henggedianzi XJZB (the list's own notes give 176)
    "waixing_sgzlz": 178,  # Waixing San Guo Zhong Lie Zhuan
    "unrom_cc": 180,      # UNROM with a 74HC08 (Crazy Climber)
    "sunsoft1": 184,      # Sunsoft-1
    "kof96": 187,         # King of Fighters 96 pirate
    "karastudio": 188,    # Bandai Karaoke Studio
    "txc_tw": 189,        # TXC Thunder Warrior
    "waixing_b": 191,     # Waixing MMC3 clone, board B
    "waixing_c": 192,     # Waixing MMC3 clone, board C
    "ntdec_fh": 193,      # NTDEC TC-112
    "waixing_d": 194,     # Waixing MMC3 clone, board D
    "waixing_e": 195,     # Waixing MMC3 clone, board E
    "waixing_g": 199,     # Waixing MMC3 clone, board G
    "jyc_c": 209,         # J.Y. Company, extended nametables selectable
    "namcot_175": 210,    # Namco 175
    "namcot_340": 210,    # Namco 340
    "jyc_b": 211,         # J.Y. Company, extended nametables always on
    "8237": 215,          # UNL-8237
    "sg_boog": 215,       # SuperGame Boogerman, the 8237's predecessor
    "bmc_1200in1": 227,   # 1200-in-1
    "action52": 228,      # Active Enterprises Action 52
    "bf9096": 232,        # Camerica BF9096 (Quattro)
    "bf9096a": 232,       # Camerica BF9096, the other wiring
    "maxi15": 234,        # AVE Maxi 15
    "cne_shlz": 240,      # C&E Sheng Huo Lie Zhuan
    "txc_commandos": 241,  # TXC MXMDHTWO (Fan Kong Jing Ying and study cartridges)
    "waixing_wxzs": 242,  # Waixing Zhan Shi
    "s74x374a": 243,      # Sachen 74LS374N, board A
    "cne_decathl": 244,   # C&E Decathlon
    "waixing_h": 245,     # Waixing MMC3 clone, board H
    "cne_fsb": 246,       # C&E Feng Shen Bang
    "waixing_sec": 249,   # Waixing security board
    "waixing_sgz": 252,   # Waixing San Guo Zhi
}


def crc32_combine(crc1, crc2, length2):
    """The CRC-32 of A followed by B, from CRC(A), CRC(B) and B's length, as
    zlib computes it: CRC(A) is carried through length2 zero bytes with
    powers of the CRC's matrix over GF(2), then CRC(B) is added."""
    def times(matrix, vector):
        total = 0
        row = 0
        while vector:
            if vector & 1:
                total ^= matrix[row]
            vector >>= 1
            row += 1
        return total

    def square(matrix):
        return [times(matrix, matrix[n]) for n in range(32)]

    if length2 == 0:
        return crc1
    odd = [0xEDB88320] + [1 << n for n in range(31)]  # one zero bit
    even = square(odd)                                # two zero bits
    odd = square(even)                                # four zero bits
    while True:
        even = square(odd)
        if length2 & 1:
            crc1 = times(even, crc1)
        length2 >>= 1
        if not length2:
            break
        odd = square(even)
        if length2 & 1:
            crc1 = times(odd, crc1)
        length2 >>= 1
        if not length2:
            break
    return crc1 ^ crc2


class Refused(Exception):
    """A value of the input that the table cannot hold, or that is missing."""


MAX_SIZE = 0xFFFFFFFF  # sizes are held in 32 bits
HEX = re.compile(r"[0-9A-Fa-f]{1,8}")
DECIMAL = re.compile(r"[0-9]{1,10}")
# Characters that would let a title drive a terminal or reorder what is
# printed around it: C0 and C1 controls, DEL, and the bidirectional and
# line-breaking format characters.
CONTROLS = re.compile("[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f"
                      "\u2028-\u202e\u2066-\u2069]")


def size_value(text, where):
    """A size as the list writes it, decimal or hexadecimal after "0x", from
    1 to MAX_SIZE."""
    if text is None:
        raise Refused(f"{where}: no size")
    hexadecimal = text.lower().startswith("0x")
    digits = text[2:] if hexadecimal else text
    if (HEX if hexadecimal else DECIMAL).fullmatch(digits):
        value = int(digits, 16 if hexadecimal else 10)
        if 0 < value <= MAX_SIZE:
            return value
    raise Refused(f"{where}: size {text!r} is not a whole number from 1 to {MAX_SIZE}")


def crc_value(text, where):
    """A CRC-32 as the list writes it: one to eight hexadecimal digits."""
    if not HEX.fullmatch(text):
        raise Refused(f"{where}: crc {text!r} is not a CRC-32 (one to eight hexadecimal digits)")
    return int(text, 16)


def offset_value(text, where):
    """An offset as the list writes it: hexadecimal, with or without "0x"."""
    digits = text[2:] if text.lower().startswith("0x") else text
    if not HEX.fullmatch(digits):
        raise Refused(f"{where}: offset {text!r} is not a hexadecimal number of 32 bits")
    return int(digits, 16)


def text_value(text, where, field):
    """A title or a board name: present, not empty, shorter than 400 bytes
    (see write_strings), and free of control characters."""
    if text is None or not text.strip():
        raise Refused(f"{where}: no {field}")
    if CONTROLS.search(text):
        raise Refused(f"{where}: {field} {text!r} holds a control character")
    if len(text.encode("utf-8")) >= 400:
        raise Refused(f"{where}: {field} is 400 bytes or longer")
    return text


def area_key(part, name, where):
    """(size, CRC-32) of the data chips of the dataarea `name`, laid end to
    end in the list's order; (0, 0) when there is none; None when a chip has
    no CRC (the list knows it was not dumped), or does not start where the
    one before it ends (a chip without an offset follows the one before)."""
    size = 0
    crc = 0
    chip = 0
    for area in part.findall("dataarea"):
        if area.get("name") != name:
            continue
        for rom in area.findall("rom"):
            chip += 1
            if rom.get("loadflag") in ("reload", "fill"):
                continue
            at = f"{where}: dataarea {name}, rom {chip}"
            length = size_value(rom.get("size"), at)
            offset = rom.get("offset")
            if rom.get("crc") is None or (offset is not None and offset_value(offset, at) != size):
                return None
            crc = crc32_combine(crc, crc_value(rom.get("crc"), at), length)
            size += length
            if size > MAX_SIZE:
                raise Refused(f"{at}: the {name} data comes to more than {MAX_SIZE} bytes")
    return size, crc


def mapper_number(features):
    rule = BOARDS.get(features.get("slot"))
    number = rule(features) if callable(rule) else rule
    # A header byte holds mapper numbers 0 to 255.
    return number if number is not None and 0 <= number <= 255 else None


def read_entries(path):
    """Every cartridge with program data whose chips can be keyed, in the
    list's order, and the number of those left out."""
    entries = []
    left_out = 0
    try:
        root = ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError) as error:
        raise Refused(f"cannot be read as XML ({error})") from None
    for position, software in enumerate(root.findall("software"), 1):
        where = f"software {software.get('name') or position}"
        part = software.find("part")
        if part is None:
            raise Refused(f"{where}: no part")
        features = {feature.get("name"): feature.get("value")
                    for feature in part.findall("feature")}
        if features.get("slot") is None:
            raise Refused(f"{where}: no slot feature")
        prg = area_key(part, "prg", where)
        chr_ = area_key(part, "chr", where)
        if prg is None or chr_ is None or prg[0] == 0:
            left_out += 1
            continue
        entries.append({
            "key": (prg[1], chr_[1], prg[0], chr_[0]),
            "title": text_value(software.findtext("description"), where, "description"),
            "board": text_value(features.get("pcb") or features.get("slot"), where,
                                "pcb" if features.get("pcb") else "slot"),
            "map_no": mapper_number(features),
            "clone": software.get("cloneof") is not None,
        })
    return entries, left_out


def merge(entries):
    """One row per key: the first original (else the first clone) names it,
    and its number stands only when every entry of the key agrees. Where
    they disagree, the row keeps every board with its number, in the list's
    order, as "boards"."""
    rows = {}
    for entry in entries:
        row = rows.get(entry["key"])
        if row is None:
            rows[entry["key"]] = dict(entry, boards=[(entry["board"], entry["map_no"])])
            continue
        if (entry["board"], entry["map_no"]) not in row["boards"]:
            row["boards"].append((entry["board"], entry["map_no"]))
        if row["clone"] and not entry["clone"]:
            row.update(title=entry["title"], board=entry["board"], clone=False)
    for row in rows.values():
        numbers = {number for _, number in row["boards"]}
        row["map_no"] = numbers.pop() if len(numbers) == 1 else None
        if len(numbers) <= 1:
            row["boards"] = []
    return [rows[key] for key in sorted(rows)]


def c_string(text):
    """`text` as a C string literal ended by an escaped NUL. Every '?' is
    escaped, so that no title makes a trigraph."""
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("?", "\\?")
    return '"' + escaped + '\\0"'


def write_column(out, comment, c_type, name, values, per_line, shape="[]"):
    out.write(f"// {comment}\nconst {c_type} {name}{shape} = {{\n")
    for start in range(0, len(values), per_line):
        out.write("    " + " ".join(f"{value}," for value in values[start:start + per_line]) + "\n")
    out.write("};\n\n")


STRING_STEP = 16  # every 16th string of a list has a pointer of its own


def write_strings(out, name, strings):
    """`strings` as NUL-ended strings in blocks shorter than the 65,536 bytes
    of a string literal that every compiler takes, arrays of their own so
    that no linker reorders them, and `name`_starts: where every
    STRING_STEP-th string starts. A string is found from the one before it:
    one pointer for each string would take more room than all the others.
    No string is longer than 400 bytes, so a group of STRING_STEP fits in
    what a block has left."""
    if any(len(value.encode("utf-8")) >= 400 for value in strings):
        raise Refused("a string of 400 bytes or more")
    out.write("namespace {\n\n")
    starts = []
    block = []
    size = 0
    blocks = 0

    def end_block():
        out.write(f"const char {name}{blocks}[] =\n")
        for value in block:
            out.write("    " + c_string(value) + "\n")
        out.write("    ;\n\n")

    # A block ends only before a string with a pointer of its own, so that
    # no walk from one runs off its block.
    for index, value in enumerate(strings):
        length = len(value.encode("utf-8")) + 1
        if index % STRING_STEP == 0 and size + 400 * STRING_STEP > 60000:
            end_block()
            blocks += 1
            block, size = [], 0
        if index % STRING_STEP == 0:
            starts.append(f"{name}{blocks} + {size}")
        block.append(value)
        size += length
    end_block()
    out.write("}  // namespace\n\n")
    write_column(out, f"Where every {STRING_STEP}th string starts.", "char* const",
                 f"{name}_starts", starts, 3)


def write_table(rows, source, entry_count, left_out, out):
    """The list as C++: one array per field, the entries sorted by title, so
    that each entry's title is simply the next string and like titles lie
    together where compression finds them; board names each once, sorted;
    the two sizes through a small table of the pairs that occur."""
    numbered = sum(1 for row in rows if row["map_no"] is not None)
    rows = sorted(rows, key=lambda row: (row["title"], row["key"]))
    boards = sorted({row["board"] for row in rows} |
                    {board for row in rows for board, _ in row["boards"]})
    board_index = {value: position for position, value in enumerate(boards)}
    pairs = sorted({(row["key"][2], row["key"][3]) for row in rows})
    pair_index = {pair: position for position, pair in enumerate(pairs)}
    if len(pairs) > 256:
        raise Refused(f"{len(pairs)} pairs of sizes, more than the 256 that one byte counts")
    if len(rows) > 32767 or len(boards) > 32767:
        raise Refused("more entries or boards than the table counts (32,767)")
    alternatives = [(index, board_index[board], -1 if number is None else number)
                    for index, row in enumerate(rows) for board, number in row["boards"]]
    origin = (
        "// Generated by tools/make_known_cartridges.py from the cartridge list of\n"
        "// Debian's mame-data, /usr/share/games/mame/hash/nes.xml (licence CC0-1.0).\n"
        if os.path.basename(source) == "nes.xml" else
        f"// Generated by tools/make_known_cartridges.py from {os.path.basename(source)}, a list\n"
        "// in the format of the cartridge list of Debian's mame-data.\n")
    out.write(
        origin +
        "// Do not edit by hand: run the script again.\n"
        "// clang-format off\n"
        f"// {entry_count} cartridges in the list, {left_out} without data to key them by;\n"
        f"// {len(rows)} entries after merging equal data, {numbered} with a mapper number.\n"
        '#include "known_cartridges.h"\n'
        "\n"
        "namespace trellim::known_list {\n"
        "\n"
        f"const std::size_t count = {len(rows)};\n"
        "\n")
    write_strings(out, "titles", [row["title"] for row in rows])
    write_strings(out, "boards", boards)
    write_column(out, "Program data: CRC-32.", "std::uint32_t", "prg_crc",
                 [f"0x{row['key'][0]:08X}U" for row in rows], 6)
    write_column(out, "Character data: CRC-32, 0 for none.", "std::uint32_t", "chr_crc",
                 [f"0x{row['key'][1]:08X}U" for row in rows], 6)
    write_column(out, "The sizes of program and character data, in bytes, that occur.",
                 "std::uint32_t", "size_pairs",
                 [f"{{{prg}U, {chr_}U}}" for prg, chr_ in pairs], 4, shape="[][2]")
    write_column(out, "Each entry's sizes: an index into size_pairs.", "std::uint8_t", "sizes",
                 [str(pair_index[(row["key"][2], row["key"][3])]) for row in rows], 16)
    write_column(out, "Each entry's board: its index among the board names.", "std::uint16_t",
                 "board", [str(board_index[row["board"]]) for row in rows], 12)
    write_column(out, "The iNES mapper number, -1 for none.", "std::int16_t", "map_no",
                 [str(-1 if row["map_no"] is None else row["map_no"]) for row in rows], 16)
    out.write(f"const std::size_t alternative_count = {len(alternatives)};\n\n")
    write_column(out, "Entries whose data the list gives boards with different numbers: the "
                 "entry,\n// each board and its number (-1 for none); then an end of -1s.",
                 "std::int16_t", "alternatives",
                 [f"{{{entry}, {board}, {number}}}" for entry, board, number in alternatives] +
                 ["{-1, -1, -1}"], 4, shape="[][3]")
    out.write(
        "}  // namespace trellim::known_list\n"
        "// clang-format on\n")


def write_whole(output, write):
    """Calls write(out) on a temporary file beside `output` and gives it the
    output's name only once all of it is written and flushed; on any
    failure the temporary file goes and `output` stays as it was."""
    folder = os.path.dirname(os.path.abspath(output))
    handle, temporary = tempfile.mkstemp(prefix=".make_known_cartridges-", suffix=".tmp",
                                         dir=folder)
    try:
        with os.fdopen(handle, "w", encoding="utf-8", newline="\n") as out:
            write(out)
            out.flush()
            os.fsync(out.fileno())
        # The permissions any new file would get; mkstemp's are the owner's only.
        mask = os.umask(0)
        os.umask(mask)
        os.chmod(temporary, 0o666 & ~mask)
        os.replace(temporary, output)
    except BaseException:
        os.unlink(temporary)
        raise


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else SOURCE
    output = sys.argv[2] if len(sys.argv) > 2 else OUTPUT
    try:
        entries, left_out = read_entries(source)
        rows = merge(entries)
        write_whole(output, lambda out: write_table(rows, source, len(entries) + left_out,
                                                    left_out, out))
    except Refused as refusal:
        sys.exit(f"make_known_cartridges.py: {source}: {refusal}")
    except OSError as error:
        sys.exit(f"make_known_cartridges.py: {output}: {error.strerror or error}")


if __name__ == "__main__":
    main()
