#!/usr/bin/python3
"""Writes damaged copies of a banner frame for the resource set of the damaged-image
tests: make_damaged_images.py FRAME.jpg OUTPUT-FOLDER."""

import pathlib
import sys


def main():
    frame = pathlib.Path(sys.argv[1]).read_bytes()
    folder = pathlib.Path(sys.argv[2])
    folder.mkdir(parents=True, exist_ok=True)
    scan = frame.index(b"\xff\xda")
    images = {
        "truncated.jpg": frame[: len(frame) // 2],
        "headers-only.jpg": frame[:scan],
        "empty.bin": b"",
        "garbage.bin": bytes((i * 37 + 11) % 256 for i in range(4096)),
        "scan-zeroed.jpg": frame[: scan + 20] + bytes(len(frame) - scan - 22) + frame[-2:],
    }
    for name, data in images.items():
        path = folder / name
        if not path.exists() or path.read_bytes() != data:
            path.write_bytes(data)


if __name__ == "__main__":
    main()
