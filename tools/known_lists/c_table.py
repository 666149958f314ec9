"""Writing C++ tables: columns, string lists, and files written whole or
not at all."""

import collections
import errno
import os
import tempfile

from .checks import Refused


def c_bytes(data):
    """`data` as a C string literal ended by an escaped NUL: printable ASCII
    as it is, every other byte as a three-digit octal escape (which no digit
    after it can lengthen). Every '?' is escaped, so that no title makes a
    trigraph."""
    text = []
    for byte in data:
        if byte in b'\\"?':
            text.append("\\" + chr(byte))
        elif 0x20 <= byte < 0x7F:
            text.append(chr(byte))
        else:
            text.append(f"\\{byte:03o}")
    return '"' + "".join(text) + '\\0"'


def write_column(out, comment, c_type, name, values, per_line, shape="[]"):
    out.write(f"// {comment}\nconst {c_type} {name}{shape} = {{\n")
    for start in range(0, len(values), per_line):
        out.write("    " + " ".join(f"{value}," for value in values[start:start + per_line]) + "\n")
    out.write("};\n\n")


STRING_STEP = 64  # every 64th string of a list has a pointer of its own
PAIR_CODES = 128  # at most so many bytes that stand for two others
PAIR_LEAST = 8    # a pair is given a byte of its own when it occurs so often


def shared_prefix(previous, value):
    """How many of the bytes that `value` begins with it has in common with
    `previous`, at most 255, in whole UTF-8 characters."""
    count = 0
    for a, b in zip(previous, value):
        width = len(a.encode("utf-8"))
        if a != b or count + width > 255:
            break
        count += width
    return count


def pair_bytes(parts):
    """Byte pair encoding of `parts` (bytes, none holding a NUL): the pair of
    bytes that occurs most often, where it occurs PAIR_LEAST times or more,
    is replaced by a byte that no part holds, again and again, for at most
    PAIR_CODES such bytes; a code may stand for pairs that hold codes. Ties
    go to the smaller pair, so the result is the same every time. Returns
    the parts encoded and {code: the two bytes it stands for}."""
    joined = b"\0".join(parts)
    if any(0 in part for part in parts):
        raise Refused("a NUL inside a string")
    free = [code for code in range(255, 0, -1) if code not in set(joined)]
    pairs = {}
    for code in free[:PAIR_CODES]:
        counts = collections.Counter(zip(joined, joined[1:]))
        best = max(((count, (-pair[0], -pair[1])) for pair, count in counts.items()
                    if 0 not in pair), default=(0, None))
        if best[0] < PAIR_LEAST:
            break
        pair = bytes([-best[1][0], -best[1][1]])
        joined = joined.replace(pair, bytes([code]))
        pairs[code] = pair
    coded = joined.split(b"\0")
    for part, encoded in zip(parts, coded):
        if expand(encoded, pairs) != part:
            raise Refused(f"byte pair encoding does not give {part!r} back")
    return coded, pairs


def expand(coded, pairs):
    """What the byte pair encoded `coded` stands for."""
    stack = list(reversed(coded))
    out = bytearray()
    while stack:
        byte = stack.pop()
        if byte in pairs:
            stack.extend(reversed(pairs[byte]))
        else:
            out.append(byte)
    return bytes(out)


def write_strings(out, name, strings):
    """`strings` as the string_table `name`. Each string that follows
    another is kept as how many of its first bytes it shares with that one
    (`name`_shared, one byte each) and the rest of it; every
    STRING_STEP-th string, whose shared count is 0, is kept whole and has a
    pointer of its own (`name`_starts): a string is found by walking from
    the one with a pointer, which takes less room than one pointer a string,
    and sorted names share much. The rests are then byte pair encoded
    (`name`_pairs: for each byte, the two it stands for, or two NULs) and
    kept one after the other, each ended by a NUL, in blocks shorter than the
    65,536 bytes of a string literal that every compiler takes, arrays of
    their own so that no linker reorders them. No string is longer than 400
    bytes, so a group of STRING_STEP fits in what a block has left."""
    if any(len(value.encode("utf-8")) >= 400 for value in strings):
        raise Refused("a string of 400 bytes or more")
    if len(strings) == 0:
        raise Refused(f"no {name}")
    shared = []
    rests = []
    previous = ""
    for index, value in enumerate(strings):
        count = 0 if index % STRING_STEP == 0 else shared_prefix(previous, value)
        shared.append(count)
        rests.append(value.encode("utf-8")[count:])
        previous = value
    coded, pairs = pair_bytes(rests)
    out.write("namespace {\n\n")
    starts = []
    block = []
    size = 0
    blocks = 0

    def end_block():
        # The strings are ended by NULs, so a rest that starts with "x" and
        # two digits looks to clang-tidy like a mistyped hexadecimal escape.
        out.write(f"const char {name}{blocks}[] =\n"
                  "    // NOLINTNEXTLINE(bugprone-string-literal-with-embedded-nul): "
                  "NULs end the strings\n")
        for literal in block:
            out.write("    " + literal + "\n")
        out.write("    ;\n\n")

    # A block ends only before a string with a pointer of its own, so that
    # no walk from one runs off its block.
    for index, rest in enumerate(coded):
        if index % STRING_STEP == 0:
            if size + 401 * STRING_STEP > 60000:
                end_block()
                blocks += 1
                block, size = [], 0
            starts.append(f"{name}{blocks} + {size}")
        block.append(c_bytes(rest))
        size += len(rest) + 1
    end_block()
    write_column(out, f"Where every {STRING_STEP}th string starts.", "char* const",
                 f"{name}_starts", starts, 3)
    write_column(out, "How many of its first bytes each string shares with the one before it.",
                 "std::uint8_t", f"{name}_shared", [str(count) for count in shared], 24)
    write_column(out, "For each byte, the two bytes it stands for; two NULs for itself.",
                 "unsigned char", f"{name}_pairs",
                 [f"{{{pairs[code][0]}, {pairs[code][1]}}}" if code in pairs else "{0, 0}"
                  for code in range(256)], 8, shape="[256][2]")
    out.write("}  // namespace\n\n")
    out.write(f"const string_table {name}{{{name}_starts, {name}_shared, {name}_pairs}};\n\n")


def write_all(outputs):
    """Writes each (output, text) of `outputs` to a temporary file beside its
    output, and gives them the outputs' names only once every one of them is
    written and flushed. On any failure, renames included, every output
    stays as it was (one already replaced gets its earlier file back) and no
    temporary file is left. An error names the output it was writing or
    replacing, never a temporary file."""
    mask = os.umask(0)
    os.umask(mask)
    written = []
    try:
        for output, text in outputs:
            written.append(_write_beside(output, text, mask))
        _replace_all([output for output, _ in outputs], written)
    except BaseException:
        for temporary in written:
            _remove_quietly(temporary)
        raise


def _write_beside(output, text, mask):
    """`text` in a new temporary file in the folder of `output`, flushed to
    stable storage, with the permissions a new file gets; its name."""
    folder = os.path.dirname(os.path.abspath(output))
    try:
        handle, temporary = tempfile.mkstemp(prefix=".make_known_cartridges-",
                                             suffix=".tmp", dir=folder)
    except OSError as error:
        raise OSError(error.errno, error.strerror, output) from None
    try:
        with os.fdopen(handle, "w", encoding="utf-8", newline="\n") as out:
            out.write(text)
            out.flush()
            os.fsync(out.fileno())
        # The permissions any new file would get; mkstemp's are the owner's only.
        os.chmod(temporary, 0o666 & ~mask)
    except OSError as error:
        _remove_quietly(temporary)
        raise OSError(error.errno, error.strerror, output) from None
    return temporary


def _replace_all(outputs, temporaries):
    """Moves each temporary file onto its output. What stands at an output
    name that no file can replace (a folder) is found before any is moved;
    an earlier output is kept under a second name (a hard link) until all
    are moved, so that a rename that fails still puts every earlier output
    back."""
    for output in outputs:
        if os.path.isdir(output):
            raise OSError(errno.EISDIR, os.strerror(errno.EISDIR), output)
    kept = []  # (output, the earlier output's second name, or None)
    try:
        for output, temporary in zip(outputs, temporaries):
            earlier = None
            if os.path.lexists(output):
                earlier = temporary + ".earlier"
                try:
                    os.link(output, earlier, follow_symlinks=False)
                except OSError as error:
                    raise OSError(error.errno, error.strerror, output) from None
            kept.append((output, earlier))
            try:
                os.replace(temporary, output)
            except OSError as error:
                raise OSError(error.errno, error.strerror, output) from None
    except BaseException:
        for (output, earlier), temporary in zip(kept, temporaries):
            if os.path.lexists(temporary):
                # Never moved: the output is as it was.
                if earlier is not None:
                    _remove_quietly(earlier)
            elif earlier is not None:
                os.replace(earlier, output)
            else:
                _remove_quietly(output)
        raise
    for _, earlier in kept:
        if earlier is not None:
            _remove_quietly(earlier)


def _remove_quietly(name):
    try:
        os.unlink(name)
    except FileNotFoundError:
        pass
