#!/usr/bin/env python3
"""Writes the two lists that trellim identifies file sets by, from the lists
that Debian's mame-data package installs (licence CC0-1.0):

    tools/make_known_cartridges.py [NES_XML NES_HSI FLOP_XML
                                    CARTRIDGES_CPP DUMPS_CPP DISKS_CPP]

Without arguments: /usr/share/games/mame/hash/nes.xml, nes.hsi and
famicom_flop.xml into src/known_cartridges_list.cpp,
src/known_dumps_list.cpp and src/known_disks_list.cpp.

The cartridge list (nes.xml, known_lists/cartridges.py) gives the chips of
each cartridge's program data and character data, with their sizes and
CRC-32s, and its board, which gives the iNES mapper number
(known_lists/boards.py). A file set keeps each kind of data in one file, so
an entry's key is the size and CRC-32 of all its program chips one after the
other, and the same of its character chips.

The list of dumps (nes.hsi, known_lists/dumps.py) gives dumps as GoodNES
named them, good, bad, overdumped and changed, each keyed by the CRC-32 of
its program data followed by its character data, with the number its header
had. The cartridge list comes first: where it knows a dump's data, its
answer stands, and other dumps of a game whose data it knows take the number
its board gives.

The list of disks (famicom_flop.xml, known_lists/disks.py) gives the Famicom
Disk System disks, each keyed by the CRC-32 and size of its sides one after
the other, with its title, serial and whether the dump is bad.

The inputs are not trusted: every value read is checked against what the
tables can hold (sizes, CRC-32s, offsets, numbers, text), and anything else
is refused with one line that names the entry and the field, and exit
status 1. Every table is made before any file is written, each is written
to a temporary file beside its output, and they take the outputs' names
only once all of them are written, so a failure leaves the earlier outputs
as they were.
"""

import io
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position
from known_lists import cartridges, disks, dumps  # noqa: E402
from known_lists.c_table import write_all  # noqa: E402
from known_lists.checks import Refused  # noqa: E402

DEFAULTS = ["/usr/share/games/mame/hash/nes.xml", "/usr/share/games/mame/hash/nes.hsi",
            "/usr/share/games/mame/hash/famicom_flop.xml", "src/known_cartridges_list.cpp",
            "src/known_dumps_list.cpp", "src/known_disks_list.cpp"]


def render(write):
    """What write(out) writes, as one string."""
    out = io.StringIO()
    write(out)
    return out.getvalue()


def main():
    if len(sys.argv) not in (1, 7):
        sys.exit("usage: make_known_cartridges.py "
                 "[NES_XML NES_HSI FLOP_XML CARTRIDGES_CPP DUMPS_CPP DISKS_CPP]")
    (xml_source, hsi_source, flop_source,
     cartridges_output, dumps_output, disks_output) = sys.argv[1:] or DEFAULTS
    source = xml_source
    try:
        entries, left_out = cartridges.read_entries(xml_source)
        rows = cartridges.merge(entries)
        cartridges_table = render(lambda out: cartridges.write_table(
            rows, xml_source, len(entries) + left_out, left_out, out))
        source = hsi_source
        listed, dumps_left_out, notice = dumps.read_dumps(hsi_source)
        dumps.tie(listed, rows)
        held, twice = dumps.table_rows(listed)
        counts = {"listed": len(listed) + dumps_left_out, "left_out": dumps_left_out,
                  "known": sum(1 for dump in listed if dump["cartridges"]), "twice": twice}
        dumps_table = render(lambda out: dumps.write_table(held, counts, hsi_source, notice, out))
        source = flop_source
        listed_disks, disks_left_out = disks.read_disks(flop_source)
        disk_rows = disks.table_rows(listed_disks)
        disks_table = render(lambda out: disks.write_table(
            disk_rows, flop_source, len(listed_disks) + disks_left_out, disks_left_out, out))
    except Refused as refusal:
        sys.exit(f"make_known_cartridges.py: {source}: {refusal}")
    # Every table is whole before any file is written.
    try:
        write_all([(cartridges_output, cartridges_table), (dumps_output, dumps_table),
                   (disks_output, disks_table)])
    except OSError as error:
        sys.exit(f"make_known_cartridges.py: {error.filename or ''}: {error.strerror or error}")


if __name__ == "__main__":
    main()
