"""What the content generators share: the hash their deterministic choices come from, writing a
set of files, and the check that a content folder holds exactly what a generator writes."""

import filecmp
import os
import struct
import tempfile
import zlib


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


def png(width, height, pixel):
    """An 8-bit RGBA PNG; pixel(x, y) gives (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
            chunk(b"IEND", b""))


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


# --- geometry and animation ------------------------------------------------------------------
# Only +, -, *, / and square roots of floats (which IEEE arithmetic rounds the same everywhere),
# never the C library's sine or cosine, so the binary files come out the same on every machine.


def sin_deg(degrees):
    """The sine of an angle in degrees (Bhaskara's rational approximation, within 0.002)."""
    d = degrees % 360.0
    sign = 1.0
    if d >= 180.0:
        d -= 180.0
        sign = -1.0
    p = d * (180.0 - d)
    return sign * 4.0 * p / (40500.0 - p)


def cos_deg(degrees):
    return sin_deg(degrees + 90.0)


def normalised(v):
    length = sum(c * c for c in v) ** 0.5
    return tuple(c / length for c in v) if length > 1e-12 else (0.0, 0.0, 1.0)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def quat(axis, degrees):
    """The rotation by degrees about a unit axis, (x, y, z, w)."""
    s, c = sin_deg(degrees / 2.0), cos_deg(degrees / 2.0)
    q = (axis[0] * s, axis[1] * s, axis[2] * s, c)
    length = sum(x * x for x in q) ** 0.5
    return tuple(x / length for x in q)


IDENTITY = (0.0, 0.0, 0.0, 1.0)
X_AXIS, Y_AXIS, Z_AXIS = (1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)


def qmul(a, b):
    """a * b: turns by b first, then by a."""
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz)


def qconj(q):
    return (-q[0], -q[1], -q[2], q[3])


def qrotate(q, v):
    r = qmul(qmul(q, (v[0], v[1], v[2], 0.0)), qconj(q))
    return (r[0], r[1], r[2])


def from_to(a, b):
    """The shortest turn taking direction a to direction b (both unit)."""
    c = dot(a, b)
    if c < -0.999999:
        # Half a turn about any axis across a.
        axis = normalised(cross(a, (0.0, 0.0, 1.0) if abs(a[2]) < 0.9 else (1.0, 0.0, 0.0)))
        return (axis[0], axis[1], axis[2], 0.0)
    x, y, z = cross(a, b)
    q = (x, y, z, 1.0 + c)
    length = sum(e * e for e in q) ** 0.5
    return tuple(e / length for e in q)


def qlerp(a, b, t):
    """Along the shorter arc, normalised (close keys need no more)."""
    if sum(x * y for x, y in zip(a, b)) < 0.0:
        b = tuple(-x for x in b)
    q = tuple(x + (y - x) * t for x, y in zip(a, b))
    length = sum(x * x for x in q) ** 0.5
    return tuple(x / length for x in q)


class SkinnedMesh:
    """Render geometry: vertices with a normal, a texture coordinate and one bone each, and the
    triangles of each material slot, written as a version 2 "UGEO" file (docs/assets.md).
    Triangles are wound so that (C - A) x (B - A) of corners A, B, C is their front normal."""

    def __init__(self):
        self.positions, self.normals, self.uvs, self.bones = [], [], [], []
        self.sections = {}  # slot -> [triangle corner indices]

    def quad(self, slot, bone, corners, uvs=((0, 1), (1, 1), (1, 0), (0, 0))):
        """Four corners a, b, c, d with (b - a) x (c - a) pointing to the front."""
        a, b, c = corners[0], corners[1], corners[2]
        normal = normalised(cross((b[0] - a[0], b[1] - a[1], b[2] - a[2]), (c[0] - a[0], c[1] - a[1], c[2] - a[2])))
        base = len(self.positions)
        for corner, uv in zip(corners, uvs):
            self.positions.append(tuple(float(x) for x in corner))
            self.normals.append(normal)
            self.uvs.append(uv)
            self.bones.append(bone)
        self.sections.setdefault(slot, []).extend([base, base + 2, base + 1, base, base + 3, base + 2])

    def box_corners(self, slot, bone, p):
        """The six faces of eight corners p[n], n's bits 0, 1, 2 picking the high x, y, z side;
        each face is turned to face away from the box's middle."""
        middle = tuple(sum(c[k] for c in p) / 8.0 for k in range(3))
        for face in ((0, 1, 3, 2), (4, 5, 7, 6), (0, 1, 5, 4), (2, 3, 7, 6), (0, 2, 6, 4), (1, 3, 7, 5)):
            corners = [p[n] for n in face]
            a, b, c = corners[0], corners[1], corners[2]
            normal = cross((b[0] - a[0], b[1] - a[1], b[2] - a[2]), (c[0] - a[0], c[1] - a[1], c[2] - a[2]))
            centre = tuple(sum(q[k] for q in corners) / 4.0 for k in range(3))
            if dot(normal, (centre[0] - middle[0], centre[1] - middle[1], centre[2] - middle[2])) < 0.0:
                corners.reverse()
            self.quad(slot, bone, corners)

    def box(self, slot, bone, lo, hi):
        self.box_corners(slot, bone, [(hi[0] if n & 1 else lo[0], hi[1] if n & 2 else lo[1], hi[2] if n & 4 else lo[2])
                                      for n in range(8)])

    def segment(self, slot, bone, start, end, half_start, half_end):
        """A box along the one axis on which start and end differ most, its cross-section (half
        sizes along the other two axes, in x, y, z order) going from half_start to half_end."""
        axis = max(range(3), key=lambda k: abs(end[k] - start[k]))
        others = [k for k in range(3) if k != axis]
        points = []
        for n in range(8):
            bits = [(n >> k) & 1 for k in range(3)]
            at, half = (end, half_end) if bits[axis] else (start, half_start)
            point = [0.0, 0.0, 0.0]
            point[axis] = at[axis]
            for m, k in enumerate(others):
                point[k] = at[k] + (half[m] if bits[k] else -half[m])
            points.append(tuple(point))
        self.box_corners(slot, bone, points)

    def geometry(self, slots):
        """The "UGEO" version 2 bytes: one level with one section per slot of `slots`, in order."""
        indices, sections = [], []
        for n, slot in enumerate(slots):
            corners = self.sections.get(slot, [])
            sections.append((n, len(indices) // 3, len(corners) // 3))
            indices += corners
        data = b"UGEO" + struct.pack("<IIIII", 2, len(self.positions), len(indices) // 3, 7, 1)
        data += struct.pack("<I", len(sections))
        for section in sections:
            data += struct.pack("<III", *section)
        for p in self.positions:
            data += struct.pack("<3f", *p)
        for n in self.normals:
            data += struct.pack("<3f", *n)
        for uv in self.uvs:
            data += struct.pack("<2f", *uv)
        for bone in self.bones:
            data += struct.pack("<4H4B", bone, 0, 0, 0, 255, 0, 0, 0)
        data += struct.pack("<%dI" % len(indices), *indices)
        return data


def tracks_file(rate, frames, tracks):
    """The "UANM" bytes: tracks is [(bone index, translations, rotations, scales)], each list
    empty, one key or one per frame (translations and scales (x, y, z), rotations (x, y, z, w))."""
    data = b"UANM" + struct.pack("<IIfI", 1, frames, rate, len(tracks))
    for bone, translations, rotations, scales in tracks:
        data += struct.pack("<IIII", bone, len(translations), len(rotations), len(scales))
    for _, translations, rotations, scales in tracks:
        for key in translations:
            data += struct.pack("<3f", *key)
        for key in rotations:
            data += struct.pack("<4f", *key)
        for key in scales:
            data += struct.pack("<3f", *key)
    return data
