#!/usr/bin/env python3
"""Makes the Windows icon of DERadori.exe from res/app_icon.png: one icon
file with the picture at 16, 20, 24, 32, 40, 48 and 64 pixels (the sizes
Windows asks for at 100 % to 200 % scaling), each a 32-bit image with alpha
and its mask, which every Windows version and Wine read. Standard library
only.

    make_icon_ico.py res/app_icon.png OUTPUT.ico"""
import struct
import sys
import zlib

SIZES = (16, 20, 24, 32, 40, 48, 64)


def read_png_rgba(path):
    """(width, height, rows of (r, g, b, a)) of an 8-bit RGBA, non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if header is None:
        raise ValueError(f"{path}: no IHDR chunk")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 6 or interlace != 0:
        raise ValueError(f"{path}: only 8-bit RGBA without interlacing is read")
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up = previous[x]
            up_left = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
                line[x] = (line[x] + predictor) & 0xFF
            elif kind != 0:
                raise ValueError(f"{path}: unknown row filter {kind}")
        rows.append([tuple(line[x:x + 4]) for x in range(0, stride, 4)])
        previous = line
    return width, height, rows


def resample(width, height, rows, size):
    """Area-weighted average onto size x size, in premultiplied alpha so that
    transparent pixels lend no colour to the edges."""
    out = []
    sx, sy = width / size, height / size
    for oy in range(size):
        y0, y1 = oy * sy, (oy + 1) * sy
        line = []
        for ox in range(size):
            x0, x1 = ox * sx, (ox + 1) * sx
            acc = [0.0, 0.0, 0.0, 0.0]
            area = 0.0
            for iy in range(int(y0), min(height, int(y1 + 0.999999))):
                wy = min(y1, iy + 1) - max(y0, iy)
                if wy <= 0:
                    continue
                for ix in range(int(x0), min(width, int(x1 + 0.999999))):
                    wx = min(x1, ix + 1) - max(x0, ix)
                    if wx <= 0:
                        continue
                    r, g, b, a = rows[iy][ix]
                    w = wx * wy
                    acc[0] += r * a * w
                    acc[1] += g * a * w
                    acc[2] += b * a * w
                    acc[3] += a * w
                    area += w
            alpha = acc[3] / area
            if acc[3] > 0:
                colour = [round(acc[c] / acc[3]) for c in range(3)]
            else:
                colour = [0, 0, 0]
            line.append((colour[0], colour[1], colour[2], round(alpha)))
        out.append(line)
    return out


def icon_image(rows, size):
    """The BITMAPINFOHEADER, the colour rows (bottom-up BGRA) and the mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + colour + bytes(mask)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: make_icon_ico.py PICTURE.png OUTPUT.ico\n")
        return 64
    width, height, rows = read_png_rgba(argv[1])
    images = [icon_image(resample(width, height, rows, s), s) for s in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, body = b"", b""
    for size, image in zip(SIZES, images):
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
        body += image
    with open(argv[2], "wb") as f:
        f.write(directory + entries + body)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
