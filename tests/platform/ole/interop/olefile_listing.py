#!/usr/bin/env python3
"""Lists what Python's olefile reads of a compound file, one line per fact,
sorted, in the form the interop tests compare:

    sector 512
    root CLSID
    storage PATH CLSID
    stream PATH SIZE FNV1A64
    usertype TEXT           (from the root's "\\x01CompObj" stream)

Usage: olefile_listing.py FILE
"""
import struct
import sys

import olefile


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return '%016x' % h


def shown(name):
    return ''.join('\\x%02x' % ord(c) if ord(c) < 32 else c for c in name)


def clsid(text):
    return (text or '00000000-0000-0000-0000-000000000000').upper()


def user_type(data):
    # The CompObj header (28 bytes), then the user type as a counted text.
    if len(data) < 32:
        return None
    (count,) = struct.unpack_from('<I', data, 28)
    text = data[32:32 + count]
    return text.split(b'\0')[0].decode('utf-8', 'replace')


def main(path):
    ole = olefile.OleFileIO(path)
    lines = ['sector %d' % ole.sectorsize, 'root ' + clsid(ole.root.clsid)]
    for entry in ole.listdir(streams=True, storages=True):
        name = '/'.join(shown(part) for part in entry)
        if ole.get_type(entry) == olefile.STGTY_STORAGE:
            lines.append('storage %s %s' % (name, clsid(ole.getclsid(entry))))
        else:
            data = ole.openstream(entry).read()
            lines.append('stream %s %d %s' % (name, len(data), fnv1a64(data)))
            if entry == ['\x01CompObj']:
                text = user_type(data)
                if text is not None:
                    lines.append('usertype ' + text)
    ole.close()
    for line in sorted(lines):
        print(line)


if __name__ == '__main__':
    main(sys.argv[1])
