# The open dialog lists an entry file whose name is not UTF-8 (code page 932 bytes, as an
# old disk holds them); choosing it in the list by the keyboard says which
# file and why it cannot be opened (read over AT-SPI: the dialog says that only of a name
# it lists, Qt's own answer to a name it does not know is another), and the dialog stays
# open for another file.
# shellcheck shell=bash

scenario_dialog_undecodable_name() {
    local py dialog box a="$dir/a.txt" bad shown
    py=$(atspi_python) || skip "pyatspi is not installed (python3-pyatspi)"
    [ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi-bus-launcher is not installed (at-spi2-core)"
    command -v dbus-daemon >/dev/null || skip "no dbus-daemon"
    echo a >"$a"
    { cp932 "good,2,$a"; printf '\r\n'; } >"$dir/good.tbx"
    bad="$dir/"$'\x83\x81\x83\x82'".tbx"
    cp "$dir/good.tbx" "$bad"
    shown=$'\uFFFD\uFFFD\uFFFD\uFFFD.tbx'
    write_ini "$dir/Tanabx.ini"
    start_atspi_bus
    trap 'stop_program; stop_atspi_bus' EXIT
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_program

    focus "$main"
    keys ctrl+o
    dialog=$(wait_window "$app" "登録データを開く") || exit 1
    focus "$dialog"
    sleep 0.5
    screenshot "$E2E_SCENARIO-listed"
    # From the file-name field back to the list, its last row (Qt's rows come first), Enter.
    keys shift+Tab
    keys End
    sleep 0.3
    screenshot "$E2E_SCENARIO-chosen"
    keys Return
    box=$(wait_window "$app" "登録データを開く" "$dialog") || exit 1
    screenshot "$E2E_SCENARIO-refused"
    atspi_check said "$dir/$shown" '/\x83\x81\x83\x82.tbx)' "ファイル名が UTF-8 ではありません"
    focus "$box"
    keys Return
    wait_gone "$box" "the refusal"
    ! window_hidden "$dialog" || fail "the open dialog closed on a name it refused"

    # Another file opens as usual.
    focus "$dialog"
    keys ctrl+a
    type_text "good.tbx"
    keys Return
    wait_gone "$dialog" "登録データを開く"
    quit_without_question
    [ "$(tr -d '\r' <"$dir/Tanabx.recent")" = "$(printf '[Recent]\nFile1=%s' "$dir/good.tbx")" ] ||
        fail "the recent shelves' file does not hold good.tbx alone: $(tr -d '\r' <"$dir/Tanabx.recent" 2>&1)"
}
scenarios+=(dialog_undecodable_name)
