"""Placeholder rigs shared by the content generators: the humanoid skeleton of the tribes and NPCs
with a figure of boxes skinned to it, the monsters' body plans, and clips sampled from poses into
bone tracks (docs/assets.md has the files).

Rigs face -Y with their right side along +X and Z up: the actors turn their meshes a quarter about
Z, so -Y of the mesh is the actor's forward. Bones keep the identity rotation in the reference
pose; a pose turns them. Every number comes from +, -, *, / and square roots (contentgen), so the
files are the same bytes on every machine.
"""

from contentgen import (IDENTITY, X_AXIS, Y_AXIS, Z_AXIS, SkinnedMesh, cos_deg, from_to, normalised, qconj, qlerp,
                        qmul, qrotate, quat, sin_deg, tracks_file)

FRAMES_PER_SECOND = 20


def world_positions(bones):
    """{bone name: reference position in the mesh's frame} of (name, parent, location) bones."""
    at = {}
    for name, parent, location in bones:
        base = at[parent] if parent else (0, 0, 0)
        at[name] = tuple(base[k] + location[k] for k in range(3))
    return at


# --- the humanoid ------------------------------------------------------------------------------


def humanoid_bones(height):
    """(name, parent, location relative to the parent) in whole centimetres. "Collar" is the top
    of the back, about 78 % of the height; "WeaponSpine" lies on the back."""
    pelvis = height * 52 // 100
    collar = height * 78 // 100 - pelvis - 12 - 20
    leg = pelvis - 6
    bones = [
        ("root", None, [0, 0, 0]),
        ("Bip01_Pelvis", "root", [0, 0, pelvis]),
        ("Bip01_Spine", "Bip01_Pelvis", [0, 0, 12]),
        ("Bip01_Spine1", "Bip01_Spine", [0, 0, 20]),
        ("WeaponSpine", "Bip01_Spine1", [0, 12, 14]),
        ("Collar", "Bip01_Spine1", [0, 4, collar]),
        ("Bip01_Neck", "Collar", [0, -4, 8]),
        ("Bip01_Head", "Bip01_Neck", [0, 0, 10]),
    ]
    for side, sign in (("R", 1), ("L", -1)):
        bones += [
            ("%s_Clavicle" % side, "Collar", [8 * sign, 0, -2]),
            ("%s_UpperArm" % side, "%s_Clavicle" % side, [12 * sign, 0, 0]),
            ("%s_ForeArm" % side, "%s_UpperArm" % side, [28 * sign, 0, 0]),
        ]
        if side == "L":
            bones.append(("L_ForeArmTwist", "L_ForeArm", [-12, 0, 0]))
        bones.append(("%s_Wrist" % side, "%s_ForeArm" % side, [25 * sign, 0, 0]))
    for side, sign in (("R", 1), ("L", -1)):
        bones += [
            ("%s_Thigh" % side, "Bip01_Pelvis", [10 * sign, 0, -4]),
            ("%s_Calf" % side, "%s_Thigh" % side, [0, 0, -(leg // 2)]),
            ("%s_Foot" % side, "%s_Calf" % side, [0, 0, -(leg - leg // 2)]),
        ]
    return bones


def humanoid_sockets():
    """Effect anchors: the hands a little past the wrists, the top of the head, the chest."""
    return [
        {"name": "RightHand", "bone": "R_Wrist", "location": [8, 0, 0]},
        {"name": "LeftHand", "bone": "L_Wrist", "location": [-8, 0, 0]},
        {"name": "Head", "bone": "Bip01_Head", "location": [0, 0, 14]},
        {"name": "Chest", "bone": "Bip01_Spine1", "location": [0, -12, 6]},
    ]


def panel(mesh, slot, bone, centre, u, v):
    """A flat quad facing along u x v, its texture upright: v points up the image."""
    corners = [tuple(centre[k] + s * u[k] + t * v[k] for k in range(3)) for s, t in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
    mesh.quad(slot, bone, corners)


def humanoid_figure(bones, height, slots, armour=()):
    """The figure: slots maps the regions "up", "down", "hand", "feet", "body", "face" and "hair"
    to material slots; armour is [(slot, part)] with part one of "Chest", "Should", "Chest2",
    "Skirt", "Pants", "Hand", "Boots". Every box moves with one bone."""
    at = world_positions(bones)
    index = {name: n for n, (name, _, _) in enumerate(bones)}
    k = height / 180.0
    mesh = SkinnedMesh()

    def pos(name, dx=0.0, dy=0.0, dz=0.0):
        p = at[name]
        return (p[0] + dx, p[1] + dy, p[2] + dz)

    def torso(slot, grow):
        pelvis, spine, spine1, collar = (pos(n) for n in ("Bip01_Pelvis", "Bip01_Spine", "Bip01_Spine1", "Collar"))
        mesh.segment(slot, index["Bip01_Spine"], (0, 0, pelvis[2] + 6), (0, 0, spine1[2]),
                     (14 * k + grow, 9 * k + grow), (15 * k + grow, 9.5 * k + grow))
        mesh.segment(slot, index["Bip01_Spine1"], (0, 0.5, spine1[2]), (0, 1, collar[2] + 3),
                     (15 * k + grow, 9.5 * k + grow), (18 * k + grow, 10 * k + grow))

    def arms(slot, grow, upper=True, lower=True):
        for side, sign in (("R", 1), ("L", -1)):
            shoulder, elbow, wrist = pos("%s_UpperArm" % side), pos("%s_ForeArm" % side), pos("%s_Wrist" % side)
            if upper:
                mesh.segment(slot, index["%s_UpperArm" % side], (shoulder[0] - 3 * sign, 0, shoulder[2]), elbow,
                             (5.5 * k + grow, 5.5 * k + grow), (4.5 * k + grow, 4.5 * k + grow))
            if lower:
                mesh.segment(slot, index["%s_ForeArm" % side], elbow, wrist, (4.3 * k + grow, 4.3 * k + grow),
                             (3.5 * k + grow, 3.5 * k + grow))
                mesh.segment(slot, index["%s_Wrist" % side], wrist, (wrist[0] + 10 * sign, wrist[1], wrist[2]),
                             (2.5 * k + grow, 4.5 * k + grow), (2.2 * k + grow, 4 * k + grow))

    def legs(slot, grow, thighs=True, calves=True, feet=False, calf_top=1.0):
        for side in ("R", "L"):
            hip, knee, ankle = pos("%s_Thigh" % side), pos("%s_Calf" % side), pos("%s_Foot" % side)
            if thighs:
                mesh.segment(slot, index["%s_Thigh" % side], hip, knee, (8 * k + grow, 8 * k + grow),
                             (6.5 * k + grow, 6.5 * k + grow))
            if calves:
                top = ankle[2] + (knee[2] - ankle[2]) * calf_top
                mesh.segment(slot, index["%s_Calf" % side], (knee[0], knee[1], top), (ankle[0], ankle[1], ankle[2] + 5),
                             (6 * k + grow, 6 * k + grow), (4.5 * k + grow, 4.5 * k + grow))
            if feet:
                mesh.box(slot, index["%s_Foot" % side], (ankle[0] - 5 * k - grow, -16 * k - grow, 0),
                         (ankle[0] + 5 * k + grow, 5 * k + grow, ankle[2] + 7 + grow))

    head, neck, collar, pelvis = pos("Bip01_Head"), pos("Bip01_Neck"), pos("Collar"), pos("Bip01_Pelvis")
    hb = index["Bip01_Head"]
    # The outfit.
    torso(slots["up"], 0.0)
    mesh.box(slots["up"], index["Collar"], (-20 * k, -8 * k, collar[2] - 7), (20 * k, 9 * k, collar[2] + 3))
    arms(slots["up"], 0.0, lower=False)
    arms(slots["hand"], 0.0, upper=False)
    mesh.box(slots["down"], index["Bip01_Pelvis"], (-15 * k, -10 * k, pelvis[2] - 10), (15 * k, 10 * k, pelvis[2] + 8))
    legs(slots["down"], 0.0)
    legs(slots["feet"], 0.0, thighs=False, calves=False, feet=True)
    # Neck, skull, face and hair.
    mesh.segment(slots["body"], index["Bip01_Neck"], (0, -1, collar[2] + 2), (0, -1, head[2] + 1), (5 * k, 5 * k),
                 (4.5 * k, 4.5 * k))
    top = height - 3
    mesh.box(slots["body"], hb, (-9 * k, -10.5 * k, head[2] - 2), (9 * k, 10 * k, top))
    face_y = -10.5 * k - 0.6
    panel(mesh, slots["face"], hb, (0, face_y, head[2] + 8 * k), (7 * k, 0, 0), (0, 0, 8 * k))
    mesh.box(slots["face"], hb, (-1.6 * k, face_y - 3 * k, head[2] + 6 * k), (1.6 * k, face_y, head[2] + 10 * k))
    mesh.box(slots["hair"], hb, (-10 * k, -11.5 * k, top - 7 * k), (10 * k, 11 * k, top + 3))
    mesh.box(slots["hair"], hb, (-10 * k, 6 * k, head[2] + 1), (10 * k, 11.5 * k, top - 6 * k))
    mesh.box(slots["hair"], hb, (-9 * k, -12.2 * k, top - 10 * k), (9 * k, -10.5 * k, top - 6 * k))
    # Armour, a little larger than what it covers, each piece on the bones of the part it covers.
    for slot, part in armour:
        if part == "Chest":
            torso(slot, 2.0)
        elif part == "Chest2":
            torso(slot, 2.5)
            mesh.box(slot, index["Bip01_Spine1"], (-12 * k, -4 * k, collar[2] + 1), (12 * k, 12 * k, collar[2] + 8))
        elif part == "Should":
            for side, sign in (("R", 1), ("L", -1)):
                shoulder = pos("%s_UpperArm" % side)
                mesh.box(slot, index["%s_UpperArm" % side], (shoulder[0] - 7, -9 * k, shoulder[2] - 3),
                         (shoulder[0] + 7, 9 * k, shoulder[2] + 8 * k))
        elif part == "Skirt":
            knee = pos("R_Calf")
            mesh.segment(slot, index["Bip01_Pelvis"], (0, 0, pelvis[2] + 6), (0, 0, knee[2] + 8),
                         (16 * k, 11 * k), (21 * k, 15 * k))
        elif part == "Pants":
            mesh.box(slot, index["Bip01_Pelvis"], (-16.5 * k, -11.5 * k, pelvis[2] - 11),
                     (16.5 * k, 11.5 * k, pelvis[2] + 9))
            legs(slot, 1.5)
        elif part == "Hand":
            arms(slot, 1.5, upper=False)
        elif part == "Boots":
            legs(slot, 1.5, thighs=False, calves=True, feet=True, calf_top=0.6)
    return mesh


# --- poses -------------------------------------------------------------------------------------


def limb(forward, out, sign):
    """The direction of a limb hanging down, swung forward (towards -Y) by `forward` degrees and
    out to its side (towards +X times sign) by `out`: 90 forward is level ahead, 180 overhead."""
    return normalised((sign * sin_deg(out), -sin_deg(forward) * cos_deg(out), -cos_deg(forward) * cos_deg(out)))


def pose(**values):
    """A humanoid pose: "arms" {"R", "L": (upper forward, upper out, fore forward, fore out)},
    "legs" {"R", "L": (thigh forward, thigh out, calf forward)}, "lean" (chest, degrees forward),
    "lean_low" (waist), "twist" (waist about the vertical), "nod" (head), "pelvis" (offset),
    "turn" (the pelvis's rotation)."""
    base = {"arms": {"R": (4, 10, 10, 8), "L": (4, 10, 10, 8)}, "legs": {"R": (0, 3, 0), "L": (0, 3, 0)},
            "lean": 2.0, "lean_low": 0.0, "twist": 0.0, "nod": 0.0, "pelvis": (0.0, 0.0, 0.0), "turn": IDENTITY}
    for key, value in values.items():
        if key in ("arms", "legs"):
            base[key] = dict(base[key], **value)
        else:
            base[key] = value
    return base


def both(arm):
    return {"R": arm, "L": arm}


def humanoid_rotations(p):
    """{bone: local rotation} and the pelvis offset of a pose."""
    rotations = {"Bip01_Pelvis": p["turn"], "Bip01_Spine": qmul(quat(X_AXIS, p["lean_low"]), quat(Z_AXIS, p["twist"])),
                 "Bip01_Spine1": quat(X_AXIS, p["lean"]), "Bip01_Head": quat(X_AXIS, p["nod"])}
    for side, sign in (("R", 1.0), ("L", -1.0)):
        upper_forward, upper_out, fore_forward, fore_out = p["arms"][side]
        along = (sign, 0.0, 0.0)
        upper = from_to(along, limb(upper_forward, upper_out, sign))
        # The forearm's direction is given in the chest's frame; its bone turns in the upper arm's.
        fore = from_to(along, qrotate(qconj(upper), limb(fore_forward, fore_out, sign)))
        rotations["%s_UpperArm" % side] = upper
        rotations["%s_ForeArm" % side] = fore
        thigh_forward, thigh_out, calf_forward = p["legs"][side]
        down = (0.0, 0.0, -1.0)
        thigh = from_to(down, limb(thigh_forward, thigh_out, sign))
        calf = from_to(down, qrotate(qconj(thigh), limb(calf_forward, thigh_out, sign)))
        rotations["%s_Thigh" % side] = thigh
        rotations["%s_Calf" % side] = calf
        # The foot stays level with the pelvis.
        rotations["%s_Foot" % side] = qconj(qmul(thigh, calf))
    return rotations, p["pelvis"]


def walk_pose(phase, stride, knee, swing, elbow, lean, bob, arms=None):
    """A step of a walk or run at phase degrees (360 a cycle): legs and arms swing in turn."""
    s, c = sin_deg(phase), cos_deg(phase)
    legs = {"R": (stride * s, 3, stride * s - knee * max(0.0, c)), "L": (-stride * s, 3, -stride * s - knee * max(0.0, -c))}
    if arms is None:
        arms = {"R": (-swing * s, 10, -swing * s + elbow, 8), "L": (swing * s, 10, swing * s + elbow, 8)}
    return pose(legs=legs, arms=arms, lean=lean, twist=4.0 * s, pelvis=(0.0, 0.0, -bob * (1.0 + cos_deg(2 * phase)) / 2))


# The stances of the held weapon: their arms.
STANCE_ARMS = {
    "G": both((25, 20, 150, 0)),
    "1": {"R": (30, 10, 80, 0), "L": (10, 12, 25, 10)},
    "2": both((35, -8, 75, -30)),
    "X": both((50, 0, 150, -20)),
    "P": {"R": (-15, 15, 50, 0), "L": (45, -5, 80, -10)},
}
BENT_KNEES = {"R": (12, 4, -12), "L": (12, 4, -12)}


def stance_pose(letter, phase=0.0):
    arms = STANCE_ARMS[letter]
    return pose(arms=arms, legs=BENT_KNEES, lean=6 + 1.5 * sin_deg(phase), pelvis=(0, 0, -3 + 0.6 * sin_deg(phase)))


def idle_pose(phase):
    return pose(lean=2 + 1.5 * sin_deg(phase), nod=1.5 * sin_deg(phase + 90), pelvis=(0, 0, -0.4 + 0.4 * sin_deg(phase)))


def keyed(keys):
    """A one-shot clip through key poses [(fraction of the clip, pose)], eased between them."""
    def at(u):
        for n in range(len(keys) - 1):
            (u0, p0), (u1, p1) = keys[n], keys[n + 1]
            if u <= u1 or n == len(keys) - 2:
                t = min(max((u - u0) / (u1 - u0), 0.0), 1.0)
                return blend(p0, p1, t * t * (3 - 2 * t))
        return keys[-1][1]
    return at


def blend(a, b, t):
    """A pose between two, as rotations (the only thing the tracks keep); a pose is a humanoid
    pose or already (rotations, offset)."""
    ra, oa = humanoid_rotations(a) if isinstance(a, dict) else a
    rb, ob = humanoid_rotations(b) if isinstance(b, dict) else b
    return ({bone: qlerp(ra[bone], rb[bone], t) for bone in ra}, tuple(x + (y - x) * t for x, y in zip(oa, ob)))


def humanoid_clip(code, height):
    """(sample(u) -> pose or (rotations, offset), looping) for a clip code or skill clip name of a
    rig `height` tall."""
    cycle = lambda make: (lambda u: make(360.0 * u), True)
    neutral = pose()
    if code == "STD":
        return cycle(idle_pose)
    if code == "WLK":
        return cycle(lambda a: walk_pose(a, 25, 35, 18, 15, 3, 1.5))
    if code == "RUN":
        return cycle(lambda a: walk_pose(a, 45, 70, 35, 70, 12, 3.5))
    if len(code) == 3 and code[0] == "C" and code[1] in STANCE_ARMS:
        letter, kind = code[1], code[2]
        if kind == "S":
            return cycle(lambda a: stance_pose(letter, a))
        stride, knee, lean, bob = (25, 35, 6, 1.5) if kind == "W" else (42, 65, 12, 3.5)
        return cycle(lambda a: walk_pose(a, stride, knee, 0, 0, lean, bob, arms=STANCE_ARMS[letter]))
    if code == "ATK":
        guard = stance_pose("G")
        return keyed([(0, guard), (0.35, pose(arms={"R": (-20, 25, 120, 0), "L": (25, 20, 150, 0)}, twist=10,
                                               legs=BENT_KNEES)),
                      (0.55, pose(arms={"R": (85, 0, 88, 0), "L": (25, 20, 150, 0)}, twist=-15, lean=8,
                                  legs=BENT_KNEES)), (1, guard)]), False
    if code == "A1H":
        ready = stance_pose("1")
        return keyed([(0, ready), (0.35, pose(arms={"R": (165, 10, 210, 0), "L": (10, 12, 25, 10)}, lean=-4,
                                              legs=BENT_KNEES)),
                      (0.55, pose(arms={"R": (50, 5, 60, 0), "L": (10, 12, 25, 10)}, lean=15, legs=BENT_KNEES)),
                      (1, ready)]), False
    if code in ("A2H", "AAX"):
        letter, raised, low, lean = ("2", (160, -5, 200, -15), (35, -8, 40, -25), 18) if code == "A2H" else (
            "X", (175, 0, 235, -15), (15, -8, 15, -20), 25)
        ready = stance_pose(letter)
        return keyed([(0, ready), (0.42, pose(arms=both(raised), lean=-8, legs=BENT_KNEES)),
                      (0.62, pose(arms=both(low), lean=lean, legs=BENT_KNEES, pelvis=(0, 0, -6))), (1, ready)]), False
    if code == "ASP":
        ready = stance_pose("P")
        return keyed([(0, ready), (0.4, pose(arms={"R": (-35, 15, 20, 0), "L": (20, -5, 60, -10)}, twist=20,
                                             legs=BENT_KNEES)),
                      (0.6, pose(arms={"R": (80, 0, 85, 0), "L": (70, -5, 80, -10)}, twist=-15, lean=10,
                                 legs=BENT_KNEES)), (1, ready)]), False
    if code == "HIT":
        return keyed([(0, neutral), (0.25, pose(lean=-15, nod=-12, arms=both((20, 35, 40, 30)), pelvis=(0, 4, 0))),
                      (1, neutral)]), False
    if code == "DIE":
        buckle = pose(legs=both((35, 4, -50)), lean=25, arms=both((30, 25, 50, 20)), pelvis=(0, 0, -25))
        lying = pose(legs=both((5, 6, 5)), arms=both((15, 45, 20, 40)), lean=0, turn=quat(X_AXIS, -90),
                     pelvis=(0, 12, 14 - height * 52 // 100))
        return keyed([(0, neutral), (0.3, buckle), (0.75, lying), (1, lying)]), False
    return skill_clip(code), False


def skill_clip(name):
    """A skill's clip, by its name: the old client's three phases (a name ending in _01, _02 or
    _03), a bow shot (a name ending in B), else one of four moves picked by the name."""
    neutral = pose()
    raised = pose(arms=both((120, 20, 160, 10)), lean=-4)
    thrust = pose(arms=both((90, -5, 90, -10)), lean=10)
    if name.endswith("_01"):
        return keyed([(0, neutral), (0.6, raised), (1, raised)])
    if name.endswith("_02"):
        shaking = pose(arms=both((128, 25, 168, 14)), lean=-6)
        return keyed([(0, raised), (0.5, shaking), (1, raised)])
    if name.endswith("_03"):
        return keyed([(0, raised), (0.3, thrust), (1, neutral)])
    if name.endswith("B"):
        aim = {"R": (85, -10, 20, -30), "L": (90, 0, 90, 0)}
        return keyed([(0, neutral), (0.4, pose(arms=aim, twist=-20)),
                      (0.6, pose(arms={"R": (85, 0, 60, 0), "L": (90, 0, 90, 0)}, twist=-20)), (1, neutral)])
    move = sum(ord(c) for c in name) % 4
    if move == 0:
        return keyed([(0, neutral), (0.35, raised), (0.6, thrust), (1, neutral)])
    if move == 1:
        return keyed([(0, neutral), (0.35, pose(arms={"R": (165, 10, 210, 0), "L": (10, 12, 25, 10)})),
                      (0.55, pose(arms={"R": (50, 5, 60, 0), "L": (10, 12, 25, 10)}, lean=15)), (1, neutral)])
    if move == 2:
        spread = both((80, 80, 80, 80))
        return keyed([(0, neutral), (0.2, pose(arms=spread)), (0.45, pose(arms=spread, turn=quat(Z_AXIS, 120))),
                      (0.7, pose(arms=spread, turn=quat(Z_AXIS, 240))), (0.9, pose(arms=spread, turn=quat(Z_AXIS, 360))),
                      (1, neutral)])
    return keyed([(0, neutral), (0.4, pose(arms=both((170, 10, 190, 0)), lean=-6)),
                  (0.6, pose(arms=both((30, 20, 30, 20)), legs=both((25, 4, -25)), lean=20, pelvis=(0, 0, -15))),
                  (1, neutral)])


# --- sampling into tracks ------------------------------------------------------------------------


def sample_tracks(bones, length, sample, looping, rotations_of=humanoid_rotations):
    """The "UANM" bytes of a clip of `length` seconds: sample(u) for u from 0 to 1 gives a pose
    (turned into local rotations and a pelvis offset by rotations_of) or (rotations, offset)
    directly. The root's child carries the offset; a bone whose keys never change keeps one key,
    one that never leaves its reference pose none."""
    frames = max(2, int(length * FRAMES_PER_SECOND + 0.5) + 1)
    rate = (frames - 1) / length
    index = {name: n for n, (name, _, _) in enumerate(bones)}
    base = {name: location for name, _, location in bones}
    carrier = bones[1][0]
    keys, offsets = {}, []
    for f in range(frames):
        u = f / (frames - 1)
        value = sample(u)
        rotations, offset = rotations_of(value) if isinstance(value, dict) else value
        if looping and f == frames - 1:
            # The last frame is the first, so the loop has no seam.
            rotations, offset = first
        if f == 0:
            first = (rotations, offset)
        for bone, rotation in rotations.items():
            keys.setdefault(bone, []).append(rotation)
        offsets.append(tuple(base[carrier][k] + offset[k] for k in range(3)))
    tracks = []
    for name, _, _ in bones:
        rotations = compact(keys.get(name, []), IDENTITY)
        translations = compact(offsets, tuple(float(c) for c in base[name])) if name == carrier else []
        if rotations or translations:
            tracks.append((index[name], translations, rotations, []))
    return tracks_file(rate, frames, tracks)


def compact(values, reference):
    """No key when every value is the reference, one when they are all equal, else all."""
    if not values:
        return []
    close = lambda a, b: max(abs(x - y) for x, y in zip(a, b)) < 1e-6
    if all(close(v, values[0]) for v in values):
        return [] if close(values[0], reference) else [values[0]]
    return values


# --- monsters and NPCs ---------------------------------------------------------------------------

# Body plans: the monsters' skeletons and boxes, sized to fill their bounds (120 wide, `height`
# high, facing -Y). Every plan keeps "Bip01_Pelvis" and "Bip01_Head".
def monster_bones(plan, height):
    h = height
    if plan == "quadruped":
        bones = [("root", None, [0, 0, 0]), ("Bip01_Pelvis", "root", [0, 0, h * 9 // 20]),
                 ("Bip01_Head", "Bip01_Pelvis", [0, -h * 7 // 20, h // 8])]
        for name, x, y in (("FL", -20, -34), ("FR", 20, -34), ("BL", -20, 34), ("BR", 20, 34)):
            bones.append(("Bip01_%s_Leg" % name, "Bip01_Pelvis", [x, y, -h // 10]))
        return bones
    if plan == "crawler":
        bones = [("root", None, [0, 0, 0]), ("Bip01_Pelvis", "root", [0, 0, h * 3 // 8]),
                 ("Bip01_Head", "Bip01_Pelvis", [0, -h * 3 // 10, h // 16])]
        for n, y in enumerate((-24, 0, 24)):
            for side, x in (("L", -34), ("R", 34)):
                bones.append(("Bip01_%s%d_Leg" % (side, n), "Bip01_Pelvis", [x, y, 0]))
        return bones
    bones = [("root", None, [0, 0, 0]), ("Bip01_Pelvis", "root", [0, 0, h // 2]),
             ("Bip01_Head", "Bip01_Pelvis", [0, 0, h * 3 // 10])]
    for side, x in (("L", -30), ("R", 30)):
        bones.append(("Bip01_%s_Arm" % side, "Bip01_Pelvis", [x, 0, h * 5 // 20]))
    for side, x in (("L", -14), ("R", 14)):
        bones.append(("Bip01_%s_Leg" % side, "Bip01_Pelvis", [x, 0, -2]))
    return bones


def monster_figure(plan, bones, slot):
    at = world_positions(bones)
    index = {name: n for n, (name, _, _) in enumerate(bones)}
    mesh = SkinnedMesh()
    pelvis, head = at["Bip01_Pelvis"], at["Bip01_Head"]
    pb, hb = index["Bip01_Pelvis"], index["Bip01_Head"]
    top = max(head[2] + 25, pelvis[2])
    if plan == "quadruped":
        mesh.box(slot, pb, (-30, -44, pelvis[2] - 22), (30, 44, pelvis[2] + 22))
        mesh.box(slot, hb, (-20, head[1] - 24, head[2] - 18), (20, head[1] + 14, head[2] + 20))
        mesh.box(slot, hb, (-9, head[1] - 34, head[2] - 14), (9, head[1] - 24, head[2] + 2))
        for name in ("FL", "FR", "BL", "BR"):
            hip = at["Bip01_%s_Leg" % name]
            mesh.segment(slot, index["Bip01_%s_Leg" % name], hip, (hip[0], hip[1], 0), (9, 9), (7, 7))
    elif plan == "crawler":
        mesh.box(slot, pb, (-32, -30, pelvis[2] - 14), (32, 44, pelvis[2] + 20))
        mesh.box(slot, hb, (-22, head[1] - 26, head[2] - 14), (22, head[1] + 6, head[2] + 12))
        for side, sign in (("L", -1), ("R", 1)):
            for n in range(3):
                hip = at["Bip01_%s%d_Leg" % (side, n)]
                knee = (hip[0] + 22 * sign, hip[1], hip[2] + 12)
                leg = index["Bip01_%s%d_Leg" % (side, n)]
                mesh.segment(slot, leg, hip, (knee[0], hip[1], hip[2]), (4, 5), (4, 5))
                mesh.segment(slot, leg, (knee[0], hip[1], hip[2] + 2), (knee[0], hip[1], 0), (4, 4), (3, 3))
    else:
        mesh.box(slot, pb, (-28, -17, pelvis[2] - 8), (28, 17, head[2] - 4))
        mesh.box(slot, hb, (-17, -19, head[2] - 4), (17, 15, top))
        for side in ("L", "R"):
            shoulder = at["Bip01_%s_Arm" % side]
            mesh.segment(slot, index["Bip01_%s_Arm" % side], shoulder, (shoulder[0], shoulder[1], pelvis[2] - 12),
                         (8, 8), (6, 6))
            hip = at["Bip01_%s_Leg" % side]
            mesh.segment(slot, index["Bip01_%s_Leg" % side], hip, (hip[0], hip[1], 0), (10, 10), (8, 8))
    return mesh


def monster_clip(plan, code, bones):
    """(sample(u) -> (rotations, pelvis offset), looping) of a monster's clip."""
    pelvis_height = bones[1][2][2]
    legs = {"quadruped": [("Bip01_FL_Leg", 1), ("Bip01_FR_Leg", -1), ("Bip01_BL_Leg", -1), ("Bip01_BR_Leg", 1)],
            "crawler": [("Bip01_%s%d_Leg" % (s, n), (1 if (n + (s == "L")) % 2 else -1)) for s in "LR" for n in range(3)],
            "biped": [("Bip01_L_Leg", 1), ("Bip01_R_Leg", -1), ("Bip01_L_Arm", -1), ("Bip01_R_Arm", 1)]}[plan]

    def stepping(stride, bob, sway):
        def at(u):
            a = 360.0 * u
            s = sin_deg(a)
            rotations = {bone: quat(X_AXIS, -stride * sign * s) for bone, sign in legs}
            rotations["Bip01_Pelvis"] = quat(Y_AXIS, sway * s)
            rotations["Bip01_Head"] = quat(Z_AXIS, 0.5 * sway * s)
            return rotations, (0.0, 0.0, -bob * (1.0 + cos_deg(2 * a)) / 2)
        return at

    def pose_at(pelvis=IDENTITY, head=IDENTITY, offset=(0.0, 0.0, 0.0), spread=0.0):
        rotations = {bone: quat(Y_AXIS, spread * (1 if "R" in bone.split("_")[1] else -1)) for bone, _ in legs}
        rotations["Bip01_Pelvis"] = pelvis
        rotations["Bip01_Head"] = head
        return rotations, offset

    if code in ("STD", "IDL"):
        return (lambda u: pose_at(head=quat(Z_AXIS, 8 * sin_deg(360 * u)), offset=(0, 0, 1.5 * sin_deg(360 * u)))), True
    if code == "WLK":
        return stepping(20, 3, 3), True
    if code == "RUN":
        return stepping(38, 6, 5), True
    rest = pose_at()
    if code == "ATK":
        frames = [(0, rest), (0.4, pose_at(pelvis=quat(X_AXIS, -12), head=quat(X_AXIS, -15), offset=(0, 8, 0))),
                  (0.6, pose_at(pelvis=quat(X_AXIS, 15), head=quat(X_AXIS, 30), offset=(0, -14, -4))), (1, rest)]
    elif code == "HIT":
        frames = [(0, rest), (0.3, pose_at(pelvis=quat(X_AXIS, -18), head=quat(X_AXIS, -20), offset=(0, 6, 0))),
                  (1, rest)]
    else:  # DIE: falls over on its side and stays down.
        down = pose_at(pelvis=quat(Y_AXIS, 90), spread=20, offset=(0, 0, 30 - pelvis_height))
        frames = [(0, rest), (0.6, down), (1, down)]
    return keyed(frames), False
