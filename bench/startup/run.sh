#!/usr/bin/env bash
# Start-up benchmark: the time from process start to the main window shown (its first
# map on an X server of our own, without a window manager), for the program with an empty
# list and with an auto-open entry file of 10,000 entries, against a bare Qt window
# measured the same way in the same run. Builds in Release first; prints medians.
#
#   bash bench/startup/run.sh [build-folder]      (default: build-bench)
#   REPEAT=21 bash bench/startup/run.sh           (runs of each case, default 15)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}
repeat=${REPEAT:-15}
entries=${ENTRIES:-10000}
export LC_ALL=C.UTF-8

for tool in cmake ninja Xvfb xdpyinfo iconv awk; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (run scripts/setup.sh)" >&2; exit 2; }
done

echo "== building (Release) in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DTANABX_BENCH=ON >/dev/null
cmake --build "$build" --target Tanabx tanabx_bare_window tanabx_startup_probe >/dev/null
probe="$build/bench/startup/tanabx_startup_probe"
bare="$build/bench/startup/tanabx_bare_window"

work=$(mktemp -d "${TMPDIR:-/tmp}/tanabx-startup.XXXXXX")
xvfb_pid=""
cleanup() {
    [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null
    if [ -n "${slowfs_pid:-}" ]; then
        kill -9 "$slowfs_pid" 2>/dev/null
        fusermount -u -z "$work/slow/mnt" 2>/dev/null || fusermount3 -u -z "$work/slow/mnt" 2>/dev/null
    fi
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# An X server of our own on a display number it picks itself.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/displayfd" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 number <"$work/displayfd" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
for ((i = 0; i < 100; i++)); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

mkdir -p "$work/home/runtime"
chmod 700 "$work/home/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_RUNTIME_DIR="$work/home/runtime" QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1

# A session bus, as on a desktop: without one, Qt's look-up of a global menu bar (any
# window with a menu bar) first tries to start a bus and waits for that to fail.
bus_pid=""
if command -v dbus-daemon >/dev/null; then
    read -r DBUS_SESSION_BUS_ADDRESS bus_pid < <(dbus-daemon --session --fork --nopidfile \
        --print-address=1 --print-pid=1 | paste -sd' ')
    export DBUS_SESSION_BUS_ADDRESS
    session_bus="a session bus"
else
    session_bus="no session bus"
fi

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

measure() { # prints one time in ms
    "$probe" -t 60000 "$@"
}

echo "== warming up"
measure "$bare" >/dev/null
measure "$bare" --menu >/dev/null
measure "$work/empty/Tanabx" >/dev/null
measure "$work/big/Tanabx" >/dev/null

echo "== measuring: $repeat runs of each, interleaved"
: >"$work/bare.ms"
: >"$work/menu.ms"
: >"$work/empty.ms"
: >"$work/big.ms"
: >"$work/slow.ms"
for ((run = 1; run <= repeat; run++)); do
    measure "$bare" >>"$work/bare.ms"
    measure "$bare" --menu >>"$work/menu.ms"
    measure "$work/empty/Tanabx" >>"$work/empty.ms"
    measure "$work/big/Tanabx" >>"$work/big.ms"
    [ -n "$slow" ] && measure "$work/slow/Tanabx" >>"$work/slow.ms"
done

median() { sort -n "$1" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
range() { sort -n "$1" | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "%s-%s", lo, hi}'; }

b=$(median "$work/bare.ms")
m=$(median "$work/menu.ms")
e=$(median "$work/empty.ms")
g=$(median "$work/big.ms")
echo
echo "Start-up to the main window shown (median of $repeat runs, ms; Release; Xvfb, no window manager, $session_bus)"
printf '%-36s %10s %16s %10s\n' "case" "median" "range" "ratio"
printf '%-36s %10s %16s %10s\n' "bare Qt window (QMainWindow)" "$b" "$(range "$work/bare.ms")" "1.00"
printf '%-36s %10s %16s %10s\n' "Qt window with a menu bar" "$m" "$(range "$work/menu.ms")" \
    "$(awk -v a="$m" -v b="$b" 'BEGIN {printf "%.2f", a / b}')"
printf '%-36s %10s %16s %10s\n' "Tanabx, empty list" "$e" "$(range "$work/empty.ms")" \
    "$(awk -v a="$e" -v b="$b" 'BEGIN {printf "%.2f", a / b}')"
printf '%-36s %10s %16s %10s\n' "Tanabx, $entries entries (auto-open)" "$g" "$(range "$work/big.ms")" \
    "$(awk -v a="$g" -v b="$b" 'BEGIN {printf "%.2f", a / b}')"
if [ -n "$slow" ]; then
    f=$(median "$work/slow.ms")
    printf '%-36s %10s %16s %10s\n' "Tanabx, 10 entries on a 2 s mount" "$f" "$(range "$work/slow.ms")" \
        "$(awk -v a="$f" -v b="$b" 'BEGIN {printf "%.2f", a / b}')"
else
    echo "slow file system case skipped: $slow_reason"
fi
awk -v e="$e" -v b="$b" 'BEGIN {
    r = e / b
    printf "empty list against the bare window: %.2f (target 1.5 or less): %s\n", r, (r <= 1.5) ? "met" : "NOT met" }'
