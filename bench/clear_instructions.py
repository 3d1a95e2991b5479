#!/usr/bin/env python3
"""Instructions per frame clear at 800 x 1280, by callgrind, Mesa included.

ClearBench runs each form twice under callgrind with instrumentation only
around its frames (40 and 10 frames); the difference divided by 30 leaves
the steady cost of one frame. Every frame ends with glFinish, so Mesa's
software rasteriser does the clear inside the measured span (it runs on
the calling thread: LP_NUM_THREADS=0). "none" is the finish alone; the
clear's own cost is a form's figure minus that.

  bench/clear_instructions.py BUILD_DIR
"""
import os
import re
import subprocess
import sys
import tempfile


def total(path):
    """The instruction total of a callgrind output file (its "totals" line:
    the "summary" at the top is written before instrumentation starts)."""
    with open(path) as f:
        for line in f:
            m = re.match(r"totals:\s+(\d+)", line)
            if m:
                return int(m.group(1))
    raise RuntimeError("no totals in " + path)


def measure(build, form, frames):
    program = os.path.join(build, "bin", "ClearBench")
    with tempfile.NamedTemporaryFile(suffix=".callgrind", delete=False) as out:
        path = out.name
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", LP_NUM_THREADS="0")
    subprocess.run(["valgrind", "--tool=callgrind", "--instr-atstart=no", "--callgrind-out-file=" + path,
                    program, "--count", form, str(frames)],
                   env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    result = total(path)
    os.unlink(path)
    return result


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    build = sys.argv[1]
    print("instructions per frame ((40 frames - 10 frames) / 30), 800 x 1280, Mesa llvmpipe")
    print("%-14s %14s %14s" % ("form", "per frame", "clear alone"))
    base = None
    for form in ("none", "colour-depth", "renderer"):
        per_frame = (measure(build, form, 40) - measure(build, form, 10)) / 30.0
        if base is None:
            base = per_frame
        print("%-14s %14.0f %14.0f" % (form, per_frame, per_frame - base), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
