#!/usr/bin/python3
"""Usage: make-upper-case-table.py UnicodeData.txt OUT

Writes the simple upper-case mappings of the Unicode character database (the
thirteenth field of UnicodeData.txt) as the table UpperCase.cpp searches: every
character that has one, in code point order, beside its capital. ASCII is left
out: a to z are upper-cased by UpperCaseAscii, as they always were."""

import sys

source, out = sys.argv[1], sys.argv[2]
pairs = []
with open(source, encoding="ascii") as data:
    for line in data:
        fields = line.split(";")
        if len(fields) > 12 and fields[12]:
            small, capital = int(fields[0], 16), int(fields[12], 16)
            if small >= 0x80:
                pairs.append((small, capital))
pairs.sort()

rows = ",\n".join(f"\t{{0x{small:X}, 0x{capital:X}}}" for small, capital in pairs)
with open(out, "w", encoding="ascii") as header:
    header.write(f"""// Written by make-upper-case-table.py from {source}; not to be edited.
// Every character above ASCII with a simple upper-case mapping, by code point.
struct UpperCaseMapping {{
\tchar32_t small;
\tchar32_t capital;
}};

constexpr UpperCaseMapping kUpperCaseMappings[] = {{
{rows},
}};
""")
