# The main window under a window manager and without one: where it opens, its restored
# state, drops from another program in every view, presses and double-clicks on rows.
# shellcheck shell=bash

# The frame of client window $1 as "x y width height": the client's place less the frame
# extents the window manager announces (none without one).
frame_geometry() {
    local x y w h l=0 r=0 t=0 b=0 ext
    read -r x y w h < <(geometry "$1")
    ext=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p')
    if [ -n "$ext" ]; then
        IFS=', ' read -r l r t b <<<"$ext"
    fi
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# Waits until the frame of window $1 has kept one geometry for a moment (the window
# manager has placed it and the program has made its corrections); prints it.
settled_frame() {
    local last="" now same=0 deadline=$((SECONDS + E2E_TIMEOUT))
    while ((SECONDS < deadline)); do
        now=$(frame_geometry "$1")
        if [ "$now" = "$last" ]; then
            same=$((same + 1))
            ((same >= 5)) && { echo "$now"; return 0; }
        else
            same=0
            last=$now
        fi
        sleep 0.1
    done
    fail "the window's frame did not come to rest: last $last"
}

# Starts the program $1 times with the settings file as it is now, each time after
# restoring it, and checks that every start shows the frame at "x y w h" $2.
expect_frame_on_starts() {
    local runs=$1 want=$2 i got
    cp "$dir/Tanabx.ini" "$dir.ini"
    for ((i = 1; i <= runs; i++)); do
        cp "$dir.ini" "$dir/Tanabx.ini"
        start_program
        got=$(settled_frame "$main") || exit 1
        stop_program
        [ "$got" = "$want" ] || fail "start $i of $runs: frame at $got, expected $want"
    done
    log "$runs starts: frame at $want"
}

# The frame of a first start: centred for the design size 357 x 214 (5355 x 3210 twips),
# then enlarged to the minimum 427 x 320 keeping its top-left corner.
scenario_placement_first_start() {
    local runs=5 sw sh
    [ "$E2E_WM" = none ] || runs=20
    read -r sw sh < <(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) .*/\1 \2/p')
    start_program
    stop_program
    expect_frame_on_starts "$runs" "$(((sw * 15 - 5355 + 15) / 30)) $(((sh * 15 - 3210 + 15) / 30)) 427 320"
}

# Restored values, and the minimum-size correction of a restored size of 0.
scenario_placement_restored() {
    local runs=3
    [ "$E2E_WM" = none ] || runs=10
    write_ini "$dir/Tanabx.ini" SaveWinLocate=1 Left=1500 Top=3000 Width=9000 Height=6000
    expect_frame_on_starts "$runs" "100 200 600 400"
    write_ini "$dir/Tanabx.ini" SaveWinLocate=1 Left=4500 Top=1500 Width=0 Height=0
    expect_frame_on_starts "$runs" "300 100 427 320"
}

scenarios+=(placement_first_start placement_restored)

# Whether window $1 carries the window manager's maximized state both ways.
is_maximized() {
    local state
    state=$(xprop -id "$1" _NET_WM_STATE 2>/dev/null)
    [[ $state == *_NET_WM_STATE_MAXIMIZED_VERT* && $state == *_NET_WM_STATE_MAXIMIZED_HORZ* ]]
}

# A stored maximized state opens maximized; un-maximizing (a double-click on the title
# bar) gives back the stored normal place and size.
scenario_maximized_restored() {
    [ "$E2E_WM" != none ] || skip "only a window manager maximizes windows"
    local i frame sw sh
    read -r sw sh < <(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) .*/\1 \2/p')
    for i in 1 2 3; do
        write_ini "$dir/Tanabx.ini" SaveWinLocate=1 WindowState=2 Left=1500 Top=3000 Width=9000 Height=6000
        start_program
        frame=$(settled_frame "$main") || exit 1
        is_maximized "$main" || fail "start $i: the stored maximized state was not restored (frame $frame)"
        [ "$frame" = "0 0 $sw $sh" ] || fail "start $i: maximized frame at $frame, expected 0 0 $sw $sh"
        stop_program
    done

    # Un-maximized by the window manager, as a user does it.
    start_program
    settled_frame "$main" >/dev/null || exit 1
    xdotool mousemove $((sw / 2)) 8 click --repeat 2 --delay 80 1
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while is_maximized "$main" && ((SECONDS < deadline)); do sleep 0.1; done
    is_maximized "$main" && fail "a double-click on the title bar did not un-maximize the window"
    frame=$(settled_frame "$main") || exit 1
    [ "$frame" = "100 200 600 400" ] || fail "un-maximized frame at $frame, expected the stored 100 200 600 400"

    # Closing while maximized keeps the stored normal placement and writes the state.
    xdotool mousemove $((100 + 300)) $((200 + 8)) click --repeat 2 --delay 80 1
    deadline=$((SECONDS + E2E_TIMEOUT))
    until is_maximized "$main" || ((SECONDS >= deadline)); do sleep 0.1; done
    is_maximized "$main" || fail "a double-click on the title bar did not maximize the window again"
    quit_without_question
    [ "$(ini_value "$dir/Tanabx.ini" WindowState)" = 2 ] || fail "WindowState is not 2 after closing maximized"
    [ "$(ini_value "$dir/Tanabx.ini" Left),$(ini_value "$dir/Tanabx.ini" Top)" = "1500,3000" ] ||
        fail "closing maximized changed the stored place"
}

# A stored minimized state opens minimized (iconic).
scenario_minimized_restored() {
    [ "$E2E_WM" != none ] || skip "only a window manager minimizes windows"
    write_ini "$dir/Tanabx.ini" SaveWinLocate=1 WindowState=1 Left=1500 Top=3000 Width=9000 Height=6000
    cd "$dir" || fail "no folder $dir"
    env HOME="$dir.home" XDG_CONFIG_HOME="$dir.home/.config" XDG_RUNTIME_DIR="$dir.home/runtime" \
        QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1 "$dir/Tanabx" >>"$E2E_OUT/$E2E_SCENARIO.out" 2>&1 &
    app=$!
    local deadline=$((SECONDS + E2E_TIMEOUT)) id state=""
    while ((SECONDS < deadline)); do
        for id in $(xdotool search --all --pid "$app" --name "^${E2E_TITLE_MAIN}\$" 2>/dev/null); do
            state=$(xprop -id "$id" WM_STATE 2>/dev/null | sed -n 's/.*window state: *//p')
            [ -n "$state" ] && break 2
        done
        sleep 0.1
    done
    [ "$state" = Iconic ] || fail "the stored minimized state opened the window as \"$state\""
}

scenarios+=(maximized_restored minimized_restored)
