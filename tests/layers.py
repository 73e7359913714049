#!/usr/bin/env python3
"""Fails when a source file includes one of a layer above its own, and names the include.

The layers, lowest first, are the list in the README's layout section, between the lines
"<!-- layers -->" and "<!-- /layers -->": a folder each. A file may include the files of
its own layer and of those below it; every folder that holds sources must be listed."""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_layers():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as handle:
        text = handle.read()
    block = re.search(r"<!-- layers -->(.*?)<!-- /layers -->", text, re.S)
    if block is None:
        sys.exit("README.md has no list of layers between <!-- layers --> and <!-- /layers -->")
    return [match.group(1) for match in re.finditer(r"^\s*[-*]?\s*`([^`]+)/`", block.group(1), re.M)]


def layer_of(path, layers):
    """The index of the deepest listed folder that holds `path`, or None."""
    found = None
    for index, folder in enumerate(layers):
        if path.startswith(folder + "/") and (found is None or len(folder) > len(layers[found])):
            found = index
    return found


def resolve(source, target):
    beside = os.path.normpath(os.path.join(os.path.dirname(source), target))
    if os.path.exists(os.path.join(ROOT, beside)):
        return beside
    if os.path.exists(os.path.join(ROOT, target)):
        return os.path.normpath(target)
    return None


def main():
    layers = read_layers()
    faults = []
    tops = sorted({layer.split("/")[0] for layer in layers})
    for top in tops:
        for folder, _, names in os.walk(os.path.join(ROOT, top)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                source = os.path.relpath(os.path.join(folder, name), ROOT)
                own = layer_of(source, layers)
                if own is None:
                    faults.append(f"{source}: its folder is in no layer of the README's list")
                    continue
                with open(os.path.join(ROOT, source), encoding="utf-8") as handle:
                    text = handle.read()
                for match in INCLUDE.finditer(text):
                    target = resolve(source, match.group(1))
                    if target is None:
                        faults.append(f"{source}: includes \"{match.group(1)}\", which is no file here")
                        continue
                    theirs = layer_of(target, layers)
                    if theirs is not None and theirs > own:
                        line = text.count("\n", 0, match.start()) + 1
                        faults.append(f"{source}:{line}: includes \"{match.group(1)}\" of "
                                      f"{layers[theirs]}/, a layer above {layers[own]}/")
    for fault in faults:
        print("FAIL", fault)
    if not faults:
        print(f"every include points to its own layer or one below, over {len(layers)} layers: passed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
