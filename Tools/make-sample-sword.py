#!/usr/bin/env python3
"""Writes the sample two-handed sword Content/Characters/Weapons/WPN_15th_Sword2H.bin.

A flat-shaded blade, guard and grip made of subdivided boxes along +Z, in the weapon mesh format:
counts, positions, normals, texture coordinates, indices (little-endian). Triangles are wound so
that, seen from the side the normals point to, the corners run clockwise.
"""
import struct
import sys


def box(out, lo, hi, segments):
    """Appends the six faces of an axis-aligned box, the four long sides cut into segments along Z."""
    (x0, y0, z0), (x1, y1, z1) = lo, hi
    faces = [
        # normal, origin, edge along u, edge along v (u x v points along the normal)
        ((1, 0, 0), (x1, y0, z0), (0, y1 - y0, 0), (0, 0, z1 - z0), segments),
        ((-1, 0, 0), (x0, y1, z0), (0, y0 - y1, 0), (0, 0, z1 - z0), segments),
        ((0, 1, 0), (x1, y1, z0), (x0 - x1, 0, 0), (0, 0, z1 - z0), segments),
        ((0, -1, 0), (x0, y0, z0), (x1 - x0, 0, 0), (0, 0, z1 - z0), segments),
        ((0, 0, 1), (x0, y0, z1), (x1 - x0, 0, 0), (0, y1 - y0, 0), 1),
        ((0, 0, -1), (x0, y1, z0), (x1 - x0, 0, 0), (0, y0 - y1, 0), 1),
    ]
    for normal, origin, u, v, cuts in faces:
        base = len(out["p"])
        for row in range(cuts + 1):
            for col in range(2):
                t = row / cuts
                out["p"].append(tuple(origin[k] + u[k] * col + v[k] * t for k in range(3)))
                out["n"].append(normal)
                out["uv"].append((float(col), t))
        for row in range(cuts):
            a, b = base + 2 * row, base + 2 * row + 1
            c, d = a + 2, b + 2
            # Counter-clockwise corners about the normal are a, b, d; clockwise is a, d, b.
            out["i"] += [a, d, b, a, c, d]


def main(path):
    mesh = {"p": [], "n": [], "uv": [], "i": []}
    box(mesh, (-1.2, -4.0, 22.0), (1.2, 4.0, 140.0), 60)  # blade
    box(mesh, (-2.5, -14.0, 19.0), (2.5, 14.0, 22.0), 4)  # guard
    box(mesh, (-1.8, -1.8, -8.0), (1.8, 1.8, 19.0), 8)  # grip
    data = struct.pack("<II", len(mesh["p"]), len(mesh["i"]) // 3)
    for p in mesh["p"]:
        data += struct.pack("<3f", *p)
    for n in mesh["n"]:
        data += struct.pack("<3f", *n)
    for uv in mesh["uv"]:
        data += struct.pack("<2f", *uv)
    data += struct.pack("<%dI" % len(mesh["i"]), *mesh["i"])
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "Content/Characters/Weapons/WPN_15th_Sword2H.bin")
