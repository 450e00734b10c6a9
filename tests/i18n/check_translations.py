#!/usr/bin/env python3
"""Fails when the English of translations/tollvane_en.ts is incomplete or out of date.

scripts/lupdate collects the marked texts of src/ into a scratch copy of the committed .ts; the test
fails when that copy holds a text the committed file does not (or the other way round), when a text has
no finished English, or when an English text lost or gained a %1..%9 / %n placeholder or a line break.
Usage: check_translations.py REPO_ROOT SCRATCH_DIR
"""
import collections
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

PLACEHOLDER = re.compile(r"%(?:[1-9]|n)")


def messages(ts_path):
    found = {}
    for context in ET.parse(ts_path).getroot().iter("context"):
        name = context.findtext("name") or ""
        for message in context.iter("message"):
            translation = message.find("translation")
            found[(name, message.findtext("source") or "")] = translation
    return found


def show(key):
    context, source = key
    return "[%s] %s" % (context, source.replace("\n", "\\n"))


def main():
    root, scratch = sys.argv[1], sys.argv[2]
    committed = os.path.join(root, "translations", "tollvane_en.ts")
    os.makedirs(scratch, exist_ok=True)
    fresh = os.path.join(scratch, "tollvane_en.ts")
    shutil.copyfile(committed, fresh)
    run = subprocess.run([os.path.join(root, "scripts", "lupdate"), fresh], capture_output=True, text=True)
    if run.returncode != 0:
        print("scripts/lupdate failed:\n" + run.stdout + run.stderr)
        return 1

    problems = []
    old, new = messages(committed), messages(fresh)
    for key in sorted(new.keys() - old.keys()):
        problems.append("not in the committed .ts (run scripts/lupdate): " + show(key))
    for key in sorted(old.keys() - new.keys()):
        problems.append("no longer in the sources (run scripts/lupdate): " + show(key))
    for key, translation in sorted(new.items()):
        text = translation.text if translation is not None else None
        kind = translation.get("type") if translation is not None else "missing"
        if not text or kind in ("unfinished", "missing"):
            problems.append("no finished English: " + show(key))
            continue
        source = key[1]
        if collections.Counter(PLACEHOLDER.findall(source)) != collections.Counter(PLACEHOLDER.findall(text)):
            problems.append("placeholders differ: %s\n    English: %s" % (show(key), text.replace("\n", "\\n")))
        if source.count("\n") != text.count("\n"):
            problems.append("line breaks differ: %s\n    English: %s" % (show(key), text.replace("\n", "\\n")))
    for problem in problems:
        print(problem)
    if problems:
        print("%d problem(s) in translations/tollvane_en.ts" % len(problems))
        return 1
    print("%d texts, every one with its English" % len(new))
    return 0


if __name__ == "__main__":
    sys.exit(main())
