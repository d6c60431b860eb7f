#!/usr/bin/env python3
"""Checks that no engine file includes from a layer above its own.

Walks the engine folders' `#include "folder/file.h"` lines, maps each file to its layer and
prints every include against the order. An edge is allowed only when it stands in
layer_allow_list.txt beside this script, one "from -> to  # reason" a line. Fails on an edge that
is not listed, and on a listed edge that no longer occurs, so the list only shrinks.
Usage: check_layers.py [source root]
"""
import os
import re
import sys

LAYERS = ["platform", "foundation", "models", "ui", "game", "app"]
FOLDER_LAYER = {
    "platform": "platform", "foundation": "foundation",
    "media": "models", "animation": "models", "ambient": "models",
    "ui": "ui",
    "scene": "game", "quest": "game", "screens": "game", "minigames": "game",
    "app": "app",
}
# video/ holds both the film decoder (models) and the film windows (game).
VIDEO_MODELS = {"decode_driver", "film_demuxer", "video_decoder", "video_model"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/([A-Za-z0-9_.]+)"')


def layer_of(folder, file_name):
    if folder == "video":
        stem = file_name.split(".")[0]
        return "models" if stem in VIDEO_MODELS else "game"
    return FOLDER_LAYER.get(folder)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    root = os.path.abspath(root)
    allow_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "layer_allow_list.txt")
    allowed = {}
    with open(allow_path, encoding="utf-8") as allow_file:
        for number, line in enumerate(allow_file, 1):
            edge, _, reason = line.partition("#")
            edge = edge.strip()
            if not edge:
                continue
            if not reason.strip() or "->" not in edge:
                print(f"{allow_path}:{number}: expected 'from -> to  # reason'")
                return 1
            source, target = (part.strip() for part in edge.split("->"))
            allowed[(source, target)] = reason.strip()

    includes = 0
    against = []
    for folder in sorted(list(FOLDER_LAYER) + ["video"]):
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(directory, name)
                source = os.path.relpath(path, root)
                source_layer = layer_of(folder, name)
                with open(path, encoding="utf-8", errors="replace") as source_file:
                    for line in source_file:
                        match = INCLUDE.match(line)
                        if not match or layer_of(match.group(1), match.group(2)) is None:
                            continue
                        includes += 1
                        target_layer = layer_of(match.group(1), match.group(2))
                        if LAYERS.index(target_layer) > LAYERS.index(source_layer):
                            against.append((source, f"{match.group(1)}/{match.group(2)}"))

    failed = False
    seen = set()
    for source, target in against:
        key = (source, target)
        seen.add(key)
        mark = "allowed" if key in allowed else "NOT ALLOWED"
        failed |= key not in allowed
        print(f"{source} -> {target}  ({mark})")
    for key in sorted(set(allowed) - seen):
        print(f"{key[0]} -> {key[1]}  (in the allow-list but gone: remove it)")
        failed = True
    print(f"{len(against)} of {includes} includes against the layer order, {len(allowed)} allowed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
