# The settings file when it is not what it should be: a FIFO, a link to an endless device,
# a file of many megabytes; and its name for a versioned copy of the program.
# shellcheck shell=bash

# Starts the program with whatever stands in place of Tanabx.ini, expects the window and
# a clean end, and then the same thing still in place ($1 checks it).
start_on_odd_settings() {
    start_program
    quit_without_question
    "$1" || fail "the odd settings file was changed"
}

scenario_settings_fifo() {
    mkfifo "$dir/Tanabx.ini"
    start_on_odd_settings is_fifo
}
is_fifo() { [ -p "$dir/Tanabx.ini" ]; }

scenario_settings_dev_zero() {
    ln -s /dev/zero "$dir/Tanabx.ini"
    start_on_odd_settings is_zero_link
}
is_zero_link() { [ "$(readlink "$dir/Tanabx.ini")" = /dev/zero ]; }

scenario_settings_huge_number() {
    # A window width of fifty million digits: no settings file, and left as it is.
    {
        printf '[Option]\r\nSaveWinLocate=1\r\nWidth='
        head -c 50000000 /dev/zero | tr '\0' 9
        printf '\r\nViewMode=0\r\n'
    } >"$dir/Tanabx.ini"
    cp "$dir/Tanabx.ini" "$dir.original.ini"
    start_on_odd_settings same_as_original
}
same_as_original() { cmp -s "$dir/Tanabx.ini" "$dir.original.ini"; }

scenario_settings_versioned_name() {
    mv "$dir/Tanabx" "$dir/Tanabx-0.17"
    ln -s Tanabx-0.17 "$dir/Tanabx"
    start_program
    quit_without_question
    expect_bytes "$dir/Tanabx-0.17.ini" "settings file of a versioned copy" < <(default_ini)
    [ ! -e "$dir/Tanabx-0.ini" ] && [ ! -e "$dir/Tanabx.ini" ] ||
        fail "a versioned copy used another copy's settings file name"
}

scenarios+=(settings_fifo settings_dev_zero settings_huge_number settings_versioned_name)

# The program's folder made read-only for real: a file system of its own, remounted
# read-only after the program and its settings file were put there.
read_only_install() {
    [ "$(id -u)" = 0 ] || skip "mounting a file system needs root"
    mount -t tmpfs -o size=64m tmpfs "$dir" 2>/dev/null || skip "mounting a tmpfs was refused"
    # shellcheck disable=SC2064
    trap "stop_program; umount -l '$dir'" EXIT
    cp "$exe" "$dir/Tanabx"
    write_ini "$dir/Tanabx.ini" "$@"
    cp "$dir/Tanabx.ini" "$dir.original.ini"
    mount -o remount,ro "$dir" || skip "remounting read-only was refused"
}

scenario_settings_read_only_install() {
    read_only_install SaveWinLocate=1 ViewMode=1
    start_program
    local user="$dir.home/.config/Tanabx/Tanabx.ini"
    expect_bytes "$user" "per-user settings file at the start" <"$dir.original.ini"
    quit_without_question
    # The window's layout went to the per-user file; the installed one is as it was.
    [ "$(ini_value "$user" ViewMode)" = 1 ] || fail "ViewMode was not kept"
    [ "$(ini_value "$user" Width)" != 0 ] || fail "the window's size was not stored at exit"
    expect_bytes "$dir/Tanabx.ini" "installed settings file" <"$dir.original.ini"
}

# Options (表示 → オプション, the seventh item) and OK by Escape.
options_ok() {
    local dialog
    focus "$main"
    keys alt+v
    keys Down Down Down Down Down Down Return
    dialog=$(wait_window "$app" "ｵﾌﾟｼｮﾝ") || exit 1
    focus "$dialog"
    keys space # "終了時の設定を記憶する", which has the focus first
    keys Escape
}

scenario_settings_nowhere_to_store() {
    read_only_install
    # The per-user folder cannot be made either.
    mkdir -p "$dir.home"
    echo "not a folder" >"$dir.home/.config"
    start_program
    options_ok
    local box
    box=$(wait_window "$app" "$E2E_TITLE_MAIN" "$main") || exit 1
    focus "$box"
    keys Return
    wait_gone "$box" "the message that the options were not stored"
    quit_without_question
    expect_bytes "$dir/Tanabx.ini" "installed settings file" <"$dir.original.ini"
}

# The window's layout written at exit onto a full file system: the old file stays whole.
scenario_settings_full_disk_at_exit() {
    [ "$(id -u)" = 0 ] || skip "mounting a file system needs root"
    mount -t tmpfs -o size=32m tmpfs "$dir" 2>/dev/null || skip "mounting a tmpfs was refused"
    # shellcheck disable=SC2064
    trap "stop_program; umount -l '$dir'" EXIT
    cp "$exe" "$dir/Tanabx"
    write_ini "$dir/Tanabx.ini" SaveWinLocate=1
    cp "$dir/Tanabx.ini" "$dir.original.ini"
    dd if=/dev/zero of="$dir/filler" bs=4k 2>/dev/null
    dd if=/dev/zero of="$dir/filler" bs=1 oflag=append conv=notrunc 2>/dev/null
    start_program
    quit_without_question
    expect_bytes "$dir/Tanabx.ini" "settings file after closing on a full disk" <"$dir.original.ini"
    [ -z "$(find "$dir" -name '.*' -type f)" ] || fail "a temporary file was left behind"
}

scenarios+=(settings_read_only_install settings_nowhere_to_store settings_full_disk_at_exit)
