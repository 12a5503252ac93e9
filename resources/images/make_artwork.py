#!/usr/bin/python3
"""Regenerates the lettering artwork from the embedded typeface.

Writes, next to this script:
  LogoGlyphs.cmake  outlines, advances, extents and kerning of the printable
                    ASCII and Latin-1 glyphs, read by Logo.cmake to letter the logo with
                    whatever maker's name the build is configured with;
  VST_Compatible_Logo_Steinberg_with_TM_negative.svg

Standard library only; run it again after changing the typeface:
  /usr/bin/python3 resources/images/make_artwork.py
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = os.path.join(HERE, "..", "fonts", "OpenSansCondensed-Bold.ttf")


class TrueTypeFont:
    def __init__(self, path):
        self.data = open(path, "rb").read()
        count = struct.unpack(">H", self.data[4:6])[0]
        self.tables = {}
        for i in range(count):
            tag, _, offset, length = struct.unpack(">4sIII", self.data[12 + 16 * i:28 + 16 * i])
            self.tables[tag.decode("latin-1")] = (offset, length)

        head = self.tables["head"][0]
        self.unitsPerEm = self.u16(head + 18)
        self.longLoca = self.s16(head + 50) == 1
        self.numGlyphs = self.u16(self.tables["maxp"][0] + 4)
        self.numHMetrics = self.u16(self.tables["hhea"][0] + 34)
        self.cmap = self.readCmap()
        self.kerning = self.readKern()

    def u16(self, o): return struct.unpack(">H", self.data[o:o + 2])[0]
    def s16(self, o): return struct.unpack(">h", self.data[o:o + 2])[0]
    def u32(self, o): return struct.unpack(">I", self.data[o:o + 4])[0]

    def readCmap(self):
        base = self.tables["cmap"][0]
        mapping = {}
        for i in range(self.u16(base + 2)):
            platform, encoding, offset = struct.unpack(">HHI", self.data[base + 4 + 8 * i:base + 12 + 8 * i])
            sub = base + offset
            if (platform, encoding) in ((3, 1), (0, 3)) and self.u16(sub) == 4:
                segments = self.u16(sub + 6) // 2
                ends = sub + 14
                starts = ends + 2 * segments + 2
                deltas = starts + 2 * segments
                ranges = deltas + 2 * segments
                for s in range(segments):
                    end, start = self.u16(ends + 2 * s), self.u16(starts + 2 * s)
                    delta, rangeOffset = self.s16(deltas + 2 * s), self.u16(ranges + 2 * s)
                    for c in range(start, min(end, 0xfffe) + 1):
                        if rangeOffset == 0:
                            g = (c + delta) & 0xffff
                        else:
                            g = self.u16(ranges + 2 * s + rangeOffset + 2 * (c - start))
                            g = (g + delta) & 0xffff if g else 0
                        mapping[c] = g
                return mapping
        raise RuntimeError("no Unicode BMP cmap")

    def readKern(self):
        pairs = {}
        if "kern" not in self.tables:
            return pairs
        base = self.tables["kern"][0]
        o = base + 4
        for _ in range(self.u16(base + 2)):
            length, coverage = self.u16(o + 2), self.u16(o + 4)
            if coverage >> 8 == 0 and coverage & 1:
                n = self.u16(o + 6)
                for i in range(n):
                    left, right, value = struct.unpack(">HHh", self.data[o + 14 + 6 * i:o + 20 + 6 * i])
                    pairs[(left, right)] = value
            o += length
        return pairs

    def advance(self, glyph):
        hmtx = self.tables["hmtx"][0]
        return self.u16(hmtx + 4 * min(glyph, self.numHMetrics - 1))

    def glyphOffset(self, glyph):
        loca = self.tables["loca"][0]
        if self.longLoca:
            return self.u32(loca + 4 * glyph), self.u32(loca + 4 * glyph + 4)
        return 2 * self.u16(loca + 2 * glyph), 2 * self.u16(loca + 2 * glyph + 2)

    def contours(self, glyph, dx=0, dy=0):
        """Contours as lists of (x, y, onCurve) in font units, y up."""
        start, end = self.glyphOffset(glyph)
        if start == end:
            return []
        o = self.tables["glyf"][0] + start
        numContours = self.s16(o)
        if numContours < 0:
            return self.compositeContours(o + 10, dx, dy)

        endPts = [self.u16(o + 10 + 2 * i) for i in range(numContours)]
        numPoints = endPts[-1] + 1
        p = o + 10 + 2 * numContours
        p += 2 + self.u16(p)

        flags = []
        while len(flags) < numPoints:
            f = self.data[p]
            p += 1
            flags.append(f)
            if f & 8:
                flags.extend([f] * self.data[p])
                p += 1

        def coords(shortBit, sameBit):
            nonlocal p
            values, v = [], 0
            for f in flags[:numPoints]:
                if f & shortBit:
                    d = self.data[p]
                    p += 1
                    v += d if f & sameBit else -d
                elif not f & sameBit:
                    v += self.s16(p)
                    p += 2
                values.append(v)
            return values

        xs = coords(2, 16)
        ys = coords(4, 32)
        result, first = [], 0
        for last in endPts:
            result.append([(xs[i] + dx, ys[i] + dy, bool(flags[i] & 1)) for i in range(first, last + 1)])
            first = last + 1
        return result

    def compositeContours(self, o, dx, dy):
        result = []
        while True:
            flags, glyph = self.u16(o), self.u16(o + 2)
            o += 4
            if flags & 1:
                ox, oy = self.s16(o), self.s16(o + 2)
                o += 4
            else:
                ox, oy = struct.unpack(">bb", self.data[o:o + 2])
                o += 2
            # Scaled components do not occur in the Latin letters we need.
            o += 2 if flags & 8 else 4 if flags & 0x40 else 8 if flags & 0x80 else 0
            result += self.contours(glyph, dx + ox, dy + oy)
            if not flags & 0x20:
                return result


def fmt(v):
    s = ("%.3f" % v).rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def pathData(contours, scale=1.0, x0=0.0, y0=0.0):
    """SVG path data with quadratic segments; y is flipped (SVG y grows down)."""
    def pt(x, y):
        return fmt(x0 + x * scale) + " " + fmt(y0 - y * scale)

    out = []
    for contour in contours:
        if not contour:
            continue
        n = len(contour)
        startIndex = next((i for i, c in enumerate(contour) if c[2]), None)
        if startIndex is None:  # all off-curve: start between the first two
            a, b = contour[0], contour[1 % n]
            start = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
            points = contour[1:] + contour[:1]
        else:
            start = contour[startIndex][:2]
            points = contour[startIndex + 1:] + contour[:startIndex + 1]
        out.append("M" + pt(*start))
        pending = None
        for x, y, on in points:
            if on:
                if pending is None:
                    out.append("L" + pt(x, y))
                else:
                    out.append("Q" + pt(*pending) + " " + pt(x, y))
                    pending = None
            else:
                if pending is not None:
                    mid = ((pending[0] + x) / 2, (pending[1] + y) / 2)
                    out.append("Q" + pt(*pending) + " " + pt(*mid))
                pending = (x, y)
        if pending is not None:
            out.append("Q" + pt(*pending) + " " + pt(*start))
        out.append("Z")
    return "".join(out)


def extents(contours):
    """(top, bottom, left, right) of the outline's points in font units, y up."""
    points = [c for contour in contours for c in contour]
    if not points:
        return 0, 0, 0, 0
    xs, ys = [c[0] for c in points], [c[1] for c in points]
    return max(ys), min(ys), min(xs), max(xs)


def writeGlyphTable(font):
    lines = ["# Generated by make_artwork.py from OpenSansCondensed-Bold.ttf: do not edit.",
             "# Printable ASCII and Latin-1 glyphs in font units (%d per em). Outlines have y down, baseline at 0;" % font.unitsPerEm,
             "# TOP/BOTTOM/LEFT/RIGHT are the outline extents with y up, as in the font."]
    codes = list(range(0x20, 0x7f)) + list(range(0xa0, 0x100))
    for c in codes:
        g = font.cmap.get(c, 0)
        contours = font.contours(g)
        top, bottom, left, right = extents(contours)
        key = "%02X" % c
        lines.append("set(VELMORA_GLYPH_%s_ADVANCE %d)" % (key, font.advance(g)))
        lines.append("set(VELMORA_GLYPH_%s_TOP %d)" % (key, top))
        lines.append("set(VELMORA_GLYPH_%s_BOTTOM %d)" % (key, bottom))
        lines.append("set(VELMORA_GLYPH_%s_LEFT %d)" % (key, left))
        lines.append("set(VELMORA_GLYPH_%s_RIGHT %d)" % (key, right))
        lines.append('set(VELMORA_GLYPH_%s_PATH "%s")' % (key, pathData(contours)))
    for a in codes:
        for b in codes:
            k = font.kerning.get((font.cmap.get(a, 0), font.cmap.get(b, 0)))
            if k:
                lines.append("set(VELMORA_KERN_%02X%02X %d)" % (a, b, k))
    with open(os.path.join(HERE, "LogoGlyphs.cmake"), "w") as f:
        f.write("\n".join(lines) + "\n")


def textOutline(font, text, size, x, baseline, tracking=0.0):
    """Outline of `text` at `size` (em height in user units), left end at x."""
    scale = size / font.unitsPerEm
    parts, previous = [], None
    for ch in text:
        g = font.cmap.get(ord(ch), 0)
        if previous is not None:
            x += font.kerning.get((previous, g), 0) * scale
        parts.append(pathData(font.contours(g), scale, x, baseline))
        x += font.advance(g) * scale + tracking
        previous = g
    return "".join(parts), x - tracking


def textWidth(font, text, size, tracking=0.0):
    return textOutline(font, text, size, 0.0, 0.0, tracking)[1]


def writeVstLogo(font):
    # Negative form: near-black panel, thin white outline, white field with the
    # near-black word mark, two lines of small white lettering below.
    W, H = 116.2, 107.7
    ink, paper = "#030304", "#fff"
    field = (6.0, 6.0, W - 12.0, 68.0)

    vstSize = 56.0
    vstWidth = textWidth(font, "VST", vstSize, 1.0)
    vst, _ = textOutline(font, "VST", vstSize, (W - vstWidth) / 2 - 2.5, 53.0, 1.0)
    tmSize = 11.0
    tm, _ = textOutline(font, "\u2122", tmSize, (W + vstWidth) / 2 - 1.0, 22.0)

    compSize = 15.0
    compTracking = 1.9
    compWidth = textWidth(font, "COMPATIBLE", compSize, compTracking)
    comp, _ = textOutline(font, "COMPATIBLE", compSize, (W - compWidth) / 2, 68.7, compTracking)

    smallSize = 6.9
    lines = ["VST is a trademark of", "Steinberg Media Technologies GmbH"]
    small = ""
    for i, text in enumerate(lines):
        w = textWidth(font, text, smallSize, 0.15)
        small += textOutline(font, text, smallSize, (W - w) / 2, 88.2 + 9.6 * i, 0.15)[0]

    svg = f"""<svg xmlns="http://www.w3.org/2000/svg" width="{fmt(W)}" height="{fmt(H)}" viewBox="0 0 {fmt(W)} {fmt(H)}">
  <rect x="0" y="0" width="{fmt(W)}" height="{fmt(H)}" fill="{ink}"/>
  <rect x="1.5" y="1.5" width="{fmt(W - 3)}" height="{fmt(H - 3)}" fill="none" stroke="{paper}" stroke-width="1"/>
  <rect x="{fmt(field[0])}" y="{fmt(field[1])}" width="{fmt(field[2])}" height="{fmt(field[3])}" fill="{paper}"/>
  <path fill="{ink}" d="{vst}{tm}{comp}"/>
  <path fill="{paper}" d="{small}"/>
</svg>
"""
    with open(os.path.join(HERE, "VST_Compatible_Logo_Steinberg_with_TM_negative.svg"), "w") as f:
        f.write(svg)


if __name__ == "__main__":
    font = TrueTypeFont(FONT)
    writeGlyphTable(font)
    writeVstLogo(font)
