#!/usr/bin/env python3
# Usage: include-layers.py <src folder>
# Checks that the lowest layers include nothing above them: a file of base/ includes only
# base/, platform/ and system headers (<...>), and a file of platform/ only platform/.
# Quoted includes of a file in the including file's own folder are allowed.
import os, re, sys

src = sys.argv[1]
allowed = {"base": ("base/", "platform/"), "platform": ("platform/",)}
include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
faults = 0
for layer, prefixes in allowed.items():
    for folder, _, files in os.walk(os.path.join(src, layer)):
        for name in files:
            if not name.endswith((".h", ".hpp", ".cpp", ".cc")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = include.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if target.startswith(prefixes) or os.path.exists(os.path.join(folder, target)):
                        continue
                    print(f"{os.path.relpath(path, src)}:{number}: includes \"{target}\" from above {layer}/")
                    faults += 1
print(faults, "includes climb")
sys.exit(1 if faults else 0)
