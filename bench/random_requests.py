#!/usr/bin/env python3
"""Random requests over the universe of a CUDF document, in the manner of the solver
competitions' random problems: the document's preamble and package stanzas stay as they
are, and its request stanza is replaced by one of 3 to 10 items, each an install, remove
or upgrade of a package name drawn from the whole universe (installed or not), no name
twice, one line per kind that has items. The same seed and document give the same request.
    bench/random_requests.py SEED < DOCUMENT > DOCUMENT-WITH-RANDOM-REQUEST
"""
import random
import sys


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: bench/random_requests.py SEED < DOCUMENT > OUTPUT")
    rng = random.Random(int(sys.argv[1]))
    out = sys.stdout
    names = []
    seen = set()
    for line in sys.stdin:
        if line.startswith("request:"):
            break
        if line.startswith("package: "):
            name = line[9:].strip()
            if name not in seen:
                seen.add(name)
                names.append(name)
        out.write(line)
    if len(names) < 10:
        sys.exit("random_requests.py: fewer than 10 package names")
    # Draws by index with random() alone, whose sequence is fixed for a seed.
    count = 3 + int(rng.random() * 8)
    kinds = {"install": [], "remove": [], "upgrade": []}
    chosen = set()
    while len(chosen) < count:
        name = names[int(rng.random() * len(names))]
        if name in chosen:
            continue
        chosen.add(name)
        kinds[("install", "remove", "upgrade")[int(rng.random() * 3)]].append(name)
    out.write("request: random %s\n" % sys.argv[1])
    for kind in ("install", "remove", "upgrade"):
        if kinds[kind]:
            out.write("%s: %s\n" % (kind, ", ".join(kinds[kind])))
    out.write("\n")


main()
