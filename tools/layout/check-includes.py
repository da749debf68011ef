#!/usr/bin/env python3
"""The folders of src/ lean one way: app -> ui -> desk -> transmission -> order -> net -> common.

Fails, naming each offending line, when a file includes a header of a folder above its own (a back
arrow, and with it any cycle between folders), or when headers include each other in a circle.

usage: check-includes.py SRC_FOLDER
"""
import pathlib
import re
import sys

LAYERS = ["common", "net", "order", "transmission", "desk", "ui", "app"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def main(source: pathlib.Path) -> int:
    files = sorted(p for p in source.rglob("*") if p.suffix in (".h", ".cpp"))
    problems = []
    graph = {}
    for path in files:
        relative = path.relative_to(source).as_posix()
        folder = relative.split("/")[0]
        if folder not in LAYERS:
            problems.append(f"{relative}: in a folder of no layer")
            continue
        targets = INCLUDE.findall(path.read_text(encoding="utf-8"))
        graph[relative] = [t for t in targets if (source / t).is_file()]
        for target in targets:
            included = target.split("/")[0]
            if included in LAYERS and LAYERS.index(included) > LAYERS.index(folder):
                problems.append(f"{relative}: includes {target}, of a layer above {folder}/")

    # Circles among the files themselves, which a layer's own files could still form.
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in graph.get(node, []):
            if state.get(nxt) == "open":
                problems.append("include circle: " + " -> ".join(trail[trail.index(nxt):] + [nxt]))
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = "done"

    for node in graph:
        if node not in state:
            visit(node, [node])

    for problem in problems:
        print(problem)
    if not problems:
        print(f"{len(graph)} files lean one way: " + " <- ".join(LAYERS))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
