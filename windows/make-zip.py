#!/usr/bin/python3
"""Writes FOLDER (the release's stackel/ folder) into ZIP the same way on every build.

The entries in the order of their names' bytes, every one with the time SOURCE_DATE_EPOCH (or
the changelog's, scripts/source-date-epoch.sh), fixed permissions (rw-r--r--, rwxr-xr-x for
folders and the program) and no owner, so that the file depends only on the files' contents
and not on the folder's order on disk, the time of the build, its umask or its user.

Usage: windows/make-zip.py ZIP FOLDER
"""
import os
import subprocess
import sys
import time
import zipfile


def main():
    out, folder = sys.argv[1:]
    here = os.path.dirname(os.path.abspath(__file__))
    epoch = int(subprocess.check_output(["bash", os.path.join(here, "..", "scripts", "source-date-epoch.sh")]))
    stamp = time.gmtime(max(epoch, 315532800))[:6]  # a zip's times begin in 1980
    base = os.path.dirname(os.path.abspath(folder))
    names = []
    for root, dirs, files in os.walk(folder):
        for name in dirs:
            names.append(os.path.relpath(os.path.join(root, name), base) + "/")
        for name in files:
            names.append(os.path.relpath(os.path.join(root, name), base))
    names.append(os.path.basename(os.path.abspath(folder)) + "/")
    with zipfile.ZipFile(out + ".partial", "w") as archive:
        for name in sorted(names, key=os.fsencode):
            entry = zipfile.ZipInfo(name, stamp)
            entry.create_system = 3  # Unix, so that the permissions below are read
            if name.endswith("/"):
                entry.external_attr = (0o40755 << 16) | 0x10
                archive.writestr(entry, b"")
                continue
            mode = 0o755 if name.endswith(".exe") else 0o644
            entry.external_attr = (0o100000 | mode) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(base, name), "rb") as f:
                archive.writestr(entry, f.read())
    os.replace(out + ".partial", out)


if __name__ == "__main__":
    main()
