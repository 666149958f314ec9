"""The cartridge list (MAME's nes.xml): every cartridge with its program and
character data keyed by size and CRC-32, its title, board and number, and
the table of them that the program ships."""

import os

from . import nes2
from .boards import has_no_number, mapper_number
from .c_table import write_column, write_strings
from .checks import (MAX_SIZE, Refused, crc32_combine, crc_value, offset_value, read_xml,
                     size_value, text_value)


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
        area_size = size_value(area.get("size"), f"{where}: dataarea {name}")
        for rom in area.findall("rom"):
            chip += 1
            if rom.get("loadflag") in ("reload", "fill"):
                continue
            at = f"{where}: dataarea {name}, rom {chip}"
            length = size_value(rom.get("size"), at)
            offset = rom.get("offset")
            start = size if offset is None else offset_value(offset, at)
            if start + length > area_size:
                raise Refused(f"{at}: {length} bytes at offset {start} pass the area's "
                              f"{area_size} bytes")
            if rom.get("crc") is None or start != size:
                return None
            crc = crc32_combine(crc, crc_value(rom.get("crc"), at), length)
            size += length
            if size > MAX_SIZE:
                raise Refused(f"{at}: the {name} data comes to more than {MAX_SIZE} bytes")
    return size, crc


def read_entries(path):
    """Every cartridge with program data whose chips can be keyed, in the
    list's order, and the number of those left out."""
    entries = []
    left_out = 0
    root = read_xml(path)
    # The publisher of each software, for its clones: a clone (a bootleg,
    # hack or translation) keeps the timing of its original's publisher.
    publishers = {software.get("name"): software.findtext("publisher")
                  for software in root.findall("software")}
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
        title = text_value(software.findtext("description"), where, "description")
        map_no = mapper_number(features)
        original = software.get("cloneof") or software.get("name")
        entries.append({
            "key": (prg[1], chr_[1], prg[0], chr_[0]),
            "title": title,
            "board": text_value(features.get("pcb") or features.get("slot"), where,
                                "pcb" if features.get("pcb") else "slot"),
            "map_no": map_no,
            "no_number": has_no_number(features),
            "clone": software.get("cloneof") is not None,
            "bad": any(rom.get("status") == "baddump" for rom in part.iter("rom")),
            "nes2": nes2.details(map_no, features, ram_areas(part, where), where, chr_[0] > 0),
            "layout": nes2.layout(features, ram_areas(part, where)),
            "regions": nes2.regions_of(title),
            "chinese_original": nes2.chinese_publisher(
                publishers.get(original, software.findtext("publisher"))),
        })
    return entries, left_out


def ram_areas(part, where):
    """The sizes of the RAM data areas of a cartridge, by name."""
    areas = {}
    for area in part.findall("dataarea"):
        name = area.get("name")
        if name in ("wram", "bwram", "vram", "vram2", "mapper_ram", "mapper_bram"):
            areas[name] = areas.get(name, 0) + size_value(area.get("size"),
                                                          f"{where}: dataarea {name}")
    return areas


def merge(entries):
    """One row per key: the first original (else the first clone) names it
    and gives its NES 2.0 fields, and its number stands only when every
    entry of the key agrees; its timing comes from the regions of them all. Where
    they disagree, the row keeps every board with its number, in the list's
    order, as "boards". The rows come sorted by title, as the table holds
    them."""
    rows = {}
    for entry in entries:
        row = rows.get(entry["key"])
        if row is None:
            rows[entry["key"]] = dict(entry, boards=[(entry["board"], entry["map_no"])])
            continue
        if (entry["board"], entry["map_no"]) not in row["boards"]:
            row["boards"].append((entry["board"], entry["map_no"]))
        if row["clone"] and not entry["clone"]:
            row.update(title=entry["title"], board=entry["board"], clone=False,
                       nes2=entry["nes2"], layout=entry["layout"])
        # The data is a bad dump only where every entry of it says so.
        row["bad"] = row["bad"] and entry["bad"]
        # Every release of the same data says where it was sold.
        row["regions"] = row["regions"] | entry["regions"]
        row["chinese_original"] = row["chinese_original"] or entry["chinese_original"]
        row["no_number"] = row["no_number"] and entry["no_number"]
    for row in rows.values():
        numbers = {number for _, number in row["boards"]}
        row["map_no"] = numbers.pop() if len(numbers) == 1 else None
        if len(numbers) <= 1:
            row["boards"] = []
        row["timing"] = nes2.timing_of(row["regions"], row["chinese_original"])
    return sorted(rows.values(), key=lambda row: (row["title"], row["key"]))


def write_table(rows, source, entry_count, left_out, out):
    """The list as C++: one array per field, the entries in the order of
    `rows`, by title, so that each entry's title is simply the next string and like titles lie
    together where compression finds them; board names each once, sorted;
    the two sizes through a small table of the pairs that occur."""
    numbered = sum(1 for row in rows if row["map_no"] is not None)
    above_255 = sum(1 for row in rows if row["map_no"] is not None and row["map_no"] > 255)
    boards = sorted({row["board"] for row in rows} |
                    {board for row in rows for board, _ in row["boards"]})
    board_index = {value: position for position, value in enumerate(boards)}
    pairs = sorted({(row["key"][2], row["key"][3]) for row in rows})
    pair_index = {pair: position for position, pair in enumerate(pairs)}
    if len(pairs) > 256:
        raise Refused(f"{len(pairs)} pairs of sizes, more than the 256 that one byte counts")
    if len(rows) > 32767 or len(boards) > 32767:  # an int16_t and a uint16_t index them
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
        f"// {len(rows)} entries after merging equal data, {numbered} with a mapper number,\n"
        f"// {above_255} of them above 255.\n"
        '#include "known_cartridges.h"\n'
        "\n"
        "namespace trellim::known_list {\n"
        "\n"
        f"const std::size_t count = {len(rows)};\n"
        "\n")
    write_strings(out, "titles", [row["title"] for row in rows])
    write_strings(out, "boards", boards)
    write_column(out, "Character data: CRC-32, 0 for none.", "std::uint32_t", "chr_crc",
                 [f"0x{row['key'][1]:08X}U" for row in rows], 6)
    write_column(out, "The sizes of program and character data, in bytes, that occur.",
                 "std::uint32_t", "size_pairs",
                 [f"{{{prg}U, {chr_}U}}" for prg, chr_ in pairs], 4, shape="[][2]")
    write_column(out, "Each entry's sizes: an index into size_pairs.", "std::uint8_t", "sizes",
                 [str(pair_index[(row["key"][2], row["key"][3])]) for row in rows], 16)
    write_column(out, "Each entry's board: its index among the board names.", "std::uint16_t",
                 "board", [str(board_index[row["board"]]) for row in rows], 12)
    write_column(out, "The iNES mapper number, -1 for none, -2 for a board that no number\n"
                 "// describes.", "std::int16_t", "map_no",
                 [str(row["map_no"] if row["map_no"] is not None else
                      -2 if row["no_number"] and not row["boards"] else -1) for row in rows], 16)
    out.write(f"const std::size_t alternative_count = {len(alternatives)};\n\n")
    write_column(out, "Entries whose data the list gives boards with different numbers: the "
                 "entry,\n// each board and its number (-1 for none); then an end of -1s.",
                 "std::int16_t", "alternatives",
                 [f"{{{entry}, {board}, {number}}}" for entry, board, number in alternatives] +
                 ["{-1, -1, -1}"], 4, shape="[][3]")
    write_column(out, "Whether the list marks the data a bad dump (1) or not (0).",
                 "std::uint8_t", "bad_dump", [str(int(row["bad"])) for row in rows], 24)
    write_column(out, "NES 2.0: the submapper.", "std::uint8_t", "submapper",
                 [str(row["nes2"][0]) for row in rows], 24)
    write_column(out, "NES 2.0: the shift counts of work RAM, battery-backed RAM, CHR-RAM and\n"
                 "// battery-backed CHR-RAM, four bits each from the lowest.", "std::uint16_t",
                 "ram", [str(sum(shift << (4 * i) for i, shift in enumerate(row["nes2"][1])))
                         for row in rows], 12)
    write_column(out, "NES 2.0: the timing (bits 0 and 1), the console type (bits 2 and 3) and\n"
                 "// why the timing is what it is (bits 4 and 5: 0 the regions the list names,\n"
                 "// 1 \"World\" taken as NTSC, 2 Dendy for an original game of a Chinese\n"
                 "// publisher, 3 NTSC for another unlicensed game).", "std::uint8_t", "system",
                 [str(row["timing"][0] | row["nes2"][2] << 2 | row["timing"][1] << 4)
                  for row in rows], 24)
    write_column(out, "NES 2.0: the default expansion device (bits 0 to 6); bit 7: the cartridge\n"
                 "// keeps memory under a battery.", "std::uint8_t", "expansion",
                 [str(row["nes2"][3] | (row["layout"] & 4) << 5) for row in rows], 24)
    write_column(out, "The mirroring the list gives a board that does not switch it: 0 none\n"
                 "// said, 1 horizontal, 2 vertical, 3 four screens.", "std::uint8_t",
                 "mirroring", [str(row["layout"] & 3) for row in rows], 24)
    by_crc = sorted(range(len(rows)), key=lambda index: rows[index]["key"])
    write_column(out, "The entries in the order of their CRC-32s and sizes, for a binary search.",
                 "std::uint16_t", "by_crc", [str(index) for index in by_crc], 16)
    write_column(out, "In that order, the CRC-32 of each entry's program data, as four planes of\n"
                 "// count bytes, the highest byte's first.", "std::uint8_t", "sorted_prg_crc",
                 [str(rows[index]["key"][0] >> shift & 0xFF) for shift in (24, 16, 8, 0)
                  for index in by_crc], 24)
    out.write(
        "}  // namespace trellim::known_list\n"
        "// clang-format on\n")
