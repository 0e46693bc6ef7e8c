"""Pictures for the web tests as (width, height, RGB bytes, top row first), read without
outside libraries: the PNG files Chromium's screenshots are (8-bit, not interlaced) and the
uncompressed TGA files dof's screenshots are."""

import struct
import zlib


def read_png(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    at, chunks, header = 8, [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and interlace == 0 and colour in (2, 6), "PNG kind %s" % (header,)
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    rgb = bytearray()
    for line in rows:
        if channels == 3:
            rgb += line
        else:
            for i in range(0, stride, 4):
                rgb += line[i:i + 3]
    return width, height, bytes(rgb)


def read_tga(data):
    id_length, _, kind = data[0], data[1], data[2]
    width, height, bits, descriptor = struct.unpack("<HHBB", data[12:18])
    assert kind == 2 and bits in (24, 32), "TGA kind %d, %d bits" % (kind, bits)
    channels = bits // 8
    pixels = data[18 + id_length:18 + id_length + width * height * channels]
    rows = [pixels[y * width * channels:(y + 1) * width * channels] for y in range(height)]
    if not descriptor & 0x20:
        rows.reverse()  # stored bottom row first
    rgb = bytearray()
    for line in rows:
        for i in range(0, len(line), channels):
            rgb += bytes((line[i + 2], line[i + 1], line[i]))
    return width, height, bytes(rgb)


def mean_difference(a, b):
    assert a[:2] == b[:2], "sizes differ: %dx%d and %dx%d" % (a[0], a[1], b[0], b[1])
    return sum(abs(x - y) for x, y in zip(a[2], b[2])) / len(a[2])


def mean_level(picture):
    return sum(picture[2]) / len(picture[2])
