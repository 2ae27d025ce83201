#!/usr/bin/env python3
"""Writes the generated documents of bench/scale.sh, deterministically (the same arguments
give the same bytes on every machine: the choices come from a 64-bit mixing function of the
seed, not from the Python library's generator).

  bench/scale_docs.py chain PACKAGES
      p1 .. pPACKAGES, each depending on the next, none installed; the request installs p1,
      which needs the whole chain.
  bench/scale_docs.py ranges NAMES [SEED]
      n1 .. nNAMES at versions 1 to 5, each version conflicting with its own name (at most one
      version of a name), version 3 installed; each version depends on two later names
      through version ranges; the ranges of the versions other than 3 keep version 3 of
      the names they point at (those of version 3 need not keep 4 or 5); the request
      installs ten names at version >= 4.
  bench/scale_docs.py cascade NAMES [SEED [PER-MILLE]]
      as ranges, but each range of a version other than 3 leaves out version 3 of the name
      it points at with probability PER-MILLE / 1000 (default 330), so an upgrade forces
      further changes down the names (long upgrade cascades); the versions 3 keep the
      installed state consistent.
  bench/scale_docs.py versions NAMES [SEED]
      n1 .. nNAMES with 10 to 30 versions each, each version conflicting with its own name,
      an older version installed; each version depends on one to three later names through
      a lower bound that grows with the version; the request upgrades twenty names past
      their installed versions, most of them to one of their newest three.

The document goes to standard output."""

import sys

MASK = (1 << 64) - 1


def mix(*values):
    """A 64-bit hash of the integers given (splitmix64 steps)."""
    h = 0x9E3779B97F4A7C15
    for v in values:
        h = (h ^ (v & MASK)) & MASK
        h = (h + 0x9E3779B97F4A7C15) & MASK
        h = ((h ^ (h >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        h = ((h ^ (h >> 27)) * 0x94D049BB133111EB) & MASK
        h ^= h >> 31
    return h


class Draw:
    """A stream of choices from a seed and a family tag."""

    def __init__(self, *key):
        self.key = key
        self.n = 0

    def below(self, bound):
        self.n += 1
        return mix(*self.key, self.n) % bound

    def chance(self, per_mille):
        return self.below(1000) < per_mille


def vrange(name, lo, hi, top):
    """The conjuncts of a dependency on NAME at a version in [LO, HI] of 1..TOP."""
    parts = []
    if lo > 1:
        parts.append(f"{name} >= {lo}")
    if hi < top:
        parts.append(f"{name} <= {hi}")
    return parts or [name]


def later_name(draw, i, names):
    """A name after n<I>: most often close by, sometimes anywhere later."""
    rest = names - i
    if draw.chance(800):
        return i + 1 + draw.below(min(rest, 20))
    return i + 1 + draw.below(rest)


def chain(out, n):
    for i in range(1, n + 1):
        out.append(f"package: p{i}\nversion: 1\n")
        if i < n:
            out.append(f"depends: p{i + 1}\n")
        out.append("\n")
    out.append("request: \ninstall: p1\n")


def ranges(out, names, seed, exclude_per_mille):
    draw = Draw(seed, names, exclude_per_mille)
    for i in range(1, names + 1):
        for v in range(1, 6):
            out.append(f"package: n{i}\nversion: {v}\nconflicts: n{i}\n")
            deps = []
            if i < names:
                for _ in range(2):
                    j = later_name(draw, i, names)
                    if v != 3 and draw.chance(exclude_per_mille):
                        # A range on one side of version 3.
                        if draw.chance(500):
                            lo, hi = 4, 4 + draw.below(2)
                        else:
                            lo, hi = 1 + draw.below(2), 2
                    else:
                        lo, hi = 1 + draw.below(3), 3 + draw.below(3)
                    deps += vrange(f"n{j}", lo, hi, 5)
            if deps:
                out.append("depends: " + " , ".join(deps) + "\n")
            if v == 3:
                out.append("installed: true\n")
            out.append("\n")
    wanted = distinct_names(draw, 10, names)
    out.append("request: \ninstall: " + " , ".join(f"n{k} >= 4" for k in wanted) + "\n")


def distinct_names(draw, count, names):
    """count distinct name numbers in 1..names (all of them when there are fewer)."""
    wanted = []
    while len(wanted) < min(count, names):
        k = 1 + draw.below(names)
        if k not in wanted:
            wanted.append(k)
    return wanted


def versions(out, names, seed):
    draw = Draw(seed, names, 77)
    count = [10 + draw.below(21) for _ in range(names + 1)]
    old = [1 + draw.below(c // 2) for c in count]
    for i in range(1, names + 1):
        top, installed = count[i], old[i]
        for v in range(1, top + 1):
            out.append(f"package: n{i}\nversion: {v}\nconflicts: n{i}\n")
            deps = []
            if i < names:
                for _ in range(1 + draw.below(3)):
                    j = later_name(draw, i, names)
                    # Newer versions want newer versions of what they use; the installed
                    # version's bound never passes the installed version of that name.
                    lo = 1 + (v * count[j]) // (2 * top) if v != installed else 1
                    deps.append(f"n{j} >= {lo}" if lo > 1 else f"n{j}")
            if deps:
                out.append("depends: " + " , ".join(deps) + "\n")
            if v == installed:
                out.append("installed: true\n")
            out.append("\n")
    wanted = distinct_names(draw, 20, names)
    # Each past its installed version, most to one of the newest three.
    goal = {k: count[k] - draw.below(3) if draw.chance(700) else old[k] + 1 for k in wanted}
    out.append("request: \nupgrade: " + " , ".join(f"n{k} >= {goal[k]}" for k in wanted) + "\n")


def main(argv):
    if len(argv) < 3 or argv[1] not in ("chain", "ranges", "cascade", "versions"):
        sys.stderr.write(__doc__)
        return 2
    family, size = argv[1], int(argv[2])
    seed = int(argv[3]) if len(argv) > 3 else 1
    out = []
    if family == "chain":
        chain(out, size)
    elif family == "ranges":
        ranges(out, size, seed, 0)
    elif family == "cascade":
        ranges(out, size, seed, int(argv[4]) if len(argv) > 4 else 330)
    else:
        versions(out, size, seed)
    sys.stdout.write("".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
