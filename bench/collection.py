#!/usr/bin/env python3
"""What a whole collection costs: trellim --all on 300 sets of 256 KiB
(128 KiB of program and of character data each, made-up bytes with the
CRC-32s of cartridges that MAME's list in Debian's mame-data knows, so that
every set converts) against a durable copy of the same files, cp -r then
sync -f, the two alternating in one run. Prints each side's median wall
time, their ratio and trellim's peak resident memory.

    bench/collection.py TRELLIM [ROUNDS]    (ROUNDS defaults to 15)
"""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zlib

SETS = 300
HALF = 128 * 1024
LIST = "/usr/share/games/mame/hash/nes.xml"


def crc_table():
    table = []
    for i in range(256):
        c = i
        for _ in range(8):
            c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
        table.append(c)
    return table


TABLE = crc_table()
BY_TOP = {value >> 24: index for index, value in enumerate(TABLE)}


def forged(size, crc, seed):
    """`size` made-up bytes whose CRC-32 is `crc`: the last four chosen."""
    data = bytearray(os.urandom(size - 4)) if seed >= 0 else bytearray(size - 4)
    register = crc ^ 0xFFFFFFFF
    for _ in range(4):
        index = BY_TOP[register >> 24]
        register = ((register ^ TABLE[index]) << 8 | index) & 0xFFFFFFFF
    patch = register ^ (zlib.crc32(bytes(data)) ^ 0xFFFFFFFF)
    data += patch.to_bytes(4, "little")
    assert zlib.crc32(bytes(data)) == crc
    return bytes(data)


def cartridges():
    """The CRC-32s of listed cartridges of 128 KiB of each kind of data."""
    text = open(LIST, encoding="utf-8").read()
    found = []
    for match in re.finditer(r'<software name="[^"]+"[^>]*>(.*?)</software>', text, re.S):
        body = match.group(1)
        if body.count("<part ") != 1 or "baddump" in body or len(re.findall(r"<rom ", body)) != 2:
            continue
        prg = re.search(r'<dataarea name="prg" size="131072">\s*<rom [^>]*crc="([0-9a-f]{8})"', body)
        chr_ = re.search(r'<dataarea name="chr" size="131072">\s*<rom [^>]*crc="([0-9a-f]{8})"', body)
        if prg and chr_:
            found.append((int(prg.group(1), 16), int(chr_.group(1), 16)))
    return found


def timed(command, **options):
    start = time.perf_counter()
    subprocess.run(command, check=False, stdout=subprocess.DEVNULL, **options)
    return time.perf_counter() - start


def main():
    trellim = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    listed = cartridges()
    if len(listed) < SETS:
        sys.exit(f"{LIST} has {len(listed)} cartridges of 128 + 128 KiB, not {SETS}")
    work = tempfile.mkdtemp(prefix="trellim-collection-", dir=os.environ.get("TMPDIR", "/var/tmp"))
    try:
        sets = os.path.join(work, "sets")
        os.mkdir(sets)
        for i, (prg, chr_) in enumerate(listed[:SETS]):
            base = os.path.join(sets, f"GAME{i:03d}")
            with open(base + ".PRM", "w") as prm:
                prm.write("H")
            with open(base + ".PRG", "wb") as out:
                out.write(forged(HALF, prg, i))
            with open(base + ".CHR", "wb") as out:
                out.write(forged(HALF, chr_, i))
        copy = os.path.join(work, "copy")
        copies, runs = [], []
        for _ in range(rounds):
            shutil.rmtree(copy, ignore_errors=True)
            subprocess.run(["sync"], check=True)
            copies.append(timed(["sh", "-c", 'cp -r "$0" "$1" && sync -f "$1"', sets, copy]))
            for name in os.listdir(sets):
                if name.endswith(".NES"):
                    os.remove(os.path.join(sets, name))
            subprocess.run(["sync"], check=True)
            runs.append(timed([trellim, "--all", sets]))
        last = subprocess.run([trellim, "--all", sets], capture_output=True, text=True)
        summary = last.stdout.strip().splitlines()[-1]
        for name in os.listdir(sets):
            if name.endswith(".NES"):
                os.remove(os.path.join(sets, name))
        peak = subprocess.run(["/usr/bin/time", "-f", "%M", trellim, "--all", sets],
                              capture_output=True, text=True).stderr.strip().splitlines()[-1]
        copy_median = statistics.median(copies)
        run_median = statistics.median(runs)
        print(f"{SETS} sets of 256 KiB, {rounds} rounds alternating; the last run said: {summary}")
        print("| command | median s | min s | max s |")
        print("|---|---:|---:|---:|")
        print(f"| cp -r, then sync -f | {copy_median:.3f} | {min(copies):.3f} | {max(copies):.3f} |")
        print(f"| trellim --all | {run_median:.3f} | {min(runs):.3f} | {max(runs):.3f} |")
        print(f"trellim --all / durable copy: {run_median / copy_median:.2f} (medians); "
              f"peak resident memory {int(peak) / 1024:.1f} MiB")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
