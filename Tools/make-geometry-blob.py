#!/usr/bin/env python3
"""Writes the geometry file of a static mesh asset (docs/assets.md, "Geometry files").

Usage: make-geometry-blob.py INPUT.json OUTPUT.bin

INPUT holds "vertices" (x, y, z, x, y, z, ...) and "triangles" (three vertex indices each), the
same members a static mesh asset may carry inline. OUTPUT is the "UGEO" version 1 file that the
asset then names in "geometry".
"""
import json
import struct
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as source:
        data = json.load(source)
    vertices = data["vertices"]
    triangles = data["triangles"]
    if len(vertices) % 3 or len(triangles) % 3:
        sys.exit("vertices come in threes of numbers and triangles in threes of indices")
    count = len(vertices) // 3
    if any(not isinstance(i, int) or i < 0 or i >= count for i in triangles):
        sys.exit("every triangle index must be a vertex index")
    with open(sys.argv[2], "wb") as target:
        target.write(b"UGEO")
        target.write(struct.pack("<III", 1, count, len(triangles) // 3))
        target.write(struct.pack("<%df" % len(vertices), *vertices))
        target.write(struct.pack("<%dI" % len(triangles), *triangles))


if __name__ == "__main__":
    main()
