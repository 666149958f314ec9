"""Checks on every value read from the lists, which are not trusted, and
the CRC-32 arithmetic the keys need."""

import re
import xml.etree.ElementTree as ElementTree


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


def read_xml(path, comments=False):
    """The root element of the XML file at path, with its comments kept if
    asked; a file that cannot be read or parsed is refused."""
    try:
        parser = ElementTree.XMLParser(
            target=ElementTree.TreeBuilder(insert_comments=comments))
        return ElementTree.parse(path, parser).getroot()
    except (OSError, ElementTree.ParseError) as error:
        raise Refused(f"cannot be read as XML ({error})") from None
