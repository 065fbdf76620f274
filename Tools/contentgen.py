"""What the content generators share: the hash their deterministic choices come from, writing a
set of files, and the check that a content folder holds exactly what a generator writes."""

import filecmp
import os
import tempfile


def mix(*values):
    """A 32-bit hash of small integers (multiply, xor and shift; no floating point)."""
    h = 0x9E3779B9
    for v in values:
        h ^= v & 0xFFFFFFFF
        h = (h * 0x85EBCA6B) & 0xFFFFFFFF
        h ^= h >> 13
        h = (h * 0xC2B2AE35) & 0xFFFFFFFF
        h ^= h >> 16
    return h


def write_all(out, files):
    """Writes {relative path: text or bytes} below out."""
    for relative, content in sorted(files.items()):
        path = os.path.join(out, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        data = content.encode("utf-8") if isinstance(content, str) else content
        # Written beside and renamed, so a reader never sees half a file.
        temporary = path + ".tmp%d" % os.getpid()
        with open(temporary, "wb") as f:
            f.write(data)
        os.replace(temporary, path)


def files_under(content, folders):
    """The relative paths of every file below the given folders of a content folder."""
    found = set()
    for folder in folders:
        for base, _, names in os.walk(os.path.join(content, folder)):
            for file_name in names:
                found.add(os.path.relpath(os.path.join(base, file_name), content).replace(os.sep, "/"))
    return found


def compare(content, files, owned):
    """The problems of a content folder against the files a generator writes: missing and
    differing files, and files it owns (owned, a set of relative paths) that it does not write."""
    problems = []
    with tempfile.TemporaryDirectory() as scratch:
        write_all(scratch, files)
        for relative in sorted(files):
            shipped = os.path.join(content, relative)
            if not os.path.exists(shipped):
                problems.append("missing: " + relative)
            elif not filecmp.cmp(os.path.join(scratch, relative), shipped, shallow=False):
                problems.append("differs: " + relative)
    problems += ["not generated: " + r for r in sorted(owned - set(files))]
    return problems


def report(problems, checked):
    """Prints the problems and a summary; the exit code of a verification."""
    for line in problems:
        print(line)
    print("%d files checked, %d problems" % (checked, len(problems)))
    return 1 if problems else 0
