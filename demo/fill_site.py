#!/usr/bin/env python3
"""Copies the sample site to a folder that a server can serve, with the port
filled in.

The pages in demo/site are templates: the token @PORT@ stands for the port the
server listens on, which is only known at run time (absolute links to
http://127.0.0.1:@PORT@/... and http://localhost:@PORT@/...).  Text files get
the token replaced; pictures and archives are copied byte for byte.

    python3 demo/fill_site.py PORT DEST [SITE]

SITE defaults to the site folder next to this script.  DEST is created if
needed; files already in it are overwritten.  Every copy keeps the times of
its template, so the served Last-Modified dates stay put between fills.
"""
import os
import shutil
import sys

TOKEN = b"@PORT@"
# Only these are templates; everything else is copied unchanged.
TEXT_SUFFIXES = (".htm", ".html", ".css", ".txt")


def fill(site, dest, port):
    count = 0
    for folder, _dirs, files in os.walk(site):
        rel = os.path.relpath(folder, site)
        out_folder = os.path.normpath(os.path.join(dest, rel))
        os.makedirs(out_folder, exist_ok=True)
        for name in sorted(files):
            src = os.path.join(folder, name)
            dst = os.path.join(out_folder, name)
            if name.lower().endswith(TEXT_SUFFIXES):
                with open(src, "rb") as f:
                    data = f.read()
                with open(dst, "wb") as f:
                    f.write(data.replace(TOKEN, str(port).encode("ascii")))
                shutil.copystat(src, dst)
            else:
                shutil.copy2(src, dst)
            count += 1
    return count


def main(argv):
    if len(argv) not in (3, 4):
        sys.stderr.write("usage: fill_site.py PORT DEST [SITE]\n")
        return 2
    try:
        port = int(argv[1])
    except ValueError:
        port = 0
    if not 1 <= port <= 65535:
        sys.stderr.write("fill_site.py: the port must be a number from 1 to 65535\n")
        return 2
    site = argv[3] if len(argv) == 4 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "site")
    if not os.path.isdir(site):
        sys.stderr.write("fill_site.py: no site folder at %s\n" % site)
        return 1
    count = fill(site, argv[2], port)
    print("%d files of %s filled into %s for port %d" % (count, site, argv[2], port))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
