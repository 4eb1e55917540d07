#!/usr/bin/env python3
# Usage: string-table-uses.py <src folder>
# Checks that every numbered text the code asks for has an entry in the string table: the
# numbers given literally to LoadResString, the ShowMessageId family and AskYesNoId, and
# those a recordset names as its type with GetTypeNameID, against the entries of the table in
# base/StringTable.cpp and of every StringTableRegistrar. A number asked for and registered
# nowhere shows "Unable to Load Resource String" to the user.
import os, re, sys

src = sys.argv[1]
sources = {}
for folder, _, files in os.walk(src):
    for name in files:
        if name.endswith((".h", ".hpp", ".cpp", ".cc")):
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                sources[os.path.relpath(path, src)] = f.read()

# Comments and string literals are blanked (keeping line breaks), so that neither a commented
# call nor a text that looks like one counts.
token = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def code_only(text):
    def blank(m):
        s = m.group(0)
        if s.startswith('"'):
            return '""'
        return re.sub(r"[^\n]", " ", s)
    return token.sub(blank, text)


def block_after(text, start):
    """The text between the brace at or after start and its partner."""
    open_at = text.find("{", start)
    if open_at < 0:
        return ""
    depth = 0
    for i in range(open_at, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return text[open_at:i + 1]
    return ""


entry = re.compile(r'\{\s*(\d+)\s*,\s*"')
registered = set()
for rel, text in sources.items():
    starts = [m.end() for m in re.finditer(r"\bStringTableRegistrar\s+\w+\s*=?", text)]
    starts += [m.end() for m in re.finditer(r"\bAddResStrings\s*\(", text) if "void AddResStrings" not in
               text[max(0, m.start() - 5):m.end()]]
    if rel.replace(os.sep, "/") == "base/StringTable.cpp":
        starts += [m.end() for m in re.finditer(r"\btable\s*=", text)]
    for start in starts:
        registered.update(int(n) for n in entry.findall(block_after(text, start)))

uses = [
    re.compile(r"\bLoadResString\s*\(\s*(\d+)\s*\)"),
    re.compile(r"\bShowMessageId(?:Detail|Number)?\s*\(\s*(\d+)\s*[,)]"),
    re.compile(r"\bShowMessageIdId(?:Number)?\s*\(\s*(\d+)\s*,\s*(\d+)\s*[,)]"),
    re.compile(r"\bAskYesNoId\s*\(\s*(\d+)\s*[,)]"),
    re.compile(r"\bGetTypeNameID\s*\(\s*\)\s*(?:override\s*)?\{[^{}]*?\breturn\s+(\d+)\s*;"),
]
missing = {}
count = 0
for rel, text in sorted(sources.items()):
    code = code_only(text)
    for pattern in uses:
        for m in pattern.finditer(code):
            for number in m.groups():
                count += 1
                # 0 is the base recordset's answer for a table without a type name.
                if int(number) != 0 and int(number) not in registered:
                    line = code.count("\n", 0, m.start()) + 1
                    missing.setdefault(int(number), []).append(f"{rel}:{line}")
for number, places in sorted(missing.items()):
    print(f"string {number} has no text; asked for at {', '.join(places)}")
print(f"{count} uses of {len(registered)} registered texts, {len(missing)} numbers without a text")
sys.exit(1 if missing or count == 0 else 0)
