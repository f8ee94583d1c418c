#!/usr/bin/env python3
"""Damaged copies of a bundle: from a seed, a fixed list of copies of the bundle's folder, each with one
damage to its "Data" files (a flipped bit, a cut, a zeroed range, two files swapped, a huge value where a
length is read, a removed file). The same seed gives the same copies, byte for byte.

Usage: mutate.py BUNDLE OUT SEED COUNT
       mutate.py --swap BUNDLE OUT FILE OTHER
Writes OUT/copy-NNN/ (the undamaged files hard-linked where the file system allows, else copied) and
OUT/copies.txt, one line per copy: "copy-NNN <kind> <file> <detail>". With --swap, one copy OUT/ of the
bundle whose two named "Data" files are swapped (the damage of a chosen pair).
"""
import os
import random
import shutil
import sys

KINDS = ["flip", "flip", "flip", "cut", "zero", "swap", "huge", "remove"]


def engine_object_file(path):
    """An engine object file: its header's file size (big-endian, at 4) is the file's size."""
    with open(path, "rb") as f:
        head = f.read(20)
    return len(head) == 20 and int.from_bytes(head[4:8], "big") == os.path.getsize(path)


def link_or_copy(source, target):
    try:
        os.link(source, target)
    except OSError:
        shutil.copy2(source, target)


def copy_bundle(bundle, target):
    for root, _, files in os.walk(bundle):
        relative = os.path.relpath(root, bundle)
        os.makedirs(os.path.join(target, relative), exist_ok=True)
        for name in files:
            link_or_copy(os.path.join(root, name), os.path.join(target, relative, name))


def rewrite(path, data):
    # A hard link shares its bytes with the bundle: the damaged file is a new one.
    os.unlink(path)
    with open(path, "wb") as f:
        f.write(data)


def swap(data_dir, name, other):
    path, other_path = os.path.join(data_dir, name), os.path.join(data_dir, other)
    data, other_data = open(path, "rb").read(), open(other_path, "rb").read()
    rewrite(path, other_data)
    rewrite(other_path, data)


def damage(rng, data_dir, files, objects):
    kind = rng.choice(KINDS)
    # Engine object files are what the player reads structure from: most damage goes there, half of it
    # weighted by size (the first scene's shared assets hold most of the game).
    pool = objects if objects and rng.random() < 0.8 else files
    if rng.random() < 0.5:
        name = rng.choice(pool)
    else:
        name = rng.choices(pool, weights=[os.path.getsize(os.path.join(data_dir, f)) + 1 for f in pool])[0]
    path = os.path.join(data_dir, name)
    data = bytearray(open(path, "rb").read())
    size = len(data)
    if kind == "swap":
        # With a file of the same family (level files, shared assets), else any other.
        family = [f for f in files if f != name and f.rstrip("0123456789.assets") == name.rstrip("0123456789.assets")]
        other = rng.choice(family or [f for f in files if f != name])
        swap(data_dir, name, other)
        return kind, name, "with " + other
    if kind == "remove" or size == 0:
        os.unlink(path)
        return "remove", name, "-"
    if kind == "flip":
        offset = rng.randrange(size)
        bit = rng.randrange(8)
        data[offset] ^= 1 << bit
        detail = "bit %d of byte %d" % (bit, offset)
    elif kind == "cut":
        length = rng.randrange(size)
        del data[length:]
        detail = "to %d of %d bytes" % (length, size)
    elif kind == "zero":
        offset = rng.randrange(size)
        length = min(size - offset, rng.choice([4, 16, 256, 4096]))
        data[offset:offset + length] = bytes(length)
        detail = "%d bytes from %d" % (length, offset)
    else:  # huge: a 4-byte value far beyond any length, where lengths and counts are read (the first 64 KiB)
        if size < 4:
            del data[:]
            detail = "too short: emptied"
        else:
            offset = rng.randrange(0, min(size, 65536) - 3) & ~3
            data[offset:offset + 4] = rng.choice([b"\x7f\xff\xff\xff", b"\xff\xff\xff\xf0"])
            detail = "at %d" % offset
    rewrite(path, bytes(data))
    return kind, name, detail


def swap_copy(bundle, out, name, other):
    data_dir = os.path.join(out, "Data")
    shutil.rmtree(out, ignore_errors=True)
    copy_bundle(bundle, out)
    for f in (name, other):
        if not os.path.isfile(os.path.join(data_dir, f)):
            sys.stderr.write("mutate.py: no file %s in %s\n" % (f, data_dir))
            return 1
    swap(data_dir, name, other)
    return 0


def main(argv):
    if len(argv) == 6 and argv[1] == "--swap":
        return swap_copy(*argv[2:])
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    bundle, out, seed, count = argv[1], argv[2], int(argv[3]), int(argv[4])
    data_dir = os.path.join(bundle, "Data")
    files = sorted(f for f in os.listdir(data_dir) if os.path.isfile(os.path.join(data_dir, f)))
    if not files:
        sys.stderr.write("mutate.py: no files in %s\n" % data_dir)
        return 1
    objects = [f for f in files if engine_object_file(os.path.join(data_dir, f))]
    rng = random.Random(seed)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    lines = []
    for n in range(count):
        name = "copy-%03d" % n
        target = os.path.join(out, name)
        copy_bundle(bundle, target)
        kind, file, detail = damage(rng, os.path.join(target, "Data"), files, objects)
        lines.append("%s %s %s %s" % (name, kind, file.replace(" ", "_"), detail))
    with open(os.path.join(out, "copies.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
