"""The list of dumps (MAME's nes.hsi, made from the GoodNES database): every
dump keyed by the CRC-32 of its program data followed by its character data,
and by the two sizes, with its name, the mapper number its header had and
its standing; tied to the cartridge list where that can be done soundly; and
the table of them that the program ships.

Each <hash> gives crc32 (of the data without a header), name (GoodNES's),
<status> (the standing, for many) and <extrainfo>: the mapper number, the
mirroring, the program data in 16 KiB units and the character data in 8 KiB
units. The file's header asks that its notice be kept intact: it is read
from the file and written into the table as it stands.
"""

import collections
import os
import re
import xml.etree.ElementTree as ElementTree

from . import nes2
from .c_table import write_column, write_strings
from .checks import MAX_SIZE, Refused, crc32_combine, crc_value, read_xml, text_value

# The standing of a dump, as the table holds it.
UNKNOWN, VERIFIED, BAD, OVERDUMPED = range(4)
STANDINGS = {
    None: UNKNOWN,
    "GoodNES Verified Image": VERIFIED,
    "Verified Image": VERIFIED,
    "Known Bad Image": BAD,
    "Overdumped Image": OVERDUMPED,
}
TAG = re.compile(r"\[([^\]]*)\]")
# Tags of a dump that is the game as it was made, dumped again: alternate
# dumps [a], overdumps [o], bad dumps [b], verified ones [!] and [!p]. Any
# other tag (hacks [h], translations [T], trainers [t], pirate releases [p],
# fixes [f], unlicensed [U]) marks a changed game, which keeps its own
# number: a hack to another board is made to run on that board.
PLAIN_TAG = re.compile(r"[aob][0-9]*|!|!p")
NOTICE_MARK = "Keep this notice intact"
MAX_MAPPER = 4095  # the largest number a NES 2.0 header holds


def extrainfo_value(text, where):
    """The mapper number, the two sizes in bytes and the layout from
    <extrainfo>: four whole numbers, the second the low half of the dump's
    header byte 6 (its mirroring, battery and four-screen bits, as layout()
    gives them). No program data is what a header says of 4 MiB of it, which
    no set's header can count: the sizes are then None."""
    if text is None:
        raise Refused(f"{where}: no extrainfo")
    fields = text.split()
    if len(fields) != 4 or not all(re.fullmatch(r"[0-9]{1,5}", field) for field in fields):
        raise Refused(f"{where}: extrainfo {text!r} is not four whole numbers")
    mapper, flags, prg_units, chr_units = (int(field) for field in fields)
    prg_size, chr_size = prg_units * 16384, chr_units * 8192
    if mapper > MAX_MAPPER:
        raise Refused(f"{where}: extrainfo gives mapper {mapper}, more than {MAX_MAPPER}")
    # A header byte holds mapper numbers 0 to 255, as in the cartridge list.
    mapper = mapper if mapper <= 255 else None
    if prg_size == 0:
        return mapper, None, None, 0
    # Five digits of units come to less than MAX_SIZE bytes.
    assert prg_size + chr_size <= MAX_SIZE
    return mapper, prg_size, chr_size, layout(flags)


def layout(flags):
    """The mirroring and battery that a header's byte 6 says, as the tables
    hold them: bits 0 and 1 the mirroring (1 horizontal, 2 vertical, 3 four
    screens), bit 2 battery-backed memory."""
    mirroring = 3 if flags & 0x08 else 2 if flags & 0x01 else 1
    return mirroring | (4 if flags & 0x02 else 0)


def read_notice(root, where):
    """The notice the file asks to keep: the comment that holds NOTICE_MARK,
    each line stripped of its indentation."""
    for node in root.iter(ElementTree.Comment):
        if NOTICE_MARK in (node.text or ""):
            lines = [line.strip() for line in node.text.strip().splitlines()]
            notice = "\n".join(lines)
            if text_value(notice.replace("\n", " "), where, "notice") and len(lines) < 20:
                return notice
    raise Refused(f"{where}: no notice that says \"{NOTICE_MARK}\"")


def read_dumps(path):
    """Every dump of the list with sizes a set can have, in the list's order;
    the number of those left out; and the list's notice."""
    root = read_xml(path, comments=True)
    notice = read_notice(root, "the file")
    dumps = []
    left_out = 0
    for position, entry in enumerate(root.findall("hash"), 1):
        where = f"hash {position}"
        name = text_value(entry.get("name"), where, "name")
        where = f"hash {position} ({name})"
        if entry.get("crc32") is None:
            raise Refused(f"{where}: no crc32")
        status = entry.findtext("status")
        if status not in STANDINGS:
            raise Refused(f"{where}: status {status!r} is not one the table knows")
        mapper, prg_size, chr_size, dump_layout = extrainfo_value(entry.findtext("extrainfo"),
                                                                  where)
        crc = crc_value(entry.get("crc32"), where)
        if prg_size is None:
            left_out += 1
            continue
        tags = TAG.findall(name)
        dumps.append({
            "name": name,
            "crc": crc,
            "prg": prg_size,
            "chr": chr_size,
            "map_no": mapper,
            "standing": STANDINGS[status],
            "layout": dump_layout,
            "base": TAG.sub("", name).strip(),
            "system": nes2.dump_system(name),
            "plain": all(PLAIN_TAG.fullmatch(tag) for tag in tags),
            "tags": len(tags),
        })
    mark_inst_roms(dumps)
    return dumps, left_out, notice


def mark_inst_roms(dumps):
    """Sets each dump's "inst": whether the last 8 KiB of its character data
    is a PlayChoice-10's INST ROM. Some of GoodNES's PlayChoice-10 dumps
    count that ROM into the character data, most do not; the list says
    which only by their sizes. A PlayChoice-10 dump has it where every other
    dump of its game (the same name before its codes and tags, not a
    PlayChoice-10 or Vs. System one) with the same program data has exactly
    8 KiB less character data, and there is at least one."""
    sizes = collections.defaultdict(set)
    for dump in dumps:
        if dump["system"][2] == 0:
            sizes[(title_of(dump["name"]), dump["prg"])].add(dump["chr"])
    for dump in dumps:
        others = sizes.get((title_of(dump["name"]), dump["prg"]), set())
        dump["inst"] = dump["system"][2] == 2 and others == {dump["chr"] - 8192}


def title_of(name):
    """The game's name, before its codes and tags."""
    return re.split(r"\s*[(\[]", name, maxsplit=1)[0]


def fits(dump, row):
    """Whether the dump holds the cartridge's chips as they are: the same
    sizes, or an overdump of whole multiples of them."""
    prg_size, chr_size = row["key"][2], row["key"][3]
    if (dump["prg"], dump["chr"]) == (prg_size, chr_size):
        return True
    return (dump["standing"] == OVERDUMPED and dump["prg"] % prg_size == 0 and
            (dump["chr"] == chr_size == 0 or chr_size > 0 and dump["chr"] % chr_size == 0))


def tie(dumps, rows):
    """Sets each dump's "cartridges" (the rows of the cartridge list with its
    very data), "map_no" and "origin" (the row whose board gave the number,
    or None), and "good" (for a bad dump, the good dump of its game).

    The cartridge list comes first: a dump of data it knows takes its answer,
    a number or none. Another dump of a game whose data it knows (the same
    name without tags, only tags of a dump of the game as made, and the
    cartridge's sizes, or whole multiples of them for an overdump) takes the
    number that the cartridge's board gives, where the board gives one and
    all such cartridges agree; else it keeps its own."""
    by_data = collections.defaultdict(list)
    for index, row in enumerate(rows):
        prg_crc, chr_crc, prg_size, chr_size = row["key"]
        by_data[(crc32_combine(prg_crc, chr_crc, chr_size), prg_size + chr_size)].append(index)
    known_games = collections.defaultdict(set)
    for dump in dumps:
        dump["cartridges"] = by_data.get((dump["crc"], dump["prg"] + dump["chr"]), [])
        if dump["cartridges"] and dump["plain"]:
            known_games[dump["base"]].update(dump["cartridges"])
    for dump in dumps:
        dump["origin"] = None
        candidates = dump["cartridges"]
        if not candidates and dump["plain"]:
            candidates = sorted(index for index in known_games.get(dump["base"], ())
                                if fits(dump, rows[index]))
        numbers = {rows[index]["map_no"] for index in candidates}
        if dump["cartridges"] or (len(numbers) == 1 and None not in numbers):
            dump["map_no"] = numbers.pop() if len(numbers) == 1 else None
            dump["origin"] = candidates[0]
    choose_good_dumps(dumps)


def choose_good_dumps(dumps):
    """A bad dump of the game as made names the good dump of its game: a dump
    of the same name without tags whose data the cartridge list knows, else
    one the list of dumps calls verified; the one with fewest tags, then the
    first."""
    best = {}
    for position, dump in enumerate(dumps):
        if dump["plain"] and (dump["cartridges"] or dump["standing"] == VERIFIED):
            rank = (0 if dump["cartridges"] else 1, dump["tags"], position)
            if dump["base"] not in best or rank < best[dump["base"]][0]:
                best[dump["base"]] = (rank, dump)
    for dump in dumps:
        good = best.get(dump["base"]) if dump["standing"] == BAD and dump["plain"] else None
        dump["good"] = good[1] if good and good[1] is not dump else None


def table_rows(dumps):
    """The dumps the table holds: each whose data the cartridge list does not
    know, once per key (the first), and each good dump that another names
    and that the cartridge list does not know (one it knows is named by its
    entry there); sorted by name. Returns them and the number of keys held
    twice."""
    held = {}
    for dump in dumps:
        if not dump["cartridges"]:
            held.setdefault((dump["crc"], dump["prg"], dump["chr"]), dump)
    kept = {id(dump) for dump in held.values()}
    twice = sum(1 for dump in dumps if not dump["cartridges"]) - len(held)
    for dump in list(held.values()):
        good = dump["good"]
        if good is not None and not good["cartridges"] and id(good) not in kept:
            kept.add(id(good))
            held[(good["crc"], good["prg"], good["chr"], "good")] = good
    return sorted(held.values(), key=lambda dump: (dump["name"], dump["crc"])), twice


def write_table(dumps, counts, source, notice, out):
    """The list of dumps as C++, one array per field, the dumps sorted by
    name; by_crc orders them by their key for a binary search, and their
    CRC-32s are kept in that order."""
    index_of = {id(dump): position for position, dump in enumerate(dumps)}
    pairs = sorted({(dump["prg"], dump["chr"]) for dump in dumps})
    pair_index = {pair: position for position, pair in enumerate(pairs)}
    if len(pairs) > 256 or len(dumps) > 32767:
        raise Refused(f"{len(dumps)} dumps and {len(pairs)} pairs of sizes, more than the "
                      "table counts (32,767 and 256)")
    by_crc = sorted(range(len(dumps)),
                    key=lambda i: (dumps[i]["crc"], dumps[i]["prg"], dumps[i]["chr"]))
    tied = sum(1 for dump in dumps if dump["origin"] is not None and not dump["cartridges"])
    out.write(
        "// Generated by tools/make_known_cartridges.py from the list of dumps of\n"
        f"// Debian's mame-data, {source_name(source)} (licence CC0-1.0).\n"
        "// Do not edit by hand: run the script again. The list's notice, kept\n"
        "// intact as it asks:\n//\n" +
        "".join(f"//   {line}\n" for line in notice.splitlines()) +
        "//\n// clang-format off\n"
        f"// Dumps in the list: {counts['listed']}; left out, with sizes no header counts:"
        f" {counts['left_out']};\n// whose data the cartridge list knows: {counts['known']};"
        f" keys held twice, taken once: {counts['twice']}.\n"
        f"// In the table: {len(dumps)}, the dumps whose data the cartridge list does not know\n"
        "// (the good dumps that bad ones name among them, or in that list); numbered\n"
        f"// by the board of their game's cartridge: {tied}.\n"
        '#include "known_dumps.h"\n\nnamespace trellim::dump_list {\n\n'
        f"const std::size_t count = {len(dumps)};\n\n")
    write_strings(out, "names", [dump["name"] for dump in dumps])
    write_column(out, "The sizes of program and character data, in bytes, that occur.",
                 "std::uint32_t", "size_pairs", [f"{{{p}U, {c}U}}" for p, c in pairs], 4,
                 shape="[][2]")
    write_column(out, "Each dump's sizes: an index into size_pairs.", "std::uint8_t", "sizes",
                 [str(pair_index[(dump["prg"], dump["chr"])]) for dump in dumps], 16)
    write_column(out, "The mapper number, -1 for none.", "std::int16_t", "map_no",
                 [str(-1 if dump["map_no"] is None else dump["map_no"]) for dump in dumps], 16)
    write_column(out, "The entry of the cartridge list whose board gave the number, -1 for none.",
                 "std::int16_t", "origin",
                 [str(-1 if dump["origin"] is None else dump["origin"]) for dump in dumps], 16)
    write_column(out, "The standing (bits 0 and 1): 0 not said, 1 verified, 2 known bad, 3\n"
                 "// overdumped; the dump's header's mirroring (bits 2 and 3: 1 horizontal, 2\n"
                 "// vertical, 3 four screens) and battery (bit 4).",
                 "std::uint8_t", "standing",
                 [str(dump["standing"] | dump["layout"] << 2) for dump in dumps], 24)
    # The good dump of a game: the cartridge list's entry of its data, or a
    # dump of this table, 0 and up and -2 and down.
    good = [-1 if dump["good"] is None else
            min(dump["good"]["cartridges"]) if dump["good"]["cartridges"] else
            -2 - index_of[id(dump["good"])] for dump in dumps]
    write_column(out, "For a bad dump, the good dump of its game: the cartridge list's entry of\n"
                 "// its data (0 and up), or the dump -2 - good of this table; -1 for none.",
                 "std::int16_t", "good", [str(value) for value in good], 16)
    write_column(out, "NES 2.0: the timing (bits 0 and 1) and the console type (bits 2 and 3)\n"
                 "// from the codes in the dump's name; bit 4: the last 8 KiB of the character\n"
                 "// data is a PlayChoice-10's INST ROM; bits 5 and 6: why the timing is what\n"
                 "// it is (0 the codes, 1 \"(W)\" taken as NTSC, 3 NTSC for an unlicensed game).",
                 "std::uint8_t", "system",
                 [str(dump["system"][0] | dump["system"][2] << 2 | dump["inst"] << 4 |
                      dump["system"][1] << 5) for dump in dumps], 24)
    write_column(out, "The dumps in the order of their CRC-32 and sizes.", "std::uint16_t",
                 "by_crc", [str(i) for i in by_crc], 16)
    write_column(out, "In that order, the CRC-32 of each dump's program data followed by its\n"
                 "// character data, as four planes of count bytes, the highest byte's first.",
                 "std::uint8_t", "sorted_crc",
                 [str(dumps[i]["crc"] >> shift & 0xFF) for shift in (24, 16, 8, 0)
                  for i in by_crc], 24)
    out.write("}  // namespace trellim::dump_list\n// clang-format on\n")


def source_name(source):
    return ("/usr/share/games/mame/hash/nes.hsi" if os.path.basename(source) == "nes.hsi"
            else os.path.basename(source))
