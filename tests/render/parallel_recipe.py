#!/usr/bin/env python3
"""Runs the manual's GNU parallel recipes over a folder of small files, as a
user would, so the instructions cannot drift from what velmora-render does.

    parallel_recipe.py --render BINARY --manual docs/MANUAL.md --scratch DIR

The machines recipe runs with ":" (this machine) as its only login, which is
as far as a test without other machines can take it.
"""
import argparse
import csv
import json
import math
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import wave

GOOD = {"a": 1, "b": 2, "c": 1}  # name: channels
BROKEN = "broken"
MACHINES = "--sshlogin 8/alpha,8/beta,:"


def recipes(manual):
    text = open(manual, encoding="utf-8").read()
    found = re.findall(r"<!-- parallel recipe([^>]*)-->\n```sh\n(.*?)```", text, re.S)
    if len(found) != 2:
        sys.exit(f"{manual}: expected the two parallel recipes, found {len(found)}")
    (_, local), (_, machines) = found
    if MACHINES not in machines:
        sys.exit(f"{manual}: the machines recipe no longer says '{MACHINES}'")
    return {"local": local, "machines": machines.replace(MACHINES, "--sshlogin :")}


def write_wav(path, channels, rate=8000, seconds=0.25, seed=1):
    rng = random.Random(seed)
    frames = bytearray()
    for i in range(int(rate * seconds)):
        level = 0.5 * math.exp(-12.0 * i / rate)
        for _ in range(channels):
            frames += struct.pack("<h", int(32767 * level * rng.uniform(-1.0, 1.0)))
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def check(name, folder, result):
    failures = []

    def expect(condition, what):
        if not condition:
            failures.append(f"{name}: {what}")

    # parallel's status is the number of runs that failed: the broken file alone.
    expect(result.returncode == 1, f"parallel exited with {result.returncode}, expected 1\n{result.stderr}")

    with open(os.path.join(folder, "wet", "jobs.log"), newline="") as log:
        rows = list(csv.DictReader(log, delimiter="\t"))
    status = {}
    for row in rows:
        match = re.search(r"stems/(\w+)\.wav", row["Command"])
        if match:
            status[match.group(1)] = int(row["Exitval"])
    expect(status == {**{n: 0 for n in GOOD}, BROKEN: 2}, f"exit statuses in the job log: {status}")

    for stem in GOOD:
        expect(os.path.isfile(os.path.join(folder, "stems", stem + ".wav")), f"input {stem}.wav is gone")
        expect(os.path.isfile(os.path.join(folder, "wet", stem + "-velmora.wav")), f"no wet/{stem}-velmora.wav")
        try:
            with open(os.path.join(folder, "wet", stem + ".json")) as f:
                entry = json.load(f)["files"][0]
            expect(entry["status"] == "rendered", f"{stem}.json: status {entry['status']}")
            expect(entry["input"].endswith(f"stems/{stem}.wav"), f"{stem}.json: input {entry['input']}")
            expect(entry["outputPeak"] > 0.0, f"{stem}.json: silent output")
        except (OSError, ValueError, KeyError, IndexError) as e:
            failures.append(f"{name}: wet/{stem}.json: {e}")

    for written in (BROKEN + "-velmora.wav", BROKEN + ".json"):
        expect(not os.path.exists(os.path.join(folder, "wet", written)), f"a failed run left wet/{written}")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--render", required=True)
    parser.add_argument("--manual", required=True)
    parser.add_argument("--scratch", required=True)
    args = parser.parse_args()

    if shutil.which("parallel") is None:
        sys.exit("GNU parallel is not installed (apt install parallel)")

    failures = []
    for name, block in recipes(args.manual).items():
        folder = os.path.join(os.path.abspath(args.scratch), name)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(os.path.join(folder, "stems"))
        os.makedirs(os.path.join(folder, "bin"))
        os.symlink(os.path.abspath(args.render), os.path.join(folder, "bin", "velmora-render"))
        for seed, (stem, channels) in enumerate(GOOD.items()):
            write_wav(os.path.join(folder, "stems", stem + ".wav"), channels, seed=seed)
        with open(os.path.join(folder, "stems", BROKEN + ".wav"), "w") as f:
            f.write("this is not audio")

        # The user's own parallel settings and home stay out of it.
        env = dict(os.environ, HOME=folder, PATH=os.path.join(folder, "bin") + os.pathsep + os.environ["PATH"])
        result = subprocess.run(["bash", "-c", "set -o pipefail\n" + block], cwd=folder, env=env,
                                capture_output=True, text=True, timeout=600)
        failures += check(name, folder, result)

    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
