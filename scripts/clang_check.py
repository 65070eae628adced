#!/usr/bin/env python3
"""Parses every source of a configured build once more with clang (syntax only), so code that only g++ accepts
fails the test command instead of the next person who builds with clang.

The commands come from the build's compile_commands.json with the compiler swapped for clang++ and the
sanitizer and output options dropped. A unity batch (one compiler run over several sources) is taken apart: each
of its sources is parsed alone with the batch's command, so a source that only compiles after its neighbours in
the batch fails here. A source whose last check passed is skipped while the source, every
header it read and the command stay the same; that record lives in the user's cache folder keyed by paths
relative to the checkout, so a fresh clone in another folder reuses it, as ccache does for the build.

usage: clang_check.py BUILD-FOLDER CACHE-FOLDER [JOBS]
"""

import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


UNITY_INCLUDE = re.compile(r'^#include "(.+)"$')


def sources_of(entry, build):
    """The sources one compile command compiles: the file itself, or the sources a unity batch includes."""
    source = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if source.startswith(build + os.sep) and "/Unity/unity_" in source:
        with open(source) as f:
            return [os.path.normpath(m.group(1)) for m in map(UNITY_INCLUDE.match, f) if m]
    return [source]


def clang_command(entry, build):
    """The build's command for one source as a clang syntax check, or None for a file that is not ours."""
    source = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if not source.startswith(ROOT + os.sep):
        return None, source
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out = ["clang++"]
    skip = False
    for arg in args[1:]:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if arg in ("-c", "-MD", "-MMD") or arg.startswith("-fsanitize") or arg.startswith("-fno-sanitize"):
            continue
        if os.path.normpath(os.path.join(entry["directory"], arg)) == source:
            continue
        out.append(arg)
    return out, source


def relative(path, build):
    path = os.path.normpath(path)
    if path.startswith(build + os.sep):
        return "<build>/" + os.path.relpath(path, build)
    if path.startswith(ROOT + os.sep):
        return "<root>/" + os.path.relpath(path, ROOT)
    return path


class Digests:
    """Content digests of the files the checked sources read, each file read once per run."""

    def __init__(self):
        self.known = {}

    def of(self, path):
        if path not in self.known:
            try:
                with open(path, "rb") as f:
                    self.known[path] = hashlib.sha256(f.read()).hexdigest()
            except OSError:
                self.known[path] = "missing"
        return self.known[path]


def key_of(command, deps, build, digests, version):
    h = hashlib.sha256(version.encode())
    h.update(" ".join(relative(a, build) if a.startswith("/") else a for a in command).encode())
    for dep in deps:
        h.update(relative(dep, build).encode())
        h.update(digests.of(dep).encode())
    return h.hexdigest()


def read_depfile(path):
    with open(path) as f:
        text = f.read().replace("\\\n", " ")
    _, _, deps = text.partition(":")
    return [os.path.normpath(d) for d in shlex.split(deps)]


def pending(command, source, cache, build, digests, version):
    """The check of one source unless its record says it still holds, with the file its record goes to."""
    record = os.path.join(cache, hashlib.sha256(relative(source, build).encode()).hexdigest() + ".json")
    try:
        with open(record) as f:
            stored = json.load(f)
        deps = [d.replace("<root>", ROOT, 1).replace("<build>", build, 1) for d in stored["deps"]]
        if stored["key"] == key_of(command, deps, build, digests, version):
            return []
    except (OSError, ValueError, KeyError):
        pass
    return [(command, source, record)]


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    cache = sys.argv[2]
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else os.cpu_count() or 1
    os.makedirs(cache, exist_ok=True)
    version = subprocess.run(["clang++", "--version"], capture_output=True, text=True, check=True).stdout
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)

    digests = Digests()
    work = []
    seen = set()
    for entry in entries:
        command, _ = clang_command(entry, build)
        if command is None:
            continue
        for source in sources_of(entry, build):
            # generated files (moc, resources) are Qt's, not ours
            if source.startswith(build + os.sep) or not source.startswith(ROOT + os.sep) or source in seen:
                continue
            seen.add(source)
            work.extend(pending(command, source, cache, build, digests, version))

    def check(item):
        command, source, record = item
        with tempfile.NamedTemporaryFile(suffix=".d", delete=False) as dep:
            depfile = dep.name
        try:
            # Errors only: warnings are the g++ build's to keep (clang warns about other things).
            done = subprocess.run(command + ["-fsyntax-only", "-w", "-MD", "-MF", depfile, source],
                                  cwd=build, capture_output=True, text=True)
            if done.returncode == 0:
                deps = read_depfile(depfile)
                return source, done.stderr, (record, command, deps)
            return source, done.stderr or "clang++ failed", None
        finally:
            os.unlink(depfile)

    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(jobs, 1)) as pool:
        for source, messages, passed in pool.map(check, work):
            if messages:
                sys.stderr.write(messages)
            if passed is None:
                failed.append(relative(source, build))
                continue
            record, command, deps = passed
            # Digests are taken afresh: a header edited during the run must not mark the source as checked.
            fresh = Digests()
            stored = {"deps": [relative(d, build) for d in deps],
                      "key": key_of(command, deps, build, fresh, version)}
            with open(record, "w") as f:
                json.dump(stored, f)
    print(f"clang-check: {len(work)} of {len(seen)} sources parsed with clang, {len(failed)} failed")
    for name in failed:
        print(f"clang-check: {name} does not compile with clang", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
