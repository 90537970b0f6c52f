"""Writes an entry file of N entries for the benchmarks timed through X, and the files it
names: titles in three scripts (a number scattered over the list), paths in 97 folders,
out of every ten seven files of a few types, a folder, an entry file and a missing path.
Past 100,000 entries the paths repeat those of the first 100,000 (the titles do not), so
a list of a million needs no more files on disk.

    python3 make_list.py FOLDER N >list.tbx
"""
import os
import sys

root, n = sys.argv[1], int(sys.argv[2])
distinct = min(n, 100000)
suffixes = [".txt", ".pdf", ".html", ".cpp", ".odt", ".mp3", ".csv"]


def place(i):
    folder = "%s/d%02d" % (root, i % 97)
    slot = i % 10
    if slot < 7:
        return "%s/file%d%s" % (folder, i, suffixes[(i // 10 + slot) % 7]), 2
    if slot == 7:
        return "%s/folder%d" % (folder, i), 1
    if slot == 8:
        return "%s/list%d.tbx" % (folder, i), 9
    return "%s/gone%d.txt" % (folder, i), 0


for d in range(97):
    os.makedirs("%s/d%02d" % (root, d), exist_ok=True)
for i in range(distinct):
    path, kind = place(i)
    if kind == 1:
        os.makedirs(path, exist_ok=True)
    elif kind != 0:
        open(path, "wb").close()

out = sys.stdout.buffer
for i in range(n):
    path, kind = place(i % distinct)
    k = (i * 7919) % n
    title = ("書類 %d" % k, "Report %d final" % k, "ぷろじぇくと-%d" % k)[i % 3]
    out.write(("%s,%d,%s\r\n" % (title, kind, path)).encode("cp932"))
