# What a screen reader reads, asked over AT-SPI by a client of its own on a private
# session bus (its own configuration, no service folders of the system): the names of
# the fields, the toolbar and the list, one item per entry, the details view as a table
# whose headers sort when pressed, the dialogs and the help window.
# shellcheck shell=bash

# A Python that has pyatspi, or nothing.
atspi_python() {
    local p
    for p in /usr/bin/python3 python3; do
        command -v "$p" >/dev/null && "$p" -c 'import pyatspi' 2>/dev/null && { echo "$p"; return 0; }
    done
    return 1
}

# Starts a session bus of our own and the accessibility bus on it; exports the address.
start_atspi_bus() {
    local addr
    addr=$(private_bus "$dir.atspi-bus.conf" "" "unix:dir=$dir.home/runtime") ||
        fail "no session bus"
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$addr")
    bus_pid=$(sed -n 2p <<<"$addr")
    export DBUS_SESSION_BUS_ADDRESS
    XDG_RUNTIME_DIR="$dir.home/runtime" HOME="$dir.home" \
        /usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >>"$E2E_OUT/$E2E_SCENARIO.out" 2>&1 &
    launcher_pid=$!
    wait_until "$E2E_TIMEOUT" dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress >/dev/null 2>&1 || fail "the accessibility bus did not start"
}

stop_atspi_bus() {
    [ -n "${launcher_pid:-}" ] && kill "$launcher_pid" 2>/dev/null
    [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null
}

# Runs one check of tree.py against the program.
atspi_check() {
    local out
    out=$(XDG_RUNTIME_DIR="$dir.home/runtime" HOME="$dir.home" timeout 60 "$py" "$here/atspi/tree.py" "$app" "$@" 2>&1)
    local status=$?
    printf '%s\n' "$out" >>"$E2E_OUT/$E2E_SCENARIO.out"
    [ $status = 0 ] || fail "AT-SPI check $1: $(grep FAIL <<<"$out" | head -5 | tr '\n' ' ')${out:0:0}"
}

scenario_accessibility() {
    local py a="$dir/a.txt" b="$dir/b.txt" c="$dir/c.txt" window
    py=$(atspi_python) || skip "pyatspi is not installed (python3-pyatspi)"
    [ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi-bus-launcher is not installed (at-spi2-core)"
    command -v dbus-daemon >/dev/null || skip "no dbus-daemon"
    echo a >"$a"
    echo b >"$b"
    echo c >"$c"
    cp "$(dirname "$exe")/Tanabx.hlp" "$dir/" || fail "no help file beside $exe"
    { cp932 "bbb,2,$b"; printf '\r\n'; cp932 "ccc,2,$c"; printf '\r\n'; cp932 "aaa,2,$a"; printf '\r\n'; } >"$dir/list.tbx"
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$dir/list.tbx"
    start_atspi_bus
    trap stop_atspi_bus EXIT
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_program

    atspi_check dump
    atspi_check main
    atspi_check table-sort
    # Large icons: one item per entry, in the order the sort left.
    focus "$main"
    keys alt+v
    keys Down Down Return
    atspi_check icons aaa bbb ccc

    focus "$main"
    keys Insert
    window=$(wait_window "$app" "登録エディタ") || exit 1
    atspi_check editor
    focus "$window"
    keys Escape
    wait_gone "$window" "登録エディタ"

    focus "$main"
    keys alt+v
    keys Down Down Down Down Down Down Return
    window=$(wait_window "$app" "ｵﾌﾟｼｮﾝ") || exit 1
    atspi_check options
    focus "$window"
    keys Escape
    wait_gone "$window" "ｵﾌﾟｼｮﾝ"

    focus "$main"
    keys F1
    window=$(wait_window "$app" "タナボックス ヘルプ") || exit 1
    atspi_check help
    focus "$window"
    keys ctrl+w
    wait_gone "$window" "タナボックス ヘルプ"

    # A change, then closing: the question's text reads without its CR LF.
    focus "$main"
    keys Delete
    answer_box alt+y
    quit_from_menu
    wait_window "$app" "$E2E_TITLE_MAIN" "$main" >/dev/null || exit 1
    atspi_check box "保存しますか"
    answer_box alt+n
    wait_exit "$app"
}
scenarios+=(accessibility)
