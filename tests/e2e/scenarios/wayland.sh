# The program as a Wayland client, on a headless Weston of its own: the real program
# starts and names its window after its menu entry; the suite's Wayland case opens the
# editor, adds an entry and saves on the same compositor.
# shellcheck shell=bash

scenarios+=(wayland_smoke)

# Starts a headless Weston with its socket in $1 (a private runtime folder) and waits
# for the socket; prints its process id.
start_weston() {
    local runtime=$1 i
    XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket=tanabx-wayland \
        --idle-time=0 >>"$E2E_OUT/weston.log" 2>&1 &
    echo $!
    for ((i = 0; i < 100; i++)); do
        [ -S "$runtime/tanabx-wayland" ] && return 0
        sleep 0.1
    done
    return 1
}

scenario_wayland_smoke() {
    [ "$E2E_WM" = none ] || skip "runs once, on the pass without an X window manager"
    command -v weston >/dev/null || skip "weston is not installed (scripts/setup.sh --test installs it)"
    local suite runtime="$dir.home/runtime" trace="$dir.wayland.log" deadline
    suite=$(dirname "$exe")/tests/tanabx_tests
    # Not local: the trap runs when the scenario's shell ends.
    local started=0
    e2e_weston=$(start_weston "$runtime") || started=$?
    trap 'kill "$e2e_weston" 2>/dev/null; stop_program' EXIT
    ((started == 0)) || fail "weston did not start (see $E2E_OUT/weston.log)"

    # The real program: its toplevel carries the menu entry's name and the main title.
    cd "$dir" || fail "no folder $dir"
    env -u DISPLAY HOME="$dir.home" XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=tanabx-wayland \
        QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$dir/Tanabx" >"$trace" 2>&1 &
    app=$!
    deadline=$((SECONDS + E2E_TIMEOUT))
    until grep -qF "set_title(\"$E2E_TITLE_MAIN\")" "$trace" 2>/dev/null; do
        kill -0 "$app" 2>/dev/null || fail "the program ended on Wayland (see $trace)"
        ((SECONDS < deadline)) || fail "no Wayland window titled $E2E_TITLE_MAIN within ${E2E_TIMEOUT} s"
        sleep 0.1
    done
    grep -qF 'set_app_id("tanabx")' "$trace" || fail "the window does not name its menu entry tanabx"
    stop_program

    # Start, the editor, an entry, a save: the suite's case, on this compositor.
    [ -x "$suite" ] || skip "the unit suite is not built beside the program ($suite)"
    env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=tanabx-wayland QT_QPA_PLATFORM=wayland \
        "$suite" --gtest_filter='WaylandSmoke.*' >"$dir.suite.log" 2>&1 ||
        fail "the Wayland case failed: $(tail -n 20 "$dir.suite.log")"
    grep -q '^\[  PASSED  \] 1 test' "$dir.suite.log" && ! grep -q SKIPPED "$dir.suite.log" ||
        fail "the Wayland case did not run: $(tail -n 5 "$dir.suite.log")"
}
