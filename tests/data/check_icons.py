#!/usr/bin/python3
"""Every PNG icon is the size its name says, with an alpha channel, and the drawing they
are made from is a scalable SVG of a square: read from the PNG header and the SVG's own
attributes.    check_icons.py data/icons"""
import pathlib
import struct
import sys
import xml.etree.ElementTree as ET

folder = pathlib.Path(sys.argv[1])
sizes = [16, 22, 24, 32, 48, 64, 128, 256]
bad = []
for size in sizes:
    png = (folder / f"lyrane-win-{size}.png").read_bytes()
    if png[:8] != b"\x89PNG\r\n\x1a\n" or png[12:16] != b"IHDR":
        bad.append(f"{size}: not a PNG")
        continue
    width, height, depth, colour = struct.unpack(">IIBB", png[16:26])
    if (width, height) != (size, size):
        bad.append(f"{size}: {width}x{height}")
    if colour not in (4, 6):  # grey or RGB with alpha
        bad.append(f"{size}: no alpha channel (colour type {colour})")
svg = ET.parse(folder / "lyrane-win.svg").getroot()
if svg.tag != "{http://www.w3.org/2000/svg}svg" or svg.get("viewBox") != "0 0 256 256":
    bad.append("lyrane-win.svg: not a square SVG drawing")
if bad:
    sys.exit("\n".join(bad))
