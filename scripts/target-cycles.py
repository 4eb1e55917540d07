#!/usr/bin/env python3
# Usage, in the build folder: cmake --graphviz=g.dot . && python3 ../scripts/target-cycles.py g.dot
# Reports any project target that reaches itself through its link dependencies.
import re, sys
nodes, edges = {}, {}
for line in open(sys.argv[1]):
    m = re.match(r'\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"', line)
    if m: nodes[m.group(1)] = m.group(2); continue
    m = re.match(r'\s*"(node\d+)"\s*->\s*"(node\d+)"', line)
    if m: edges.setdefault(m.group(1), set()).add(m.group(2))
cycles = 0
for start in nodes:
    seen, stack = set(), list(edges.get(start, ()))
    while stack:
        n = stack.pop()
        if n == start: print("cycle through", nodes[start]); cycles += 1; break
        if n in seen: continue
        seen.add(n); stack.extend(edges.get(n, ()))
print(len(nodes), "targets,", cycles, "on a cycle")
sys.exit(1 if cycles else 0)
