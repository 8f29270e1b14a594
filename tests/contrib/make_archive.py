#!/usr/bin/env python3
"""Writes the test archives that the free archivers cannot make.

    make_archive.py zip OUT METHOD NAME=FILE...   a ZIP by Python's zipfile: stored, deflate,
                                                  bzip2 or lzma
    make_archive.py bomb OUT SIZE [DECLARED]      a ZIP whose BOMB.WAD inflates to SIZE zero
                                                  bytes (ZIP64 when it must), declaring
                                                  DECLARED bytes instead when given
    make_archive.py rar OUT NAME=FILE...          a RAR (version 4 format) of stored files
    make_archive.py lha OUT NAME=FILE...          an LHA archive of -lh0- (stored) files,
                                                  level 0 headers
    make_archive.py rename ARCHIVE OLD NEW        renames an entry of an ARJ, RAR or RAR5
                                                  archive in place, its header CRC made anew
                                                  (RAR: NEW as long as OLD)

Every archive is written by the rules of its format; the tests damage them afterwards where
they need a damaged one. RAR and LHA are written here because Debian has no free program that
creates them; their readers (libarchive, lhasa) must read them as they read any other.
"""
import struct
import sys
import zlib
import zipfile

DOS_TIME = (1 << 11) | (2 << 5)  # 01:02:00
DOS_DATE = ((2020 - 1980) << 9) | (3 << 5) | 4  # 2020-03-04
ZIP_METHODS = {"stored": zipfile.ZIP_STORED, "deflate": zipfile.ZIP_DEFLATED,
               "bzip2": zipfile.ZIP_BZIP2, "lzma": zipfile.ZIP_LZMA}
CHUNK = 1 << 20
ZIP64_MARK = 0xFFFFFFFF
CRC32_POLYNOMIAL = 0xEDB88320


def members(pairs):
    for pair in pairs:
        name, _, path = pair.partition("=")
        with open(path, "rb") as source:
            yield name.encode("utf-8", "surrogateescape"), source.read()


def write_zip(out, method, pairs):
    with zipfile.ZipFile(out, "w", ZIP_METHODS[method]) as archive:
        for name, data in members(pairs):
            info = zipfile.ZipInfo(name.decode("utf-8", "surrogateescape"), (2020, 3, 4, 1, 2, 0))
            info.compress_type = ZIP_METHODS[method]
            archive.writestr(info, data)


def gf2_times(matrix, vector):
    total = 0
    row = 0
    while vector:
        if vector & 1:
            total ^= matrix[row]
        vector >>= 1
        row += 1
    return total


def crc32_of_zeros(count):
    """The CRC-32 of count zero bytes, without reading them: the CRC register's step over a
    zero bit is linear, so count bytes are a matrix power."""
    step = [CRC32_POLYNOMIAL] + [1 << bit for bit in range(31)]
    for _ in range(3):  # one bit -> one byte
        step = [gf2_times(step, column) for column in step]
    register = 0xFFFFFFFF
    while count:
        if count & 1:
            register = gf2_times(step, register)
        step = [gf2_times(step, column) for column in step]
        count >>= 1
    return register ^ 0xFFFFFFFF


def write_bomb(out, size, declared):
    # Each megabyte of zeros, compressed on its own after a full flush, gives the same bytes.
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    block = compressor.compress(bytes(CHUNK)) + compressor.flush(zlib.Z_FULL_FLUSH)
    tail_size = size % CHUNK
    tail = compressor.compress(bytes(tail_size)) + compressor.flush(zlib.Z_FINISH)
    packed = len(block) * (size // CHUNK) + len(tail)
    crc = crc32_of_zeros(size)
    claimed = size if declared is None else declared
    name = b"BOMB.WAD"
    zip64 = claimed >= ZIP64_MARK or packed >= ZIP64_MARK
    extra = struct.pack("<HHQQ", 1, 16, claimed, packed) if zip64 else b""
    sizes = (ZIP64_MARK, ZIP64_MARK) if zip64 else (packed, claimed)
    version = 45 if zip64 else 20
    with open(out, "wb") as archive:
        archive.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, version, 0, 8, DOS_TIME, DOS_DATE,
                                  crc, sizes[0], sizes[1], len(name), len(extra)) + name + extra)
        for _ in range(size // CHUNK):
            archive.write(block)
        archive.write(tail)
        directory_offset = archive.tell()
        central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, version, version, 0, 8, DOS_TIME,
                              DOS_DATE, crc, sizes[0], sizes[1], len(name), len(extra), 0, 0,
                              0, 0, 0) + name + extra
        archive.write(central)
        archive.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central),
                                  directory_offset, 0))


def rar_block(kind, flags, body):
    header = struct.pack("<BHH", kind, flags, 7 + len(body)) + body
    return struct.pack("<H", zlib.crc32(header) & 0xFFFF) + header


def write_rar(out, pairs):
    rar_long_block = 0x8000
    rar_end_flags = 0x4000
    host_msdos = 0
    unpack_version = 20
    method_store = 0x30
    attribute_archive = 0x20
    with open(out, "wb") as archive:
        archive.write(b"Rar!\x1a\x07\x00")
        archive.write(rar_block(0x73, 0, bytes(6)))
        for name, data in members(pairs):
            body = struct.pack("<IIBIIBBHI", len(data), len(data), host_msdos, zlib.crc32(data),
                               (DOS_DATE << 16) | DOS_TIME, unpack_version, method_store,
                               len(name), attribute_archive) + name
            archive.write(rar_block(0x74, rar_long_block, body) + data)
        archive.write(rar_block(0x7B, rar_end_flags, b""))


def crc16(data):
    register = 0
    for byte in data:
        register ^= byte
        for _ in range(8):
            register = (register >> 1) ^ (0xA001 if register & 1 else 0)
    return register


def write_lha(out, pairs):
    attribute_archive = 0x20
    level = 0
    with open(out, "wb") as archive:
        for name, data in members(pairs):
            body = (b"-lh0-" + struct.pack("<IIHHBBB", len(data), len(data), DOS_TIME, DOS_DATE,
                                           attribute_archive, level, len(name)) + name
                    + struct.pack("<H", crc16(data)))
            archive.write(struct.pack("<BB", len(body), sum(body) & 0xFF) + body + data)
        archive.write(b"\0")


def rename_arj(data, old, new):
    at = 0
    while True:
        at = data.index(b"\x60\xea", at)
        size = struct.unpack_from("<H", data, at + 2)[0]
        header = data[at + 4:at + 4 + size]
        first_size = header[0]
        if size and header[first_size:].split(b"\0", 1)[0] == old:
            header = header[:first_size] + new + header[first_size + len(old):]
            return (data[:at + 2] + struct.pack("<H", len(header)) + header
                    + struct.pack("<I", zlib.crc32(header)) + data[at + 8 + size:])
        at += 4 + size + 4


def rar5_number(data, at):
    value = shift = 0
    while True:
        value |= (data[at] & 0x7F) << shift
        shift += 7
        at += 1
        if not data[at - 1] & 0x80:
            return value, at


def rename_rar(data, old, new):
    """Walks the blocks to the one holding the name, which then gets its CRC anew."""
    data = bytearray(data)
    if data.startswith(b"Rar!\x1a\x07\x01\x00"):
        at = 8
        while at < len(data):
            size, start = rar5_number(data, at + 4)
            end = start + size
            _, field = rar5_number(data, start)
            flags, field = rar5_number(data, field)
            if flags & 1:
                _, field = rar5_number(data, field)
            packed = rar5_number(data, field)[0] if flags & 2 else 0
            found = data.find(old, start, end)
            if found >= 0:
                data[found:found + len(old)] = new
                struct.pack_into("<I", data, at, zlib.crc32(data[at + 4:end]))
                return bytes(data)
            at = end + packed
    else:
        at = 7
        while at < len(data):
            kind, flags, size = struct.unpack_from("<BHH", data, at + 2)
            packed = struct.unpack_from("<I", data, at + 7)[0] if flags & 0x8000 or kind == 0x74 \
                else 0
            found = data.find(old, at, at + size)
            if kind == 0x74 and found >= 0:
                data[found:found + len(old)] = new
                struct.pack_into("<H", data, at, zlib.crc32(data[at + 2:at + size]) & 0xFFFF)
                return bytes(data)
            at += size + packed
    sys.exit("make_archive.py: no entry of that name")


def rename(path, old, new):
    with open(path, "rb") as archive:
        data = archive.read()
    old, new = (name.encode("utf-8", "surrogateescape") for name in (old, new))
    data = rename_arj(data, old, new) if data.startswith(b"\x60\xea") else rename_rar(
        data, old, new)
    with open(path, "wb") as archive:
        archive.write(data)


def main(arguments):
    kind, out = arguments[0], arguments[1]
    if kind == "zip":
        write_zip(out, arguments[2], arguments[3:])
    elif kind == "bomb":
        write_bomb(out, int(arguments[2]), int(arguments[3]) if len(arguments) > 3 else None)
    elif kind == "rar":
        write_rar(out, arguments[2:])
    elif kind == "lha":
        write_lha(out, arguments[2:])
    elif kind == "rename":
        rename(out, arguments[2], arguments[3])
    else:
        sys.exit(f"make_archive.py: unknown kind {kind}")


if __name__ == "__main__":
    main(sys.argv[1:])
