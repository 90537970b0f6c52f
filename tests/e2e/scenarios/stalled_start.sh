# An entry file to open at start on a file system that never answers: the window comes
# at once, shows what it waits for, and answers; Esc gives the file up.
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

scenarios+=(stalled_start stalled_start_named)
