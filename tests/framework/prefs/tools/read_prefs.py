#!/usr/bin/env python3
"""Reads a preferences file on its own and prints what it holds, one unit a
line: key, version, offset, length. Exits non-zero when the layout is wrong."""
import struct
import sys

data = open(sys.argv[1], "rb").read()
if data[0:4] != b"winL":
    sys.exit("bad signature %r" % data[0:4])
(version,) = struct.unpack(">H", data[4:6])
if version != 24:
    sys.exit("bad version %d" % version)
little = data[6] == 1
order = "<" if little else ">"
(count,) = struct.unpack(order + "H", data[7:9])
index_end = 9 + 14 * count
if len(data) < index_end:
    sys.exit("index runs past the end")
for i in range(count):
    entry = data[9 + 14 * i: 9 + 14 * (i + 1)]
    key, block_version, offset, length = struct.unpack(order + "IhII", entry)
    text = key.to_bytes(4, "big").decode("latin-1")
    if offset % 4:
        sys.exit("block %r not on a 4-byte boundary" % text)
    if offset < index_end or offset + length > len(data):
        sys.exit("block %r outside the file" % text)
    print("%s %d %d %d" % (text, block_version, offset, length))
