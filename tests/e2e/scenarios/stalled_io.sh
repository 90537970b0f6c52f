# The editor, and the opening of an entry file (an entry, a recent shelf) on a file system
# that never answers: the wait shows, Esc gives it up, and the window answers throughout.
# shellcheck shell=bash

# Mounts bench/slowfs.py "never" at $dir/mnt (skips where FUSE cannot be used).
mount_never() {
    local why
    why=$(slowfs_usable) || skip "FUSE cannot be used here: $why"
    slowfs_mnt="$dir/mnt"
    mkdir -p "$slowfs_mnt"
    /usr/bin/python3 "$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/bench/slowfs.py" \
        "$slowfs_mnt" never >>"$E2E_OUT/$E2E_SCENARIO.out" 2>&1 &
    slowfs_pid=$!
    trap 'kill -9 $slowfs_pid 2>/dev/null; fusermount -u -z "$slowfs_mnt" 2>/dev/null || fusermount3 -u -z "$slowfs_mnt" 2>/dev/null' EXIT
    wait_until "$E2E_TIMEOUT" test -f "$dir/READY" || {
        kill -0 "$slowfs_pid" 2>/dev/null || skip "FUSE cannot mount here (see $E2E_SCENARIO.out)"
        fail "the stalling file system did not mount"
    }
}

# Esc gives up what the window waits for; then it takes commands again: Insert opens the
# editor and Esc closes it.
give_up_then_answer() {
    local editor
    focus "$main"
    keys Escape
    sleep 0.3
    keys Insert
    editor=$(wait_window "$app" "登録エディタ") || exit 1
    focus "$editor"
    keys Escape
    wait_gone "$editor" "登録エディタ"
}

# Quits through the menu, lets the mount go and waits for the process to end.
quit_and_unmount() {
    quit_from_menu
    wait_gone "$main" "$E2E_TITLE_MAIN"
    kill -9 "$slowfs_pid" 2>/dev/null
    fusermount -u -z "$slowfs_mnt" 2>/dev/null || fusermount3 -u -z "$slowfs_mnt" 2>/dev/null
    wait_exit "$app"
}

scenario_stalled_editor_and_shelf() {
    local memo="$dir/memo.txt" editor list="$dir/list.tbx" before
    mount_never
    echo "notes" >"$memo"
    {
        cp932 "メモ,2,$memo"; printf '\r\n'
        cp932 "棚,9,$slowfs_mnt/other.tbx"; printf '\r\n'
    } >"$list"
    before=$(od -An -tx1 "$list")
    write_ini "$dir/Tanabx.ini" "FilePath=$list" AutoOpen=1
    printf '[Recent]\r\nFile1=%s\r\n' "$slowfs_mnt/shelf.tbx" >>"$dir/Tanabx.ini"
    start_program

    # OK on a path in the mount: the editor waits, visibly, and stays answering; Esc goes
    # back to editing, a second Esc closes it.
    focus "$main"
    keys Insert
    editor=$(wait_window "$app" "登録エディタ") || exit 1
    focus "$editor"
    keys Tab
    type_text "$slowfs_mnt/report.txt"
    keys Return
    sleep 1
    shot_window "$editor" "$E2E_OUT/$E2E_SCENARIO-editor-waits.png"
    keys Escape
    sleep 0.5
    window_hidden "$editor" && fail "Esc while the editor waited closed it instead of going back to editing"
    shot_window "$editor" "$E2E_OUT/$E2E_SCENARIO-editor-back.png"
    keys Escape
    wait_gone "$editor" "登録エディタ"

    # Opening the entry file that sits in the mount: the window waits for it, shows so,
    # and Esc keeps the list it shows.
    focus "$main"
    keys Home Down Return
    sleep 1
    shot_window "$main" "$E2E_OUT/$E2E_SCENARIO-shelf-waits.png"
    keys Escape
    sleep 0.3
    shot_window "$main" "$E2E_OUT/$E2E_SCENARIO-shelf-kept.png"
    give_up_then_answer

    # A recent shelf in the mount: the same.
    focus "$main"
    keys alt+f
    keys 1
    sleep 1
    shot_window "$main" "$E2E_OUT/$E2E_SCENARIO-recent-waits.png"
    give_up_then_answer

    # The list is as it was: nothing to save, no question on the way out.
    quit_and_unmount
    [ "$(od -An -tx1 "$list")" = "$before" ] || fail "the entry file changed"
}

scenarios+=(stalled_editor_and_shelf)
