#!/usr/bin/env python3
"""A small compound file writer of its own, from the published format, for
the reader's interop test. It lays its sectors out in another order than the
program's writer (FAT first, then the directory, the mini FAT, the mini
stream and the large streams), splits its directory trees at the upper
middle and writes each file with a listing of what it holds, in the form of
olefile_listing.py.

Usage: write_compound_files.py FOLDER   (writes NAME.cfb and NAME.txt)
"""
import os
import struct
import sys

ENDOFCHAIN = 0xFFFFFFFE
FREESECT = 0xFFFFFFFF
FATSECT = 0xFFFFFFFD
NOSTREAM = 0xFFFFFFFF
MINI_CUTOFF = 4096
MINI_SECTOR = 64


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return '%016x' % h


def pattern(size, seed):
    return bytes((i * 31 + seed * 7 + (i >> 8)) & 0xFF for i in range(size))


def guid_bytes(text):
    parts = text.split('-')
    return (struct.pack('<IHH', int(parts[0], 16), int(parts[1], 16), int(parts[2], 16)) +
            bytes.fromhex(parts[3] + parts[4]))


def upper_key(name):
    return (len(name), name.upper())


def comp_obj(user_type):
    text = user_type.encode('utf-8') + b'\0'
    wide = user_type.encode('utf-16-le') + b'\0\0'
    return (struct.pack('<IIi', 0xFFFE0001, 0x0A03, -1) + bytes(16) +
            struct.pack('<I', len(text)) + text + struct.pack('<I', 0) + struct.pack('<I', 0) +
            struct.pack('<I', 0x71B239F4) + struct.pack('<I', len(user_type) + 1) + wide +
            struct.pack('<I', 0) + struct.pack('<I', 0))


class Node:
    def __init__(self, name, kind, data=b'', clsid=None, children=()):
        self.name, self.kind, self.data = name, kind, data
        self.clsid = clsid
        self.children = list(children)
        self.left = self.right = self.child = NOSTREAM
        self.colour = 1
        self.start = ENDOFCHAIN
        self.id = 0


def build_tree(nodes, depth, full):
    """Balanced at the upper middle; nodes below the full levels are red."""
    if not nodes:
        return NOSTREAM
    middle = len(nodes) // 2
    node = nodes[middle]
    node.colour = 0 if depth >= full else 1
    node.left = build_tree(nodes[:middle], depth + 1, full)
    node.right = build_tree(nodes[middle + 1:], depth + 1, full)
    return node.id


def write(path, root, sector_size):
    shift = 9 if sector_size == 512 else 12
    per = sector_size // 4
    # Directory ids, depth first.
    order = [root]
    pending = [root]
    while pending:
        storage = pending.pop(0)
        kids = sorted(storage.children, key=lambda n: upper_key(n.name))
        for kid in kids:
            kid.id = len(order)
            order.append(kid)
        full = 0
        while (2 << full) - 1 <= len(kids):
            full += 1
        storage.child = build_tree(kids, 0, full)
        pending.extend(k for k in kids if k.kind == 1)
    streams = [n for n in order if n.kind == 2 and n.data]
    mini = [n for n in streams if len(n.data) < MINI_CUTOFF]
    large = [n for n in streams if len(n.data) >= MINI_CUTOFF]
    mini_stream = b''
    mini_fat = []
    for n in mini:
        n.start = len(mini_fat)
        count = (len(n.data) + MINI_SECTOR - 1) // MINI_SECTOR
        mini_fat += [len(mini_fat) + i + 1 for i in range(count - 1)] + [ENDOFCHAIN]
        mini_stream += n.data + bytes(count * MINI_SECTOR - len(n.data))

    def sectors(size):
        return (size + sector_size - 1) // sector_size

    dir_sectors = sectors(len(order) * 128)
    minifat_sectors = sectors(len(mini_fat) * 4)
    ministream_sectors = sectors(len(mini_stream))
    large_sectors = sum(sectors(len(n.data)) for n in large)
    others = dir_sectors + minifat_sectors + ministream_sectors + large_sectors
    fat_sectors = 1
    while fat_sectors * per < others + fat_sectors:
        fat_sectors += 1
    assert fat_sectors <= 109
    fat = [FATSECT] * fat_sectors
    body = []

    def place(data, count):
        first = len(fat)
        for i in range(count):
            fat.append(first + i + 1 if i + 1 < count else ENDOFCHAIN)
        body.append(data + bytes(count * sector_size - len(data)))
        return first

    directory_start = len(fat)
    fat += [0] * dir_sectors  # filled once the entries are known
    body.append(None)
    minifat_start = place(b''.join(struct.pack('<I', v) for v in mini_fat) +
                          struct.pack('<I', FREESECT) * ((-len(mini_fat)) % per), minifat_sectors) \
        if minifat_sectors else ENDOFCHAIN
    ministream_start = place(mini_stream, ministream_sectors) if ministream_sectors else ENDOFCHAIN
    for n in large:
        n.start = place(n.data, sectors(len(n.data)))
    for i in range(dir_sectors):
        fat[directory_start + i] = directory_start + i + 1 if i + 1 < dir_sectors else ENDOFCHAIN
    fat += [FREESECT] * (fat_sectors * per - len(fat))
    root.start = ministream_start

    entries = b''
    for n in order:
        raw = bytearray(128)
        name = n.name.encode('utf-16-le')
        raw[0:len(name)] = name
        struct.pack_into('<HBB', raw, 64, len(name) + 2, 5 if n is root else n.kind, n.colour)
        struct.pack_into('<III', raw, 68, n.left, n.right, n.child)
        if n.clsid:
            raw[80:96] = guid_bytes(n.clsid)
        if n is root:
            struct.pack_into('<IQ', raw, 116, root.start, len(mini_stream))
        elif n.kind == 2:
            struct.pack_into('<IQ', raw, 116, n.start, len(n.data))
        entries += bytes(raw)
    for _ in range(dir_sectors * sector_size // 128 - len(order)):
        raw = bytearray(128)
        struct.pack_into('<III', raw, 68, NOSTREAM, NOSTREAM, NOSTREAM)
        entries += bytes(raw)
    body[0] = entries

    header = bytearray(sector_size)
    header[0:8] = bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1])
    struct.pack_into('<HHHHH', header, 24, 0x3E, 3 if shift == 9 else 4, 0xFFFE, shift, 6)
    struct.pack_into('<IIIIIIIII', header, 40, 0 if shift == 9 else dir_sectors, fat_sectors, directory_start, 0,
                     MINI_CUTOFF, minifat_start, minifat_sectors, ENDOFCHAIN, 0)
    difat = list(range(fat_sectors)) + [FREESECT] * (109 - fat_sectors)
    struct.pack_into('<109I', header, 76, *difat)
    fat_bytes = b''.join(struct.pack('<I', v) for v in fat)
    with open(path, 'wb') as f:
        f.write(bytes(header) + fat_bytes + b''.join(body))


def shown(name):
    return ''.join('\\x%02x' % ord(c) if ord(c) < 32 else c for c in name)


def listing(root, sector_size):
    lines = ['sector %d' % sector_size, 'root ' + (root.clsid or '00000000-0000-0000-0000-000000000000')]

    def walk(node, prefix):
        for kid in node.children:
            path = prefix + shown(kid.name)
            if kid.kind == 1:
                lines.append('storage %s %s' % (path, kid.clsid or '00000000-0000-0000-0000-000000000000'))
                walk(kid, path + '/')
            else:
                lines.append('stream %s %d %s' % (path, len(kid.data), fnv1a64(kid.data)))
                if kid.name == '\x01CompObj' and node is root:
                    lines.append('usertype Python Test Picture')

    walk(root, '')
    return sorted(lines)


def files():
    small = Node('Root Entry', 5, clsid='0BADF00D-1234-5678-9ABC-DEF012345678', children=[
        Node('\x01CompObj', 2, comp_obj('Python Test Picture')),
        Node('CONTENTS', 2, pattern(10000, 1)),
        Node('Empty', 2, b''),
        Node('Tiny', 2, pattern(100, 2)),
        Node('Edge', 2, pattern(4095, 3)),
        Node('Exact', 2, pattern(4096, 4)),
        Node('Folder', 1, clsid='11111111-2222-3333-4444-555555555555', children=[
            Node('Inside', 2, pattern(300, 5)),
            Node('D\u00e9j\u00e0 vu', 2, pattern(5000, 6)),
        ]),
    ])
    many = Node('Root Entry', 5, children=[Node('Item %02d' % i, 2, pattern(i * 97 % 5000, i)) for i in range(40)] +
                [Node('Nested', 1, children=[Node('Deep', 1, children=[Node('Leaf', 2, pattern(7000, 9))])])])
    return [('python-512', small, 512), ('python-4096', many, 4096), ('python-4096-small', small, 4096)]


def main(folder):
    for name, root, sector_size in files():
        write(os.path.join(folder, name + '.cfb'), root, sector_size)
        with open(os.path.join(folder, name + '.txt'), 'w', encoding='utf-8') as f:
            f.write('\n'.join(listing(root, sector_size)) + '\n')


if __name__ == '__main__':
    main(sys.argv[1])
