#!/usr/bin/python3
"""Compares two frames with the overlay comparison tolerance: the mean absolute difference of
the channels at most 0.5 levels and 99.9 % of them within 4 levels.

    compare_frames.py REFERENCE.png OTHER.png [LABEL]      exit 0 within tolerance, 1 not
"""
import sys

import numpy as np
from skimage import io

MEAN_LIMIT = 0.5
WITHIN = 4
SHARE = 0.999


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    label = sys.argv[3] if len(sys.argv) == 4 else sys.argv[2]
    try:
        a = io.imread(sys.argv[1]).astype(np.int16)
        b = io.imread(sys.argv[2]).astype(np.int16)
    except (OSError, ValueError) as error:
        print(f"{label}: cannot read a frame: {error}", file=sys.stderr)
        return 1
    if a.shape != b.shape:
        print(f"{label}: sizes differ: {a.shape} and {b.shape}", file=sys.stderr)
        return 1
    diff = np.abs(a - b)
    mean = float(diff.mean())
    share = float((diff <= WITHIN).mean())
    ok = mean <= MEAN_LIMIT and share >= SHARE
    print(f"{label}: {'within' if ok else 'OUTSIDE'} tolerance: mean difference {mean:.3f} levels, "
          f"{100 * share:.2f} % within {WITHIN}, largest {int(diff.max())}", file=sys.stderr)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
