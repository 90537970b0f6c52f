# Entries on a file system that never answers: the window comes and answers input while
# their look-ups hang, and it closes at once.
# shellcheck shell=bash

slowfs_usable() {
    [ -c /dev/fuse ] || { echo "no /dev/fuse"; return 1; }
    command -v fusermount3 >/dev/null || command -v fusermount >/dev/null ||
        { echo "no fusermount (package fuse3)"; return 1; }
    /usr/bin/python3 -c 'import fusepy' 2>/dev/null || { echo "no python3-fusepy"; return 1; }
}

scenario_stalled_mount() {
    local why slowfs memo="$dir/memo.txt" editor
    why=$(slowfs_usable) || skip "FUSE cannot be used here: $why"
    slowfs_mnt="$dir/mnt"
    slowfs="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/bench/slowfs.py"
    mkdir -p "$slowfs_mnt"
    /usr/bin/python3 "$slowfs" "$slowfs_mnt" never >>"$E2E_OUT/$E2E_SCENARIO.out" 2>&1 &
    slowfs_pid=$!
    # The look-ups stuck in the mount end only when it goes.
    trap 'kill -9 $slowfs_pid 2>/dev/null; fusermount -u -z "$slowfs_mnt" 2>/dev/null || fusermount3 -u -z "$slowfs_mnt" 2>/dev/null' EXIT
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until [ -f "$dir/READY" ]; do
        kill -0 "$slowfs_pid" 2>/dev/null || skip "FUSE cannot mount here (see $E2E_SCENARIO.out)"
        ((SECONDS < deadline)) || fail "the stalling file system did not mount"
        sleep 0.1
    done

    echo "notes" >"$memo"
    {
        cp932 "メモ,2,$memo"; printf '\r\n'
        cp932 "報告,2,$slowfs_mnt/report.txt"; printf '\r\n'
        cp932 "写真,1,$slowfs_mnt/photos-folder"; printf '\r\n'
    } >"$dir/list.tbx"
    write_ini "$dir/Tanabx.ini" "FilePath=$dir/list.tbx" AutoOpen=1
    start_program

    # It answers: the editor opens and closes again.
    focus "$main"
    keys Insert
    editor=$(wait_window "$app" "登録エディタ") || exit 1
    focus "$editor"
    keys Escape
    wait_gone "$editor" "登録エディタ"
    shot_window "$main" "$E2E_OUT/$E2E_SCENARIO-window.png"

    # Closing takes the window away at once; the process itself can end only once the
    # kernel lets go of the threads waiting in the mount.
    quit_from_menu
    wait_gone "$main" "$E2E_TITLE_MAIN"
    kill -9 "$slowfs_pid" 2>/dev/null
    fusermount -u -z "$slowfs_mnt" 2>/dev/null || fusermount3 -u -z "$slowfs_mnt" 2>/dev/null
    wait_exit "$app"
}

scenarios+=(stalled_mount)
