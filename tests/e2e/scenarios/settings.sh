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
