#!/usr/bin/env python3
"""Writes the character and interface content from the tables in this file: the eight tribe rigs
with their clips and materials, the appearance, armor, skill animation and skill effect catalogs,
the effect models, wing models, effect textures, skill sounds and the interface images.

Everything is placeholder art of our own (flat colours, simple shapes, short tones), computed with
integers wherever a file holds samples or pixels, so every run writes the same bytes.

    make-characters.py --out DIR            every file, under DIR (a content folder)
    make-characters.py --out DIR --binary   only the images and sounds (the build does this)
    make-characters.py --out DIR --text     only the text files (the ones kept in the repository)
    make-characters.py --verify DIR         writes everything into a temporary folder and compares
                                            it byte for byte with DIR; lists files of DIR that the
                                            generator owns but no longer writes

What it writes (docs/content.md has the details):
    Generated/CharacterRigs/<Tribe>/...     skeleton, rig SK_PC_<Tribe>, base, attack, stance and
                                            skill clips
    Generated/CharacterRigs/Materials/...   outfit, face, hair and armor materials
    Generated/Characters/Materials/...      the weapon material M_PC_Opaque
    Generated/Fx/...                        effect base materials, wing models, the model effect
    Rules/CharacterAppearance.json, Armor.json, ArmorTextures.json, SkillAnimations.json,
    Rules/SkillEffects.json, SkillEffectModels.json, and the "Wing" sockets of Rules/Weapons.json
    Characters/Fx/Models/<id>.json          effect models
    Characters/Armor/*.png, Characters/Fx/*.png, Characters/Fx/Audio/*/*.wav, UI/**/*.png,
    Characters/Weapons/WPN_15th_Sword2H.png (binary, written at build time)
"""
import json
import os
import re
import struct
import sys

from contentgen import (Y_AXIS, Z_AXIS, SkinnedMesh, compare, files_under, mix, png, quat, report, sin_deg, tracks_file,
                        write_all)
from contentrigs import (humanoid_bones, humanoid_clip, humanoid_figure, humanoid_sockets, sample_tracks,
                         world_positions)

TRIBES = ["Naga", "Asura", "Yaksa", "Deva", "Kimnara", "Rakshasa", "Gandharva", "Garuda"]
TRIBE_BITS = [1, 4, 16, 64, 2, 8, 32, 128]
# Short tribe prefixes of the original-phase clip names.
TRIBE_CODES = ["NAG", "ASU", "YAK", "DEV", "KIM", "RAK", "GAN", "GAR"]
# Height of each rig in centimetres, and its flat colours (skin, cloth, hair) as 0..255 RGB.
RIG_HEIGHT = [180, 186, 178, 182, 170, 176, 168, 172]
RIG_COLOURS = [
    ((196, 150, 120), (60, 90, 150), (40, 30, 25)),
    ((170, 120, 95), (140, 50, 40), (25, 20, 20)),
    ((190, 160, 110), (80, 120, 60), (90, 60, 30)),
    ((210, 180, 150), (200, 190, 150), (220, 200, 120)),
    ((200, 160, 130), (70, 110, 170), (60, 40, 30)),
    ((160, 110, 90), (120, 40, 60), (30, 25, 25)),
    ((195, 165, 120), (100, 140, 70), (120, 80, 40)),
    ((215, 185, 160), (210, 200, 170), (230, 210, 140)),
]

BASE_CLIPS = {"STD": 2.0, "WLK": 1.1, "RUN": 0.7, "ATK": 0.9, "HIT": 0.5, "DIE": 1.6,
              "A1H": 1.0, "A2H": 1.3, "AAX": 1.4, "ASP": 1.2}
# Combat stances: the letters the held weapon picks; the axe only stands ("X" walks and runs with
# "2"), bare hands only stand, the bow has none of its own.
STANCE_CLIPS = {"C1S": 2.0, "C1W": 1.1, "C1R": 0.7, "C2S": 2.2, "C2W": 1.2, "C2R": 0.75,
                "CXS": 2.2, "CPS": 2.1, "CPW": 1.15, "CPR": 0.72, "CGS": 1.9}
SKILL_CLIP_LENGTH = 1.2

# Weapon blocks of the skill animation catalog: 0 one-handed, 1 two-handed sword or staff,
# 2 axe or spear, 3 bow, 4 fists (also bare hands).
WEAPON_BLOCKS = {4001: 0, 4015: 0, 4039: 0, 4101: 0, 4619: 0, 4102: 1, 4122: 1, 4002: 2, 4003: 2,
                 4601: 3, 4327: 4, 4328: 4}
# Skills shown as three timed phases by the tribes that cast them: skill -> (clip word, ready,
# cast and activate seconds in the old client).
PHASE_SKILLS = {3007: ("BMT1", 0.64, 0.9, 0.82), 3128: ("SAK1", 0.58, 0.0, 0.76),
                3245: ("SPR1", 0.52, 0.84, 0.7), 3301: ("MAN1", 0.66, 0.92, 0.88)}

# Armor looks: look id -> (item, slot, [part stems], [part stems of tribes 4 to 7 instead]).
ARMOR_LOOKS = {
    9011: (5001, "up", ["TypeA_Chest", "TypeA_Should"], None),
    9012: (5026, "up", ["TypeB_Chest"], ["TypeB_Chest", "TypeB_Skirt"]),
    9111: (5201, "down", ["TypeA_Pants"], None),
    9211: (5301, "hand", ["TypeA_Hand"], None),
    9311: (5401, "feet", ["TypeA_Boots"], None),
}
FACE_OPTIONS = 3
HAIR_OPTIONS = 4  # the last one is bald

# Effect library: name -> (milliseconds, parts).
EFFECTS = {
    "VMK_CAST_GLOW": (800, [
        {"kind": 2, "tex": "vmk_glow", "bone": "RightHand", "color": [255, 230, 160, 255], "span": [0, 0.8],
         "w": 48, "h": 48, "sizes": [[0, 0.4], [0.5, 1.2], [1, 0.6]]},
        {"kind": 6, "sound": "vmk_cast", "span": [0, 0.5]}]),
    "VMK_CAST_RUNE": (1000, [
        {"kind": 2, "tex": "vmk_rune", "color": [150, 200, 255, 255], "face": 1, "span": [0, 1], "w": 150,
         "h": 150, "colors": [[0, 150, 200, 255, 0], [0.2, 150, 200, 255, 255], [1, 150, 200, 255, 0]]},
        {"kind": 6, "sound": "vmk_cast", "span": [0, 0.5]}]),
    "VMK_ACT_BURST": (900, [
        {"kind": 1, "tex": "vmk_spark", "color": [255, 200, 120, 255], "w": 20, "h": 20,
         "emit": {"burst": 16, "every": 0, "speed": 140, "lift": 60, "radius": 20, "life": 0.6, "from": 0, "to": 0},
         "sizes": [[0, 1], [1, 0.2]], "colors": [[0, 255, 220, 140], [1, 255, 80, 0, 0]]},
        {"kind": 6, "sound": "vmk_burst", "span": [0, 0.4]}]),
    "VMK_FLW_BOLT": (600, [
        {"kind": 2, "tex": "vmk_glow", "bone": "RightHand", "color": [200, 230, 255, 255], "span": [0, 0.6],
         "w": 40, "h": 40},
        {"kind": 1, "tex": "vmk_spark", "bone": "RightHand", "color": [180, 220, 255, 255], "w": 12, "h": 12,
         "emit": {"burst": 2, "every": 0.05, "life": 0.3, "from": 0, "to": 0.4}, "sizes": [[0, 1], [1, 0]]}]),
    "VMK_IMP_RING": (800, [
        {"kind": 3, "tex": "vmk_ring", "color": [255, 192, 0, 255], "mesh": True},
        {"kind": 6, "sound": "vmk_hit", "span": [0, 0.3]}]),
    "VMK_IMP_MODEL": (1300, [
        {"kind": 4, "tex": "vmk_glow", "model": 2000082, "anim": 2200082, "mesh": True, "blend": 0,
         "color": [255, 240, 200, 255], "span": [0, 1.3], "texture_motion_raw": [0, 0.5]},
        {"kind": 6, "sound": "vmk_hit", "span": [0, 0.3]}]),
    "VMK_BUFF_AURA": (1500, [
        {"kind": 3, "tex": "vmk_ring", "color": [120, 255, 160, 255], "mesh": True},
        {"kind": 1, "tex": "vmk_spark", "color": [160, 255, 200, 255], "w": 16, "h": 16,
         "emit": {"burst": 12, "every": 0.25, "life": 0.5, "from": 0, "to": 1.0,
                  "motion": {"mode": 3, "extent": 40, "direction": [0, 0, 1], "initial_speed": 90}}},
        {"kind": 6, "sound": "vmk_buff", "span": [0.1, 0.6]}]),
    "VMK_HEAL": (1200, [
        {"kind": 1, "tex": "vmk_spark", "color": [140, 255, 140, 255], "w": 14, "h": 14,
         "emit": {"burst": 6, "every": 0.1, "life": 0.7, "from": 0, "to": 0.6,
                  "motion": {"mode": 1, "extent": 30, "direction": [0, 0, 1], "initial_speed": 80}},
         "colors": [[0, 140, 255, 140], [1, 140, 255, 140, 0]]},
        {"kind": 2, "tex": "vmk_rune", "color": [140, 255, 140, 255], "face": 2, "span": [0, 1.2],
         "w": 120, "h": 120, "offset": [0, 0, 3]},
        {"kind": 6, "sound": "vmk_heal", "span": [0, 0.6]}]),
    "VMK_TARAS_WING": (1000, [
        {"kind": 4, "tex": "wing", "bone": "Wing", "model": 2000083, "anim": 2200083, "blend": 0,
         "color": [255, 255, 255, 255], "span": [0, 1.0], "sizes": [[0, 0.6], [1, 1.0]]},
        {"kind": 6, "sound": "vmk_buff", "span": [0, 0.6]}]),
}
# Effect sounds (effects/<name>.wav): name -> (frequency Hz, milliseconds, end frequency Hz).
EFFECT_SOUNDS = {"vmk_cast": (660, 300, 880), "vmk_burst": (220, 250, 110), "vmk_hit": (160, 180, 90),
                 "vmk_buff": (520, 400, 780), "vmk_heal": (700, 450, 1050)}
FX_TEXTURES = ["vmk_glow", "vmk_ring", "vmk_spark", "vmk_rune", "wing", "wing2"]
WING_MODELS = ["mWING_2000143", "mwing_2000350"]
# Skeletal effect models named by Rules/SkillEffectModels.json: skill -> (model, clip suffix).
MODEL_EFFECTS = {3313: ("NABAD", "Play")}

MAPS = ["Rovidez", "Zevezazo", "Dora"]

# --- deterministic numbers -------------------------------------------------------------------


def text_hash(text):
    return mix(*[ord(c) for c in text])


# --- writing helpers -------------------------------------------------------------------------


def dump(document):
    """JSON with tabs; arrays of plain values stay on one line."""

    def scalar(value):
        return not isinstance(value, (dict, list))

    def render(value, depth):
        pad = "\t" * (depth + 1)
        if isinstance(value, dict):
            if not value:
                return "{}"
            items = ["%s%s: %s" % (pad, json.dumps(k, ensure_ascii=False), render(v, depth + 1))
                     for k, v in value.items()]
            return "{\n" + ",\n".join(items) + "\n" + "\t" * depth + "}"
        if isinstance(value, list):
            if all(scalar(v) for v in value):
                return "[" + ", ".join(json.dumps(v, ensure_ascii=False) for v in value) + "]"
            return "[\n" + ",\n".join(pad + render(v, depth + 1) for v in value) + "\n" + "\t" * depth + "]"
        return json.dumps(value, ensure_ascii=False)

    return render(document, 0) + "\n"


def flat_image(width, height, fill, border):
    """A flat tile with a one-pixel border."""
    def pixel(x, y):
        edge = x == 0 or y == 0 or x == width - 1 or y == height - 1
        return border if edge else fill
    return png(width, height, pixel)


def radial_image(size, colour, ring):
    """A round glow (ring False) or a ring (ring True), white-hot in the middle, alpha to the rim."""
    centre = size - 1  # doubled coordinates keep the centre on a half pixel

    def pixel(x, y):
        dx, dy = 2 * x - centre, 2 * y - centre
        d = (dx * dx + dy * dy) * 255 // (centre * centre)  # 0 at the centre, 255 at the rim
        if ring:
            a = max(0, 255 - abs(d - 150) * 4)
        else:
            a = max(0, 255 - d)
        return (colour[0], colour[1], colour[2], min(255, a))
    return png(size, size, pixel)


def sine_wave(start_hz, milliseconds, end_hz, rate=22050):
    """A 16-bit mono PCM wave of a tone gliding from start_hz to end_hz, with a short fade in and
    out. The sine is a pair of parabolas computed in integers."""
    count = rate * milliseconds // 1000
    fade = rate // 100
    phase = 0
    samples = bytearray()
    for n in range(count):
        hz = start_hz + (end_hz - start_hz) * n // max(count - 1, 1)
        phase = (phase + hz * 65536 // rate) & 0xFFFF
        half = phase & 0x7FFF
        value = half * (32768 - half) // 8192  # 0..32768
        if phase & 0x8000:
            value = -value
        envelope = min(n, count - 1 - n, fade) * 1000 // fade
        sample = value * 12 * envelope // 16000  # at most 3/4 of full scale
        samples += struct.pack("<h", max(-32767, min(32767, sample)))
    header = b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16)
    return header + b"data" + struct.pack("<I", len(samples)) + bytes(samples)


# --- rigs --------------------------------------------------------------------------------------


def rig_root(tribe):
    return "/Game/Generated/CharacterRigs/" + TRIBES[tribe]


def object_path(folder, name):
    return "%s/%s.%s" % (folder, name, name)


MATERIALS = "/Game/Generated/CharacterRigs/Materials"


def skeleton_bones(tribe):
    """The reference pose (contentrigs.humanoid_bones): the rig faces -Y, its right along +X.
    "Collar" is the top of the back the wings follow; "WeaponSpine" holds the "Wing" socket."""
    return humanoid_bones(RIG_HEIGHT[tribe])


def wing_socket(tribe):
    """The "Wing" socket of a tribe on "WeaponSpine": a little behind (+Y) and above the bone,
    turned half round about the vertical (the wings face backwards) and tilted back by ten
    degrees."""
    height = RIG_HEIGHT[tribe]
    return {"bone": "WeaponSpine", "location": [0, 6 + height % 5, 4 + (height - 160) // 5],
            "rotation": [0, 0.087156, 0.996195, 0]}


# The figure's piece for each armour part stem (contentrigs.humanoid_figure).
ARMOR_FIGURE = {"TypeA_Chest": "Chest", "TypeA_Should": "Should", "TypeB_Chest": "Chest2", "TypeB_Skirt": "Skirt",
                "TypeA_Pants": "Pants", "TypeA_Hand": "Hand", "TypeA_Boots": "Boots"}


def rig_figure(tribe):
    """The rig's render geometry: the figure of boxes, one section per material slot."""
    slots = [slot for slot, _, _ in material_slots(tribe)]
    regions = dict(zip(["up", "down", "hand", "feet", "body", "face", "hair"], slots[:7]))
    stems = [stem for _, (_, _, parts, alternative) in ARMOR_LOOKS.items()
             for stem in (alternative if (alternative and tribe >= 4) else parts)]
    armour = [(slot, ARMOR_FIGURE[stem]) for slot, stem in zip(slots[7:], stems)]
    return humanoid_figure(skeleton_bones(tribe), RIG_HEIGHT[tribe], regions, armour).geometry(slots)


def rig_clips(tribe):
    """[(the clip's name after the tribe's, length in seconds, the motion contentrigs plays)]."""
    clips = [(code, length, code) for code, length in list(BASE_CLIPS.items()) + list(STANCE_CLIPS.items())]
    durations = skill_animation_document()["clip_durations"]
    for clip in skill_clip_names(tribe):
        # A converted phase clip runs a little longer than the old client's; the cast stretches it.
        length = round(durations[clip] + 0.04, 3) if clip in durations else SKILL_CLIP_LENGTH
        clips.append(("S" + clip, length, clip))
    return clips


def armor_parts(tribe):
    """[(look id, [part stems])] for a tribe, in look order."""
    out = []
    for look, (_, _, parts, alternative) in ARMOR_LOOKS.items():
        stems = alternative if (alternative and tribe >= 4) else parts
        out.append((look, ["PC_%s_%s" % (TRIBES[tribe], stem) for stem in stems]))
    return out


def material_slots(tribe):
    """The rig's slots: [(slot name, material path or "", visible)]."""
    t = TRIBES[tribe]
    slots = []
    for index, region in enumerate(["up", "down", "hand", "feet", "body"]):
        slots.append(("M_SK_PC_%s_%d_%s" % (t, index, region),
                      object_path(MATERIALS, "MI_%s_%s" % (t, region.capitalize())), True))
    slots.append(("F_SK_PC_%s_5_face" % t, object_path(MATERIALS, "MI_%s_Face_01" % t), True))
    slots.append(("H_SK_PC_%s_6_hair" % t, object_path(MATERIALS, "MI_%s_Hair_01" % t), True))
    index = 7
    for _, meshes in armor_parts(tribe):
        for mesh in meshes:
            slots.append(("A_SK_PC_%s_%d_%s" % (t, index, mesh), object_path(MATERIALS, "MI_%s_Armor" % t), False))
            index += 1
    return slots


def skill_clip_names(tribe):
    """Every skill clip name of a tribe's entries in the skill animation catalog."""
    document = skill_animation_document()
    name = TRIBES[tribe]
    names = []
    for clip in document["tribes"].get(name, {}).values():
        names.append(clip)
    for blocks in document["variants"].get(name, {}).values():
        names += [clip for clip in blocks if clip]
    for sets in document["phases"].get(name, {}).values():
        for phase_set in sets:
            names += [clip for clip in phase_set.values() if clip]
    unique = []
    for clip in names:
        if clip.lower() not in [u.lower() for u in unique]:
            unique.append(clip)
    return unique


def rig_files(tribe):
    t = TRIBES[tribe]
    folder = "Generated/CharacterRigs/" + t
    skeleton_name = "SKEL_PC_" + t
    skeleton = object_path(rig_root(tribe), skeleton_name)
    bones = skeleton_bones(tribe)
    index = {name: n for n, (name, _, _) in enumerate(bones)}
    files = {}
    entries = []
    for name, parent, location in bones:
        entry = {"name": name}
        if parent is not None:
            entry["parent"] = index[parent]
            entry["location"] = location
        entries.append(entry)
    files["%s/%s.json" % (folder, skeleton_name)] = dump({"class": "Skeleton", "bones": entries})
    slots = material_slots(tribe)
    height = RIG_HEIGHT[tribe]
    files["%s/SK_PC_%s.json" % (folder, t)] = dump({
        "class": "SkeletalMesh", "skeleton": skeleton,
        # Shallow enough front to back that the turned creation model stays above the panel line.
        "bounds": {"min": [-40, -25, 0], "max": [40, 25, height]},
        "materials": [{"slot": slot, "material": material} for slot, material, _ in slots],
        "lods": [[{"material": n} if visible else {"material": n, "visible": False}
                  for n, (_, _, visible) in enumerate(slots)]],
        "sockets": humanoid_sockets(),
        "render": "SK_PC_%s.bin" % t})
    for code, length, _ in rig_clips(tribe):
        files["%s/SK_PC_%s%s.json" % (folder, t, code)] = dump(
            {"class": "AnimSequence", "skeleton": skeleton, "length": length, "tracks": "SK_PC_%s%s.bin" % (t, code)})
    return files


def rig_binaries(tribe):
    """The rig's render geometry and its clips' bone tracks."""
    t = TRIBES[tribe]
    folder = "Generated/CharacterRigs/" + t
    bones = skeleton_bones(tribe)
    files = {"%s/SK_PC_%s.bin" % (folder, t): rig_figure(tribe)}
    for code, length, motion in rig_clips(tribe):
        sample, looping = humanoid_clip(motion, RIG_HEIGHT[tribe])
        files["%s/SK_PC_%s%s.bin" % (folder, t, code)] = sample_tracks(bones, length, sample, looping)
    return files


def colour(rgb, scale=100):
    return [round(c * scale / 100 / 255, 3) for c in rgb] + [1]


def face_image(option):
    """A face to be tinted by its material: white skin, dark eyes, a red mouth; the second option
    has brows, the third painted cheeks."""
    def pixel(x, y):
        if y in (5, 6) and (x in (4, 5) or x in (10, 11)):
            return (25, 20, 30, 255)
        if option == 2 and y == 3 and (3 <= x <= 6 or 9 <= x <= 12):
            return (60, 40, 30, 255)
        if option == 3 and y == 8 and (x in (3, 4) or x in (11, 12)):
            return (60, 110, 230, 255)
        if y == 11 and 6 <= x <= 9:
            return (170, 40, 40, 255)
        return (255, 255, 255, 255)
    return png(16, 16, pixel)


def material_files():
    files = {}
    base = "Generated/CharacterRigs/Materials/"
    for name, roughness in (("M_PC_Skin", 0.6), ("M_PC_Cloth", 0.8), ("M_PC_Hair", 0.5), ("M_PC_Armor", 0.4)):
        files[base + name + ".json"] = dump({"class": "Material", "scalars": {"Roughness": roughness},
                                             "vectors": {"BaseColor": [1, 1, 1, 1]}})
    # Face and hair slots of the options not chosen wear this one: drawn nowhere.
    files[base + "M_PC_Hidden.json"] = dump({"class": "Material", "blendMode": "Masked", "scalars": {"Opacity": 0}})
    files[base + "MI_AppearanceHidden.json"] = dump({
        "class": "MaterialInstance", "parent": object_path(MATERIALS, "M_PC_Hidden")})
    for option in range(1, FACE_OPTIONS + 1):
        files[base + "T_Face_%02d.json" % option] = dump({"class": "Texture2D", "source": "T_Face_%02d.png" % option})
    for tribe, t in enumerate(TRIBES):
        skin, cloth, hair = RIG_COLOURS[tribe]
        outfit = {"Up": (cloth, 100), "Down": (cloth, 70), "Hand": (skin, 90), "Feet": (cloth, 50),
                  "Body": (skin, 100)}
        for region, (rgb, scale) in outfit.items():
            parent = "M_PC_Skin" if region in ("Hand", "Body") else "M_PC_Cloth"
            files[base + "MI_%s_%s.json" % (t, region)] = dump({
                "class": "MaterialInstance", "parent": object_path(MATERIALS, parent),
                "vectors": {"BaseColor": colour(rgb, scale)}})
        for option in range(1, FACE_OPTIONS + 1):
            files[base + "MI_%s_Face_%02d.json" % (t, option)] = dump({
                "class": "MaterialInstance", "parent": object_path(MATERIALS, "M_PC_Skin"),
                "textures": {"BaseColorTexture": object_path(MATERIALS, "T_Face_%02d" % option)},
                "vectors": {"BaseColor": colour(skin, 110 - 10 * option)}})
        for option in range(1, HAIR_OPTIONS):
            files[base + "MI_%s_Hair_%02d.json" % (t, option)] = dump({
                "class": "MaterialInstance", "parent": object_path(MATERIALS, "M_PC_Hair"),
                "vectors": {"BaseColor": colour(hair, 60 + 40 * option)}})
        files[base + "MI_%s_Armor.json" % t] = dump({
            "class": "MaterialInstance", "parent": object_path(MATERIALS, "M_PC_Armor"),
            "vectors": {"BaseColor": colour(cloth, 120)}})
    files["Generated/Characters/Materials/M_PC_Opaque.json"] = dump({
        "class": "Material", "scalars": {"Roughness": 0.3, "Metallic": 0.8}, "vectors": {"BaseColor": [1, 1, 1, 1]}})
    return files


# --- catalogs ----------------------------------------------------------------------------------


def appearance_document():
    classes = []
    for tribe, t in enumerate(TRIBES):
        faces = [{"option": option, "materials": [object_path(MATERIALS, "MI_%s_Face_%02d" % (t, option))],
                  "slots": ["F_SK_PC_%s_5_face" % t]} for option in range(1, FACE_OPTIONS + 1)]
        hair = [{"option": option, "materials": [object_path(MATERIALS, "MI_%s_Hair_%02d" % (t, option))],
                 "slots": ["H_SK_PC_%s_6_hair" % t]} for option in range(1, HAIR_OPTIONS)]
        hair.append({"option": HAIR_OPTIONS, "materials": [""], "slots": ["H_SK_PC_%s_6_hair" % t]})
        classes.append({"class_id": tribe, "face_default": 1 + tribe % 2, "hair_default": 1,
                        "faces": faces, "hair": hair})
    return {"schema_version": 1, "classes": classes}


def armor_documents():
    items, looks, textures = {}, {}, {}
    for look, (item, slot, _, _) in ARMOR_LOOKS.items():
        items[str(item)] = look
        tribes = {}
        for tribe, t in enumerate(TRIBES):
            parts = []
            for mesh in dict(armor_parts(tribe))[look]:
                tex = mesh + "_01.dds"
                parts.append({"mesh": mesh + ".vmb", "tex": tex})
                textures[tex.lower()] = "T_" + mesh + "_01.png"
            tribes[t] = parts
        looks[str(look)] = {"slot": slot, "tribes": tribes}
    return ({"schema_version": 1, "items": items, "looks": looks},
            {"schema_version": 1, "textures": dict(sorted(textures.items()))})


_SKILLS = None


def shipped_skills():
    """The skills of Rules/Skills.json beside this generator (the catalog every tribe casts from)."""
    global _SKILLS
    if _SKILLS is None:
        here = os.path.dirname(os.path.abspath(__file__))
        with open(os.path.join(here, "..", "Content", "Rules", "Skills.json"), encoding="utf-8") as f:
            skills = json.load(f)["skills"]
        _SKILLS = {int(k): v for k, v in skills.items()}
    return _SKILLS


def active_skills():
    return {k: v for k, v in sorted(shipped_skills().items()) if not v.get("passive", False)}


def clip_word(skill):
    letters = "".join(c for c in skill["name"].split()[0] if c.isalpha()).upper()
    return letters[:3] + "1"


_ANIMATIONS = None


def skill_animation_document():
    global _ANIMATIONS
    if _ANIMATIONS is not None:
        return _ANIMATIONS
    tribes, variants, phases, durations = {}, {}, {}, {}
    for tribe, t in enumerate(TRIBES):
        clips, blocks, sets = {}, {}, {}
        for skill_id, skill in active_skills().items():
            if not skill["tribes"] & TRIBE_BITS[tribe]:
                continue
            word = clip_word(skill)
            clips[str(skill_id)] = word
            weapon = skill.get("weapon", 0)
            if weapon & (128 | 64):
                # Weapon skills swing differently with a two-handed sword and shoot with a bow.
                two = word[:3] + "2" if weapon & 128 else None
                bow = word[:3] + "B" if weapon & 64 else None
                blocks[str(skill_id)] = [word if weapon & 1 else None, two, None, bow, None]
            if skill_id in PHASE_SKILLS:
                phase_word, ready, cast, activate = PHASE_SKILLS[skill_id]
                names = ["%s_SKL_%s_%02d" % (TRIBE_CODES[tribe], phase_word, n) for n in (1, 2, 3)]
                block = 3 if skill.get("weapon", 0) == 64 else 0
                phase_set = {"ready": names[0], "cast": names[1] if cast > 0 else None, "activate": names[2]}
                sets[str(skill_id)] = [phase_set if n == block else {} for n in range(5)]
                durations[names[0]] = ready
                if cast > 0:
                    durations[names[1]] = cast
                durations[names[2]] = activate
        tribes[t] = clips
        if blocks:
            variants[t] = blocks
        if sets:
            phases[t] = sets
    _ANIMATIONS = {
        "schema_version": 1, "tribes": tribes, "variants": variants,
        "weapon_blocks": {str(k): v for k, v in sorted(WEAPON_BLOCKS.items())},
        "phases": phases, "clip_durations": dict(sorted(durations.items()))}
    return _ANIMATIONS


def voice_names(skill_id):
    pair = (skill_id // 100) % 10
    return ["VOX_P%d_A" % pair, "VOX_P%d_B" % pair]


def skill_effects_document():
    skills = {}
    for skill_id, skill in active_skills().items():
        target = skill.get("target", 0)
        weapon = skill.get("weapon", 0)
        entry = {}
        if skill_id == 3121:
            entry = {"ready": "VMK_CAST_RUNE", "activate": "VMK_TARAS_WING"}
        elif target == 4:
            ranged = weapon == 64 or skill["tribes"] == 192
            entry["ready"] = "VMK_CAST_GLOW"
            if ranged:
                entry["follow"] = "VMK_FLW_BOLT"
                entry["impact"] = "VMK_IMP_MODEL" if skill_id % 2 else "VMK_IMP_RING"
            else:
                entry["activate"] = "VMK_ACT_BURST"
                entry["impact"] = "VMK_IMP_RING"
        elif target == 1:
            entry = {"ready": "VMK_CAST_RUNE", "activate": "VMK_BUFF_AURA"}
        else:
            entry = {"ready": "VMK_CAST_RUNE", "impact": "VMK_HEAL"}
        entry["voices"] = voice_names(skill_id)
        skills[str(skill_id)] = entry
    effects = {name: {"ms": ms, "parts": parts} for name, (ms, parts) in EFFECTS.items()}
    return {"schema_version": 1, "skills": skills, "effects": effects}


def effect_model_files():
    """Characters/Fx/Models: 2000082, a star of six blades that opens and fades over 1.3 s, and
    2000083, a feathered plane that beats on the wings."""
    files = {}
    vertices, uvs, indices, open_frame, wide_frame = [], [], [], [], []
    for blade in range(6):
        # Corners of each blade in whole centimetres (a hexagonal star laid flat).
        inner = [(20, 0), (10, 17), (-10, 17), (-20, 0), (-10, -17), (10, -17)]
        outer = [(80, 0), (40, 69), (-40, 69), (-80, 0), (-40, -69), (40, -69)]
        a, b = inner[blade], inner[(blade + 1) % 6]
        tip = outer[blade]
        base = len(vertices) // 3
        for (x, y), (u, v) in ((a, (0, 1)), (tip, (0.5, 0)), (b, (1, 1))):
            vertices += [x, y, 4]
            uvs += [u, v]
            open_frame += [x // 2, y // 2, 4]
            wide_frame += [x * 3 // 2, y * 3 // 2, 8]
        indices += [base, base + 1, base + 2]
    files["Characters/Fx/Models/2000082.json"] = dump({
        "v": vertices, "uv": uvs, "i": indices,
        "animations": {"2200082": {"times": [0, 0.2, 1.3], "frames": [open_frame, vertices, wide_frame]}}})
    plane = [0, 0, 0, 0, 120, 0, 0, 120, 60, 0, 0, 60]
    lifted = [0, 0, 0, 10, 120, 0, 10, 120, 60, 0, 0, 60]
    files["Characters/Fx/Models/2000083.json"] = dump({
        "v": plane, "uv": [0, 1, 1, 1, 1, 0, 0, 0], "i": [0, 2, 1, 0, 3, 2],
        "animations": {"2200083": {"times": [0, 0.5, 1.0], "frames": [plane, lifted, plane]}}})
    return files


# The wing model's bones in its own frame (ten times the component's scale): the wing spans +X of
# the model, which the components' half turn and the mirrored copy put on both sides of the back.
WING_BONES = [("root", None, [0, 0, 0]), ("joint1", "root", [0, -117, 1452]), ("wing_tip", "joint1", [700, -250, 350])]


def wing_geometry():
    """A wing of flat feathered panels, the inner ones on "joint1", the outer on "wing_tip"."""
    mesh = SkinnedMesh()
    at = world_positions(WING_BONES)
    x0, y0, z0 = at["joint1"]
    x1, y1, z1 = at["wing_tip"]
    mesh.quad("M_FX_Wing", 1, [(x0, y0, z0 - 150), (x1, y1, z1 - 250), (x1, y1, z1 + 120), (x0, y0, z0 + 160)])
    mesh.quad("M_FX_Wing", 2, [(x1, y1, z1 - 250), (x1 + 320, y1 - 90, z1 - 80), (x1 + 320, y1 - 90, z1 + 200),
                               (x1, y1, z1 + 120)])
    for n in range(3):
        # Feathers hanging below the span.
        x = x0 + 150 + 250 * n
        y = y0 + (y1 - y0) * (x - x0) / (x1 - x0)
        top = z0 - 120 + (z1 - z0) * (x - x0) / (x1 - x0)
        bone = 1 if n < 2 else 2
        mesh.quad("M_FX_Wing", bone, [(x - 90, y, top - 420 + 60 * n), (x + 90, y, top - 380 + 60 * n),
                                      (x + 90, y, top), (x - 90, y, top)])
    return mesh.geometry(["M_FX_Wing"])


def wing_tracks():
    def flap(u):
        a = 360.0 * u
        return {"joint1": quat(Y_AXIS, 15 * sin_deg(a)), "wing_tip": quat(Y_AXIS, 20 * sin_deg(a - 40))}, (0, 0, 0)
    return sample_tracks(WING_BONES, 1.6, flap, True)


def model_effect_geometry():
    """Three crossing glowing planes on "glow" and a ring on the ground on the root."""
    mesh = SkinnedMesh()
    for n, (dx, dy) in enumerate(((1, 0), (0.5, 0.866), (-0.5, 0.866))):
        corners = [(-50 * dx, -50 * dy, 10), (50 * dx, 50 * dy, 10), (50 * dx, 50 * dy, 170), (-50 * dx, -50 * dy, 170)]
        mesh.quad("M_FX_Model", 1, [(x, y, z) for x, y, z in corners])
    mesh.quad("M_FX_Model", 0, [(-60, -60, 2), (60, -60, 2), (60, 60, 2), (-60, 60, 2)])
    return mesh.geometry(["M_FX_Model"])


def model_effect_tracks(length):
    """The glow grows, turns half round and fades to nothing (its scale) over the clip."""
    frames = int(length * 20 + 0.5) + 1
    rotations, scales = [], []
    for f in range(frames):
        u = f / (frames - 1)
        rotations.append(quat(Z_AXIS, 180 * u))
        grow = 0.3 + 0.9 * min(1.0, u / 0.4) if u < 0.8 else 1.2 * (1.0 - u) / 0.2
        scales.append((grow, grow, grow))
    return tracks_file((frames - 1) / length, frames, [(1, [], rotations, scales)])


FX_MATERIALS = {
    "M_FxAdditive": {"class": "Material", "blendMode": "Additive", "twoSided": True, "shadingModel": "Unlit",
                     "scalars": {"Additive": 1}},
    "M_FxTranslucent": {"class": "Material", "blendMode": "Translucent", "twoSided": True, "shadingModel": "Unlit",
                        "scalars": {"Opacity": 0.8}},
}


def fx_asset_files():
    files = {}
    for name, document in FX_MATERIALS.items():
        files["Generated/Fx/%s.json" % name] = dump(document)
    for model in WING_MODELS:
        folder = "Generated/Fx/SK_FX_" + model
        root = "/Game/Generated/Fx/SK_FX_" + model
        skeleton = object_path(root, "SKEL_FX_" + model)
        index = {name: n for n, (name, _, _) in enumerate(WING_BONES)}
        files["%s/SKEL_FX_%s.json" % (folder, model)] = dump({"class": "Skeleton", "bones": [
            dict({"name": name}, **({"parent": index[parent], "location": location} if parent else {}))
            for name, parent, location in WING_BONES]})
        files["%s/SK_FX_%s.json" % (folder, model)] = dump({
            "class": "SkeletalMesh", "skeleton": skeleton,
            "bounds": {"min": [0, -470, 1150], "max": [1050, -80, 2150]},
            "materials": [{"slot": "M_FX_Wing", "material": "/Game/Generated/Fx/M_FxAdditive.M_FxAdditive"}],
            "render": "SK_FX_%s.bin" % model})
        files["%s/SK_FX_%s%s.json" % (folder, model, model)] = dump(
            {"class": "AnimSequence", "skeleton": skeleton, "length": 1.6, "tracks": "SK_FX_%s%s.bin" % (model, model)})
    for _, (model, clip) in sorted(MODEL_EFFECTS.items()):
        root = "/Game/Generated/Fx"
        skeleton = object_path(root, "SKEL_FX_" + model)
        files["Generated/Fx/SKEL_FX_%s.json" % model] = dump({"class": "Skeleton", "bones": [
            {"name": "root"}, {"name": "glow", "parent": 0, "location": [0, 0, 90]}]})
        files["Generated/Fx/SK_FX_%s.json" % model] = dump({
            "class": "SkeletalMesh", "skeleton": skeleton,
            "bounds": {"min": [-60, -60, 0], "max": [60, 60, 180]},
            "materials": [{"slot": "M_FX_Model", "material": "/Game/Generated/Fx/M_FxAdditive.M_FxAdditive"}],
            "render": "SK_FX_%s.bin" % model})
        files["Generated/Fx/SK_FX_%s%s.json" % (model, clip)] = dump(
            {"class": "AnimSequence", "skeleton": skeleton, "length": 1.5, "tracks": "SK_FX_%s%s.bin" % (model, clip)})
    return files


def fx_binaries():
    files = {}
    for model in WING_MODELS:
        folder = "Generated/Fx/SK_FX_" + model
        files["%s/SK_FX_%s.bin" % (folder, model)] = wing_geometry()
        files["%s/SK_FX_%s%s.bin" % (folder, model, model)] = wing_tracks()
    for _, (model, clip) in sorted(MODEL_EFFECTS.items()):
        files["Generated/Fx/SK_FX_%s.bin" % model] = model_effect_geometry()
        files["Generated/Fx/SK_FX_%s%s.bin" % (model, clip)] = model_effect_tracks(1.5)
    return files


# Weapon meshes of the items that have none of their own yet (Rules/Weapons.json names the rest):
# item -> [(mesh name, hand, shape)]. Each mesh runs along +Z from its grip at the origin.
WEAPON_MESHES = {
    4001: [("WPN_Old_Sword", "R", "sword")], 4101: [("WPN_Short_Sword", "R", "short_sword")],
    4015: [("WPN_Dagger", "R", "dagger")], 4039: [("WPN_Curved_Dagger", "R", "dagger")],
    4002: [("WPN_Woodcutter_Axe", "R", "axe")], 4003: [("WPN_Bamboo_Spear", "R", "spear")],
    4122: [("WPN_Sage_Staff", "R", "staff")], 4619: [("WPN_Wooden_Staff", "R", "short_staff")],
    4601: [("WPN_Long_Bow", "L", "bow")],
    4327: [("WPN_Iron_Fist_L", "L", "fist"), ("WPN_Iron_Fist_R", "R", "fist")],
    4328: [("WPN_Tiger_Claw_L", "L", "claw"), ("WPN_Tiger_Claw_R", "R", "claw")],
}
WEAPON_COLOURS = {"sword": (190, 195, 205), "short_sword": (200, 200, 190), "dagger": (170, 175, 185),
                  "axe": (150, 120, 90), "spear": (170, 150, 100), "staff": (120, 90, 60), "short_staff": (140, 105, 70),
                  "bow": (130, 95, 60), "fist": (110, 110, 120), "claw": (200, 180, 120)}


def weapon_mesh(shape):
    """A weapon mesh file: counts, positions, normals, texture coordinates, indices (little-endian)."""
    mesh = SkinnedMesh()
    box = lambda lo, hi: mesh.box("W", 0, lo, hi)
    blade = lambda z0, z1, half_width, half_depth, tip: (
        mesh.segment("W", 0, (0, 0, z0), (0, 0, z1), (half_depth, half_width), (half_depth * 0.6, half_width * tip)))
    if shape in ("sword", "short_sword", "dagger"):
        length = {"sword": 85, "short_sword": 62, "dagger": 34}[shape]
        box((-1.6, -1.6, -8), (1.6, 1.6, 10))
        box((-2.2, -7 if shape != "dagger" else -4, 10), (2.2, 7 if shape != "dagger" else 4, 13))
        blade(13, length, 3.0 if shape != "dagger" else 2.2, 0.9, 0.2)
    elif shape == "axe":
        box((-1.8, -1.8, -20), (1.8, 1.8, 110))
        box((-2.5, -3, 88), (2.5, 24, 118))
    elif shape == "spear":
        box((-1.5, -1.5, -40), (1.5, 1.5, 160))
        blade(160, 192, 3.5, 1.2, 0.1)
    elif shape in ("staff", "short_staff"):
        top = 150 if shape == "staff" else 95
        box((-2, -2, -30 if shape == "staff" else -10), (2, 2, top))
        box((-5, -5, top), (5, 5, top + 12))
    elif shape == "bow":
        box((-1.8, -2, -8), (1.8, 2, 8))
        mesh.segment("W", 0, (0, -2, 8), (0, 6, 60), (1.4, 2), (1, 1.2))
        mesh.segment("W", 0, (0, -2, -8), (0, 6, -60), (1.4, 2), (1, 1.2))
        box((-0.3, 5.7, -60), (0.3, 6.3, 60))
    else:  # fist weapons: a block round the hand, claws ahead of it
        box((-5, -6, -4), (5, 6, 6))
        for n in range(3 if shape == "claw" else 0):
            box((-4 + 4 * n - 0.6, -0.6, 6), (-4 + 4 * n + 0.6, 0.6, 24))
    corners = mesh.sections["W"]
    data = struct.pack("<II", len(mesh.positions), len(corners) // 3)
    for p in mesh.positions:
        data += struct.pack("<3f", *p)
    for n in mesh.normals:
        data += struct.pack("<3f", *n)
    for uv in mesh.uvs:
        data += struct.pack("<2f", *uv)
    return data + struct.pack("<%dI" % len(corners), *corners)


def hand_sockets():
    """The weapon sockets every tribe shares: held in a fist, the weapon points ahead of it (its
    +Z turned to the rig's forward, -Y); sheathed, it hangs across the back, point down."""
    held = [0.707107, 0, 0, 0.707107]
    return {
        "RightHand": {"bone": "R_Wrist", "location": [5, 0, 0], "rotation": held},
        "LeftHand": {"bone": "L_Wrist", "location": [-5, 0, 0], "rotation": held},
        "RWeapon": {"bone": "WeaponSpine", "location": [0, 6, 0], "rotation": [0, 0.965926, 0, 0.258819]},
    }


def weapons_document(text):
    """Rules/Weapons.json with the generated weapons, every tribe's hand and back sockets and its
    "Wing" socket (from the rigs); the rest of the file untouched."""
    document = json.loads(text)
    items = document.setdefault("items", {})
    holds = document.setdefault("item_sockets", {})
    sheaths = document.setdefault("item_sheaths", {})
    for item, meshes in sorted(WEAPON_MESHES.items()):
        items[str(item)] = [[mesh, hand] for mesh, hand, _ in meshes]
        holds[str(item)] = ["LeftHand" if hand == "L" else "RightHand" for _, hand, _ in meshes]
        sheaths[str(item)] = ["RWeapon" if hand == "R" and len(meshes) == 1 else "" for _, hand, _ in meshes]
    sockets = document.setdefault("sockets", {})
    for tribe, t in enumerate(TRIBES):
        sockets.setdefault(t, {}).update(hand_sockets())
        sockets[t]["Wing"] = wing_socket(tribe)
    return json.dumps(document, indent=2) + "\n"


def text_files():
    files = {}
    for tribe in range(len(TRIBES)):
        files.update(rig_files(tribe))
    files.update(material_files())
    files.update(fx_asset_files())
    files.update(effect_model_files())
    armor, textures = armor_documents()
    files["Rules/CharacterAppearance.json"] = dump(appearance_document())
    files["Rules/Armor.json"] = dump(armor)
    files["Rules/ArmorTextures.json"] = dump(textures)
    files["Rules/SkillAnimations.json"] = dump(skill_animation_document())
    files["Rules/SkillEffects.json"] = dump(skill_effects_document())
    files["Rules/SkillEffectModels.json"] = dump({"schema_version": 1, "skills": {
        str(k): {"model": m, "clip": c, "part": 0} for k, (m, c) in sorted(MODEL_EFFECTS.items())}})
    return files


# --- images and sounds -------------------------------------------------------------------------


def hud_pieces():
    """Atlas pieces the HUD draws by name, with their pixel sizes."""
    names = ["BMP_QUICKSKILL_BOX", "MAP_NORTH", "MoveArrow", "MoveMarker", "UI_Box01_152X19", "UI_Box02_79X19",
             "UI_Box03_79X19", "UI_Box06_35X35", "UI_Box19_231X203", "UI_Box30_38X11", "UI_Box51_11X38",
             "UI_Box57_13X62", "UI_Box80_382X10", "UI_Button04_N_13X13", "UI_Button14_N_72X19",
             "UI_Button16_N_32X19", "UI_Button17_N_24X19", "UI_Button18_N_24X19", "UI_Button24_D_14X14",
             "UI_Button24_N_14X14", "UI_Button24_O_14X14", "UI_Button43_N_31X21", "UI_Button44_D_64X21",
             "UI_Button44_N_64X21", "UI_Button51_N_24X24", "UI_Button_RockClose_N", "UI_Button_SlotSideNo_N",
             "UI_Ex01_400X16", "UI_Ex02_400X16", "UI_Letter_OFF", "UI_ProgressBar04_164X15",
             "UI_ProgressBar05_164X15", "UI_ProgressBar08_162X9", "UI_ScrollBar_Button01_N_D14X16",
             "UI_ScrollBar_Button01_N_U14X16", "UI_ashiram_icon_off", "UI_party_icon_off"]
    # The menu buttons 31 to 38 in their three states, and the title bars of the window styles.
    names += ["UI_Button%d_%s_32X32" % (n, s) for n in range(31, 39) for s in "NOD"]
    names += ["UI_TitleBar01_128x32"] + ["UI_TitleBar%02d_128X32" % n for n in range(1, 10)]
    names += ["Minimap_" + name for name in MAPS]
    return names


def piece_size(name):
    """The size a piece's name carries (..._79X19), else 32 by 32 (64 for a zone map); at most 128
    a side, since the HUD stretches every piece to the size it draws."""
    found = re.search(r"(\d+)[xX](\d+)$", name)
    if found:
        return min(int(found.group(1)), 128), min(int(found.group(2)), 128)
    if name.startswith("Minimap_"):
        return 64, 64
    return 32, 32


def piece_colours(name):
    h = text_hash(name)
    if "_D_" in name:
        base = (70, 55, 35)
    elif "_O_" in name:
        base = (150, 120, 70)
    else:
        base = (40 + h % 40, 35 + (h >> 8) % 30, 30 + (h >> 16) % 30)
    return base + (220,), (200, 170, 110, 255)


# The bars' fills: 04 TP, 05 life, 08 the target's life.
BAR_COLOURS = {"04": (40, 90, 200, 255), "05": (190, 30, 30, 255), "08": (200, 110, 20, 255)}


def bar_image(width, height, fill):
    """A vital bar's fill inside a dark rim two pixels wide, so the bar's text keeps its contrast."""
    def pixel(x, y):
        rim = min(x, y, width - 1 - x, height - 1 - y) < 2
        return (8, 6, 4, 255) if rim else fill
    return png(width, height, pixel)


def minimap_image(index):
    """A zone's map: a tinted field with a faint grid every eight pixels."""
    tint = [(70, 110, 60), (120, 110, 70), (60, 100, 70)][index]

    def pixel(x, y):
        grid = x % 8 == 0 or y % 8 == 0
        return tuple(min(255, c + (30 if grid else 0)) for c in tint) + (255,)
    return png(64, 64, pixel)


def shape_image(width, height, inside, fill):
    """A shape on a clear ground: fill where inside(x, y), a black rim where a neighbour is outside."""
    def pixel(x, y):
        if not inside(x, y):
            return (0, 0, 0, 0)
        rim = any(not inside(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
        return (10, 8, 6, 255) if rim else fill
    return png(width, height, pixel)


def cursor_images():
    """The game cursor's pictures, each with its point at the top left: an arrow, a speech bubble
    (NPC), a sword (monster) and an open hand (item)."""
    arrow_outline = [(0, 0), (0, 34), (8, 27), (13, 39), (18, 37), (13, 25), (23, 25)]

    def arrow(x, y):
        # Even-odd rule at the pixel's centre.
        px, py, inside = x + 0.5, y + 0.5, False
        for (x0, y0), (x1, y1) in zip(arrow_outline, arrow_outline[1:] + arrow_outline[:1]):
            if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
                inside = not inside
        return inside

    def bubble(x, y):
        round_part = (x - 18) ** 2 + (y - 15) ** 2 <= 13 ** 2
        tail = 4 <= x <= 14 and 24 <= y <= 34 and x + y <= 38 and y - x >= 14
        return 0 <= x < 36 and 0 <= y < 36 and (round_part or tail)

    def sword(x, y):
        blade = abs(x - y) <= 2 and x + y <= 48
        guard = abs((x + y) - 50) <= 2 and abs(x - y) <= 9
        grip = abs(x - y) <= 1 and 50 <= x + y <= 64
        return 0 <= x < 36 and 0 <= y < 36 and (blade or guard or grip)

    def hand(x, y):
        palm = 8 <= x <= 34 and 18 <= y <= 40 and (x - 21) ** 2 / 169.0 + (y - 29) ** 2 / 144.0 <= 1.0
        fingers = any(abs(x - c) <= 2 and top <= y <= 24 for c, top in ((11, 10), (17, 2), (23, 1), (29, 4)))
        thumb = abs((x - 36) + (y - 22)) <= 2 and 30 <= x <= 41
        return 0 <= x < 44 and 0 <= y < 44 and (palm or fingers or thumb)

    return {"Cursor_Normal": shape_image(24, 48, arrow, (250, 250, 245, 255)),
            "Cursor_Npc": shape_image(36, 36, bubble, (255, 226, 120, 255)),
            "Cursor_Sword": shape_image(36, 36, sword, (205, 210, 220, 255)),
            "Cursor_Hand": shape_image(44, 44, hand, (236, 196, 150, 255))}


FRONT_END_ART = {
    "login_logo.png": (128, 32), "login_backdrop.png": (64, 48), "login_frame.png": (64, 64),
    "server_panel.png": (64, 64), "char_panel.png": (64, 96), "newchar_panel.png": (64, 96),
    "newchar_bottom.png": (128, 32), "intro_menu_button_n.png": (96, 24), "intro_menu_button_o.png": (96, 24),
    "intro_menu_button_d.png": (96, 24), "intro_server_row_n.png": (128, 16), "intro_server_row_o.png": (128, 16),
    "intro_server_row_d.png": (128, 16), "intro_small_button_n.png": (48, 16), "intro_small_button_o.png": (48, 16),
    "intro_small_button_d.png": (48, 16), "newchar_arrow_left.png": (16, 16), "newchar_arrow_left_o.png": (16, 16),
    "newchar_arrow_right.png": (16, 16), "newchar_arrow_right_o.png": (16, 16), "newchar_arrow_up.png": (16, 16),
    "newchar_arrow_up_o.png": (16, 16),
}
LOADING_ART = {"load_text.png": (128, 32), "load_mark.png": (128, 32), "load_point.png": (8, 8)}
# The create screen draws its two panels from design y 60 (1024 high) and 650 (128 high) on a canvas
# 768 high, so only these top rows of each picture are on screen: their frame closes there and
# the rest is clear. Their inside is a light, see-through card, so that the dark captions printed
# on it read and the dark tiles under it show through.
CREATE_PANELS = {"newchar_panel.png": 66, "newchar_bottom.png": 29}


def create_panel_image(width, height, visible_rows):
    def pixel(x, y):
        if y >= visible_rows:
            return (0, 0, 0, 0)
        if x == 0 or y == 0 or x == width - 1 or y == visible_rows - 1:
            return (230, 200, 120, 255)
        return (214, 196, 156, 150)
    return png(width, height, pixel)


def binary_files():
    files = {}
    for tribe in range(len(TRIBES)):
        files.update(rig_binaries(tribe))
    files.update(fx_binaries())
    for option in range(1, FACE_OPTIONS + 1):
        files["Generated/CharacterRigs/Materials/T_Face_%02d.png" % option] = face_image(option)
    _, textures = armor_documents()
    for file_name in textures["textures"].values():
        h = text_hash(file_name)
        fill = (90 + h % 120, 70 + (h >> 8) % 100, 50 + (h >> 16) % 90, 255)
        files["Characters/Armor/" + file_name] = flat_image(16, 16, fill, (30, 25, 20, 255))
    fx_colours = {"vmk_glow": (255, 240, 200), "vmk_ring": (255, 200, 90), "vmk_spark": (255, 255, 255),
                  "vmk_rune": (150, 210, 255), "wing": (200, 230, 255), "wing2": (255, 220, 150)}
    for name in FX_TEXTURES:
        files["Characters/Fx/%s.png" % name] = radial_image(32, fx_colours[name], name in ("vmk_ring", "vmk_rune"))
    for name, (start, milliseconds, end) in EFFECT_SOUNDS.items():
        files["Characters/Fx/Audio/effects/%s.wav" % name] = sine_wave(start, milliseconds, end)
    voices = sorted({v for k in active_skills() for v in voice_names(k)})
    for n, name in enumerate(voices):
        # Two voices per class pair: the second (tribes 4 to 7) a fifth above the first.
        pitch = 180 + 20 * (n // 2)
        hz = pitch * 3 // 2 if name.endswith("_B") else pitch
        files["Characters/Fx/Audio/voices/%s.wav" % name.lower()] = sine_wave(hz, 350, hz * 5 // 4)
    for name in hud_pieces():
        if name.startswith("Minimap_"):
            files["UI/Hud/%s.png" % name] = minimap_image(MAPS.index(name[len("Minimap_"):]))
            continue
        w, h = piece_size(name)
        if name.startswith("UI_ProgressBar"):
            files["UI/Hud/%s.png" % name] = bar_image(w, h, BAR_COLOURS[name[len("UI_ProgressBar"):][:2]])
            continue
        fill, border = piece_colours(name)
        files["UI/Hud/%s.png" % name] = flat_image(w, h, fill, border)
    for name, image in cursor_images().items():
        files["UI/Hud/%s.png" % name] = image
    for name, (w, h) in FRONT_END_ART.items():
        if name in CREATE_PANELS:
            files["UI/" + name] = create_panel_image(w, h, CREATE_PANELS[name])
            continue
        hashed = text_hash(name)
        fill = (50 + hashed % 60, 35 + (hashed >> 8) % 40, 25 + (hashed >> 16) % 30, 235)
        files["UI/" + name] = flat_image(w, h, fill, (230, 200, 120, 255))
    for n in range(1, 11):
        hashed = mix(n, 31)
        fill = (30 + hashed % 50, 40 + (hashed >> 8) % 50, 50 + (hashed >> 16) % 60, 255)
        files["UI/Loading/load_type_%02d.png" % n] = flat_image(64, 48, fill, (0, 0, 0, 255))
    for name, (w, h) in LOADING_ART.items():
        files["UI/Loading/" + name] = flat_image(w, h, (230, 200, 120, 255), (120, 90, 40, 255))
    files["Characters/Weapons/WPN_15th_Sword2H.png"] = flat_image(16, 16, (180, 185, 195, 255), (90, 80, 60, 255))
    for meshes in WEAPON_MESHES.values():
        for mesh, _, shape in meshes:
            files["Characters/Weapons/%s.bin" % mesh] = weapon_mesh(shape)
            files["Characters/Weapons/%s.png" % mesh] = flat_image(16, 16, WEAPON_COLOURS[shape] + (255,), (60, 50, 40, 255))
    return files


# --- writing -----------------------------------------------------------------------------------


OWNED_FOLDERS = ["Generated/CharacterRigs", "Generated/Characters", "Generated/Fx", "Characters/Fx",
                 "Characters/Armor", "UI"]


# Files in those folders that another generator writes (Tools/make-intro-hall.py).
FOREIGN_FILES = {"UI/intro_hall_meshes.txt"}


def owned_files(content):
    return files_under(content, OWNED_FOLDERS) - FOREIGN_FILES


def verify(content):
    files = dict(text_files())
    files.update(binary_files())
    problems = compare(content, files, owned_files(content))
    weapons = os.path.join(content, "Rules", "Weapons.json")
    with open(weapons, encoding="utf-8") as f:
        text = f.read()
    if weapons_document(text) != text:
        problems.append("differs: Rules/Weapons.json (the generated weapons and sockets)")
    return report(problems, len(files) + 1)


def main(argv):
    if len(argv) == 2 and argv[0] == "--verify":
        return verify(argv[1])
    if len(argv) >= 2 and argv[0] == "--out":
        mode = argv[2] if len(argv) > 2 else "--all"
        files = {}
        if mode in ("--all", "--text"):
            files.update(text_files())
            weapons = os.path.join(argv[1], "Rules", "Weapons.json")
            if os.path.exists(weapons):
                with open(weapons, encoding="utf-8") as f:
                    files["Rules/Weapons.json"] = weapons_document(f.read())
        if mode in ("--all", "--binary"):
            files.update(binary_files())
        write_all(argv[1], files)
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
