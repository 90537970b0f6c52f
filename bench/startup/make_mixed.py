"""The mixed entry list of the start-up benchmarks: N entries in folders of a hundred,
made as the entry list's benchmark makes its mix: out of every twenty, eight files of ten
types, a program and a document without a suffix, two small PNG pictures, a launcher,
three folders, two missing paths, an entry file and a text file.

    python3 make_mixed.py FOLDER N >list.tbx
"""
import os, struct, sys, zlib
root, n = sys.argv[1], int(sys.argv[2])
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
# An icon-like 16 x 16 picture: a shaded disc on a transparent ground.
rows = []
for y in range(16):
    row = bytearray(b"\0")
    for x in range(16):
        d = ((x - 7.5) ** 2 + (y - 7.5) ** 2) ** 0.5
        t = min(1.0, ((x - 5) ** 2 + (y - 5) ** 2) ** 0.5 / 12)
        a = max(0, min(255, int((7 - d) * 255)))
        row += bytes((int(250 - 210 * t), int(220 - 100 * t), int(120 + 80 * t), a))
    rows.append(bytes(row))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 6, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))
suffixes = [".txt", ".pdf", ".html", ".cpp", ".odt", ".tar.gz", ".mp3", ".json", ".sh", ".csv"]
def write(path, data, mode=0o644):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)
out = sys.stdout.buffer
for i in range(n):
    folder = "%s/d%d" % (root, i // 100)
    if i % 100 == 0:
        os.makedirs(folder, exist_ok=True)
    base = "%s/f%d" % (folder, i)
    slot, kind = i % 20, 2
    if slot < 8:
        path = base + suffixes[(i // 20 + slot) % 10]
        write(path, b"x")
    elif slot == 8:  # a program
        path = "%s/prog%d" % (folder, i)
        write(path, b"x", 0o755)
    elif slot == 9:  # a document without a suffix
        path = "%s/README%d" % (folder, i)
        write(path, b"x")
    elif slot <= 11:
        path = base + ".png"
        write(path, png)
    elif slot == 12:
        path = base + ".desktop"
        write(path, b"[Desktop Entry]\nType=Application\nName=x\nExec=true\nIcon=text-editor\n")
    elif slot <= 15:
        path, kind = base + "-folder", 1
        os.makedirs(path, exist_ok=True)
    elif slot <= 17:
        path = base + "-missing.txt"
    elif slot == 18:
        path, kind = base + ".tbx", 9
        write(path, b"")
    else:
        path = base + ".txt"
        write(path, b"x")
    out.write(("エントリ %d,%d,%s\r\n" % (i, kind, path)).encode("cp932"))
