"""Writing C++ tables: columns, string lists, and files written whole or
not at all."""

import errno
import os
import tempfile

from .checks import Refused


def c_string(text, shared=None):
    """`text` as a C string literal ended by an escaped NUL; with `shared`,
    preceded by that number as one byte (a three-digit octal escape, which
    no digit after it can lengthen). Every '?' is escaped, so that no title
    makes a trigraph."""
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("?", "\\?")
    head = "" if shared is None else f"\\{shared:03o}"
    return '"' + head + escaped + '\\0"'


def write_column(out, comment, c_type, name, values, per_line, shape="[]"):
    out.write(f"// {comment}\nconst {c_type} {name}{shape} = {{\n")
    for start in range(0, len(values), per_line):
        out.write("    " + " ".join(f"{value}," for value in values[start:start + per_line]) + "\n")
    out.write("};\n\n")


STRING_STEP = 16  # every 16th string of a list has a pointer of its own


def shared_prefix(previous, value):
    """The bytes of the characters that `value` begins with in common with
    `previous`, at most 255 of them, in whole characters."""
    count = 0
    size = 0
    for a, b in zip(previous, value):
        width = len(a.encode("utf-8"))
        if a != b or size + width > 255:
            break
        count += 1
        size += width
    return count, size


def write_strings(out, name, strings):
    """`strings` in blocks shorter than the 65,536 bytes of a string literal
    that every compiler takes, arrays of their own so that no linker
    reorders them, and `name`_starts: where every STRING_STEP-th string
    starts. That one is whole and ended by a NUL; each of the next is one
    byte, how many of its first bytes it shares with the string before it,
    then the rest and a NUL. A string is found by walking from the one with a
    pointer: one pointer for each string would take more room than all the
    others, and sorted names share much. No string is longer than 400 bytes,
    so a group of STRING_STEP fits in what a block has left."""
    if any(len(value.encode("utf-8")) >= 400 for value in strings):
        raise Refused("a string of 400 bytes or more")
    out.write("namespace {\n\n")
    starts = []
    block = []
    size = 0
    blocks = 0

    def end_block():
        out.write(f"const char {name}{blocks}[] =\n")
        for literal in block:
            out.write("    " + literal + "\n")
        out.write("    ;\n\n")

    # A block ends only before a string with a pointer of its own, so that
    # no walk from one runs off its block.
    previous = ""
    for index, value in enumerate(strings):
        if index % STRING_STEP == 0 and size + 401 * STRING_STEP > 60000:
            end_block()
            blocks += 1
            block, size = [], 0
        if index % STRING_STEP == 0:
            starts.append(f"{name}{blocks} + {size}")
            block.append(c_string(value))
            size += len(value.encode("utf-8")) + 1
        else:
            characters, shared = shared_prefix(previous, value)
            rest = value[characters:]
            block.append(c_string(rest, shared))
            size += 1 + len(rest.encode("utf-8")) + 1
        previous = value
    end_block()
    out.write("}  // namespace\n\n")
    write_column(out, f"Where every {STRING_STEP}th string starts.", "char* const",
                 f"{name}_starts", starts, 3)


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
