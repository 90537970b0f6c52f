#!/usr/bin/env bash
# Start-up benchmark: the time from process start to the main window shown (its first
# map on an X server of our own, without a window manager) and to the program idle behind
# it (its answer to a ping, which comes once the window is drawn and input is taken), for
# the program with an empty list, with an auto-open entry file of 10,000 entries, with one
# of 30,000 mixed entries, with ten entries on a stalling mount and with fifty large
# photos, against Qt windows measured the same way in the same run: the baseline is one of
# the program's make-up (menu bar, toolbar, list view on a model, status bar). The mixed
# list's time over the empty start is set against a C program that reads the same file,
# splits its lines and stat()s each path, timed from its start to its end. Builds in
# Release first; prints medians.
#
#   bash bench/startup/run.sh [build-folder]      (default: build-bench)
#   REPEAT=21 bash bench/startup/run.sh           (runs of each case, default 15)
#   PHOTOS=0 bash bench/startup/run.sh            (leaves the photos case out)
#   MIXED=0 bash bench/startup/run.sh             (leaves the mixed case out)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/bench/x_session.sh"
build=${1:-$root/build-bench}
repeat=${REPEAT:-15}
entries=${ENTRIES:-10000}
photos=${PHOTOS:-50}
mixed=${MIXED:-30000}
photo_repeat=$((repeat < 5 ? repeat : 5))
export LC_ALL=C.UTF-8

for tool in cmake ninja Xvfb xdpyinfo iconv awk; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (run scripts/setup.sh)" >&2; exit 2; }
done

echo "== building (Release) in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DTANABX_BENCH=ON >/dev/null
cmake --build "$build" --target Tanabx tanabx_bare_window tanabx_startup_probe \
    tanabx_stat_floor >/dev/null
probe="$build/bench/startup/tanabx_startup_probe"
bare="$build/bench/startup/tanabx_bare_window"
floor="$build/bench/startup/tanabx_stat_floor"

work=$(mktemp -d "${TMPDIR:-/tmp}/tanabx-startup.XXXXXX")
xvfb_pid=""
cleanup() {
    [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null
    if [ -n "${slowfs_pid:-}" ]; then
        { kill -9 "$slowfs_pid" && wait "$slowfs_pid"; } 2>/dev/null || true
        fusermount -u -z "$work/slow/mnt" 2>/dev/null || fusermount3 -u -z "$work/slow/mnt" 2>/dev/null
    fi
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

bench_session "$work"

ini() { # $1 AutoOpen, $2 FilePath
    printf '[Option]\r\nSaveWinLocate=0\r\nWindowState=0\r\nTop=0\r\nLeft=0\r\nHeight=0\r\nWidth=0\r\n'
    printf 'ToolBar=1\r\nStatusBar=1\r\nViewMode=3\r\nSubWidth1=0\r\nSubWidth2=0\r\nSubWidth3=0\r\n'
    printf 'FilePath=%s\r\nAutoOpen=%s\r\n' "$2" "$1"
}

# The program with an empty list.
mkdir -p "$work/empty"
cp "$build/Tanabx" "$work/empty/Tanabx"
ini 0 "" >"$work/empty/Tanabx.ini"

# The program with an auto-open entry file: 85 % files of twelve kinds, 10 % folders and
# 5 % broken links, every file and folder present on disk.
mkdir -p "$work/big/data"
cp "$build/Tanabx" "$work/big/Tanabx"
awk -v n="$entries" -v base="$work/big/data" 'BEGIN {
    split("txt pdf html odt ods zip tar.gz c py mp3 md csv", ext, " ")
    for (i = 1; i <= n; i++) {
        r = i % 20
        if (r == 0) {
            printf "消えた項目 %d,2,%s/gone/%d.txt\r\n", i, base, i
        } else if (r <= 2) {
            printf "フォルダ %d,1,%s/folder%05d\r\n", i, base, i
            print base "/folder" sprintf("%05d", i) > (base "/../folders")
        } else {
            name = sprintf("file%05d.%s", i, ext[i % 12 + 1])
            printf "項目 %d,2,%s/%s\r\n", i, base, name
            print base "/" name > (base "/../files")
        }
    }}' | iconv -f UTF-8 -t CP932 >"$work/big/list.tbx"
xargs -a "$work/big/files" touch
xargs -a "$work/big/folders" mkdir -p
rm -f "$work/big/files" "$work/big/folders"
ini 1 "$work/big/list.tbx" >"$work/big/Tanabx.ini"

# The program with an auto-open list of $mixed mixed entries, in folders of a hundred,
# made as the entry list's benchmark makes its mix: out of every twenty, eight files of
# ten types, a program and a document without a suffix, two small PNG pictures, a
# launcher, three folders, two missing paths, an entry file and a text file.
mix=""
if [ "$mixed" -gt 0 ]; then
    if command -v python3 >/dev/null; then
        mkdir -p "$work/mixed/data"
        python3 "$root/bench/startup/make_mixed.py" "$work/mixed/data" "$mixed" >"$work/mixed/list.tbx"
        cp "$build/Tanabx" "$work/mixed/Tanabx"
        ini 1 "$work/mixed/list.tbx" >"$work/mixed/Tanabx.ini"
        mix=yes
    else
        mix_reason="python3 is needed to make the mixed list"
    fi
else
    mix_reason="MIXED=0"
fi

# The program with ten entries on a file system whose every look-up takes 2 s, when FUSE
# can be used here (python3-fusepy, fuse3); the window should come as fast as without them.
slow=""
if [ -c /dev/fuse ] && /usr/bin/python3 -c 'import fusepy' 2>/dev/null &&
    { command -v fusermount3 || command -v fusermount; } >/dev/null; then
    mkdir -p "$work/slow/mnt"
    /usr/bin/python3 "$root/bench/slowfs.py" "$work/slow/mnt" 2 >"$work/slowfs.log" 2>&1 &
    slowfs_pid=$!
    for ((i = 0; i < 100; i++)); do [ -f "$work/slow/READY" ] && break; sleep 0.1; done
    if [ -f "$work/slow/READY" ]; then
        slow=yes
        cp "$build/Tanabx" "$work/slow/Tanabx"
        for ((i = 1; i <= 10; i++)); do
            printf 'slow %d,2,%s/mnt/file%d.txt\r\n' "$i" "$work/slow" "$i"
        done >"$work/slow/list.tbx"
        ini 1 "$work/slow/list.tbx" >"$work/slow/Tanabx.ini"
    else
        slow_reason="the slow file system did not mount"
    fi
else
    slow_reason="FUSE cannot be used here (needs /dev/fuse, fuse3 and python3-fusepy)"
fi

# The program with an auto-open list of fifty photos of 3000 x 2000 pixels, each a PNG of
# 24 MB (noise, stored without compression, so reading costs what its size says):
# the window should come in under a second, the photos' icons later.
photo=""
if [ "$photos" -gt 0 ]; then
    if command -v python3 >/dev/null; then
        mkdir -p "$work/photos/data"
        python3 - "$work/photos/data/photo001.png" <<'PY'
import os, struct, sys, zlib
width, height = 3000, 2000
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
row = width * 4
noise = os.urandom(row * height)
raw = b"".join(b"\0" + noise[y * row:(y + 1) * row] for y in range(height))
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n")
    out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
    out.write(chunk(b"IDAT", zlib.compress(raw, 0)))
    out.write(chunk(b"IEND", b""))
PY
        for ((i = 2; i <= photos; i++)); do
            cp "$work/photos/data/photo001.png" "$(printf '%s/photos/data/photo%03d.png' "$work" "$i")"
        done
        for ((i = 1; i <= photos; i++)); do
            printf '写真 %d,2,%s/photos/data/photo%03d.png\r\n' "$i" "$work" "$i"
        done | iconv -f UTF-8 -t CP932 >"$work/photos/list.tbx"
        cp "$build/Tanabx" "$work/photos/Tanabx"
        ini 1 "$work/photos/list.tbx" >"$work/photos/Tanabx.ini"
        photo=yes
    else
        photo_reason="python3 is needed to make the photos"
    fi
else
    photo_reason="PHOTOS=0"
fi

measure() { # appends "mapped idle" in ms to $1
    local out=$1
    shift
    "$probe" -t 60000 "$@" >>"$out"
}

echo "== warming up"
measure /dev/null "$bare"
measure /dev/null "$bare" --menu
measure /dev/null "$bare" --full
measure /dev/null "$work/empty/Tanabx"
measure /dev/null "$work/big/Tanabx"
[ -n "$mix" ] && measure /dev/null "$work/mixed/Tanabx" && measure /dev/null -e "$floor" "$work/mixed/list.tbx"
[ -n "$photo" ] && measure /dev/null "$work/photos/Tanabx"

echo "== measuring: $repeat runs of each, interleaved"
for c in bare menu full empty big mixed floor slow photos; do : >"$work/$c.ms"; done
for ((run = 1; run <= repeat; run++)); do
    measure "$work/bare.ms" "$bare"
    measure "$work/menu.ms" "$bare" --menu
    measure "$work/full.ms" "$bare" --full
    measure "$work/empty.ms" "$work/empty/Tanabx"
    measure "$work/big.ms" "$work/big/Tanabx"
    if [ -n "$mix" ]; then
        measure "$work/mixed.ms" "$work/mixed/Tanabx"
        measure "$work/floor.ms" -e "$floor" "$work/mixed/list.tbx"
    fi
    [ -n "$slow" ] && measure "$work/slow.ms" "$work/slow/Tanabx"
    # Fewer runs of the photos: each one reads 1.2 GB behind its window.
    [ -n "$photo" ] && ((run <= photo_repeat)) && measure "$work/photos.ms" "$work/photos/Tanabx"
done

# Figures of column $2 of file $1 (1 mapped, 2 idle).
column() { awk -v c="$2" '{print $c}' "$1" | sort -n; }
median() { column "$1" "$2" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
range() { column "$1" "$2" | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "%s-%s", lo, hi}'; }
# The median of the run-by-run ratios of idle times, case $1 against case $2: both were
# measured one after the other, so a drift of the machine's speed cancels out.
pairs() { paste -d' ' "$work/$1.ms" "$work/$2.ms" | awk 'NF == 4 {print $2 / $4}' | sort -n |
    awk '{v[NR] = $1} END {printf "%.2f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

base=$(median "$work/full.ms" 2)
row() { # $1 label, $2 case
    local f="$work/$2.ms"
    printf '%-44s %8s %8s %14s %7s %7s\n' "$1" "$(median "$f" 1)" "$(median "$f" 2)" \
        "$(range "$f" 2)" "$(awk -v a="$(median "$f" 2)" -v b="$base" 'BEGIN {printf "%.2f", a / b}')" \
        "$(pairs "$2" full)"
}
echo
echo "Start-up (median of $repeat runs, ms; Release; Xvfb, no window manager, $session_bus)"
echo "mapped: the window shown; idle: the program has drawn it and answers; ratio: idle"
echo "against the baseline's median; pairs: the median of the run-by-run ratios"
printf '%-44s %8s %8s %14s %7s %7s\n' "case" "mapped" "idle" "idle range" "ratio" "pairs"
row "bare Qt window (QMainWindow)" bare
row "Qt window with a menu bar" menu
row "baseline: menus, toolbar, list, status" full
row "Tanabx, empty list" empty
row "Tanabx, $entries entries (auto-open)" big
if [ -n "$mix" ]; then
    row "Tanabx, $mixed mixed entries (auto-open)" mixed
    printf '%-44s %8s %8s %14s\n' "floor: C read, split, stat() ($mixed)" "$(median "$work/floor.ms" 1)" \
        "$(median "$work/floor.ms" 2)" "$(range "$work/floor.ms" 2)"
else
    echo "mixed case skipped: $mix_reason"
fi
if [ -n "$slow" ]; then
    row "Tanabx, 10 entries on a 2 s mount" slow
else
    echo "slow file system case skipped: $slow_reason"
fi
if [ -n "$photo" ]; then
    row "Tanabx, $photos photos of 3000 x 2000 ($photo_repeat runs)" photos
else
    echo "photos case skipped: $photo_reason"
fi
echo
verdict() { awk -v r="$1" -v t="$2" 'BEGIN {print (r <= t) ? "met" : "NOT met"}'; }
e=$(pairs empty full)
echo "empty list against the baseline: $e (target 1.1 or less): $(verdict "$e" 1.1)"
g=$(pairs big empty)
echo "$entries entries against the empty list: $g"
if [ -n "$mix" ]; then
    # Extra idle time over the empty start, run by run, against the floor of that run.
    paste -d' ' "$work/mixed.ms" "$work/empty.ms" "$work/floor.ms" |
        awk 'NF == 6 && $6 > 0 {print ($2 - $4) / $6}' | sort -n >"$work/extra.ratios"
    x=$(awk '{v[NR] = $1} END {printf "%.2f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}' \
        "$work/extra.ratios")
    lo=$(awk 'NR == 1 {lo = $1} {hi = $1} END {printf "%.2f-%.2f", lo, hi}' "$work/extra.ratios")
    extra=$(paste -d' ' "$work/mixed.ms" "$work/empty.ms" | awk 'NF == 4 {print $2 - $4}' | sort -n |
        awk '{v[NR] = $1} END {printf "%.1f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}')
    echo "$mixed mixed entries: $extra ms idle over the empty list (median of the runs), floor" \
        "$(median "$work/floor.ms" 2) ms; extra against the floor: $x (runs $lo)" \
        "(target 2 or less): $(verdict "$x" 2)"
fi
if [ -n "$slow" ]; then
    f=$(pairs slow empty)
    echo "10 entries on a 2 s mount against the empty list: $f"
fi
if [ -n "$photo" ]; then
    m=$(median "$work/photos.ms" 1)
    i=$(median "$work/photos.ms" 2)
    echo "$photos photos: window shown in $m ms, idle in $i ms (target: shown under 1000):" \
        "$(awk -v m="$m" 'BEGIN {print (m < 1000) ? "met" : "NOT met"}')"
fi
