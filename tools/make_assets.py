#!/usr/bin/env python3
"""Deterministic generator for the installer's artwork.

Writes title.bmp (598x278, 24-bit header picture) and skirmish.ico (two
32x32 images, 16 and 256 colours) into the folder named by the only
argument (default: ui/res beside this script's tools folder).  Integer
fixed-point maths (ONE = 4096) and a private PRNG keep the output
byte-for-byte identical on every run, platform and Python 3 version.
"""
import os
import struct
import sys
from math import isqrt

ONE = 4096                      # fixed-point 1.0
W, H = 598, 278                 # title picture size
Q = 16                          # sub-pixel steps used by the planet


def clamp(v, lo=0, hi=255):
    return lo if v < lo else hi if v > hi else v


def lerp(a, b, t):
    return a + (b - a) * t // ONE


class XorShift32:
    """Tiny PRNG: placement never depends on Python's own generator."""
    def __init__(self, seed):
        self.s = seed

    def below(self, n):
        s = self.s ^ (self.s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        self.s = s ^ (s << 5) & 0xFFFFFFFF
        return self.s % n


def lattice(ix, iy, seed):
    """Integer hash of a lattice point -> 0..ONE."""
    h = (ix * 374761393 + iy * 668265263 + seed * 2246822519) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return (h ^ (h >> 16)) % (ONE + 1)


def smooth(t):
    """Smoothstep on 0..ONE, so value noise shows no grid creases."""
    return t * t * (3 * ONE - 2 * t) // (ONE * ONE)


def fbm_field(x0, y0, w, h, cell, octaves, seed):
    """Fractal value noise over a w*h window: rows of 0..ONE ints."""
    total = [[0] * w for _ in range(h)]
    amp = 1 << octaves
    for o in range(octaves):
        c, s = max(2, cell >> o), seed * 31 + o
        ix = [(x0 + x) // c for x in range(w)]
        sx = [smooth((x0 + x) % c * ONE // c) for x in range(w)]
        k0 = ix[0]
        for y in range(h):
            iy, fy = divmod(y0 + y, c)
            sy = smooth(fy * ONE // c)
            # blend the two lattice rows once, then only lerp along x
            col = [lerp(lattice(k, iy, s), lattice(k, iy + 1, s), sy)
                   for k in range(k0, ix[-1] + 2)]
            row = total[y]
            for x in range(w):
                k = ix[x] - k0
                row[x] += lerp(col[k], col[k + 1], sx[x]) * amp
        amp >>= 1
    norm = (2 << octaves) - 2
    return [[v // norm for v in row] for row in total]


def normalize(x, y, z):
    n = isqrt(x * x + y * y + z * z)
    return (x * ONE // n, y * ONE // n, z * ONE // n)


LIGHT = normalize(-560, -430, 700)      # sun: upper left, in front


# ---------------------------------------------------------------- planet
class Planet:
    """Banded gas giant with a tilted ring, sampled point by point.

    Screen axes are rotated by rot_cs = (cos, sin) * ONE so the ring's
    major axis is horizontal; the pole leans toward the viewer by an
    elevation whose sine is `se`.  Ring radii are percentages of r.
    Lengths are kept in 1/Q px so the foreshortened ring stays smooth.
    """
    PALE = [(226, 186, 128), (240, 214, 164), (232, 198, 140), (222, 170, 110)]
    DARK = [(190, 118, 68), (160, 86, 54), (176, 100, 62), (204, 140, 88)]

    def __init__(self, cx, cy, r, rot_cs, se, ring=(132, 192), glow=0,
                 light=LIGHT, bands=18):
        self.cx, self.cy, self.r, self.glow = cx, cy, r, glow
        self.c, self.s = rot_cs
        self.se, self.ce = se, isqrt(ONE * ONE - se * se)
        self.pole = (0, -self.ce, self.se)
        lx, ly, lz = light
        self.light = ((lx * self.c + ly * self.s) // ONE,
                      (-lx * self.s + ly * self.c) // ONE, lz)
        self.r_in, self.r_out = r * ring[0] // 100, r * ring[1] // 100
        self.ring_tab = self._ring_profile()
        # alternate pale zones and dark belts so the bands always read
        rng = XorShift32(1234)
        seq = [(self.DARK if k & 1 else self.PALE)[rng.below(4)]
               for k in range(bands + 1)]
        self.band_tab = []              # colour per sin(latitude) step
        for i in range(2 * ONE + 1):
            k, f = divmod(i * bands, 2 * ONE)
            a, b = seq[k], seq[min(k + 1, bands)]
            self.band_tab.append([lerp(p, q, smooth(f // 2))
                                  for p, q in zip(a, b)])
        # turbulence that bends the bands, over the disc's bounding box
        self.bx, self.by = cx - r, cy - r
        self.turb = fbm_field(self.bx, self.by, 2 * r + 1, 2 * r + 1,
                              max(4, r // 3), 4, 7)

    def _ring_profile(self):
        """Opacity (0..ONE) per 1/Q px of ring radius: soft bands, a gap."""
        n = (self.r_out - self.r_in) * Q
        rng = XorShift32(99)
        knots = [rng.below(ONE) for _ in range(14)]
        tab = []
        for i in range(n + 1):
            k, f = divmod(i * 13 * ONE // n, ONE)
            v = lerp(knots[k], knots[min(k + 1, 13)], smooth(f))
            v = 1200 + v * 5 // 8
            v = v * min(ONE, min(i, n - i) * ONE * 6 // n) // ONE   # rims
            g = abs(100 * i - 62 * n) * ONE // (5 * n)     # dark division
            if g < ONE:
                v = v * (ONE - smooth(ONE - g) * 5 // 6) // ONE
            tab.append(v)
        return tab

    def ring_alpha(self, px, py, pz):
        """Ring opacity at a point of the ring plane (1/Q px units)."""
        rho = isqrt(px * px + py * py + pz * pz) - self.r_in * Q
        return self.ring_tab[rho] if 0 <= rho < len(self.ring_tab) else 0

    def sample(self, x, y):
        """Premultiplied [r, g, b, alpha] of planet + ring at pixel x, y."""
        dx, dy = x - self.cx, y - self.cy
        u = (dx * self.c + dy * self.s) * Q // ONE
        v = (-dx * self.s + dy * self.c) * Q // ONE
        r, rq, d2 = self.r, self.r * Q, dx * dx + dy * dy
        lx, ly, lz = self.light
        out = [0, 0, 0, 0]

        def over(col, a):                       # composite col on top
            for i in range(3):
                out[i] = (col[i] * a + out[i] * (ONE - a)) // ONE
            out[3] = a + out[3] * (ONE - a) // ONE

        # ring point under this pixel: it lies in the plane pole.P == 0
        rz = v * self.ce // self.se
        ra = self.ring_alpha(u, v, rz) * 7 // 8
        if ra:
            # dimmer where the planet stands between ring and sun
            dot = (u * lx + v * ly + rz * lz) // ONE
            shadow = dot < 0 and u * u + v * v + rz * rz - dot * dot < rq * rq
            ring_col = (150, 137, 114) if shadow else (236, 214, 178)
            if v < 0:                           # far half: behind disc
                over(ring_col, ra)

        if self.glow and r * r <= d2 < (r + self.glow) ** 2:
            # thin blue halo around the disc, strongest sunward
            d = isqrt(d2)
            t = (r + self.glow - d) * ONE // self.glow
            side = clamp((dx * LIGHT[0] + dy * LIGHT[1]) // max(1, d) + 900,
                         0, 2 * ONE) // 2
            g = t * t // ONE * t // ONE * side // ONE
            for i, c in enumerate((70, 120, 220)):
                out[i] += c * g // ONE

        if d2 < (r + 1) * (r + 1):
            cover = clamp((rq + Q // 2 - isqrt(d2 * Q * Q)) * ONE // Q, 0, ONE)
            w = isqrt(max(0, rq * rq - u * u - v * v))
            n = (u * ONE // rq, v * ONE // rq, w * ONE // rq)
            lat = (n[1] * self.pole[1] + n[2] * self.pole[2]) // ONE
            t = self.turb[y - self.by][x - self.bx] - ONE // 2
            band = self.band_tab[clamp(lat + ONE + t // 5, 0, 2 * ONE)]
            # an oval storm with a pale collar, just south of the equator
            ex = (n[0] + 1250) * ONE // 700
            ey = (n[1] - 480 + t // 12) * ONE // 300
            e = (ex * ex + ey * ey) // ONE
            if e < 3 * ONE // 2:
                m = smooth(clamp((e - ONE // 3) * 2, 0, ONE))
                k = smooth(ONE - e * 2 // 3)
                band = [lerp(b, lerp(p, q, m), k) for b, p, q in
                        zip(band, (186, 88, 62), (232, 194, 150))]
            lam = (n[0] * lx + n[1] * ly + n[2] * lz) // ONE
            shade = clamp((lam + 500) * ONE // (ONE + 500), 0, ONE)
            shade = shade * shade // ONE * (ONE * 3 + n[2]) // (4 * ONE)
            # the ring's shadow on the southern hemisphere
            la = (ly * self.pole[1] + lz * self.pole[2]) // ONE
            sa = (v * self.pole[1] + w * self.pole[2]) // ONE
            if sa < 0 < la:
                hit = [p - q * sa // la
                       for p, q in zip((u, v, w), self.light)]
                shade = shade * (ONE - self.ring_alpha(*hit) * 3 // 4) // ONE
            # blue-white atmosphere brightening toward the lit limb
            fr = ONE - n[2]
            rim = fr * fr // ONE * fr // ONE * clamp(lam + 1200, 0, ONE) // ONE
            over([c * shade // ONE + 4 + a * rim // ONE
                  for c, a in zip(band, (120, 170, 255))], cover)

        if ra and v >= 0:                       # near half: in front
            over(ring_col, ra)
        return out


# ---------------------------------------------------------------- title
def layer_sky(img):
    """Deep blue at the top left fading to violet at the bottom right."""
    top, bot = (3, 5, 22), (30, 12, 54)
    for y in range(H):
        img.append([[lerp(a, b, (y * 3 * ONE // H + x * ONE // W) // 4)
                     for a, b in zip(top, bot)] for x in range(W)])


def layer_nebula(img):
    """Soft clouds with brighter filaments, densest along a diagonal."""
    dens = fbm_field(0, 0, W, H, 128, 5, 1)
    hue = fbm_field(0, 0, W, H, 160, 3, 2)
    fil = fbm_field(0, 0, W, H, 96, 4, 3)
    magenta, teal, pink = (150, 46, 168), (30, 130, 176), (255, 150, 210)
    for y, row in enumerate(img):
        for x, p in enumerate(row):
            # distance from the line (0, 40)-(W, 200): the band's spine
            off = (y - 40 - 160 * x // W) * ONE // 130
            mask = clamp(ONE - off * off // ONE, 0, ONE) * 3 // 4 + ONE // 4
            dn = clamp((dens[y][x] - 1500) * ONE // 1300, 0, ONE)
            dn = dn * dn // ONE * mask // ONE
            h = clamp((hue[y][x] - 1300) * ONE // 1500, 0, ONE)
            ridge = ONE - abs(2 * fil[y][x] - ONE)     # thin bright veins
            ridge = ridge * ridge // ONE
            ridge = ridge * ridge // ONE * ridge // ONE * dn // ONE
            for i in range(3):
                c = lerp(magenta[i], teal[i], h)
                p[i] += (c * dn * 3 // 2 + pink[i] * ridge // 2) // ONE


STAR_COLOURS = [(200, 215, 255), (255, 250, 240), (190, 205, 255),
                (255, 226, 170), (255, 180, 130), (160, 225, 255),
                (255, 150, 140)]


def add(img, x, y, col, f):
    """Add light col * f / ONE to a pixel, if it is on the picture."""
    if 0 <= x < W and 0 <= y < H:
        p = img[y][x]
        for i in range(3):
            p[i] = min(255, p[i] + col[i] * f // ONE)


def layer_stars(img):
    """Soft 2-4 px blobs (they must survive 2x decimation), a few flares."""
    rng = XorShift32(2024)
    for k in range(430):
        sx, sy = rng.below(W * 16), rng.below(H * 16)   # 1/16 px centre
        r3 = rng.below(1000)
        b = 60 + r3 * r3 // 1000 * r3 // 1000 * 195 // 1000   # mostly dim
        base = STAR_COLOURS[rng.below(7)]
        col = [c * b // 255 for c in base]
        big = k < 9
        rad = 40 if big else 18 + b * 14 // 255         # radius, 1/16 px
        halo = 110 if big else 0
        reach = (max(rad, halo) >> 4) + 1
        cx, cy = sx >> 4, sy >> 4
        for y in range(cy - reach, cy + reach + 1):
            for x in range(cx - reach, cx + reach + 1):
                d2 = (x * 16 + 8 - sx) ** 2 + (y * 16 + 8 - sy) ** 2
                i = max(0, rad * rad - d2) * ONE // (rad * rad)
                i = i * i // ONE
                if d2 < halo * halo:
                    g = (halo * halo - d2) * ONE // (halo * halo)
                    i += g * g // ONE * g // ONE // 4
                add(img, x, y, col, i)
        if big:                          # 3 px wide cross-shaped flare
            for t in range(-14, 15):
                for wd in (-1, 0, 1):
                    f = (15 - abs(t)) * (3 - 2 * abs(wd)) * ONE // 135
                    add(img, cx + t, cy + wd, base, f)
                    add(img, cx + wd, cy + t, base, f)


def layer_moon(img, cx, cy, r):
    """Small cratered grey moon with mottled seas, lit by the same sun."""
    craters = [(-9, -6, 7), (8, 6, 6), (3, -13, 4), (-4, 11, 5), (13, -5, 4)]
    seas = fbm_field(cx - r, cy - r, 2 * r + 2, 2 * r + 2, 16, 3, 5)
    for y in range(cy - r - 1, cy + r + 1):
        for x in range(cx - r - 1, cx + r + 1):
            dx, dy = x - cx, y - cy
            d = isqrt((dx * dx + dy * dy) * 256)
            cover = clamp((r * 16 + 8 - d) * ONE // 16, 0, ONE)
            if not cover:
                continue
            w = isqrt(max(0, r * r - dx * dx - dy * dy))
            lam = (dx * LIGHT[0] + dy * LIGHT[1] + w * LIGHT[2]) // r
            shade = clamp((lam + 300) * ONE // (ONE + 300), 0, ONE)
            base = ONE - clamp(seas[dy + r][dx + r] - 1800, 0, 1300)
            for (kx, ky, kr) in craters:
                ex, ey = dx - kx, dy - ky
                e2 = ex * ex + ey * ey
                t = (ex * LIGHT[0] + ey * LIGHT[1]) // kr
                # bowl: sunward inner wall in shade, far wall lit; a
                # bright lip just outside on the sun side
                if e2 < kr * kr:
                    base = base * (ONE * 3 // 4 - t // 4) // ONE
                elif e2 < (kr + 2) ** 2:
                    base = base * (ONE + t // 5) // ONE
            p = img[y][x]
            for i, c in enumerate((158, 150, 176)):
                c = c * base // ONE * shade // ONE + 3
                p[i] = (c * cover + p[i] * (ONE - cover)) // ONE


def layer_planet(img, planet):
    """Composite the planet's premultiplied samples over the sky."""
    r = planet.r_out + 2
    for y in range(max(0, planet.cy - r), min(H, planet.cy + r)):
        for x in range(max(0, planet.cx - r), min(W, planet.cx + r)):
            *col, a = planet.sample(x, y)
            p = img[y][x]
            for i in range(3):
                p[i] = col[i] + p[i] * (ONE - a) // ONE


SHIP = [(0, 0), (26, -4), (44, -16), (52, -16), (48, -6), (64, -5),
        (66, 0), (64, 5), (48, 6), (52, 16), (44, 16), (26, 4)]  # nose left


def inside(poly, x, y):
    """Even-odd point-in-polygon test in integer arithmetic."""
    hit = False
    for (x1, y1), (x2, y2) in zip(poly, poly[1:] + poly[:1]):
        if (y1 > y) != (y2 > y):
            sign = 1 if y2 > y1 else -1
            if (x - x1) * (y2 - y1) * sign < (x2 - x1) * (y - y1) * sign:
                hit = not hit
    return hit


def layer_ship(img, ox, oy):
    """Dark hull crossing the lit planet, sun-catching edge, engine glow."""
    # hull in 1/4 px units, scaled 7/8 and tilted (nose up-left)
    poly = [(4 * ox + x * 7 // 2, 4 * oy + y * 7 // 2 + x // 2)
            for x, y in SHIP]
    xs, ys = [p[0] // 4 for p in poly], [p[1] // 4 for p in poly]
    for y in range(min(ys), max(ys) + 2):
        for x in range(min(xs), max(xs) + 2):
            hull = rim = 0
            for i in range(16):                 # 4x4 samples per pixel
                sx, sy = 4 * x + i % 4, 4 * y + i // 4
                if inside(poly, sx, sy):
                    hull += 1
                    rim += not inside(poly, sx - 6, sy - 6)
            p = img[y][x]
            for i, c in enumerate((170, 150, 150)):
                p[i] = (p[i] * (16 - hull) + 8 * hull + c * rim) // 16
    ex, ey = poly[6][0] // 4 + 1, poly[6][1] // 4
    for y in range(ey - 9, ey + 10):
        for x in range(ex - 9, ex + 14):
            d2 = (x - ex) * (x - ex) // 2 + (y - ey) * (y - ey) * 2
            g = max(0, 81 - d2) * ONE // 81
            add(img, x, y, (150, 210, 255), g * g // ONE)


def layer_vignette(img):
    """Darken the corners a little to frame the scene."""
    for y, row in enumerate(img):
        dy = (2 * y - H) * ONE // H
        for x, p in enumerate(row):
            dx = (2 * x - W) * ONE // W
            k = ONE - (dx * dx + dy * dy) // ONE // 5
            for i in range(3):
                p[i] = clamp(p[i] * k // ONE)


def render_title():
    img = []
    layer_sky(img)
    layer_nebula(img)
    layer_stars(img)
    layer_moon(img, 112, 70, 26)
    layer_planet(img, Planet(438, 182, 124, (3974, -991), 930, glow=14))
    layer_ship(img, 338, 120)
    layer_vignette(img)
    return img


def write_bmp(path, img):
    """24-bit BI_RGB, BITMAPINFOHEADER, no colour table, bottom-up."""
    pad = bytes(-W * 3 % 4)
    pixels = b''.join(bytes(c for r, g, b in row for c in (b, g, r)) + pad
                      for row in reversed(img))
    head = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 24, 0, len(pixels),
                       2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(head + info + pixels)


# ---------------------------------------------------------------- icon
VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
         (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
         (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
         (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
# warm brightness ramp of VGA entries (black, maroon, olive, silver,
# white); the in-between steps are 50% checkerboards of two entries
RAMP16 = [(0, 0), (0, 1), (1, 1), (1, 3), (3, 3), (3, 7), (7, 7), (7, 15),
          (15, 15)]
ICON, SS = 32, 4                # icon size, supersampling factor


def render_icon():
    """32x32 ringed planet: rows of (r, g, b), or None where clear."""
    n = ICON * SS
    # brighter, more frontal sun than the title so the small disc reads
    planet = Planet(n // 2, n // 2, 38, (3547, -2048), 1640, ring=(124, 180),
                    light=normalize(-420, -330, 900), bands=10)
    rows = []
    for y in range(ICON):
        row = []
        for x in range(ICON):
            acc = [0, 0, 0, 0]
            for i in range(SS * SS):
                px = planet.sample(x * SS + i % SS, y * SS + i // SS)
                acc = [a + b for a, b in zip(acc, px)]
            # the mask is binary: keep pixels at least half covered
            row.append(tuple(clamp(c * ONE // acc[3]) for c in acc[:3])
                       if acc[3] >= ONE * SS * SS // 2 else None)
        rows.append(row)

    # dark outline so the pale ring stays visible on light desktops
    solid = {(x, y) for y in range(ICON) for x in range(ICON) if rows[y][x]}
    for x, y in {(x + i, y + j) for x, y in solid for i, j in
                 ((1, 0), (-1, 0), (0, 1), (0, -1))} - solid:
        if 0 <= x < ICON and 0 <= y < ICON:
            rows[y][x] = (20, 14, 36)
    return rows


def luma(c):
    return (c[0] * 3 + c[1] * 6 + c[2]) // 10


def posterise16(rows):
    """Poster look: each pixel takes the ramp step nearest its brightness
    (contrast raised 30%), so bands stay bands instead of dither noise."""
    steps = [(luma(VGA16[a]) + luma(VGA16[b])) // 2 for a, b in RAMP16]

    def pick(x, y, c):
        lum = clamp((luma(c) - 128) * 13 // 10 + 128)
        k = min(range(len(steps)), key=lambda k: abs(steps[k] - lum))
        return RAMP16[k][(x + y) & 1]
    return [[c and pick(x, y, c) for x, c in enumerate(row)]
            for y, row in enumerate(rows)]


def median_cut(colours, count):
    """Split the colour set along its widest channel until `count` boxes."""
    boxes = [sorted(set(colours))]
    while len(boxes) < count:
        best = None
        for bi, b in enumerate(boxes):
            if len(b) > 1:
                spans = [max(c[k] for c in b) - min(c[k] for c in b)
                         for k in range(3)]
                key = (max(spans), len(b), -bi, spans.index(max(spans)))
                best = max(best or key, key)
        if best is None:
            break
        bi, ch = -best[2], best[3]
        b = sorted(boxes.pop(bi), key=lambda c: (c[ch], c))
        boxes += [b[:len(b) // 2], b[len(b) // 2:]]
    return [tuple(sum(c[k] for c in b) // len(b) for k in range(3))
            for b in boxes]


def nearest(pal, c):
    return min(range(len(pal)), key=lambda k: sum(
        (p - q) * (p - q) for p, q in zip(pal[k], c)))


def icon_image(indices, pal, bits):
    """One classic DIB icon entry: header, palette, XOR pixels, AND mask.
    Clear pixels get index 0 (black) and a set mask bit."""
    palette = b''.join(bytes((b, g, r, 0)) for r, g, b in pal)
    palette += bytes(4 * ((1 << bits) - len(pal)))
    xor, mask = b'', b''
    for row in reversed(indices):                # bottom-up rows
        vals = [k or 0 for k in row]
        if bits == 4:
            vals = [vals[i] << 4 | vals[i + 1] for i in range(0, ICON, 2)]
        xor += bytes(vals) + bytes(-len(vals) % 4)
        bitsrow = 0
        for k in row:                            # 1 = transparent
            bitsrow = bitsrow << 1 | (k is None)
        mask += bitsrow.to_bytes(ICON // 8, 'big') + bytes(-(ICON // 8) % 4)
    head = struct.pack('<IiiHHIIiiII', 40, ICON, 2 * ICON, 1, bits, 0,
                       len(xor) + len(mask), 0, 0, 0, 0)
    return head + palette + xor + mask


def write_ico(path, entries):
    """entries: list of (image bytes, colour count, bits per pixel)."""
    data = struct.pack('<HHH', 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for img, colours, bits in entries:
        data += struct.pack('<BBBBHHII', ICON, ICON, colours % 256, 0,
                            1, bits, len(img), offset)
        offset += len(img)
    with open(path, 'wb') as f:
        f.write(data + b''.join(img for img, _, _ in entries))


def make_icon(path):
    rows = render_icon()
    img16 = icon_image(posterise16(rows), VGA16, 4)
    # 256 colours: black first (for clear pixels), then median cut
    opaque = [c for row in rows for c in row if c is not None]
    pal = [(0, 0, 0)] + median_cut(opaque, 255)
    lut = {c: nearest(pal, c) for c in set(opaque)}
    img256 = icon_image([[c and lut[c] for c in row] for row in rows], pal, 8)
    write_ico(path, [(img16, 16, 4), (img256, 256, 8)])


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out = argv[1] if len(argv) > 1 else os.path.join(here, '..', 'ui', 'res')
    os.makedirs(out, exist_ok=True)
    write_bmp(os.path.join(out, 'title.bmp'), render_title())
    make_icon(os.path.join(out, 'skirmish.ico'))


if __name__ == '__main__':
    main(sys.argv)
