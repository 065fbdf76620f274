#!/usr/bin/env python3
"""Writes the content of the three zones (Rovidez, Zevezazo, Dora) from the tables in this file.

Everything is computed with integers (heights in tenths of a centimetre, positions in whole
centimetres), so every run on every machine writes the same bytes.

    make-zones.py --out DIR              every file, under DIR (a content folder)
    make-zones.py --out DIR --binary     only the large binary files (height maps and grids)
    make-zones.py --out DIR --text       only the text files (the ones kept in the repository)
    make-zones.py --verify DIR           writes everything into a temporary folder and compares
                                         it byte for byte with DIR; lists files of DIR that the
                                         generator owns but no longer writes

What it writes (docs/content.md has the details):
    Terrain/<Map>.json, <Map>.r16, <Map>.nav, <Map>Objects.json, <Map>Spawns.json
    Generated/<Map>/SM_*.json, Generated/<Map>/Materials/*.json
    Generated/Monsters/MON_*/...   monster rigs and clips named by the spawn tables
    Generated/NpcRigs/SK_NPC_*/... NPC rigs and idle clips named by Rules/Npcs.json
"""
import json
import math
import os
import struct
import sys

from contentgen import compare, files_under, mix, png, report, write_all
from contentrigs import (humanoid_bones, humanoid_clip, humanoid_figure, monster_bones, monster_clip, monster_figure,
                         sample_tracks)

SIZE = 513  # height samples per side
CELL_CM = 200  # distance between samples
SECTIONS = 4  # terrain mesh sections per side
NAV_SIDE = 1024  # navigation cells per side (100 cm each, covering the same 102,400 cm)
NAV_CELL = 100
EXTENT = (SIZE - 1) * CELL_CM

# Navigation flags. Common monsters carry the blocked mask 17 (both bits).
NAV_WALL = 0x01  # map border, buildings, pillars
NAV_TOWN = 0x10  # towns and portal places: no monster walks in
NAV_WATER = 0x4000  # kept for other masks; common monsters may enter

CLIPS = ["STD", "WLK", "RUN", "ATK", "HIT", "DIE"]
CLIP_LENGTHS = {"STD": 2.0, "WLK": 1.2, "RUN": 0.8, "ATK": 1.0, "HIT": 0.5, "DIE": 1.5}

# Monster kinds by id: name, asset, level, life, damage, prana, gold, respawn, chase factor.
MONSTERS = {
    2001: ("Vasabhum", "SK_MON_Vasabhum", 1, 60, (3, 6), 12, 5, (10, 20), 2),
    2002: ("Varaha", "SK_MON_Varaha", 3, 110, (5, 9), 20, 8, (10, 20), 2),
    2005: ("Kuchura", "SK_MON_Kuchura", 5, 180, (8, 13), 34, 12, (12, 24), 2),
    2014: ("Dhvaja", "SK_MON_Dhvaja", 8, 320, (12, 19), 60, 18, (15, 30), 3),
    2957: ("Libertine", "SK_MON_Libertine", 20, 2400, (40, 60), 600, 200, (60, 90), 3),
    2034: ("Tarantula", "SK_MON_Tarantula", 12, 520, (18, 27), 95, 25, (15, 30), 3),
    2046: ("Kalika", "SK_MON_Kalika", 15, 700, (22, 33), 130, 31, (15, 30), 3),
    2051: ("Vrischika", "SK_MON_Vrischika", 18, 900, (27, 40), 170, 38, (18, 36), 3),
    2071: ("Bhuta", "SK_MON_Bhuta", 21, 1150, (32, 47), 215, 44, (18, 36), 3),
    2090: ("Garuli", "SK_MON_Garuli", 24, 1400, (36, 54), 260, 50, (20, 40), 4),
    2102: ("Tiger", "SK_MON_Tiger", 27, 1700, (41, 61), 310, 57, (20, 40), 4),
    2137: ("Rksha", "SK_MON_Rksha", 30, 2050, (46, 68), 370, 64, (20, 40), 4),
    2354: ("Naraka", "SK_MON_Naraka", 33, 2400, (51, 76), 430, 71, (25, 50), 4),
    2474: ("Yaksini", "SK_MON_Yaksini", 36, 2800, (56, 84), 500, 78, (25, 50), 4),
    2626: ("Pisaca", "SK_MON_Pisaca", 39, 3250, (61, 92), 570, 85, (25, 50), 4),
    2959: ("Kabandha", "SK_MON_Kabandha", 42, 3700, (66, 99), 650, 92, (30, 60), 5),
}

# Rigs of monsters that no spawn table places yet (summons and the asset cases name them).
EXTRA_MONSTER_ASSETS = ["SK_MON_Mlecchas_Karmana", "SK_MON_Varaha_Raja"]

NPC_MODELS = ["NPC_Rovidez_guard", "NPC_K1_Hunter", "NPC_K1_Master", "NPC_Zevezazo_chiefguard", "NPC_K2_Monk"]

# The three zones. Places are in world centimetres; heights in centimetres.
ZONES = [
    {
        "map": "Rovidez",
        "zone": 1,
        "seed": 11,
        "base": 600,
        "spawn": (51000, -77000),
        "tint": [0.42, 0.55, 0.3, 1],
        "sky": [0.45, 0.62, 0.9, 1],
        # (x, y, radius, falloff, height): ground levelled for a town, an altar or an arena.
        "flats": [(52000, -79100, 6000, 4000, 900), (51180, -38280, 2500, 3000, 200)],
        # (x, y, radius): circles no common monster enters.
        "towns": [(52000, -79100, 7000)],
        # Circles kept free of trees and spawn points (arena and its surroundings).
        "clear": [(51180, -38280, 3200)],
        "monsters": [2001, 2002, 2005, 2014],
        "groups": 60,
        "count": 20,
        "trees": 420,
    },
    {
        "map": "Zevezazo",
        "zone": 2,
        "seed": 23,
        "base": 1000,
        "spawn": (13800, -56400),
        "tint": [0.5, 0.48, 0.33, 1],
        "sky": [0.55, 0.6, 0.8, 1],
        "flats": [(13000, -53000, 5000, 4000, 1200), (40900, -86600, 3000, 3000, 1500)],
        "towns": [(13000, -53000, 6000), (40900, -86600, 3500)],
        "clear": [],
        "monsters": [2034, 2046, 2051, 2071, 2090],
        "groups": 520,
        "count": 1,
        "trees": 320,
    },
    {
        "map": "Dora",
        "zone": 7,
        "seed": 37,
        "base": 500,
        "spawn": (43000, -38500),
        "tint": [0.35, 0.5, 0.32, 1],
        "sky": [0.5, 0.66, 0.92, 1],
        "flats": [(43000, -36000, 5000, 4000, 600), (72600, -43400, 2500, 3000, 800)],
        "towns": [(43000, -36000, 6000), (72600, -43400, 3200)],
        "clear": [],
        "monsters": [2102, 2137, 2354, 2474, 2626, 2959],
        "groups": 120,
        "count": 3,
        "trees": 360,
    },
]


# --- deterministic numbers -------------------------------------------------------------------


def lattice_noise(seed, spacing, amplitude):
    """Smooth value noise over the whole grid, in tenths of a centimetre: lattice values every
    `spacing` samples, blended with the integer smoothstep f * f * (3 * spacing - 2 * f)."""
    cube = spacing ** 3
    cells = (SIZE - 1) // spacing + 2
    value = [[mix(seed, spacing, a, b) % (2 * amplitude + 1) - amplitude for a in range(cells)] for b in range(cells)]
    weight = [f * f * (3 * spacing - 2 * f) for f in range(spacing)]
    out = []
    for row in range(SIZE):
        j, fy = divmod(row, spacing)
        sy = weight[fy]
        near, far = value[j], value[j + 1]
        line = []
        for column in range(SIZE):
            i, fx = divmod(column, spacing)
            sx = weight[fx]
            top = near[i] * (cube - sx) + near[i + 1] * sx
            bottom = far[i] * (cube - sx) + far[i + 1] * sx
            line.append((top * (cube - sy) + bottom * sy) // (cube * cube))
        out.append(line)
    return out


def compute_heights(zone):
    """The height of every sample in tenths of a centimetre, rows from Y = 0."""
    broad = lattice_noise(zone["seed"], 64, 4000)
    fine = lattice_noise(zone["seed"] + 1, 16, 600)
    grid = []
    for row in range(SIZE):
        y = -row * CELL_CM
        line = []
        for column in range(SIZE):
            h = zone["base"] * 10 + broad[row][column] + fine[row][column]
            x = column * CELL_CM
            for fx, fy, radius, falloff, level in zone["flats"]:
                d2 = (x - fx) ** 2 + (y - fy) ** 2
                if d2 <= radius * radius:
                    h = level * 10
                elif d2 < (radius + falloff) ** 2:
                    d = math.isqrt(d2)
                    h = (h * (d - radius) + level * 10 * (radius + falloff - d)) // falloff
            line.append(max(0, min(65535, h)))
        grid.append(line)
    return grid


_HEIGHTS = {}


def heights(zone):
    if zone["map"] not in _HEIGHTS:
        _HEIGHTS[zone["map"]] = compute_heights(zone)
    return _HEIGHTS[zone["map"]]


def ground_cm(grid, x, y):
    """The terrain height (cm, rounded down) at a point on a sample: x and y multiples of CELL_CM."""
    return grid[-y // CELL_CM][x // CELL_CM] // 10


def inside(circles, x, y, margin=0):
    return any((x - cx) ** 2 + (y - cy) ** 2 <= (r + margin) ** 2 for cx, cy, r in circles)


# --- meshes ----------------------------------------------------------------------------------


class Mesh:
    def __init__(self):
        self.vertices = []
        self.triangles = []
        # (material slot, first triangle) of each run of triangles; "Main" until use() says other.
        self.runs = [("Main", 0)]

    def use(self, slot):
        """The triangles from here on are drawn with the zone's material of that name."""
        first = len(self.triangles) // 3
        self.runs = [run for run in self.runs if run[1] < first] + [(slot, first)]

    def quad(self, a, b, c, d):
        """Corners a, b, c, d run counter-clockwise seen from the front; the triangles are wound
        clockwise seen from there (the engine's order)."""
        base = len(self.vertices)
        self.vertices += [a, b, c, d]
        self.triangles += [base, base + 2, base + 1, base, base + 3, base + 2]

    def box(self, lo, hi):
        (x0, y0, z0), (x1, y1, z1) = lo, hi
        self.quad((x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1))  # top
        self.quad((x0, y1, z0), (x1, y1, z0), (x1, y0, z0), (x0, y0, z0))  # bottom
        self.quad((x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1))  # +X
        self.quad((x0, y1, z0), (x0, y0, z0), (x0, y0, z1), (x0, y1, z1))  # -X
        self.quad((x1, y1, z0), (x0, y1, z0), (x0, y1, z1), (x1, y1, z1))  # +Y
        self.quad((x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1))  # -Y

    def prism(self, lo, hi, ridge):
        """A roof: a ridge along X at height `ridge` over the rectangle lo..hi (z of lo)."""
        (x0, y0, z0), (x1, y1, _) = lo, hi
        ym = (y0 + y1) // 2
        self.quad((x0, y0, z0), (x1, y0, z0), (x1, ym, ridge), (x0, ym, ridge))
        self.quad((x1, y1, z0), (x0, y1, z0), (x0, ym, ridge), (x1, ym, ridge))
        base = len(self.vertices)
        self.vertices += [(x0, y0, z0), (x0, ym, ridge), (x0, y1, z0), (x1, y1, z0), (x1, ym, ridge), (x1, y0, z0)]
        self.triangles += [base, base + 1, base + 2, base + 3, base + 4, base + 5]

    def octahedron(self, centre, radius, height):
        cx, cy, cz = centre
        top, bottom = (cx, cy, cz + height), (cx, cy, cz - height)
        ring = [(cx + radius, cy, cz), (cx, cy + radius, cz), (cx - radius, cy, cz), (cx, cy - radius, cz)]
        for k in range(4):
            a, b = ring[k], ring[(k + 1) % 4]
            base = len(self.vertices)
            self.vertices += [a, b, top, b, a, bottom]
            self.triangles += [base, base + 2, base + 1, base + 3, base + 5, base + 4]

    def asset(self, materials):
        """The static mesh; materials maps a slot name of use() to its material's object path."""
        flat = [v for vertex in self.vertices for v in vertex]
        slots = []
        for slot, _ in self.runs:
            if slot not in slots:
                slots.append(slot)
        asset = {
            "class": "StaticMesh",
            "materials": [{"slot": "M_" + slot, "material": materials[slot]} for slot in slots],
            "collision": {"traceFlag": "UseComplexAsSimple"},
        }
        if len(slots) > 1:
            ends = [first for _, first in self.runs[1:]] + [len(self.triangles) // 3]
            asset["sections"] = [{"material": slots.index(slot), "first": first, "count": end - first}
                                 for (slot, first), end in zip(self.runs, ends)]
        asset["vertices"] = flat
        asset["triangles"] = self.triangles
        return asset


def altar_mesh():
    """The portal altar of Rovidez, centred on (55500, -79100, 900): a ramp rising 215 from
    X -1147 to X -700, then a floor 215 high up to X 1400, 1000 wide."""
    m = Mesh()
    x0, xr, x1, y0, y1, top, bottom = -1147, -700, 1400, -500, 500, 215, -50
    m.quad((xr, y0, top), (x1, y0, top), (x1, y1, top), (xr, y1, top))  # floor
    m.quad((x0, y0, 0), (xr, y0, top), (xr, y1, top), (x0, y1, 0))  # ramp
    m.quad((x0, y1, bottom), (x1, y1, bottom), (x1, y0, bottom), (x0, y0, bottom))  # underside
    m.quad((x1, y0, bottom), (x1, y1, bottom), (x1, y1, top), (x1, y0, top))  # far end
    m.quad((x0, y1, bottom), (x0, y0, bottom), (x0, y0, 0), (x0, y1, 0))  # foot of the ramp
    for y, sign in ((y0, -1), (y1, 1)):
        # The two sides: the ramp's triangle over a rectangle down to the underside.
        side = [(x0, y, bottom), (x1, y, bottom), (x1, y, top), (xr, y, top), (x0, y, 0)]
        if sign > 0:
            side.reverse()
        base = len(m.vertices)
        m.vertices += side
        m.triangles += [base, base + 2, base + 1, base, base + 3, base + 2, base, base + 4, base + 3]
    return m


def tree_mesh():
    m = Mesh()
    m.use("Bark")
    m.box((-30, -30, 0), (30, 30, 420))
    m.use("Leaves")
    m.box((-220, -220, 380), (220, 220, 820))
    return m


def house_mesh(width, depth, wall):
    m = Mesh()
    m.box((-width // 2, -depth // 2, -20), (width // 2, depth // 2, wall))
    m.use("Roof")
    m.prism((-width // 2 - 40, -depth // 2 - 40, wall), (width // 2 + 40, depth // 2 + 40, wall), wall + depth // 2)
    return m


def box_mesh(lo, hi):
    m = Mesh()
    m.box(lo, hi)
    return m


# --- per-zone content ------------------------------------------------------------------------


def zone_objects(zone, grid):
    """The zone's static meshes: {asset: (mesh, collision, [(x, y, z, yaw quadrant), ...])}."""
    name = zone["map"]
    objects = {}
    if name == "Rovidez":
        objects["SM_Rovidez_k01_re_man_refineplaza_01"] = (
            box_mesh((-2500, -2500, -300), (2500, 2500, 215)), True, [(49800, -79100, 700, 0)])
        objects["SM_Rovidez_k01_re_areapotal_01"] = (altar_mesh(), True, [(55500, -79100, 900, 0)])
        objects["SM_Rovidez_k01_re_areapotal_crystal_01"] = (
            Mesh(), False, [(56180, -79100, 1215, 0)])
        objects["SM_Rovidez_k01_re_areapotal_crystal_01"][0].use("Crystal")
        objects["SM_Rovidez_k01_re_areapotal_crystal_01"][0].octahedron((0, 0, 0), 40, 90)
        objects["SM_Rovidez_k01_re_fi_fightsite_01"] = (
            box_mesh((-1200, -1200, -50), (1200, 1200, 270)), True, [(51180, -38280, 200, 0)])
        objects["SM_Rovidez_k01_re_fi_pillar_01"] = (
            box_mesh((-100, -100, 0), (100, 100, 800)), True, [(51000, -38300, 470, 0)])
        objects["SM_Rovidez_k01_re_house_01"] = (
            house_mesh(800, 600, 500), True,
            [(47000, -74600, 900, 0), (53000, -74200, 900, 1), (46800, -83800, 900, 0), (53400, -84200, 900, 1)])
    elif name == "Zevezazo":
        objects["SM_Zevezazo_r02_Str_sham_in_gate_01"] = (
            house_mesh(1200, 400, 700), True, [(16400, -53000, 1200, 1)])
        objects["SM_Zevezazo_r02_Str_house_01"] = (
            house_mesh(700, 600, 450), True, [(10600, -55600, 1200, 0), (15600, -49400, 1200, 1)])
        objects["SM_Zevezazo_r02_Str_castle_01"] = (
            house_mesh(1600, 1200, 900), True, [(40900, -84200, 1500, 0)])
    else:
        objects["SM_Dora_c01_S_deva_temple_01"] = (
            house_mesh(1400, 1000, 800), True, [(46400, -33200, 600, 0)])
        objects["SM_Dora_c01_S_house_01"] = (
            house_mesh(700, 600, 450), True, [(40200, -38800, 600, 1), (45600, -38600, 600, 0)])
        objects["SM_Dora_c01_S_shrine_01"] = (house_mesh(500, 500, 350), True, [(73600, -42000, 800, 0)])

    trees = []
    k = 0
    while len(trees) < zone["trees"] and k < zone["trees"] * 20:
        h = mix(zone["seed"], 777, k)
        k += 1
        x = 10 + (h % 496)
        y = 10 + ((h >> 9) % 496)
        wx, wy = x * CELL_CM, -y * CELL_CM
        if inside(zone["towns"], wx, wy, 1500) or inside(zone["clear"], wx, wy, 500):
            continue
        trees.append((wx, wy, ground_cm(grid, wx, wy) - 20, (h >> 20) % 4))
    objects["SM_%s_tree_01" % name] = (tree_mesh(), True, trees)
    return objects


def quaternion(quadrant):
    """Yaw by quarter turns as a quaternion (x, y, z, w) with exact entries."""
    half = 0.7071067811865476
    return [(0, 0, 0, 1), (0, 0, half, half), (0, 0, 1, 0), (0, 0, -half, half)][quadrant]


def objects_document(zone, objects):
    meshes = []
    for asset, (_, collision, placements) in objects.items():
        instances = [[x, y, z, *quaternion(q), 1, 1, 1] for x, y, z, q in placements]
        meshes.append({"asset": asset, "collision": collision, "instances": instances})
    return {"meshes": meshes}


def nav_flags(zone, objects):
    """The grid, row 0 farthest along negative Y (Y from -102400 to -102300)."""
    walls = []
    for asset, (_, collision, placements) in objects.items():
        if collision and "tree" not in asset.lower():
            reach = 1300 if "plaza" in asset or "fightsite" in asset or "areapotal" in asset else 900
            if "pillar" in asset:
                reach = 120
            walls += [(x, y, reach) for x, y, _, _ in placements if "fightsite" not in asset]
    water = [(mix(zone["seed"], 55, n) % 90000 + 6000, -(mix(zone["seed"], 56, n) % 90000 + 6000), 1500)
             for n in range(6)]
    flags = [bytearray(2 * NAV_SIDE) for _ in range(NAV_SIDE)]

    def mark(row, first, last, flag):
        """Sets flag on the cells first..last of a row (clamped to the grid)."""
        cells = flags[row]
        for column in range(max(first, 0), min(last, NAV_SIDE - 1) + 1):
            cells[2 * column] |= flag & 0xFF
            cells[2 * column + 1] |= flag >> 8

    def mark_circles(circles, flag):
        # A cell is inside when its centre is: centre (column * 100 + 50, (row - 1024) * 100 + 50).
        for cx, cy, radius in circles:
            for row in range(NAV_SIDE):
                dy = (row - NAV_SIDE) * NAV_CELL + NAV_CELL // 2 - cy
                if dy * dy > radius * radius:
                    continue
                half = math.isqrt(radius * radius - dy * dy)
                # Columns whose centre x satisfies |x - cx| <= half.
                first = -((-(cx - half - NAV_CELL // 2)) // NAV_CELL)
                last = (cx + half - NAV_CELL // 2) // NAV_CELL
                mark(row, first, last, flag)

    for row in range(NAV_SIDE):
        if row < 4 or row >= NAV_SIDE - 4:
            mark(row, 0, NAV_SIDE - 1, NAV_WALL)
        else:
            mark(row, 0, 3, NAV_WALL)
            mark(row, NAV_SIDE - 4, NAV_SIDE - 1, NAV_WALL)
    mark_circles(zone["towns"], NAV_TOWN)
    mark_circles(walls, NAV_WALL)
    mark_circles(water, NAV_WATER)
    rows = [bytes(cells) for cells in flags]
    return b"VNAV" + struct.pack("<III", 1, NAV_SIDE, NAV_SIDE) + b"".join(rows)


def spawn_document(zone, objects):
    """Groups on a jittered lattice of points away from towns, arenas and buildings."""
    name, kinds = zone["map"], zone["monsters"]
    candidates = []
    step = 4000 if zone["groups"] > 200 else 8000
    for gy in range(6000, EXTENT - 5000, step):
        for gx in range(6000, EXTENT - 5000, step):
            h = mix(zone["seed"], 99, gx, gy)
            x = gx + h % 1601 - 800
            y = -(gy + (h >> 11) % 1601 - 800)
            if inside(zone["towns"], x, y, 3000) or inside(zone["clear"], x, y, 2500):
                continue
            candidates.append((x, y))
    candidates.sort(key=lambda p: mix(zone["seed"], 7, p[0], p[1]))
    groups = []
    for g in range(zone["groups"]):
        monster = kinds[g % len(kinds)]
        label, asset, level, hp, damage, prana, gold, respawn, run = MONSTERS[monster]
        picks = [candidates[(g + n * zone["groups"]) % len(candidates)] for n in range(2)]
        radius = 1500 if zone["count"] > 1 else 1000
        groups.append({
            "monster": monster, "name": label, "asset": asset, "count": zone["count"], "level": level,
            "hp": hp, "damage": list(damage), "prana": prana, "gold": gold, "respawn": list(respawn),
            "run": run, "blockedMask": 17, "points": [[x, y, radius] for x, y in picks]})
    if name == "Rovidez":
        label, asset, level, hp, damage, prana, gold, respawn, run = MONSTERS[2957]
        groups.append({
            "monster": 2957, "name": label, "asset": asset, "count": 1, "level": level, "hp": hp,
            "damage": list(damage), "prana": prana, "gold": gold, "respawn": list(respawn), "run": run,
            "blockedMask": 17, "points": [[51500, -38000, 200]]})
    return {"schema_version": 1, "zone": zone["zone"], "spawns": groups}


# --- writing ---------------------------------------------------------------------------------


def dump(document, one_per_line=None):
    """JSON with tabs; the members named in one_per_line keep each element on one line."""
    if one_per_line is None:
        return json.dumps(document, indent="\t") + "\n"
    lines = ["{"]
    keys = list(document.keys())
    for n, key in enumerate(keys):
        value = document[key]
        end = "," if n + 1 < len(keys) else ""
        if key == one_per_line:
            lines.append("\t%s: [" % json.dumps(key))
            for m, element in enumerate(value):
                lines.append("\t\t%s%s" % (json.dumps(element, separators=(", ", ": ")), "," if m + 1 < len(value) else ""))
            lines.append("\t]" + end)
        else:
            lines.append("\t%s: %s%s" % (json.dumps(key), json.dumps(value), end))
    lines.append("}")
    return "\n".join(lines) + "\n"


def dump_mesh(asset):
    """A static mesh with one vertex or triangle per line."""
    v, t = asset["vertices"], asset["triangles"]
    head = {k: asset[k] for k in ("class", "materials", "collision", "sections") if k in asset}
    text = json.dumps(head, indent="\t")[:-2] + ",\n"
    text += "\t\"vertices\": [\n" + ",\n".join(
        "\t\t%d, %d, %d" % tuple(v[i:i + 3]) for i in range(0, len(v), 3)) + "\n\t],\n"
    text += "\t\"triangles\": [\n" + ",\n".join(
        "\t\t%d, %d, %d" % tuple(t[i:i + 3]) for i in range(0, len(t), 3)) + "\n\t]\n}\n"
    return text


# Monsters' body plans (contentrigs.monster_bones); the rest walk on two legs.
MONSTER_PLANS = {"SK_MON_Vasabhum": "quadruped", "SK_MON_Varaha": "quadruped", "SK_MON_Kuchura": "quadruped",
                 "SK_MON_Tiger": "quadruped", "SK_MON_Rksha": "quadruped", "SK_MON_Varaha_Raja": "quadruped",
                 "SK_MON_Tarantula": "crawler", "SK_MON_Vrischika": "crawler", "SK_MON_Kalika": "crawler"}
MONSTER_HEIGHT = 160
NPC_HEIGHT = 180


def monster_colour(name):
    h = mix(*[ord(c) for c in name])
    return [round((60 + h % 150) / 255, 3), round((50 + (h >> 8) % 130) / 255, 3), round((40 + (h >> 16) % 110) / 255, 3), 1]


def rig_files(folder, name, clips, humanoid):
    """A skeleton, a skeletal mesh (with its material) and its clips: {relative path: text}.
    Monsters are shaped by their plan, NPCs are robed figures."""
    skeleton = "SKEL_" + name[3:] if name.startswith("SK_") else "SKEL_" + name
    root = "/Game/Generated/" + folder
    skeleton_path = "%s/%s.%s" % (root, skeleton, skeleton)
    bones = rig_bones(name, humanoid)
    index = {bone: n for n, (bone, _, _) in enumerate(bones)}
    files = {}
    files["Generated/%s/%s.json" % (folder, skeleton)] = dump({"class": "Skeleton", "bones": [
        dict({"name": bone}, **({"parent": index[parent], "location": location} if parent else {}))
        for bone, parent, location in bones]})
    slots = rig_slots(name, humanoid)
    height = NPC_HEIGHT if humanoid else MONSTER_HEIGHT
    files["Generated/%s/%s.json" % (folder, name)] = dump({
        "class": "SkeletalMesh", "skeleton": skeleton_path,
        "bounds": {"min": [-60, -60, 0], "max": [60, 60, height]},
        "materials": [{"slot": slot, "material": "%s/%s.%s" % (root, slot, slot)} for slot, _ in slots],
        "render": name + ".bin"})
    for slot, colour in slots:
        files["Generated/%s/%s.json" % (folder, slot)] = dump({
            "class": "Material", "scalars": {"Roughness": 0.8}, "vectors": {"BaseColor": colour}})
    for clip in clips:
        files["Generated/%s/%s%s.json" % (folder, name, clip)] = dump({
            "class": "AnimSequence", "skeleton": skeleton_path, "length": CLIP_LENGTHS.get(clip, 2.0),
            "tracks": "%s%s.bin" % (name, clip)})
    return files


def rig_bones(name, humanoid):
    return humanoid_bones(NPC_HEIGHT) if humanoid else monster_bones(MONSTER_PLANS.get(name, "biped"), MONSTER_HEIGHT)


def rig_slots(name, humanoid):
    """[(material slot, colour)]: an NPC's robe, skin and hair; a monster's hide."""
    if humanoid:
        return [("M_" + name, monster_colour(name)), ("M_%s_Skin" % name, [0.78, 0.6, 0.48, 1]),
                ("M_%s_Hair" % name, [0.16, 0.12, 0.1, 1])]
    return [("M_" + name, monster_colour(name))]


def rig_binaries(folder, name, clips, humanoid):
    """The rig's render geometry and its clips' bone tracks."""
    bones = rig_bones(name, humanoid)
    slots = [slot for slot, _ in rig_slots(name, humanoid)]
    if humanoid:
        robe, skin, hair = slots
        regions = {"up": robe, "down": robe, "hand": skin, "feet": robe, "body": skin, "face": skin, "hair": hair}
        mesh = humanoid_figure(bones, NPC_HEIGHT, regions, [(robe, "Skirt")])
    else:
        mesh = monster_figure(MONSTER_PLANS.get(name, "biped"), bones, slots[0])
    files = {"Generated/%s/%s.bin" % (folder, name): mesh.geometry(slots)}
    for clip in clips:
        length = CLIP_LENGTHS.get(clip, 2.0)
        if humanoid:
            sample, looping = humanoid_clip("STD" if clip == "IDL" else clip, NPC_HEIGHT)
        else:
            sample, looping = monster_clip(MONSTER_PLANS.get(name, "biped"), clip, bones)
        files["Generated/%s/%s%s.bin" % (folder, name, clip)] = sample_tracks(bones, length, sample, looping)
    return files


def rigs():
    """(folder, asset, clips, humanoid) of every monster and NPC rig."""
    out = [("Monsters/" + asset[3:], asset, CLIPS, False)
           for asset in [MONSTERS[monster][1] for monster in sorted(MONSTERS)] + EXTRA_MONSTER_ASSETS]
    return out + [("NpcRigs/SK_NPC_" + model, "SK_NPC_" + model, ["IDL"], True) for model in NPC_MODELS]


# --- materials and their images --------------------------------------------------------------------

# The zone's materials: name -> (texture or None, material members). Meshes name them by the slot
# of Mesh.use(); the ground's section instances take "Terrain".
def zone_materials(zone):
    tint = zone["tint"]
    return {
        "Main": ("Stone", {"scalars": {"Roughness": 0.8, "UVScale": 0.5}, "vectors": {"BaseColor": [0.85, 0.82, 0.76, 1]}}),
        "Roof": ("Roof", {"scalars": {"Roughness": 0.7, "UVScale": 0.5}, "vectors": {"BaseColor": [0.75, 0.42, 0.3, 1]}}),
        "Bark": ("Bark", {"scalars": {"Roughness": 0.9}, "vectors": {"BaseColor": [0.55, 0.42, 0.3, 1]}}),
        "Leaves": ("Leaves", {"scalars": {"Roughness": 0.9, "UVScale": 0.5}, "vectors": {"BaseColor": [0.8, 0.95, 0.7, 1]}}),
        "Crystal": (None, {"blendMode": "Translucent", "scalars": {"Opacity": 0.7, "Roughness": 0.1},
                           "vectors": {"BaseColor": [0.5, 0.9, 1.0, 1], "Emissive": [0.2, 0.6, 0.8, 1]}}),
        "Terrain": ("Grass", {"scalars": {"Roughness": 0.9, "UVScale": 48}, "vectors": {"BaseColor": tint}}),
        # The sky is its own colour, whatever the sun does, and is seen from inside.
        "Sky": (None, {"shadingModel": "Unlit", "twoSided": True, "vectors": {"BaseColor": zone["sky"]}}),
    }


def texture_image(kind, seed):
    """A 32 by 32 tile that repeats without a seam: stone blocks, roof tiles, bark, leaves, grass.
    The grain is faint, so that a view moved by less than a pixel changes little of it."""
    def pixel(x, y):
        h = mix(seed, x, y) & 0xFF
        if kind == "Stone":
            mortar = y % 16 == 0 or (x + (8 if y // 16 else 0)) % 16 == 0
            v = 160 if mortar else 214 + h % 10
            return (v, v - 6, v - 14, 255)
        if kind == "Roof":
            edge = y % 8 == 7 or (x + 4 * (y // 8)) % 8 == 0
            v = 170 if edge else 220 + h % 10
            return (v, v * 3 // 4, v * 2 // 3, 255)
        if kind == "Bark":
            v = 170 + (mix(seed, x // 4) & 0x1F) - (24 if x % 8 == 0 else 0) + h % 8
            return (v, v * 4 // 5, v * 3 // 5, 255)
        if kind == "Leaves":
            v = 170 + h % 24
            return (v * 2 // 3, v, v // 2, 255)
        v = 200 + h % 12  # grass
        return (v * 3 // 4, v, v // 2, 255)
    return png(32, 32, pixel)


def material_files(zone):
    name = zone["map"]
    root = "/Game/Generated/%s/Materials" % name
    files = {}
    for material, (texture, members) in zone_materials(zone).items():
        document = {"class": "Material"}
        document.update(members)
        if texture:
            document["textures"] = {"BaseColorTexture": "%s/T_%s_%s.T_%s_%s" % (root, name, texture, name, texture)}
            files["Generated/%s/Materials/T_%s_%s.json" % (name, name, texture)] = dump(
                {"class": "Texture2D", "source": "T_%s_%s.png" % (name, texture)})
        files["Generated/%s/Materials/M_%s_%s.json" % (name, name, material)] = dump(document)
    return files


def material_paths(zone):
    root = "/Game/Generated/%s/Materials" % zone["map"]
    return {material: "%s/M_%s_%s.M_%s_%s" % (root, zone["map"], material, zone["map"], material)
            for material in zone_materials(zone)}


def text_files():
    files = {}
    for zone in ZONES:
        name = zone["map"]
        grid = heights(zone)
        spawn_x, spawn_y = zone["spawn"]
        files["Terrain/%s.json" % name] = dump({
            "size": SIZE, "sectionsPerSide": SECTIONS, "minHeight": 0, "maxHeight": 6553.5,
            "cellCm": CELL_CM, "cmPerUnit": 1, "spawnX": spawn_x, "spawnY": spawn_y})
        objects = zone_objects(zone, grid)
        files["Terrain/%sObjects.json" % name] = dump(objects_document(zone, objects))
        files["Terrain/%sSpawns.json" % name] = dump(spawn_document(zone, objects), "spawns")
        root = "/Game/Generated/" + name
        files.update(material_files(zone))
        for section in range(SECTIONS * SECTIONS):
            files["Generated/%s/Materials/MI_T_%s_section%d.json" % (name, name, section)] = dump({
                "class": "MaterialInstance",
                "parent": "%s/Materials/M_%s_Terrain.M_%s_Terrain" % (root, name, name),
                "scalars": {"Section": section}})
        for asset, (mesh, _, _) in objects.items():
            files["Generated/%s/%s.json" % (name, asset)] = dump_mesh(mesh.asset(material_paths(zone)))
    for folder, asset, clips, humanoid in rigs():
        files.update(rig_files(folder, asset, clips, humanoid))
    return files


def binary_files():
    files = {}
    for zone in ZONES:
        name = zone["map"]
        grid = heights(zone)
        files["Terrain/%s.r16" % name] = b"".join(struct.pack("<%dH" % SIZE, *row) for row in grid)
        files["Terrain/%s.nav" % name] = nav_flags(zone, zone_objects(zone, grid))
        for material, (texture, _) in zone_materials(zone).items():
            if texture:
                files["Generated/%s/Materials/T_%s_%s.png" % (name, name, texture)] = texture_image(texture, zone["seed"])
    for folder, asset, clips, humanoid in rigs():
        files.update(rig_binaries(folder, asset, clips, humanoid))
    return files


def owned_files(content):
    """Files of a content folder that the generator owns."""
    owned = set()
    for zone in ZONES:
        name = zone["map"]
        for suffix in (".json", ".r16", ".nav", "Objects.json", "Spawns.json"):
            if os.path.exists(os.path.join(content, "Terrain", name + suffix)):
                owned.add("Terrain/" + name + suffix)
        folders = ["Generated/" + name] + ["Generated/Monsters/" + MONSTERS[m][1][3:] for m in MONSTERS]
        folders += ["Generated/Monsters/" + asset[3:] for asset in EXTRA_MONSTER_ASSETS]
        folders += ["Generated/NpcRigs/SK_NPC_" + model for model in NPC_MODELS]
        owned |= files_under(content, folders)
    return owned


def verify(content):
    files = dict(text_files())
    files.update(binary_files())
    return report(compare(content, files, owned_files(content)), len(files))


def main(argv):
    if len(argv) == 2 and argv[0] == "--verify":
        return verify(argv[1])
    if len(argv) >= 2 and argv[0] == "--out":
        mode = argv[2] if len(argv) > 2 else "--all"
        files = {}
        if mode in ("--all", "--text"):
            files.update(text_files())
        if mode in ("--all", "--binary"):
            files.update(binary_files())
        write_all(argv[1], files)
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
