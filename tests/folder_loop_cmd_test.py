#!/usr/bin/env python3
"""The Command Prompt folder loop of the Windows README, the manual and the
manual page, the same in all three, run under Wine as its .bat form: on
sets whose parameter files have every letter case, a name beyond ASCII
among them, each set is converted once and under its own name.

    tests/folder_loop_cmd_test.py TRELLIM.EXE README.txt manual.md trellim.1
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import zlib

# A cartridge of the list (its program and character data's CRC-32s), so
# that auto converts each set.
PRG = (256 * 1024, 0xC78D17D3)
CHR = (128 * 1024, 0xC2928C49)


def forged(size, crc, seed):
    """`size` made-up bytes whose CRC-32 is `crc`: the last four chosen."""
    table = []
    for i in range(256):
        c = i
        for _ in range(8):
            c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
        table.append(c)
    top = {value >> 24: index for index, value in enumerate(table)}
    data = bytearray((i * 7 + seed) & 0xFF for i in range(size - 4))
    state = zlib.crc32(bytes(data)) ^ 0xFFFFFFFF
    wanted = crc ^ 0xFFFFFFFF
    indexes = []
    for _ in range(4):
        index = top[wanted >> 24]
        indexes.append(index)
        wanted = ((wanted ^ table[index]) << 8) & 0xFFFFFFFF
    for index in reversed(indexes):
        byte = (state ^ index) & 0xFF
        data.append(byte)
        state = (state >> 8) ^ table[(state ^ byte) & 0xFF]
    assert zlib.crc32(bytes(data)) == crc
    return bytes(data)


def loop_of(document):
    """The document's Command Prompt loop, its prompt left out."""
    with open(document, encoding="utf-8") as text:
        for line in text:
            found = re.search(r"for %f in \(\*\.prm\) do .*\)", line)
            if found:
                return found.group(0).rstrip()
    sys.exit(f"{document} has no Command Prompt folder loop")


def main():
    trellim, documents = sys.argv[1], sys.argv[2:]
    loops = {loop_of(document) for document in documents}
    if len(loops) != 1:
        sys.exit(f"the Command Prompt loops of {documents} differ: {loops}")
    loop = loops.pop()
    work = tempfile.mkdtemp()
    try:
        sets = os.path.join(work, "sets")
        os.mkdir(sets)
        prg, chr_ = forged(*PRG, 1), forged(*CHR, 2)
        names = {"game": "prm", "OTHER": "PRM", "Mixed": "Prm", "\u30b2\u30fc\u30e0": "prm"}
        for base, ending in names.items():
            with open(os.path.join(sets, f"{base}.{ending}"), "w") as prm:
                prm.write("H")
            for name, data in ((f"{base}.prg", prg), (f"{base}.chr", chr_)):
                with open(os.path.join(sets, name), "wb") as out:
                    out.write(data)
        with open(os.path.join(sets, "notes.txt"), "w") as notes:
            notes.write("not a set")
        folder = "Z:" + os.path.dirname(os.path.abspath(trellim)).replace("/", "\\")
        with open(os.path.join(sets, "loop.bat"), "w", newline="\r\n") as bat:
            bat.write(f"@echo off\nset PATH={folder};%PATH%\n{loop.replace('%f', '%%f')}\n")
        env = dict(os.environ, WINEDEBUG="-all")
        result = subprocess.run(["wine", "cmd", "/c", "loop.bat"], cwd=sets, env=env,
                                capture_output=True, timeout=600, check=False)
        said = result.stdout.decode("utf-8", "replace").replace("\r", "").strip()
        if said:
            sys.exit(f"the loop listed failures:\n{said}")
        images = sorted(name for name in os.listdir(sets) if name.endswith(".NES"))
        expected = sorted(f"{base}.NES" for base in names)
        if images != expected:
            sys.exit(f"the loop made {images} instead of {expected}")
        print(f"the .bat loop converted each of {len(names)} sets once, under its own name")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
