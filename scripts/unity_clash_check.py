#!/usr/bin/env python3
"""Parses every source of one target as a single unity batch (g++, syntax only), so a file-local name that two of
its sources define, or a `using namespace` that one of them leaks into the next, shows up whichever batch of 16 the
sources happen to fall into. Sources in the lone list of cmake/UnityBuild.cmake are left out, unless named or
--all is given: name a lone source to see whether it can leave the list.

The command is the build's own for the target's first unity batch, from compile_commands.json.

usage: unity_clash_check.py BUILD-FOLDER TARGET [--all | SOURCE...]
  TARGET is the CMake target (e2e_tests, parlivento_app); SOURCE a path from the checkout's root.
"""

import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
UNITY_INCLUDE = re.compile(r'^#include "(.+)"$')


def lone_sources():
    """The sources cmake/UnityBuild.cmake compiles alone, as absolute paths."""
    with open(os.path.join(ROOT, "cmake", "UnityBuild.cmake")) as f:
        listed = re.search(r"set\(parlivento_unity_alone\n(.*?)\)", f.read(), re.S).group(1).split()
    return {os.path.join(ROOT, path) for path in listed}


def target_sources(build, target):
    """The target's sources in build order and the command of one of its compiler runs."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = [e for e in json.load(f) if f"CMakeFiles/{target}.dir/" in e["command"]]
    sources, command = [], None
    for entry in entries:
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if "_autogen/" in path:
            continue
        if "/Unity/unity_" in path:
            with open(path) as f:
                sources += [m.group(1) for m in map(UNITY_INCLUDE.match, f) if m]
            command = command if command and "/Unity/unity_" in command["file"] else entry
        else:
            sources.append(path)
            command = command or entry
    return sources, command


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    build, target, wanted = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3:]
    sources, command = target_sources(build, target)
    if not command:
        sys.exit(f"unity_clash_check: no sources of {target} in {build}/compile_commands.json")
    lone = lone_sources()
    named = {os.path.join(ROOT, path) for path in wanted if path != "--all"}
    picked = [s for s in sources if "--all" in wanted or s not in lone or s in named]
    args, skip = [], False
    for arg in shlex.split(command["command"]):
        if skip:
            skip = False
        elif arg in ("-o", "-MF", "-MT", "-MQ", "-c"):
            skip = True
        elif arg != "-MD":
            args.append(arg)
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", prefix=f"unity_{target}_") as batch:
        batch.write("".join(f'#include "{source}"\n' for source in picked))
        batch.flush()
        print(f"unity_clash_check: {target}: {len(picked)} of {len(sources)} sources in one batch", file=sys.stderr)
        status = subprocess.run(args + ["-fsyntax-only", batch.name], cwd=command["directory"]).returncode
    sys.exit(status)


if __name__ == "__main__":
    main()
