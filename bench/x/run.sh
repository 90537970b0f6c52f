#!/usr/bin/env bash
# The long-list benchmarks, timed as the user waits: from outside the program, on an Xvfb
# server of our own without a window manager, through real X input (XTest) until the user
# has what was asked for (tanabx_x_probe): the repaint after a header click or a filter
# key (XDamage on the window until 1 s without damage, and the first rows changed), the
# entry file renamed into place after Ctrl+S (inotify), the editor's window after Insert
# pressed at the map, the first rows drawn and every look-up answered after start, the
# peak memory (VmHWM). Each case runs beside its baseline, one after the other in every
# round (interleaved), and the table shows medians. Builds in Release first; prints a
# Markdown table and the machine's load average.
#
#   bash bench/x/run.sh [build-folder]     (default: build-bench)
#   REPEAT=7 bash bench/x/run.sh           (rounds of the 100,000 and 30,000 cases, default 7)
#   HUGE_REPEAT=3 bash bench/x/run.sh      (rounds of the 1,000,000 cases, default 3; 0 leaves them out)
#   JOBS=n bash bench/x/run.sh             (build jobs, default 6)
#   CASES=save,filter bash bench/x/run.sh  (only these of sort, filter, save, key, start;
#                                           default all; rows of the others show —)
#
# The probe's lines of every run stay in build-folder/bench/x/last-run/.
# The program says when every look-up has answered on its standard error when
# TANABX_BENCH_MARKS=1 (the one figure pixels cannot give: most rows are out of sight).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/bench/x_session.sh"
build=${1:-$root/build-bench}
repeat=${REPEAT:-7}
huge_repeat=${HUGE_REPEAT:-3}
big=100000
huge=1000000
mixed=30000
cases=,${CASES:-sort,filter,save,key,start},
want() { [[ $cases == *,$1,* ]]; }
commas() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; } # 100000 -> 100,000
export LC_ALL=C.UTF-8

for tool in cmake ninja Xvfb xdpyinfo iconv awk python3; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (run scripts/setup.sh --test)" >&2; exit 2; }
done

echo "== building (Release) in $build" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DTANABX_BENCH=ON >/dev/null
cmake --build "$build" -j "${JOBS:-6}" --target Tanabx tanabx_x_probe tanabx_x_baseline tanabx_save_floor \
    tanabx_stat_floor tanabx_startup_probe >/dev/null
probe="$build/bench/x/tanabx_x_probe"
baseline="$build/bench/x/tanabx_x_baseline"
save_floor="$build/bench/x/tanabx_save_floor"
stat_floor="$build/bench/startup/tanabx_stat_floor"
run_timer="$build/bench/startup/tanabx_startup_probe"

# A folder whose path holds no digit: the filter keys are digits, and a digit in every
# path would match every entry.
for ((i = 0; ; i++)); do
    work=$(mktemp -d "${TMPDIR:-/tmp}/tanabx-x.XXXXXX")
    [[ $work != *[0-9]* ]] && break
    rmdir "$work"
    ((i < 100)) || { echo "no folder without a digit in ${TMPDIR:-/tmp}" >&2; exit 1; }
done
xvfb_pid=""
bus_pid=""
results="$build/bench/x/last-run"
cleanup() {
    # What each run printed stays for a look: the probe's lines, one file per case.
    rm -rf "$results" && mkdir -p "$results" && cp "$work"/*.out "$work"/probe.log "$results"/ 2>/dev/null
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

bench_session "$work"
export TANABX_BENCH_MARKS=1
unset XDG_CURRENT_DESKTOP QT_QPA_PLATFORMTHEME QT_IM_MODULE XMODIFIERS WAYLAND_DISPLAY XAUTHORITY \
    AT_SPI_BUS_ADDRESS SESSION_MANAGER

# A copy of the program in $1 with its settings: the details view, 800 x 600 at the top
# left (as the baselines' windows), auto-opening the entry file $2 when given.
program() {
    mkdir -p "$1"
    cp "$build/Tanabx" "$1/Tanabx"
    {
        printf '[Option]\r\nSaveWinLocate=1\r\nWindowState=0\r\nTop=0\r\nLeft=0\r\nHeight=9000\r\nWidth=12000\r\n'
        printf 'ToolBar=1\r\nStatusBar=1\r\nViewMode=3\r\nSubWidth1=0\r\nSubWidth2=0\r\nSubWidth3=0\r\n'
        printf 'FilePath=%s\r\nAutoOpen=%s\r\n' "${2:-}" "$([ -n "${2:-}" ] && echo 1 || echo 0)"
    } >"$1/Tanabx.ini"
}

echo "== making the lists" >&2
mkdir -p "$work/data"
python3 "$root/bench/x/make_list.py" "$work/data" "$big" >"$work/big.tbx"
iconv -f CP932 -t UTF-8 "$work/big.tbx" >"$work/big.utf8"
tail -n +2 "$work/big.tbx" >"$work/big-after-delete.tbx" # the list once its first row is deleted
program "$work/big" "$work/big/list.tbx"
program "$work/empty"
mkdir -p "$work/mixed-data"
python3 "$root/bench/startup/make_mixed.py" "$work/mixed-data" "$mixed" >"$work/mixed.tbx"
program "$work/mixed" "$work/mixed.tbx"
if ((huge_repeat > 0)); then
    python3 "$root/bench/x/make_list.py" "$work/data" "$huge" >"$work/huge.tbx"
    iconv -f CP932 -t UTF-8 "$work/huge.tbx" >"$work/huge.utf8"
    program "$work/huge" "$work/huge.tbx"
fi

# Where things are, in window coordinates. The program: the details view's header at
# y 59 (タイトル, ファイルの種類, パス), its first row at y 70-86, the list from y 50 to 578
# (below it the status bar, whose clock is no repaint); a filter key changes the count
# beside the filter field. The baselines: a QTreeView whose
# header is at y 9, a QListView below its filter field from y 45.
P_AREA=0,50,800,528
P_ROW=4,70,780,16
P_TITLE=60,59 P_KIND=165,59 P_PATH=300,59
P_COUNT=312,24,120,20 # the filter's count "m/n 件", right of the field once it holds text
B_AREA=0,20,800,580
B_ROW=4,20,780,14
B_TITLE=100,9 B_KIND=320,9 B_PATH=500,9
F_AREA=0,45,800,555
F_ROW=4,48,780,14

probe() { # $1 output file, the rest: the probe's arguments
    local out=$1
    shift
    if ! "$probe" -t 600000 "$@" >>"$out" 2>>"$work/probe.log"; then
        echo "probe failed: $*" >&2
        tail -n 5 "$work/probe.log" >&2
    fi
}
ready() { # how the program's window is waited for: every look-up answered, drawn, idle
    echo -m -S answered -I 1000:ready
}

sort_case() { # $1 size name, $2 list
    probe "$work/$1-sort.out" -A $P_AREA -C $P_ROW $(ready) -M mem -p -c $P_TITLE:title \
        -p -c $P_KIND:kind -p -c $P_PATH:path -M mem.after -- "$work/$1/Tanabx"
    probe "$work/$1-sort-base.out" -A $B_AREA -C $B_ROW -m -I 1000:ready -M mem -p -c $B_TITLE:title \
        -p -c $B_KIND:kind -p -c $B_PATH:path -M mem.after -- "$baseline" tree "$work/$1.utf8"
}
filter_case() { # $1 size name
    probe "$work/$1-filter.out" -A $P_AREA -C $P_COUNT $(ready) -K ctrl+f -w 300 -p -k 1:key1 \
        -p -k 2:key12 -- "$work/$1/Tanabx"
    probe "$work/$1-filter-base.out" -A $F_AREA -C $F_ROW -m -I 1000:ready -p -k 1:key1 \
        -p -k 2:key12 -- "$baseline" filter "$work/$1.utf8"
}
save_case() {
    cp "$work/big.tbx" "$work/big/list.tbx"
    probe "$work/save.out" -A $P_AREA $(ready) -c 60,77:select -K Delete -d -k y:deleted \
        -s ctrl+s:"$work/big/list.tbx":save -- "$work/big/Tanabx"
    cmp -s "$work/big/list.tbx" "$work/big-after-delete.tbx" || echo "the saved list is not the one expected" >&2
    cp "$work/big.tbx" "$work/big/list.tbx"
    probe "$work/save-floor.out" -e "$work/big/list.tbx" -- "$save_floor" "$work/big-after-delete.tbx" \
        "$work/big/list.tbx"
}
first_key_case() { # $1 case name, $2 program folder
    probe "$work/$1-key.out" -A $P_AREA -F Insert -- "$work/$2/Tanabx"
}
start_case() {
    probe "$work/start-mixed.out" -A $P_AREA -R $P_ROW $(ready) -- "$work/mixed/Tanabx"
    probe "$work/start-empty.out" -A $P_AREA -m -I 1000:ready -- "$work/empty/Tanabx"
    "$run_timer" -e "$stat_floor" "$work/mixed.tbx" | awk '{print "floor", $2}' >>"$work/start-floor.out"
}

echo "== warming up" >&2
for f in warm; do : >"$work/$f.out"; done
cp "$work/big.tbx" "$work/big/list.tbx"
probe "$work/warm.out" -A $P_AREA $(ready) -- "$work/big/Tanabx"
probe "$work/warm.out" -m -I 1000:ready -- "$baseline" tree "$work/big.utf8"
probe "$work/warm.out" -A $P_AREA $(ready) -- "$work/mixed/Tanabx"
"$run_timer" -e "$stat_floor" "$work/mixed.tbx" >/dev/null

started=$(date +%s)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "== measuring: $repeat rounds, interleaved" >&2
for ((run = 1; run <= repeat; run++)); do
    echo "   round $run" >&2
    want sort && sort_case big
    want filter && filter_case big
    want save && save_case
    want key && first_key_case mixed mixed && first_key_case empty empty
    want start && start_case
done
if ((huge_repeat > 0)); then
    echo "== measuring the 1,000,000 entries: $huge_repeat rounds" >&2
    for ((run = 1; run <= huge_repeat; run++)); do
        echo "   round $run" >&2
        want sort && sort_case huge
        want filter && filter_case huge
        want key && first_key_case huge huge
    done
fi
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
took=$(($(date +%s) - started))

# The values of name $2 in file $1, one a line.
values() { [ -f "$1" ] && awk -v n="$2" '$1 == n {print $2}' "$1" || true; }
median() { # of the numbers on standard input, in format $1 (default %.1f); "—" if none
    sort -n | awk -v f="${1:-%.1f}" '{v[NR] = $1} END {if (!NR) print "—"; else printf f, (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
med() { values "$1" "$2" | grep -E '^[0-9.]+$' | median; }
range() { values "$1" "$2" | grep -E '^[0-9.]+$' | sort -n | awk 'NR == 1 {lo = $1} {hi = $1} END {if (NR) printf "%s–%s", lo, hi}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else print "—"}'; }
mb() { awk -v k="$1" 'BEGIN {if (k + 0 > 0) printf "%.0f MB", k / 1024; else print "—"}'; }
# The median of the run-by-run differences a - e over f (column names in three files).
over() { # $1 file a, $2 name a, $3 file e, $4 name e, $5 file f, $6 name f
    paste -d' ' <(values "$1" "$2") <(values "$3" "$4") <(values "$5" "$6") |
        awk 'NF == 3 && $3 > 0 {print ($1 - $2) / $3}' | median %.2f
}
lost() { # "lost n of m" of the first-key file $1
    [ -f "$1" ] || return 0
    awk '$1 == "firstkey" {n++; if ($2 == "lost") l++} END {printf "lost %d of %d", l, n}' "$1"
}

s=$work/big-sort.out sb=$work/big-sort-base.out
f=$work/big-filter.out fb=$work/big-filter-base.out
big=$(commas "$big") huge=$(commas "$huge") mixed=$(commas "$mixed")
echo
echo "| Case | Tanabx | Baseline | Ratio | Target |"
echo "|---|---|---|---|---|"
for c in title kind path; do
    echo "| sort by a header click, $big entries, click to repaint: $c | $(med "$s" $c) ms | $(med "$sb" $c) ms | $(ratio "$(med "$s" $c)" "$(med "$sb" $c)") | ≤ 1.2 |"
done
echo "| filter, the first key (\"1\") to the repaint, $big entries | $(med "$f" key1) ms | $(med "$fb" key1) ms | $(ratio "$(med "$f" key1)" "$(med "$fb" key1)") | ≤ 30 ms |"
echo "| filter, a key that extends the text (\"12\") | $(med "$f" key12) ms | $(med "$fb" key12) ms | $(ratio "$(med "$f" key12)" "$(med "$fb" key12)") | ≤ 30 ms |"
echo "| save after one delete, $big entries, Ctrl+S to the rename | $(med "$work/save.out" save) ms | $(med "$work/save-floor.out" rename) ms | $(ratio "$(med "$work/save.out" save)" "$(med "$work/save-floor.out" rename)") | ≤ 1.5 |"
echo "| first key (Insert) at the map, $mixed-entry list, to the editor shown | $(lost "$work/mixed-key.out"), $(med "$work/mixed-key.out" firstkey) ms | empty list: $(lost "$work/empty-key.out"), $(med "$work/empty-key.out" firstkey) ms | — | never lost |"
sm=$work/start-mixed.out se=$work/start-empty.out sf=$work/start-floor.out
echo "| $mixed mixed entries, start to rows shown / to every look-up answered | $(med "$sm" rows) / $(med "$sm" answered) ms (empty start: $(med "$se" ready) ms) | C floor: $(med "$sf" floor) ms | $(over "$sm" rows "$se" ready "$sf" floor) / $(over "$sm" answered "$se" ready "$sf" floor) (over the empty start) | ≤ 1.5 |"
echo "| peak memory, $big entries (after the three sorts) | $(mb "$(med "$s" mem)") ($(mb "$(med "$s" mem.after)")) | $(mb "$(med "$sb" mem)") ($(mb "$(med "$sb" mem.after)")) | $(ratio "$(med "$s" mem)" "$(med "$sb" mem)") ($(ratio "$(med "$s" mem.after)" "$(med "$sb" mem.after)")) | ≤ 1.3 |"
if ((huge_repeat > 0)); then
    s=$work/huge-sort.out sb=$work/huge-sort-base.out
    f=$work/huge-filter.out fb=$work/huge-filter-base.out
    echo "| peak memory, $huge entries (after the three sorts) | $(mb "$(med "$s" mem)") ($(mb "$(med "$s" mem.after)")) | $(mb "$(med "$sb" mem)") ($(mb "$(med "$sb" mem.after)")) | $(ratio "$(med "$s" mem)" "$(med "$sb" mem)") ($(ratio "$(med "$s" mem.after)" "$(med "$sb" mem.after)")) | ≤ 1.3 |"
    for c in title kind path; do
        echo "| sort, $huge entries: $c, click to repaint (longest wait for a ping meanwhile) | $(med "$s" $c) ms ($(med "$s" $c.ping) ms) | $(med "$sb" $c) ms ($(med "$sb" $c.ping) ms) | $(ratio "$(med "$s" $c)" "$(med "$sb" $c)") | the window answers |"
    done
    echo "| filter, $huge entries: \"1\" to the repaint (longest ping wait) | $(med "$f" key1) ms ($(med "$f" key1.ping) ms) | $(med "$fb" key1) ms ($(med "$fb" key1.ping) ms) | $(ratio "$(med "$f" key1)" "$(med "$fb" key1)") | within 100 ms |"
    echo "| filter, $huge entries: \"12\" to the repaint (longest ping wait) | $(med "$f" key12) ms ($(med "$f" key12.ping) ms) | $(med "$fb" key12) ms ($(med "$fb" key12.ping) ms) | $(ratio "$(med "$f" key12)" "$(med "$fb" key12)") | within 100 ms |"
    echo "| first key (Insert) at the map, $huge entries, to the editor shown | $(lost "$work/huge-key.out"), $(med "$work/huge-key.out" firstkey) ms | — | — | within 100 ms |"
fi
echo
echo "$repeat rounds ($huge_repeat of the $huge entries), medians; Release; Xvfb without a window manager;"
echo "load average $load_before before, $load_after after ($(nproc) cores); $took s of measuring."
echo "Ranges: sort by title $(range "$work/big-sort.out" title) ms (baseline $(range "$work/big-sort-base.out" title));" \
    "filter \"1\" $(range "$work/big-filter.out" key1) ms; save $(range "$work/save.out" save) ms;" \
    "longest ping wait during a $big-entry sort by title $(range "$work/big-sort.out" title.ping) ms."
if [ -s "$work/probe.log" ] && grep -q x_probe "$work/probe.log"; then
    echo
    echo "The probe complained:"
    grep x_probe "$work/probe.log" | sort | uniq -c
fi
