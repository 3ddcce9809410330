#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

Usage: make_seeds.py BINDIR   (BINDIR holds the built indexer and projectfile)

The seeds are small, valid or nearly valid inputs that lead each target deep into its code;
the fuzzer mutates them. They are committed; run this again only to renew them.
"""
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SEP = b"@@@@"


def text(value, width):
    raw = value.encode("latin-1")[:width]
    return raw + b"\0" * (width - len(raw))


def hierarchy(wbs, viewable=0, name="", icon="", hot=b"\0", rect=(0, 0, 0, 0), j="", k=""):
    rec = text(wbs, 102) + struct.pack("<i", viewable) + text(name, 41) + text(icon, 61)
    rec += hot + b"\0" + struct.pack("<4h", *rect) + text(j, 61) + text(k, 61)
    assert len(rec) == 340
    return rec


def viewable(n, path, label="", icon="", name="", hot=b"\0", nums=(0, 0, 0), flags=0):
    rec = struct.pack("<i", n) + text(path, 61) + text(label, 41) + text(icon, 61)
    rec += text(name, 41) + hot + b"\0" + struct.pack("<3i", *nums) + b"\0" * 4
    rec += bytes([flags, 0])
    assert len(rec) == 228
    return rec


def settings(width=640, height=480, column_gap=10, row_gap=15, pages=1, colours=(1, 15, 14, 0, 11, 4)):
    rec = bytearray(18)
    rec[1] = column_gap
    rec[3:9] = bytes(colours)
    rec[9] = pages
    rec[10:14] = struct.pack("<hh", width, height)
    rec[15] = row_gap
    return bytes(rec)


def entry(level, record, flag, key):
    raw = key.encode("latin-1")
    field = raw + b"\0" + b"+" * (100 - len(raw)) + b"\0"
    return struct.pack("<bxIB", level, record, flag) + field


def code(level, flag, record):
    v = level * 100000 + flag * 10000000 + record
    out = ""
    for _ in range(4):
        out = chr(0x30 + v % 64) + out
        v //= 64
    return out


def pcx(w, h, x0=0, y0=0):
    head = bytearray(128)
    head[0] = 10
    head[4:12] = struct.pack("<4H", x0, y0, w, h)
    return bytes(head)


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def small_project():
    """Six items in two levels: icons, a picture and a document, a rectangle, a menu."""
    h = [
        hierarchy("1", 0, "Ships", "ANCHOR", b"S", j="The ships"),
        hierarchy("2", 1, "Harbour", "", b"H"),
        hierarchy("3", -1, "Prices", "FERRY", b"P", rect=(10, 20, 200, 80)),
        hierarchy("11", -1, "Adler", "MAP", b"A", k="steam"),
        hierarchy("12", 2, "Logbook", "", b"L"),
        hierarchy("0X", 0, "Deleted"),
        hierarchy("13", -5, "Hidden"),
    ]
    v = [
        viewable(1, "HARBOUR.PCX", "Map", "MAP", "Harbour map", b"M", (1, 2, 3), 0x81),
        viewable(2, "LOGBOOK.TXT", "", "", "Logbook", b"l"),
    ]
    return b"".join(h), b"".join(v)


def built_index(bindir, qzh, qzv):
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "P.qzh"), "wb") as f:
            f.write(qzh)
        with open(os.path.join(d, "P.qzv"), "wb") as f:
            f.write(qzv)
        subprocess.run([os.path.join(bindir, "indexer"), "P"], cwd=d, check=True)
        with open(os.path.join(d, "P.qze"), "rb") as f:
            return f.read()


def sample_project(bindir):
    with tempfile.TemporaryDirectory() as d:
        sample = os.path.join(HERE, "..", "examples", "sample.json")
        subprocess.run([os.path.join(bindir, "projectfile"), "pack", sample, "P"], cwd=d, check=True)
        subprocess.run([os.path.join(bindir, "indexer"), "P"], cwd=d, check=True)
        return [open(os.path.join(d, "P" + ext), "rb").read() for ext in (".qzh", ".qzv", ".qzg", ".qze")]


FRAGMENT = (
    b"1   screen\r\n1!  \r\n1@  \r\n1#; \r\n1$  x\r\n1%  \r\n1&  \r\n1\"  \r\n1'  \r\n"
    b"1(  \r\n1)  \r\n1;  icon\r\n1<  \r\n1=  \r\n1>  \r\n1A \\a\\b\r\n1D \\path=\r\n"
    b"1.  x=\"12\" rest\r\n10  y=\"7\r\n1K  \r\n1E  key\r\n1N  \r\n2A  side\r\n"
    b"0   12\r\n1   \r\n1\r\n1P  \r\n1Q  \r\n1j  \r\n1k  \r\n1V  \r\n1   " + b"x" * 90 + b"\r\n"
)


def main():
    bindir = sys.argv[1]
    qzh, qzv = small_project()

    # indexers_hierarchy: the small project, one with many codes for many passes, a code too
    # long for each builder, a partial last record, a line end inside a code.
    write("indexers_hierarchy", "small", qzh)
    many = b"".join(hierarchy(c, i % 3 - 1, rect=(i % 2, 0, 0, 0)) for i, c in
                    enumerate(["3", "1", "22", "21", "0A", "2", "211", "1", "12", "11", ""]))
    write("indexers_hierarchy", "passes", many)
    write("indexers_hierarchy", "long_code", hierarchy("1", 0) + hierarchy("A" * 99, 0))
    write("indexers_hierarchy", "partial", qzh[:340 * 2 + 17])
    write("indexers_hierarchy", "line_end", hierarchy("1\n2", -1) + hierarchy("1", -1))

    # generator_records: records and viewable items, one damaged, one of another number.
    v_bad = viewable(1, "A.PCX", "L", "I") + viewable(7, "B.TXT") + viewable(3, "C", flags=0x40)
    h_bad = hierarchy("1", 1, icon="ICON") + hierarchy("2", 2) + hierarchy("3", 3) + hierarchy("4", 9)
    write("generator_records", "small", qzh + SEP + qzv)
    write("generator_records", "damaged", h_bad + SEP + v_bad)
    write("generator_records", "short_view", qzh + SEP + qzv[:300])

    # index_entries: a binary index, a cut one, a text run.
    index = built_index(bindir, qzh, qzv)
    write("index_entries", "binary", index)
    write("index_entries", "cut", index[:108 * 2 + 50])
    lines = b"".join((code(len(k), 0, r) + k).encode() + b"\r\n" for r, k in
                     [(1, "1"), (3, "11"), (4, "12"), (0, "2"), (7, "0X"), (99999, "9")])
    write("index_entries", "text_run", lines + b"V9J0" + b"A" * 100 + b"\n12\r\r\n")

    # fragment_lines: every kind of line.
    write("fragment_lines", "codes", FRAGMENT)
    write("fragment_lines", "fills", b"1   a\n0   3\n1   b\n0   0\n0   65537\n2   side\n")

    # icon_size: screens and headers.
    write("icon_size", "640x480", struct.pack("<hh", 640, 480) + pcx(100, 50))
    write("icon_size", "reversed", struct.pack("<hh", 8, 8) + pcx(0, 0, 65535, 3))
    write("icon_size", "short", struct.pack("<hh", 320, 203) + pcx(10, 10)[:60])

    # project: the small project with its index, and the sample project; fragments A and B are
    # an item fragment and the row fragment, or the prologue and the marker fragment f02.
    qzg = settings()
    for name, control, frag_a, frag_b in [
        ("spawned", b"\x01\x06\x04", FRAGMENT, b"1   row\r\n1#  \r\n"),
        ("interactive_debug", b"\x02\x00\x01", FRAGMENT, b"1   \r\n10         ,x\"12\"\r\n"),
    ]:
        parts = [control, qzh, qzv, qzg, index, frag_a, frag_b]
        write("project", name, SEP.join(parts))
    damaged_index = built_index(bindir, h_bad, v_bad)
    write("project", "damaged", SEP.join([b"\x00\x06\x07", h_bad, v_bad, qzg, damaged_index,
                                          FRAGMENT, FRAGMENT]))
    sqzh, sqzv, sqzg, sqze = sample_project(bindir)
    write("project", "sample", SEP.join([b"\x01\x0f\x10", sqzh, sqzv, sqzg, sqze, FRAGMENT,
                                         b"1   picture\r\n1b  \r\n"]))

    # projectfile_dump: the sample project with its binary index, the small one with a text
    # index, and one without an index file.
    write("projectfile_dump", "sample", SEP.join([sqzh, sqzv, sqzg, sqze]))
    write("projectfile_dump", "text_index", SEP.join([qzh, qzv, qzg, lines]))
    write("projectfile_dump", "no_index", SEP.join([h_bad, v_bad, settings(320, 200)]))

    # dos_names: names of files and folders in other letter cases, and the name whose search
    # once doubled at every "a/..".
    write("dos_names", "picture", b"PICS\\SUB\\x")
    write("dos_names", "new_file", b"pics/NEW.PCC")
    write("dos_names", "case_folders", b"a/../" * 16 + b"p.qZh")

    # projectfile_pack: the sample description and two small ones.
    write("projectfile_pack", "sample", open(os.path.join(HERE, "..", "examples", "sample.json"), "rb").read())
    write("projectfile_pack", "small", b'{"settings": {"screen_width_px": 640, "screen_height_px": 480},'
          b' "hierarchy": [{"wbs": "1", "item_name": "A", "viewable_number": 1}],'
          b' "viewable_items": [{"pathname": "A.PCX", "label": "\\u00e4"}]}')
    write("projectfile_pack", "faults", b'{"settings": {"screen_width_px": 4}, "hierarchy": '
          b'[{"wbs": "' + b"1" * 120 + b'", "rect_x1": 70000}], "viewable_items": [{"flags": 64}]}')

    # pcx_pictures: the sample's pictures (1 bit and 8 bits with the 256-colour palette), a
    # 16-colour picture in four planes, one of 24 bits in three planes, and a cut one.
    for name in ["ANCHOR.PCC", "MAP.PCC", "HARBOUR.PCX"]:
        write("pcx_pictures", name, open(os.path.join(HERE, "..", "examples", name), "rb").read())
    ega = bytearray(pcx(7, 1))
    ega[1], ega[2], ega[3], ega[65], ega[66] = 5, 1, 1, 4, 2
    ega[16:64] = bytes(range(48))
    write("pcx_pictures", "ega", bytes(ega) + bytes([0xC2, 0x55, 0xC2, 0x0F, 0xC2, 0xF0, 0xC2, 0x33] * 2))
    true_colour = bytearray(pcx(2, 0))
    true_colour[1], true_colour[2], true_colour[3], true_colour[65], true_colour[66] = 5, 0, 8, 3, 4
    write("pcx_pictures", "true_colour", bytes(true_colour) + bytes(range(12)))
    # A header whose lines would take gigabytes (found by fuzzing): refused before anything is set aside.
    huge = bytearray(pcx(0x089A, 0x6210))
    huge[1], huge[2], huge[3], huge[65], huge[66], huge[67] = 5, 0, 8, 4, 0xFF, 0xFF
    write("pcx_pictures", "huge_lines", bytes(huge) + b"\xff" * 64)
    write("pcx_pictures", "cut", open(os.path.join(HERE, "..", "examples", "TUG.PCC"), "rb").read()[:300])

    # document_text: the sample's documents, tabs, a Ctrl-Z, a NUL.
    write("document_text", "history", open(os.path.join(HERE, "..", "examples", "HISTORY.TXT"), "rb").read())
    write("document_text", "tabs", b"a\tb\r\n\t\tc\x82\rd\n\x1aafter")
    write("document_text", "nul", b"text\0binary")

    # page_finish: a page as the HTML set makes it (CR LF, a script that speaks of the tag),
    # one of other markup, one without the tag; each with a title after the separator.
    page = (b'<!DOCTYPE html>\r\n<html lang="en">\r\n<head>\r\n<meta charset="windows-1252">\r\n'
            b'<title>Generated application</title>\r\n<style>\r\nbody { margin: 0; }\r\n</style>\r\n'
            b'<script>\r\n// "<plaintext hidden>" ends the markup\r\n</script>\r\n</head>\r\n<body>\r\n'
            b'<!-- a comment --><plaintext hidden>\r\napp=qz\r\nscreen=start_up\r\n')
    write("page_finish", "template", page + SEP + "Caf\u00e9 & <Hafen>".encode())
    write("page_finish", "other", b"<HTML dir=ltr lang='x'><head><meta charset=utf-8><title>a"
          b"</title><script src=x></script><STYLE>a{}</STYLE><plaintext>" + SEP + b"\xff\xc3")
    write("page_finish", "plain", b"no markup at all\r\n" + SEP)


if __name__ == "__main__":
    main()
