#!/usr/bin/python3
"""Orca, the system's screen reader, started as its own launcher starts it, but for
the tests: no speech server (with no sound device here, Orca would wait for one
until its watchdog ends it), so that each utterance goes to its debug file only,
as "SPEECH OUTPUT: '...'", written line by line as it is said; its preferences in
a folder of the test's own; no key echo (what the program says is what the test
hears). It does not look for other Orcas of the same user: other tests may run
their own at the same time.

Usage: orca_launcher.py DEBUG-FILE PREFERENCES-FOLDER
"""
import sys

from orca import debug


def main():
    debug_file, preferences = sys.argv[1:3]
    debug.debugLevel = debug.LEVEL_INFO
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(debug_file, "w", buffering=1, encoding="utf-8")
    from orca import orca
    manager = orca.getSettingsManager()
    manager.activate(preferences, {"speechServerFactory": None, "enableKeyEcho": False})
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == "__main__":
    sys.exit(main())
