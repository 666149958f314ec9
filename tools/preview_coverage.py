#!/usr/bin/env python3
"""How many of the Japanese licensed cartridges of the cartridge list that
Debian's mame-data installs the page's preview can run, by the mapper number
the list's board gives each (the numbers trellim writes):

    tools/preview_coverage.py [NES_XML]

NES_XML defaults to /usr/share/games/mame/hash/nes.xml. A cartridge counts
when its title says Japan and names no hack, translation, pirate or
bootleg, and its publisher is a maker (not <pirate>, <unknown> or
<unlicensed>): revisions and prototypes count. The numbers the preview runs are those jsnes
knows (web/node_modules/jsnes/src/mappers/index.js) and those the page's
own boards register (web/mappers/*.js). Prints the count, the share, and
the numbers of the cartridges it cannot run.
"""

import collections
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position
from known_lists.boards import mapper_number  # noqa: E402

UNLICENSED = re.compile(r"hack|translat|pirate|bootleg", re.I)
TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def preview_numbers():
    """The mapper numbers the preview runs."""
    numbers = set()
    with open(os.path.join(TOP, "web/node_modules/jsnes/src/mappers/index.js"), encoding="utf-8") as index:
        numbers.update(int(number) for number in re.findall(r"^\s*(\d+): Mapper", index.read(), re.M))
    folder = os.path.join(TOP, "web/mappers")
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), encoding="utf-8") as script:
            text = script.read()
        for listed in re.findall(r"previewBoards\.board\(\[([\d, ]+)\]", text):
            numbers.update(int(number) for number in listed.split(","))
        numbers.update(int(number) for number in re.findall(r"previewBoards\.alias\((\d+),", text))
    return numbers


def japanese_licensed(path):
    """The mapper number of each Japanese licensed cartridge of the list."""
    numbers = []
    for software in ElementTree.parse(path).getroot().findall("software"):
        title = software.findtext("description") or ""
        publisher = software.findtext("publisher") or ""
        if "(Japan" not in title or UNLICENSED.search(title) or publisher.startswith("<"):
            continue
        part = software.find("part")
        features = {feature.get("name"): feature.get("value") for feature in part.findall("feature")}
        if features.get("slot") is None:
            continue
        numbers.append(mapper_number(features))
    return numbers


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/games/mame/hash/nes.xml"
    runs = preview_numbers()
    numbers = japanese_licensed(path)
    missing = collections.Counter(number for number in numbers if number not in runs)
    covered = len(numbers) - sum(missing.values())
    print(f"the preview runs {covered} of {len(numbers)} Japanese licensed cartridges "
          f"({100 * covered / len(numbers):.1f} %)")
    print(f"mapper numbers the preview runs ({len(runs)}): {', '.join(map(str, sorted(runs)))}")
    print("not run: " + (", ".join(f"{'none' if number is None else number} ({count})"
                                   for number, count in missing.most_common()) or "none"))


if __name__ == "__main__":
    main()
