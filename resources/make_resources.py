#!/usr/bin/python3
"""Writes the executable's resources that are data rather than art: the file type,
the application signature, the two version records and the launch flags, one file
per resource, named TYPE-ID.bin, into the folder given as the only argument.

All integers are little-endian; strings are NUL-terminated."""

import pathlib
import struct
import sys

SIGNATURE = "application/x-vnd.Orvak-VXT"
FILE_TYPE = "application/x-vnd.Be-elfexecutable"

# Version variety: 0 is a development version.
VARIETY_DEVELOPMENT = 0

# Launch flags: 0 is single launch, neither a background application nor argv-only.
SINGLE_LAUNCH = 0


def c_string(text):
    return text.encode("ascii") + b"\0"


def fixed_text(text, size):
    """text, NUL-terminated and filled out with zero bytes to size bytes."""
    data = c_string(text)
    if len(data) > size:
        raise ValueError(f"{text!r} does not fit in {size} bytes")
    return data.ljust(size, b"\0")


def version_record(major, middle, minor, variety, internal, short_info, long_info):
    """One 340-byte version record: five uint32, a 64-byte and a 256-byte text."""
    return struct.pack("<5I", major, middle, minor, variety, internal) + \
        fixed_text(short_info, 64) + fixed_text(long_info, 256)


RESOURCES = {
    "MIMS-2.bin": c_string(FILE_TYPE),
    "MIMS-1.bin": c_string(SIGNATURE),
    # The application's version, then the system version it was made for.
    "APPV-1.bin": version_record(1, 0, 1, VARIETY_DEVELOPMENT, 0,
                                 "version 1.0", "Vexomat Be\nBy Brannoc Q Feld")
                  + version_record(3, 0, 0, 0, 0, "", ""),
    "APPF-1.bin": struct.pack("<I", SINGLE_LAUNCH),
}


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} OUTPUT-FOLDER")
    folder = pathlib.Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for file_name, data in RESOURCES.items():
        path = folder / file_name
        # Left alone when unchanged, so nothing that embeds it is rebuilt.
        if not path.exists() or path.read_bytes() != data:
            path.write_bytes(data)


if __name__ == "__main__":
    main()
