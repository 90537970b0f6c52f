# An entry file to open at start, or an entry's folder to show, on a file system that
# never answers: the window comes at once, shows what it waits for, and answers; Esc
# gives it up.
# shellcheck shell=bash

scenario_stalled_start() {
    local editor
    mount_never
    write_ini "$dir/Tanabx.ini" "FilePath=$slowfs_mnt/list.tbx" AutoOpen=1
    start_program
    sleep 1
    shot_window "$main" "$E2E_OUT/$E2E_SCENARIO-waits.png"

    # While it waits it takes no command; Esc stops the wait and leaves an empty list.
    focus "$main"
    keys Escape
    sleep 0.3
    keys Insert
    editor=$(wait_window "$app" "登録エディタ") || exit 1
    focus "$editor"
    keys Escape
    wait_gone "$editor" "登録エディタ"
    shot_window "$main" "$E2E_OUT/$E2E_SCENARIO-given-up.png"

    quit_from_menu
    wait_gone "$main" "$E2E_TITLE_MAIN"
    kill -9 "$slowfs_pid" 2>/dev/null
    fusermount -u -z "$slowfs_mnt" 2>/dev/null || fusermount3 -u -z "$slowfs_mnt" 2>/dev/null
    wait_exit "$app"
}

# A file named on the command line in the mount: the same.
scenario_stalled_start_named() {
    local editor
    mount_never
    write_ini "$dir/Tanabx.ini"
    start_program "$slowfs_mnt/named.tbx"
    focus "$main"
    keys Escape
    sleep 0.3
    keys Insert
    editor=$(wait_window "$app" "登録エディタ") || exit 1
    focus "$editor"
    keys Escape
    wait_gone "$editor" "登録エディタ"
    quit_from_menu
    wait_gone "$main" "$E2E_TITLE_MAIN"
    kill -9 "$slowfs_pid" 2>/dev/null
    fusermount -u -z "$slowfs_mnt" 2>/dev/null || fusermount3 -u -z "$slowfs_mnt" 2>/dev/null
    wait_exit "$app"
}

# ファイルの場所を開く on an entry in the mount: the window waits, answering; Esc gives up.
scenario_stalled_location() {
    local editor
    mount_never
    { cp932 "報告,2,$slowfs_mnt/report.txt"; printf '\r\n'; } >"$dir/list.tbx"
    write_ini "$dir/Tanabx.ini" "FilePath=$dir/list.tbx" AutoOpen=1
    start_program
    focus "$main"
    select_first_entry >/dev/null || exit 1
    focus "$main"
    keys alt+e
    keys i
    sleep 1
    shot_window "$main" "$E2E_OUT/$E2E_SCENARIO-waits.png"
    # While it waits the window takes no command: the editor does not open.
    keys Insert
    sleep 0.5
    [ -z "$(windows_of "$app" "登録エディタ")" ] || fail "a command ran while the window waited"
    keys Escape
    sleep 0.3
    keys Insert
    editor=$(wait_window "$app" "登録エディタ") || exit 1
    focus "$editor"
    keys Escape
    wait_gone "$editor" "登録エディタ"
    quit_from_menu
    wait_gone "$main" "$E2E_TITLE_MAIN"
    kill -9 "$slowfs_pid" 2>/dev/null
    fusermount -u -z "$slowfs_mnt" 2>/dev/null || fusermount3 -u -z "$slowfs_mnt" 2>/dev/null
    wait_exit "$app"
}

scenarios+=(stalled_start stalled_start_named stalled_location)
