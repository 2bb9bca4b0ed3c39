#!/usr/bin/env python3
"""Packs a folder into a zip that is the same bytes wherever and whenever it is made.

    zip-tree.py OUT.zip DIR NAME   packs DIR as the zip's one top folder NAME

Members are in sorted order, folders before what they hold; every member has the time SOURCE_DATE_EPOCH gives (the
commit's, for a release) or, without it, the zip format's earliest, in UTC whatever the time zone; modes are 0644,
or 0755 for folders and for files their owner may run, whatever the umask; no owner, group or extra field is kept.
"""
import os
import sys
import time
import zipfile

EARLIEST = 315532800  # 1980-01-01 00:00 UTC: a zip's clock starts there


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    out, root, name = sys.argv[1:]
    epoch = max(int(os.environ.get("SOURCE_DATE_EPOCH", EARLIEST)), EARLIEST)
    # DOS times have two-second steps and no zone: the UTC clock reading, rounded down as zip tools do.
    stamp = time.gmtime(epoch - epoch % 2)[:6]

    entries = []
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        prefix = name if rel == "." else name + "/" + rel.replace(os.sep, "/")
        entries.append((prefix + "/", None))
        entries.extend((prefix + "/" + f, os.path.join(folder, f)) for f in files)
    entries.sort()

    tmp = out + ".part"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for member, path in entries:
            info = zipfile.ZipInfo(member, stamp)
            info.create_system = 3  # Unix: the modes below are read by unzip, ignored by Windows
            if path is None:
                info.external_attr = (0o40755 << 16) | 0x10
                z.writestr(info, b"")
                continue
            executable = os.stat(path).st_mode & 0o100
            info.external_attr = (0o100755 if executable else 0o100644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
