#!/usr/bin/env python3
"""The JSON report against its schema (docs/report.schema.json), on real runs.

Runs tessevar-convert --json the ways a script meets it: a run with the
contact sheet, a slot of fewer than 8 frames (which fails it), --check, a run that fails in
a slot (and so never reaches the next one), --check over two failing slots,
--clean, --only-given and --clean-all after an earlier run left frame files
behind, a figure whose
directions are a frame short and long (with and without --blocks found),
a GIF saved optimised (with and without --compose), a run with
--mend-halo, --steady in each scope, and a run stopped by SIGTERM while it
waits for a lock. Every report must
validate, and a few facts of each run are checked against what happened.

"""
import argparse
import fcntl
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

import jsonschema


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--convert", required=True)
    parser.add_argument("--make-gifs", required=True)
    parser.add_argument("--schema", required=True)
    args = parser.parse_args()
    args.convert = os.path.abspath(args.convert)
    args.make_gifs = os.path.abspath(args.make_gifs)

    with open(args.schema, encoding="utf-8") as f:
        full = json.load(f)
    jsonschema.Draft202012Validator.check_schema(full)
    validator = jsonschema.Draft202012Validator(full)

    failures = []

    def check(case, condition, message):
        if not condition:
            failures.append(f"{case}: {message}")

    with tempfile.TemporaryDirectory() as work:
        gifs = os.path.join(work, "gifs")
        subprocess.run([args.make_gifs, gifs], check=True)
        bad = os.path.join(gifs, "notes.txt")
        with open(bad, "w", encoding="utf-8") as f:
            f.write("not a GIF\n")
        walk, run, idle, die, short = (os.path.join(gifs, n + ".gif")
                                       for n in ("walk", "run", "idle", "die", "short"))
        out = os.path.join(work, "Export")
        sheet = os.path.join(work, "sheet.html")

        def report(case, expected_exit, *options):
            done = subprocess.run([args.convert, "-q", "--json", *options],
                                  capture_output=True, text=True, cwd=work)
            check(case, done.returncode == expected_exit,
                  f"exit {done.returncode}, expected {expected_exit}: {done.stderr}")
            try:
                r = json.loads(done.stdout)
            except json.JSONDecodeError as e:
                failures.append(f"{case}: not JSON ({e}): {done.stdout[:500]}")
                return {}
            for error in validator.iter_errors(r):
                path = "/".join(str(p) for p in error.absolute_path)
                failures.append(f"{case}: /{path}: {error.message}")
            return r

        r = report("run", 0, "-o", out, "--sheet", sheet, f"walk={walk}", f"die1={die}")
        check("run", r.get("liste_written") is True, "liste.txt written")
        check("run", r.get("sheet") == sheet, f"sheet {r.get('sheet')!r}")
        check("run", r.get("not_reached") == [], "every slot reached")
        check("run", [s["slot"] for s in r.get("slots", [])] == [1, 9], "the two slots")
        check("run", r.get("kept") == {"slots": [], "frame_files": 0, "list_replaced": False},
              f"nothing kept: {r.get('kept')}")

        # A slot of fewer than 8 frames writes nothing: it fails the run.
        r = report("fewer than 8", 1, "-o", os.path.join(work, "Short"), f"walk={walk}",
                   f"eat={short}")
        check("fewer than 8", [(f["slot"], f["message"][:5]) for f in r.get("failures", [])]
              == [(4, "only ")], f"slot 4 failed: {r.get('failures')}")
        check("fewer than 8", r.get("not_reached") == [1], f"not reached {r.get('not_reached')}")
        check("fewer than 8", r.get("slots") == [], "no slot converted")
        check("run", all(s["drift_x"] >= 0 and s["drift_y"] >= 0 for s in r.get("slots", [])),
              "drift")

        r = report("mended", 0, "--mend-halo", "-o", os.path.join(work, "Mended"), f"walk={walk}")
        check("mended", r.get("mend_halo") is True, "mend_halo")
        check("mended", all(s["halo_mended"] == s["halo_pixels"] for s in r.get("slots", [])),
              "every halo pixel mended")
        for scope in ("group", "slot", "all"):
            r = report("steady " + scope, 0, "--steady=" + scope, "-o", os.path.join(work, "Steady-" + scope),
                       f"walk={walk}", f"run={run}")
            for s in r.get("slots", []):
                check("steady " + scope, s.get("steady", {}).get("scope") == scope, "steady scope")
                check("steady " + scope, s.get("drift_x") == 0 and s.get("drift_y") == 0, "drift of the frames as written")

        r = report("check", 0, "--check", f"walk={walk}", f"run={run}")
        check("check", r.get("liste_written") is False, "--check writes no liste.txt")
        check("check", r.get("sheet") is None, "no sheet")

        r = report("failed slot", 1, "-o", os.path.join(work, "Other"), f"walk={walk}",
                   f"idle={bad}", f"die1={die}")
        check("failed slot", (r.get("failed") or {}).get("slot") == 3, "slot 3 failed")
        check("failed slot", r.get("not_reached") == [1, 9], f"not reached {r.get('not_reached')}")
        check("failed slot", r.get("liste_written") is False, "no liste.txt")

        r = report("check of two failing slots", 1, "--check", f"walk={bad}", f"run={run}",
                   f"idle={bad}")
        check("check of two failing slots",
              [f["slot"] for f in r.get("failures", [])] == [1, 3], "slots 1 and 3 failed")

        # The first run wrote groups 0-4 and 40-44; a run of slot 1 alone
        # keeps slot 9's records, and --clean removes nothing of slot 9.
        r = report("clean", 0, "--clean", "-o", out, f"walk={walk}")
        check("clean", r.get("liste_written") is True, "liste.txt written")
        check("clean", (r.get("kept") or {}).get("slots") == [9], f"kept {r.get('kept')}")
        check("clean", (r.get("clean") or {}).get("scope") == "given_slots", f"{r.get('clean')}")
        check("clean", (r.get("clean") or {}).get("removed") == [], f"{r.get('clean')}")
        # With --only-given slot 9's files are no longer listed: leftovers
        # that --clean leaves, and --clean-all removes.
        r = report("only given", 0, "--only-given", "--clean", "-o", out, f"walk={walk}")
        check("only given", r.get("kept", {}).get("slots") == [], f"kept {r.get('kept')}")
        left = r.get("leftovers", {}).get("files", [])
        check("only given", len(left) > 0 and all(n.startswith("4") for n in left),
              f"slot 9's frame files left: {left}")
        r = report("clean all", 0, "--only-given", "--clean-all", "-o", out, f"walk={walk}")
        removed = (r.get("clean") or {}).get("removed", [])
        check("clean all", (r.get("clean") or {}).get("scope") == "all", f"{r.get('clean')}")
        check("clean all", len(removed) > 0 and all(n.startswith("4") for n in removed),
              f"slot 9's frame files removed: {removed}")
        check("clean all", r.get("leftovers", {}).get("count") == 0,
              "no leftovers are left once --clean-all removed them")

        # A run that never starts still gives one object.
        r = report("usage error", 2, "--bogus", f"walk={walk}")
        check("usage error", (r.get("error") or {}).get("kind") == "usage", f"{r}")
        r = report("refusal", 2, "-o", out, f"walk={os.path.join(out, 'liste.txt')}")
        check("refusal", (r.get("error") or {}).get("kind") == "refused", f"{r}")

        # A run stopped by SIGTERM while it waits with --wait for another
        # run's lock (held here): its error object, and the signal's end.
        locked = os.path.join(work, "Locked")
        os.mkdir(locked)
        holder = os.open(locked, os.O_RDONLY | os.O_DIRECTORY)
        fcntl.flock(holder, fcntl.LOCK_EX)
        waiting = subprocess.Popen([args.convert, "-q", "--json", "--wait", "-o", locked,
                                    f"walk={walk}"], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True, cwd=work)
        inode = f":{os.stat(locked).st_ino} "
        for _ in range(500):
            with open("/proc/locks", encoding="ascii") as f:
                if any("-> FLOCK" in line and inode in line for line in f):
                    break
            time.sleep(0.01)
        waiting.send_signal(signal.SIGTERM)
        out, err = waiting.communicate(timeout=30)
        os.close(holder)
        check("stopped", waiting.returncode == -signal.SIGTERM,
              f"ended with {waiting.returncode}: {err}")
        try:
            r = json.loads(out)
            for error in validator.iter_errors(r):
                failures.append(f"stopped: {error.message}")
            check("stopped", (r.get("error") or {}).get("kind") == "stopped", f"{r}")
        except json.JSONDecodeError as e:
            failures.append(f"stopped: not JSON ({e}): {out[:500]}")
        check("stopped", os.listdir(locked) == [], "nothing written")

        turns = os.path.join(gifs, "turns.gif")
        optimised = os.path.join(gifs, "optimised.gif")

        def kinds(r):
            return [w["kind"] for s in r.get("slots", []) for w in s["warnings"]]

        r = report("directions", 0, "--check", f"walk={turns}")
        slot = (r.get("slots") or [{}])[0]
        check("directions", slot.get("directions", {}).get("found") is True, "found")
        check("directions", "directions" in kinds(r), f"warned: {kinds(r)}")

        r = report("blocks found", 0, "-o", os.path.join(work, "Found"), "--blocks", "found",
                   f"walk={turns}")
        slot = (r.get("slots") or [{}])[0]
        check("blocks found", slot.get("blocks_found") is True, "converted from the found blocks")
        check("blocks found", slot.get("group_lengths") == [5, 5, 5, 5, 6],
              f"group lengths {slot.get('group_lengths')}")

        r = report("partial", 0, "--check", f"walk={optimised}")
        slot = (r.get("slots") or [{}])[0]
        check("partial", slot.get("partial_frames", {}).get("count", 0) > 0, "partial frames")
        check("partial", "partial" in kinds(r), f"warned: {kinds(r)}")

        r = report("compose", 0, "-o", os.path.join(work, "Composed"), "--compose",
                   f"walk={optimised}")
        slot = (r.get("slots") or [{}])[0]
        check("compose", slot.get("composed") is True, "composed")
        check("compose", "partial" not in kinds(r), f"no partial warning: {kinds(r)}")

    for failure in failures:
        print(f"report_schema_test: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
