#!/usr/bin/env python3
"""Writes updates/html_entity_table.inc, the table of HTML's named character
references, from entities.json beside this script: the list the HTML standard
publishes (every name with its leading "&", its code points and characters).

Run it again only when that list changes; the build reads the table written.
Usage: tools/html_entities/generate.py [entities.json] [output]
"""
import json
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "entities.json")
target = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "..", "updates", "html_entity_table.inc")

with open(source, encoding="utf-8") as f:
    entities = json.load(f)

rows = []
for name, entity in entities.items():
    points = entity["codepoints"]
    if not name.startswith("&") or not 1 <= len(points) <= 2 or not name[1:].isascii():
        sys.exit("unexpected entry: " + name)
    rows.append((name[1:], points + [0] * (2 - len(points))))
# Sorted by bytes, the order the lookup searches in.
rows.sort(key=lambda row: row[0].encode("ascii"))

longest = max(len(name) for name, _ in rows)
longest_legacy = max(len(name) for name, _ in rows if not name.endswith(";"))
with open(target, "w", encoding="ascii", newline="\n") as out:
    out.write("// Written by tools/html_entities/generate.py from tools/html_entities/entities.json;\n")
    out.write("// change those, not this file.\n")
    out.write("// clang-format off\n")
    out.write("inline constexpr int kHtmlEntityCount = %d;\n" % len(rows))
    out.write("inline constexpr int kLongestHtmlEntityName = %d;\n" % longest)
    out.write("inline constexpr int kLongestLegacyHtmlEntityName = %d;\n" % longest_legacy)
    out.write("inline constexpr HtmlEntity kHtmlEntities[kHtmlEntityCount] = {\n")
    for name, (first, second) in rows:
        out.write('    {"%s", 0x%x, 0x%x},\n' % (name, first, second))
    out.write("};\n")
    out.write("// clang-format on\n")
