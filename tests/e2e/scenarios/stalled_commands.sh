# Commands that wait for a path on a file system that never answers: Options OK, a drop
# and an entry dragged out. While each waits the window answers the window manager's
# ping; Esc gives up, and no file is changed. (A save and a new entry file wait on a
# mount that answers until told to stall: stalled_saves.sh.)
# shellcheck shell=bash

ping_exe() {
    local ping="$peers/tanabx_x_ping"
    [ -x "$ping" ] || skip "no ping program at $ping (built with the tests where Xlib is found)"
    echo "$ping"
}

# Window $1 answers a _NET_WM_PING within a second, twice over a moment of waiting.
answers_ping() {
    local ping
    ping=$(ping_exe) || exit "$?"
    sleep 0.5 # past the moment after which the window shows that it waits
    "$ping" "$1" || fail "$2: the window did not answer the ping within a second"
    sleep 0.3
    "$ping" "$1" || fail "$2: the window stopped answering the ping"
}

# A list of one entry on local disk, opened at start.
local_list() {
    memo="$dir/memo.txt"
    echo "notes" >"$memo"
    { cp932 "メモ,2,$memo"; printf '\r\n'; } >"$dir/list.tbx"
    cp "$dir/list.tbx" "$dir.original.tbx"
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$dir/list.tbx"
}

scenario_stalled_options_ok() {
    local dialog
    ping_exe >/dev/null || exit "$?"
    mount_never
    write_ini "$dir/Tanabx.ini" "FilePath=$slowfs_mnt/auto.tbx"
    cp "$dir/Tanabx.ini" "$dir.original.ini"
    start_program
    focus "$main"
    keys alt+v
    keys Down Down Down Down Down Down Return
    dialog=$(wait_window "$app" "ｵﾌﾟｼｮﾝ") || exit 1
    focus "$dialog"
    keys Escape # OK: the file to open at start is looked up
    answers_ping "$dialog" "Options OK"
    answers_ping "$main" "Options OK"
    shot_window "$dialog" "$E2E_OUT/$E2E_SCENARIO-waiting.png"
    keys Escape # gives up: the dialog stays, nothing is stored
    sleep 0.3
    window_hidden "$dialog" && fail "giving up closed the options dialog"
    cmp -s "$dir/Tanabx.ini" "$dir.original.ini" || fail "a given-up Options OK changed the settings file"
}

scenario_stalled_drop() {
    local px py
    ping_exe >/dev/null || exit "$?"
    mount_never
    local_list
    start_program
    read -r px py < <(empty_list_point)
    status_strip "$main" "$dir.status-before.png"
    drag_files_to "$main" "$px" "$py" "$slowfs_mnt/dropped.txt" >"$dir.answer" &
    local dragging=$!
    # The drop has landed once the status bar says what the window checks (the drag
    # source's window stays in the top left corner, away from it); then the ping.
    waits_visibly "a drop"
    focus "$main"
    keys Escape
    wait "$dragging"
    [ -s "$dir.answer" ] || fail "the drop never reached the program"
    # The source (started in the background, so its id stayed there) would stay on the
    # screen of the scenarios that follow.
    local source
    for source in $(xdotool search --onlyvisible --name '^drag source$' 2>/dev/null); do
        kill "$(xdotool getwindowpid "$source")" 2>/dev/null
    done
    # Nothing was added: no question on the way out.
    quit_without_question_and_unmount
}

scenario_stalled_drag_out() {
    local px py
    ping_exe >/dev/null || exit "$?"
    mount_never
    { cp932 "報告,2,$slowfs_mnt/report.txt"; printf '\r\n'; } >"$dir/list.tbx"
    cp "$dir/list.tbx" "$dir.original.tbx"
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$dir/list.tbx"
    start_program
    read -r px py < <(select_first_entry) || exit 1
    # Pressed on the entry and moved: the check of its file starts the wait.
    xdotool mousemove --window "$main" "$px" "$py"
    xdotool mousedown 1
    xdotool mousemove --window "$main" $((px + 40)) $((py + 30))
    answers_ping "$main" "a drag out"
    keys Escape
    xdotool mouseup 1
    quit_without_question_and_unmount
    cmp -s "$dir/list.tbx" "$dir.original.tbx" || fail "the entry file changed"
}

# Quits, expecting no question, and lets the mount go so that the process can end.
quit_without_question_and_unmount() {
    quit_from_menu
    local deadline=$((SECONDS + E2E_TIMEOUT)) id
    while ! window_hidden "$main" && ((SECONDS < deadline)); do
        for id in $(windows_of "$app" "^${E2E_TITLE_MAIN}\$"); do
            [ "$id" = "$main" ] || fail "closing an unchanged list showed a message box"
        done
        sleep 0.1
    done
    wait_gone "$main" "$E2E_TITLE_MAIN"
    kill -9 "$slowfs_pid" 2>/dev/null
    fusermount -u -z "$slowfs_mnt" 2>/dev/null || fusermount3 -u -z "$slowfs_mnt" 2>/dev/null
    wait_exit "$app"
}

scenarios+=(stalled_options_ok stalled_drop stalled_drag_out)
