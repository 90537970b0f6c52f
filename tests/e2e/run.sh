#!/usr/bin/env bash
# End-to-end scenarios: the real program, started as its own process under an X server of
# our own, driven from outside with real key presses and clicks, its files checked byte
# for byte. Each scenario runs in a fresh folder holding a copy of the executable.
#
#   bash tests/e2e/run.sh path/to/Tanabx
#
# Every scenario runs twice: on a bare X server, and under a stacking window manager
# (openbox) that frames, places and focuses windows as a desktop does. The scenarios of
# the window's placement and states (placement_scenarios) run under three more window
# managers, xfwm4, icewm and fluxbox, each of which frames, maximizes and reports frames in
# a way of its own; a pass whose window manager is not installed is skipped with the
# reason. The passes run side by side, each on an X server of its own. E2E_WM="none",
# E2E_WM="openbox", E2E_WM="xfwm4 icewm" and so on run only those passes. The log and the screenshots of failures go to
# E2E_OUT (default: e2e/ beside the executable).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 1 ] || { echo "usage: $0 path/to/Tanabx" >&2; exit 2; }
exe=$(readlink -f "$1")
# The helper programs built with the tests, the second program of the drops among them.
peers="$(dirname "$exe")/tests/e2e/peers"
E2E_DRAG_SOURCE=${E2E_DRAG_SOURCE:-$peers/tanabx_drag_source}
[ -f "$exe" ] && [ -x "$exe" ] || { echo "not an executable: $1" >&2; exit 2; }
E2E_WMS=${E2E_WM:-none openbox xfwm4 icewm fluxbox}
needed=(Xvfb xdotool xwininfo xdpyinfo xprop import convert iconv cmp od)
[[ " $E2E_WMS " == *" openbox "* ]] && needed+=(openbox)
for tool in "${needed[@]}"; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (run scripts/setup.sh)" >&2; exit 2; }
done

E2E_OUT=${E2E_OUT:-$(dirname "$exe")/e2e}
mkdir -p "$E2E_OUT"
E2E_OUT=$(cd "$E2E_OUT" && pwd)
rm -f "$E2E_OUT"/*.png "$E2E_OUT"/*.out "$E2E_OUT"/e2e.log "$E2E_OUT"/xvfb.log
E2E_LOG="$E2E_OUT/e2e.log"
E2E_SCENARIO=setup
E2E_WM_PID=""
pass_pids=()
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"

E2E_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/tanabx-e2e.XXXXXX")
cleanup() {
    local p
    for p in "${pass_pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    stop_wm
    stop_xserver
    rm -rf "$E2E_ROOT"
}
trap cleanup EXIT
make_shared_data

# ---------------------------------------------------------------------------------------
# Per scenario: a folder with a copy of the program, a home, XDG folders and a session bus
# of its own (isolate_scenario), and an xdg-open first on PATH that only writes down what
# it was asked to open.

new_folder() {
    dir="$E2E_ROOT/$E2E_WM/$E2E_NAME"
    mkdir -p "$dir" "$dir.bin"
    isolate_scenario "$dir"
    cp "$exe" "$dir/Tanabx"
    opened="$dir.opened.log"
    cat >"$dir.bin/xdg-open" <<EOF
#!/bin/sh
{ printf 'argc=%s\n' "\$#"; for a in "\$@"; do printf 'arg=%s\n' "\$a"; done; } >>'$opened'
EOF
    chmod +x "$dir.bin/xdg-open"
}

# Starts the program in its folder; the arguments go to it.
start_program() {
    cd "$dir" || fail "no folder $dir"
    env HOME="$dir.home" XDG_CONFIG_HOME="$dir.home/.config" XDG_DATA_HOME="$dir.home/.local/share" \
        XDG_CACHE_HOME="$dir.home/.cache" XDG_RUNTIME_DIR="$dir.home/runtime" \
        PATH="$dir.bin:$PATH" QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1 \
        "$dir/Tanabx" "$@" >>"$E2E_OUT/$E2E_SCENARIO.out" 2>&1 &
    app=$!
    main=$(wait_window "$app" "$E2E_TITLE_MAIN") || exit 1
    log "main window $main (process $app)"
}

stop_program() {
    if [ -n "${app:-}" ] && kill -0 "$app" 2>/dev/null; then
        kill "$app" 2>/dev/null
        wait "$app" 2>/dev/null
    fi
}

# Starts another program that takes drops and writes down, in file $1, what it received;
# sets target to its window. It ends with the scenario, after the program.
start_drop_recorder() {
    QT_QPA_PLATFORM=xcb "$peers/drop_recorder" "$1" 0 0 >>"$E2E_OUT/$E2E_SCENARIO.out" 2>&1 &
    local recorder=$!
    # shellcheck disable=SC2064 # the id is fixed now
    trap "stop_program; kill $recorder 2>/dev/null" EXIT
    # shellcheck disable=SC2034 # the caller's
    target=$(wait_window "$recorder" "drop-recorder") || exit 1
}

# File menu, "保存(&S)", to the open entry file (or, with none, its dialog).
save_from_menu() {
    focus "$main"
    keys alt+f
    keys s
    sleep 0.5
}

# File menu, "終了する(&X)".
quit_from_menu() {
    focus "$main"
    keys alt+f
    keys x
}

# Ends the program through its menu and expects no question on the way.
quit_without_question() {
    quit_from_menu
    local deadline=$((SECONDS + E2E_TIMEOUT)) id
    while kill -0 "$app" 2>/dev/null && ((SECONDS < deadline)); do
        for id in $(windows_of "$app" "^${E2E_TITLE_MAIN}\$"); do
            [ "$id" = "$main" ] || fail "closing an unchanged list showed a message box"
        done
        sleep 0.1
    done
    wait_exit "$app"
}

# Answers the message box that the last command opened: $1 is the key (alt+y, alt+n).
answer_box() {
    local box
    box=$(wait_window "$app" "$E2E_TITLE_MAIN" "$main") || exit 1
    focus "$box"
    keys "$1"
    wait_gone "$box" "message box"
}

# A point in the list's empty area: left of the middle, below the first rows.
empty_list_point() {
    read -r _ _ w h < <(geometry "$main")
    echo "$((w / 3)) $((h * 2 / 3))"
}

# Selects the first entry with the keyboard (a press on empty space, then Home) and prints
# "x y" of the point in its row; fails when no entry is shown.
select_first_entry() {
    local px py before="$dir.before.png" after="$dir.after.png" area
    read -r px py < <(empty_list_point)
    focus "$main"
    click_at "$main" "$px" "$py"
    shot_window "$main" "$before"
    keys Home
    shot_window "$main" "$after"
    area=$(changed_area "$before" "$after")
    [ -n "$area" ] || fail "no entry could be selected: the list shows no entries"
    read -r ax ay aw ah <<<"$area"
    ((ah < 80)) || fail "selecting the first entry changed more than one row (${aw}x${ah})"
    echo "$((ax + aw / 2)) $((ay + ah / 2))"
}

# Adds an entry through the editor: Insert in the list, the path typed into the path box
# (the title left blank), Enter, and Yes to "更新しますか？".
add_entry() {
    local px py editor
    read -r px py < <(empty_list_point)
    focus "$main"
    click_at "$main" "$px" "$py"
    keys Insert
    editor=$(wait_window "$app" "登録エディタ") || exit 1
    focus "$editor"
    keys Tab
    type_text "$1"
    keys Return
    answer_box alt+y
    wait_gone "$editor" "登録エディタ"
}

wait_file() {
    wait_until "$E2E_TIMEOUT" test -s "$1" || fail "$2: $1 was not written within ${E2E_TIMEOUT} s"
}

default_ini() {
    printf '[Option]\r\nSaveWinLocate=0\r\nWindowState=0\r\nTop=0\r\nLeft=0\r\nHeight=0\r\nWidth=0\r\n'
    printf 'ToolBar=1\r\nStatusBar=1\r\nViewMode=3\r\nSubWidth1=0\r\nSubWidth2=0\r\nSubWidth3=0\r\n'
    printf 'FilePath=\r\nAutoOpen=0\r\n'
}

# ---------------------------------------------------------------------------------------

# Every file of scenarios/ defines its scenario_* functions and adds their names to
# "scenarios" (and those about the window's placement to "placement_scenarios" too);
# E2E_ONLY="name ..." runs just those.
scenarios=()
placement_scenarios=()
for f in "$here"/scenarios/*.sh; do
    # shellcheck source=/dev/null
    source "$f"
done
[ -n "${E2E_ONLY:-}" ] && read -r -a scenarios <<<"$E2E_ONLY"
# The test command runs the unit suite offscreen; every Qt program started here (the
# program and the peers of the drag and file-manager scenarios) talks to our X server.
export QT_QPA_PLATFORM=xcb

# One pass: every scenario under window manager $1 on an X server of its own. Writes
# "runs skipped failed-names..." to $2.
run_pass() {
    E2E_WM=$1
    local result=$2 failed=() skipped=0 runs=0 status names=("${scenarios[@]}") name
    trap 'stop_wm; stop_xserver' EXIT
    E2E_SCENARIO="setup@$E2E_WM"
    if [ "$E2E_WM" != none ] && [ "$E2E_WM" != openbox ]; then
        # The further window managers run the placement scenarios only.
        names=()
        for name in "${scenarios[@]}"; do
            [[ " ${placement_scenarios[*]} " == *" $name "* ]] && names+=("$name")
        done
        if ! command -v "$E2E_WM" >/dev/null; then
            log "skip [$E2E_WM]: $E2E_WM is not installed (scripts/setup.sh --test installs it): ${#names[@]} scenarios skipped"
            echo "${#names[@]} ${#names[@]}" >"$result"
            return
        fi
    fi
    start_xserver || { echo "0 0 setup@$E2E_WM" >"$result"; return; }
    start_wm "$E2E_WM" || { stop_xserver; echo "0 0 setup@$E2E_WM" >"$result"; return; }
    log "X server on $DISPLAY, window manager $E2E_WM, program $exe, log $E2E_LOG"
    for E2E_NAME in "${names[@]}"; do
        E2E_SCENARIO="$E2E_NAME@$E2E_WM"
        log "== $E2E_SCENARIO"
        (
            trap stop_program EXIT
            new_folder
            "scenario_$E2E_NAME"
        )
        status=$?
        end_scenario_bus "$E2E_ROOT/$E2E_WM/$E2E_NAME"
        runs=$((runs + 1))
        if [ $status -eq 0 ]; then
            log "ok   $E2E_SCENARIO"
        elif [ $status -eq "$E2E_SKIP" ]; then
            skipped=$((skipped + 1))
        else
            failed+=("$E2E_SCENARIO")
        fi
    done
    stop_wm
    stop_xserver
    echo "$runs $skipped ${failed[*]}" >"$result"
}

# The passes run side by side, each on its own server.
pass_pids=()
for wm in $E2E_WMS; do
    run_pass "$wm" "$E2E_OUT/.pass-$wm" &
    pass_pids+=($!)
done
wait "${pass_pids[@]}"
pass_pids=()

failed=()
skipped=0
runs=0
for wm in $E2E_WMS; do
    read -r r s f <"$E2E_OUT/.pass-$wm" || { r=0; s=0; f="setup@$wm"; }
    rm -f "$E2E_OUT/.pass-$wm"
    runs=$((runs + r))
    skipped=$((skipped + s))
    [ -n "$f" ] && read -r -a more <<<"$f" && failed+=("${more[@]}")
done

if ((${#failed[@]})); then
    log "end-to-end: ${#failed[@]} of $runs runs failed: ${failed[*]} (log and screenshots in $E2E_OUT)"
    exit 1
fi
log "end-to-end: all $((runs - skipped)) runs passed ($skipped skipped) under: $E2E_WMS"
