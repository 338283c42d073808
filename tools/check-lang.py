#!/usr/bin/env python3
"""Checks the language tables under resources/lang against the English one.

Every table must hold every English key exactly once, in the strings-file format
("key" = "value";), keep the leading and trailing spaces of the English text, keep
placeholders such as %1, and carry no empty value. Prints what is wrong and exits 1.
"""
import re
import sys
from pathlib import Path

ENTRY = re.compile(r'^"(.*)" = "(.*)";$')


def read(path):
    entries, problems = {}, []
    in_comment = False
    for n, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        s = line.strip()
        if in_comment:
            if "*/" in s:
                in_comment = False
            continue
        if not s or s.startswith("//"):
            continue
        if s.startswith("/*"):
            in_comment = "*/" not in s
            continue
        m = ENTRY.match(line)
        if not m:
            problems.append(f"{path.name}:{n}: not an entry: {line!r}")
            continue
        key, value = m.groups()
        if key in entries:
            problems.append(f"{path.name}:{n}: key given twice: {key!r}")
        entries[key] = value
    return entries, problems


def main():
    folder = Path(__file__).resolve().parent.parent / "resources" / "lang"
    english, problems = read(folder / "LSEN.strings")
    names = sys.argv[1:] or [p.name for p in sorted(folder.glob("LS*.strings")) if p.name != "LSEN.strings"]
    for name in names:
        path = folder / name
        table, p = read(path)
        problems += p
        for key, en in english.items():
            if key not in table:
                problems.append(f"{name}: missing key {key!r}")
                continue
            value = table[key]
            if not value.strip():
                problems.append(f"{name}: empty value for {key!r}")
            if en.startswith(" ") != value.startswith(" ") or en.endswith(" ") != value.endswith(" "):
                problems.append(f"{name}: leading/trailing spaces differ from English for {key!r}")
            for ph in re.findall(r"%\d", en):
                if ph not in value:
                    problems.append(f"{name}: placeholder {ph} missing for {key!r}")
        for key in table:
            if key not in english:
                problems.append(f"{name}: key not in the English table: {key!r}")
    for p in problems:
        print(p)
    print(f"{len(names)} table(s) checked, {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
