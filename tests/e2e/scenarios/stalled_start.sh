# An entry file to open at start, or an entry's folder to show, on a file system that
# never answers: the window comes at once, shows what it waits for, and answers; Esc
# gives it up. (Keys while the start's list is read: stalled_start_keys.sh.)
# shellcheck shell=bash

scenario_stalled_start() {
    mount_never
    write_ini "$dir/Tanabx.ini" "FilePath=$slowfs_mnt/list.tbx" AutoOpen=1
    start_program
    sleep 1
    shot_window "$main" "$E2E_OUT/$E2E_SCENARIO-waits.png"

    # Esc stops the read and leaves an empty list, and the window goes on as ever.
    give_up_then_answer
    shot_window "$main" "$E2E_OUT/$E2E_SCENARIO-given-up.png"

    quit_and_unmount
}

# A file named on the command line in the mount: the same.
scenario_stalled_start_named() {
    mount_never
    write_ini "$dir/Tanabx.ini"
    start_program "$slowfs_mnt/named.tbx"
    give_up_then_answer
    quit_and_unmount
}

# ファイルの場所を開く on an entry in the mount: the window waits, answering; Esc gives up.
scenario_stalled_location() {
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
    give_up_then_answer
    quit_and_unmount
}

scenarios+=(stalled_start stalled_start_named stalled_location)
