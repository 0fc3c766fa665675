#!/usr/bin/python3
"""Usage: check-layers-test.py CHECK

The layer check (check-layers.py) on two small trees: the mail kit's failure report
as it once was, all in one folder, where FailureNotice, LastMailFailure and
MailTransport include each other in a circle, which it must name; and the same
roles as the kit's folders hold them now, which it must pass."""

import pathlib
import subprocess
import sys
import tempfile

# Each file and what it includes, as the kit had them.
OLD = {
    "platform/mail/FailureNotice.h": [],
    "platform/mail/FailureNotice.cpp": ["FailureNotice.h", "LastMailFailure.h", "MailTransport.h"],
    "platform/mail/LastMailFailure.h": [],
    "platform/mail/LastMailFailure.cpp": ["LastMailFailure.h", "MailTransport.h"],
    "platform/mail/MailTransport.h": [],
    "platform/mail/MailTransport.cpp": ["MailTransport.h", "FailureNotice.h"],
}
NEW = {
    "platform/mail/FailureNotice.h": [],
    "platform/mail/FailureNotice.cpp": ["FailureNotice.h", "LastMailFailure.h"],
    "platform/mail/LastMailFailure.h": [],
    "platform/mail/LastMailFailure.cpp": ["LastMailFailure.h", "MailStatePath.h"],
    "platform/mail/MailFailureReport.h": [],
    "platform/mail/MailFailureReport.cpp": ["MailFailureReport.h", "FailureNotice.h",
                                            "MailStatePath.h"],
    "platform/mail/text/MailStatePath.h": [],
    "platform/mail/text/MailStatePath.cpp": ["MailStatePath.h"],
    "platform/mail/service/MailTransport.h": [],
    "platform/mail/service/SmtpTransport.cpp": ["MailTransport.h", "MailFailureReport.h"],
}


def check(check_script, files):
    with tempfile.TemporaryDirectory() as folder:
        for name, includes in files.items():
            path = pathlib.Path(folder, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text("".join(f'#include "{include}"\n' for include in includes))
        run = subprocess.run([sys.executable, check_script, folder], capture_output=True,
                             text=True)
        return run.returncode, run.stdout


def main(check_script):
    failures = []
    status, said = check(check_script, OLD)
    circle = "platform/mail: an include circle: FailureNotice -> MailTransport -> FailureNotice"
    if status != 1 or circle not in said.splitlines():
        failures.append(f"the old tree: status {status}, said:\n{said}")
    status, said = check(check_script, NEW)
    if status != 0:
        failures.append(f"the new folders: status {status}, said:\n{said}")
    # A service file the program's face includes is a circle between the halves.
    status, said = check(check_script, dict(NEW, **{
        "platform/mail/MailFailureReport.cpp": ["MailFailureReport.h", "MailTransport.h"]}))
    if status != 1 or "MailFailureReport.cpp: includes MailTransport.h of mail/service" not in said:
        failures.append(f"the face including the service: status {status}, said:\n{said}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
