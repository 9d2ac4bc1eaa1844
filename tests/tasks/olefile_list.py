#!/usr/bin/python3
# Lists a compound file with Debian's python3-olefile, an independent
# reader: one line per storage and per stream (path, size, SHA-256).  Any
# defect olefile finds in the structure is an error.
import hashlib
import sys

import olefile

sys.stdout.reconfigure(encoding="utf-8")
ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
for entry in ole.listdir(streams=True, storages=True):
    path = "/".join(entry)
    if ole.get_type(entry) == olefile.STGTY_STREAM:
        data = ole.openstream(entry).read()
        print("stream\t%s\t%d\t%s" % (path, len(data), hashlib.sha256(data).hexdigest()))
    else:
        print("storage\t%s" % path)
ole.close()
