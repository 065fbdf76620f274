#!/usr/bin/env python3
"""Writes the intro hall behind the front end: its mesh list Content/UI/intro_hall_meshes.txt, one
static mesh per list entry in Content/Generated/ (inline boxes, whole centimetres, drawn flat with
texture coordinates projected on the box axes, docs/assets.md), the two lava materials (unlit,
glowing) and the hall's main material.

The hall is a placeholder of our own: a cavern floor, three walls, the dais with the three selection
pads (whose top is the characters' floor at 105.4), the creation dais, lava flows and crust on the
floor and the statue at the back. Names with "yong_02" are lava flows, "yong_03" lava crust and
"vishnu" statue parts, as the scene sorts them.

    python3 Tools/make-intro-hall.py --out Content      # write the files
    python3 Tools/make-intro-hall.py --verify Content   # compare with what is there
"""

import argparse
import json
import os
import sys

MAIN_MATERIAL = "/Game/Generated/M_IntroHall_Main.M_IntroHall_Main"

# name: (min, max) of one box, or a list of boxes.
HALL = [
    ("SM_Intro_floor_01", [((-900, -900, -20), (900, 900, 0))]),
    ("SM_Intro_wall_back_01", [((-900, 880, 0), (900, 940, 900))]),
    ("SM_Intro_wall_left_01", [((880, -900, 0), (940, 900, 900))]),
    ("SM_Intro_wall_right_01", [((-940, -900, 0), (-880, 900, 900))]),
    # The selection dais: its top is the pads' floor.
    ("SM_Intro_dais_01", [((-45, -40, 0), (45, 25, 105.4))]),
    # The creation spot's dais, a centimetre higher as the creation preview stands.
    ("SM_Intro_dais_02", [((165, -100, 0), (245, -20, 106.4))]),
    ("SM_Intro_yong_02_01", [((-600, 120, 0), (-150, 420, 2)), ((150, 120, 0), (600, 420, 2))]),
    ("SM_Intro_yong_03_01", [((-620, 100, 0), (620, 140, 4)), ((-620, 400, 0), (620, 440, 4))]),
    ("SM_Intro_vishnu_01", [((-70, 620, 0), (70, 720, 140)), ((-45, 640, 140), (45, 700, 520))]),
    ("SM_Intro_vishnu_02", [((-30, 650, 520), (30, 690, 600))]),
]

MATERIALS = {
    "M_IntroHall_Main": {"class": "Material", "vectors": {"BaseColor": [0.18, 0.16, 0.15, 1]}},
    "M_IntroLava_Flow": {
        "class": "Material",
        "shadingModel": "Unlit",
        "vectors": {"BaseColor": [1.0, 0.35, 0.05, 1], "Emissive": [4.0, 1.2, 0.2, 1]},
        "scalars": {"FlowSpeed": 0.08},
    },
    "M_IntroLava_Crust": {
        "class": "Material",
        "shadingModel": "Unlit",
        "vectors": {"BaseColor": [0.12, 0.05, 0.03, 1], "Emissive": [0.6, 0.15, 0.02, 1]},
    },
}

# The six faces of a box as corner indices (bit 0: max x, bit 1: max y, bit 2: max z), each face
# wound clockwise seen from outside.
FACES = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]


def number(value):
    return int(value) if float(value).is_integer() else value


def box_geometry(boxes):
    vertices, triangles = [], []
    for low, high in boxes:
        base = len(vertices) // 3
        for corner in range(8):
            point = [high[axis] if corner & (1 << axis) else low[axis] for axis in range(3)]
            vertices += [number(v) for v in point]
        for a, b, c, d in FACES:
            triangles += [base + a, base + b, base + c, base + a, base + c, base + d]
    return vertices, triangles


def mesh_file(boxes):
    vertices, triangles = box_geometry(boxes)
    return {
        "class": "StaticMesh",
        "materials": [{"slot": "M_Main", "material": MAIN_MATERIAL}],
        "collision": {"traceFlag": "UseComplexAsSimple"},
        "vertices": vertices,
        "triangles": triangles,
    }


def text(document):
    return json.dumps(document, indent="\t") + "\n"


def files():
    out = {"UI/intro_hall_meshes.txt": "".join(name + "\n" for name, _ in HALL)}
    for name, boxes in HALL:
        out["Generated/%s.json" % name] = text(mesh_file(boxes))
    for name, document in MATERIALS.items():
        out["Generated/%s.json" % name] = text(document)
    return out


def write(content):
    for relative, body in files().items():
        path = os.path.join(content, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="\n") as handle:
            handle.write(body)


def verify(content):
    problems = 0
    for relative, body in files().items():
        path = os.path.join(content, relative)
        try:
            with open(path, encoding="utf-8", newline="") as handle:
                same = handle.read() == body
        except OSError:
            same = False
        if not same:
            print("differs: " + relative)
            problems += 1
    return 1 if problems else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out")
    parser.add_argument("--verify")
    arguments = parser.parse_args()
    if arguments.verify:
        return verify(arguments.verify)
    if not arguments.out:
        parser.error("--out or --verify")
    write(arguments.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
