#!/usr/bin/env python3
"""Instructions per sprite per frame of SpriteBench's scenes, by callgrind.

Each scene runs twice under callgrind with instrumentation only around its
frames (60 and 20 frames); the difference divided by 40 frames and by N
leaves the steady cost of one sprite in one frame, without set-up or the
first frames. Only the code of the program being measured counts: the
engine (compiled into SpriteBench, without the benchmark's own update loop,
which sits in namespace spritebench) or, for the peer, SDL2's library. The
"+ runtime" column adds what that code spends in the C, maths and C++
libraries it calls (memcpy, sinf, operator new...). Mesa, EGL and the driver
never count. GL calls per frame are the calls from that code into Mesa (the
driver's symbols are stripped, so draws are not told apart from other calls).

  bench/sprite_instructions.py BUILD_DIR [N ...]        (default N: 1000 10000)
"""
import os
import re
import subprocess
import sys
import tempfile
from collections import defaultdict

RUNTIME = re.compile(r"/(libc|libm|libstdc\+\+|libgcc_s|ld-linux)[.-]")
# Where GL calls land: Mesa's driver, its dispatch and the JIT stubs (no name).
GL = re.compile(r"(dri|glapi|GLESv2|GLdispatch)|^\?\?\?$")


def parse(path, own_object, own_function):
    """Self cost of the measured code, its calls into the runtime, and its GL calls."""
    objects = {}
    files = {}
    functions = {}
    own = runtime = gl_calls = 0
    ob = fn = cob = cfn = None
    pending_call = False

    def name(table, text):
        # "(id) name" defines an id, "(id)" reuses it.
        m = re.match(r"\((\d+)\)(?: (.*))?", text)
        if not m:
            return text
        if m.group(2) is not None:
            table[m.group(1)] = m.group(2)
        return table.get(m.group(1), "")

    current_is_own = False
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            key, _, value = line.partition("=")
            if key == "ob":
                ob = name(objects, value)
                cob = None
            elif key == "fl" or key == "fi" or key == "fe":
                name(files, value)
            elif key == "fn":
                fn = name(functions, value)
                current_is_own = ob == own_object and own_function(fn)
                cob = None
            elif key == "cob":
                cob = name(objects, value)
            elif key == "cfi" or key == "cfl":
                name(files, value)
            elif key == "cfn":
                cfn = name(functions, value)
            elif key == "calls":
                pending_call = True
                calls = int(value.split()[0])
            elif line[0].isdigit() or line[0] in "+-*":
                parts = line.split()
                cost = int(parts[1]) if len(parts) > 1 else 0
                if pending_call:
                    pending_call = False
                    callee_object = cob if cob is not None else ob
                    if current_is_own and callee_object and RUNTIME.search(callee_object):
                        runtime += cost
                    if current_is_own and callee_object and GL.search(callee_object):
                        gl_calls += calls
                    cob = None
                elif current_is_own:
                    own += cost
    return own, runtime, gl_calls


def measure(build, scene, n, frames):
    program = os.path.join(build, "bin", "SpriteBench")
    with tempfile.NamedTemporaryFile(suffix=".callgrind", delete=False) as out:
        path = out.name
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", LP_NUM_THREADS="0")
    subprocess.run(["valgrind", "--tool=callgrind", "--instr-atstart=no", "--callgrind-out-file=" + path,
                    program, "--count", scene, str(n), str(frames)],
                   env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if scene == "peer":
        result = parse(path, find_object(path, "libSDL2"), lambda f: True)
    else:
        result = parse(path, os.path.realpath(program), lambda f: "spritebench" not in f and f != "main")
    os.unlink(path)
    return result


def find_object(path, part):
    """The full name of the object whose name contains part."""
    with open(path) as f:
        for line in f:
            if (line.startswith("ob=") or line.startswith("cob=")) and part in line:
                return line.split(" ", 1)[1].strip()
    return None


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = sys.argv[1]
    counts = [int(a) for a in sys.argv[2:]] or [1000, 10000]
    print("instructions per sprite per frame ((60 frames - 20 frames) / 40 / N)")
    print("%-8s %8s | %10s %12s | %14s" % ("scene", "sprites", "own code", "+ runtime", "GL calls/frame"))
    for scene in ("engine", "static", "peer"):
        for n in counts:
            long_run = measure(build, scene, n, 60)
            short_run = measure(build, scene, n, 20)
            own = (long_run[0] - short_run[0]) / 40.0 / n
            total = own + (long_run[1] - short_run[1]) / 40.0 / n
            gl_calls = (long_run[2] - short_run[2]) / 40.0
            print("%-8s %8d | %10.1f %12.1f | %14.1f" % (scene, n, own, total, gl_calls), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
