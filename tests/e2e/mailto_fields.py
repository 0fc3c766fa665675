#!/usr/bin/python3
"""Reads a mailto: link as a mail program does (RFC 6068) and compares its fields
with the expected ones.

  mailto_fields.py LINK_FILE EXPECTED_DIR

LINK_FILE holds the link as the mail program received it (its one argument).
EXPECTED_DIR holds to, cc and bcc (one bare address a line), subject and body;
a body's line ends count alike (CRLF, CR or LF), as a mail program reads them.
Prints each field that differs and exits 1 if one does.
"""
import sys
from urllib.parse import unquote


def fields_of(link):
    if not link.startswith("mailto:"):
        raise SystemExit("not a mailto: link: %r" % link[:80])
    path, _, query = link[len("mailto:"):].partition("?")
    fields = {"to": [], "cc": [], "bcc": [], "subject": "", "body": ""}
    if path:
        fields["to"] = [unquote(a) for a in path.split(",")]
    for part in query.split("&") if query else []:
        name, _, value = part.partition("=")
        name = name.lower()
        if name in ("to", "cc", "bcc"):
            fields[name] += [unquote(a) for a in value.split(",") if a]
        elif name in ("subject", "body"):
            fields[name] = unquote(value)
        else:
            raise SystemExit("a field of its own: %r" % name)
    return fields


def lf(text):
    return text.replace("\r\n", "\n").replace("\r", "\n")


def main():
    with open(sys.argv[1], encoding="utf-8", newline="") as f:
        got = fields_of(f.read())
    differ = False
    for name in ("to", "cc", "bcc", "subject", "body"):
        with open("%s/%s" % (sys.argv[2], name), encoding="utf-8", newline="") as f:
            want = f.read()
        if name in ("to", "cc", "bcc"):
            want = [a for a in want.split("\n") if a]
        if name == "body":
            want, have = lf(want), lf(got[name])
        else:
            have = got[name]
        if want != have:
            differ = True
            print("%s: received %r, the composer held %r" % (name, have, want))
    sys.exit(1 if differ else 0)


main()
