#!/usr/bin/env python3
"""Makes the JPEG pictures the driver tests, the chooser command and the
benchmark use: plain PPM images drawn here, compressed with libjpeg-turbo's
cjpeg. Run from this folder; the outputs are kept in the repository."""
import math
import os
import subprocess
import sys


def ppm(name, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        for x in range(w):
            rows += bytes(pixel(x, y))
    with open(name, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(rows)


def cjpeg(src, dst, *opts):
    subprocess.run(["cjpeg", *opts, "-outfile", dst, src], check=True)


def clamp(v):
    return max(0, min(255, int(v)))


# The choice screen: a panel with a title band, and three pictures of the
# option list, each with one row marked. An option picture is drawn 74 pixels
# below the panel's top, over the panel.
PANEL_W, PANEL_H = 640, 400
ROW_H = 80
MARK = [(230, 90, 60), (70, 200, 90), (60, 120, 230)]  # the marked row's colour per option


def panel(x, y):
    if y < 60:
        return (40, 60 + y, 120 + y)
    edge = x < 4 or y >= PANEL_H - 4 or x >= PANEL_W - 4
    if edge:
        return (200, 200, 210)
    return (20, 24, 40 + (x * 20) // PANEL_W)


def option(marked):
    def px(x, y):
        row = y // ROW_H
        inner = 12 <= y % ROW_H < ROW_H - 12 and 24 <= x < PANEL_W - 24
        if row == marked and inner:
            r, g, b = MARK[marked]
            return (clamp(r - (x % 64) // 4), g, b)
        if inner and (x // 16 + y // 16) % 2 == 0:
            return (60, 60, 70)
        return (30, 30, 44)
    return px


def photo(w, h, seed):
    # Smooth shapes and some texture: a fair test of every coefficient.
    def px(x, y):
        t = math.sin((x + seed) / 37.0) * math.cos((y - seed) / 23.0)
        r = 128 + 100 * t + ((x * 7 + y * 13 + seed) % 17) - 8
        g = 128 + 90 * math.sin((x + 2 * y) / 51.0) + ((x * 3 + y * 5) % 11) - 5
        b = 128 + 110 * math.cos(math.hypot(x - w / 2, y - h / 3) / 29.0)
        return (clamp(r), clamp(g), clamp(b))
    return px


def noise(x, y):
    h = (x * 73856093 ^ y * 19349663) * 2654435761 % 4294967296
    return tuple(255 if (h >> s) & 1 else 0 for s in (7, 13, 21))


def main():
    os.chdir(os.path.dirname(os.path.abspath(__file__)))
    tmp = "tmp.ppm"
    ppm(tmp, PANEL_W, PANEL_H, panel)
    cjpeg(tmp, "background.jpg", "-quality", "90", "-baseline")
    for k in range(3):
        ppm(tmp, PANEL_W, 3 * ROW_H, option(k))
        cjpeg(tmp, "option%d.jpg" % k, "-quality", "90", "-baseline")

    ppm(tmp, 100, 50, photo(100, 50, 3))
    cjpeg(tmp, "photo_100x50_420.jpg", "-quality", "85", "-sample", "2x2", "-baseline")
    cjpeg(tmp, "photo_100x50_444.jpg", "-quality", "85", "-sample", "1x1", "-baseline")
    cjpeg(tmp, "photo_100x50_progressive.jpg", "-quality", "85", "-progressive")
    cjpeg(tmp, "photo_100x50_restart.jpg", "-quality", "85", "-restart", "1", "-baseline")
    cjpeg(tmp, "photo_100x50_422.jpg", "-quality", "85", "-sample", "2x1", "-baseline")
    ppm(tmp, 333, 217, photo(333, 217, 11))
    cjpeg(tmp, "photo_333x217_420_optimized.jpg", "-quality", "75", "-sample", "2x2",
          "-optimize", "-baseline")
    cjpeg(tmp, "photo_333x217_444.jpg", "-quality", "95", "-sample", "1x1", "-baseline")
    # Hard black-and-white noise at quality 100 (every quantiser 1): the
    # largest coefficients baseline data can carry.
    ppm(tmp, 64, 48, noise)
    cjpeg(tmp, "noise_64x48_420_q100.jpg", "-quality", "100", "-sample", "2x2", "-baseline")
    ppm(tmp, 1024, 768, photo(1024, 768, 5))
    cjpeg(tmp, "photo_1024x768_420.jpg", "-quality", "85", "-sample", "2x2", "-baseline")
    os.remove(tmp)

    # A valid file whose frame header claims 65535 x 65535 pixels.
    data = bytearray(open("photo_100x50_444.jpg", "rb").read())
    sof = data.find(b"\xff\xc0")
    data[sof + 5:sof + 9] = b"\xff\xff\xff\xff"
    with open("claims_65535x65535.jpg", "wb") as f:
        f.write(data)


if __name__ == "__main__":
    sys.exit(main())
