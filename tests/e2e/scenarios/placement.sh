# The window's placement and states as the user and the window manager change them:
# maximizing and restoring by a double-click on the title bar and by the client message
# pagers and task bars send, again and again; a size dragged before maximizing; a stored
# place partly off the screen and one off every screen. These and the placement scenarios
# of window.sh run under every window manager of the suite.
# shellcheck shell=bash

placement_scenarios+=(placement_first_start placement_restored maximized_restored minimized_restored
    maximize_again_and_again unmaximize_after_resize placement_partly_off_screen)
scenarios+=(maximize_again_and_again unmaximize_after_resize placement_partly_off_screen)

net_wm_state() {
    python3 "$here/peers/net_wm_state.py" "$@" || fail "could not send _NET_WM_STATE $*"
}

screen_size() {
    xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) .*/\1 \2/p'
}

# The work area the window manager announces (the screen less its panels), "x y w h".
work_area() {
    local area
    area=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= *//p' | awk -F', *' '{print $1, $2, $3, $4}')
    [ -n "$area" ] && echo "$area" || echo "0 0 $(screen_size)"
}

# Whether the frame "x y w h" $1 covers the work area, as a maximized one does (icewm puts
# the borders of a maximized frame beyond the screen's edges).
covers_work_area() {
    local x y w h ax ay aw ah
    read -r x y w h <<<"$1"
    read -r ax ay aw ah < <(work_area)
    ((x <= ax && y <= ay && x + w >= ax + aw && y + h >= ay + ah))
}

# Waits until window $1 is maximized ($2 = 1) or not ($2 = 0); fails with $3 otherwise.
wait_maximized() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while ((SECONDS < deadline)); do
        if is_maximized "$1"; then [ "$2" = 1 ] && return 0; else [ "$2" = 0 ] && return 0; fi
        sleep 0.1
    done
    fail "$3"
}

# A double-click on the middle of the title bar of window $1 (frame at "x y w h" $2).
double_click_title() {
    local x y w h top
    read -r x y w h <<<"$2"
    top=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | awk -F', *' '{print $3}')
    [ -n "$top" ] && ((top > 4)) || fail "window $1 has no title bar to double-click (frame extents: $top)"
    xdotool mousemove $((x + w / 2)) $((y + top / 2)) click --repeat 2 --delay 80 1
}

# Maximizes and restores window $main $1 times, by a double-click on the title bar when
# $2 is "title", by a _NET_WM_STATE message otherwise; every time the maximized frame is
# the screen and the restored frame is "$3".
maximize_and_restore() {
    local runs=$1 how=$2 normal=$3 i frame
    for ((i = 1; i <= runs; i++)); do
        if [ "$how" = title ]; then double_click_title "$main" "$normal"; else net_wm_state "$main" add maximized; fi
        wait_maximized "$main" 1 "$how, time $i: the window was not maximized"
        frame=$(settled_frame "$main") || exit 1
        is_maximized "$main" || fail "$how, time $i: the window left the maximized state by itself (frame $frame)"
        covers_work_area "$frame" || fail "$how, time $i: maximized frame at $frame, not over the work area $(work_area)"
        if [ "$how" = title ]; then double_click_title "$main" "$frame"; else net_wm_state "$main" remove maximized; fi
        wait_maximized "$main" 0 "$how, time $i: the window was not restored"
        frame=$(settled_frame "$main") || exit 1
        is_maximized "$main" && fail "$how, time $i: the window went back to the maximized state by itself"
        [ "$frame" = "$normal" ] || fail "$how, time $i: restored frame at $frame, expected $normal"
    done
    log "$how: maximized and restored $runs times"
}

# The settings file's place and size as "left top width height" in pixels.
stored_frame() {
    local f="$dir/Tanabx.ini"
    echo "$(($(ini_value "$f" Left) / 15)) $(($(ini_value "$f" Top) / 15)) $(($(ini_value "$f" Width) / 15)) $(($(ini_value "$f" Height) / 15))"
}

# Right after start and again and again: a title-bar double-click (where the window
# manager maximizes on one; fluxbox shades instead by default, its keys set it to
# maximize here) and the message pagers send. The normal place never creeps, and
# closing writes it unchanged.
scenario_maximize_again_and_again() {
    [ "$E2E_WM" != none ] || skip "only a window manager maximizes windows"
    write_ini "$dir/Tanabx.ini" SaveWinLocate=1 Left=1500 Top=3000 Width=9000 Height=6000
    start_program
    local normal
    normal=$(settled_frame "$main") || exit 1
    [ "$normal" = "100 200 600 400" ] || fail "started at $normal, expected 100 200 600 400"
    maximize_and_restore 5 title "$normal"
    maximize_and_restore 6 message "$normal"
    quit_without_question
    [ "$(stored_frame)" = "$normal" ] || fail "closing stored $(stored_frame), expected $normal"
    [ "$(ini_value "$dir/Tanabx.ini" WindowState)" = 0 ] || fail "WindowState is not 0 after closing restored"
}

# A size the user gives (through the window manager) is what un-maximizing gives back, and
# what closing restored stores; closing maximized keeps the stored normal placement as it
# was (never the maximized frame) and stores the state.
scenario_unmaximize_after_resize() {
    [ "$E2E_WM" != none ] || skip "only a window manager maximizes windows"
    local closing normal frame
    for closing in restored maximized; do
        write_ini "$dir/Tanabx.ini" SaveWinLocate=1 Left=1500 Top=3000 Width=9000 Height=6000
        start_program
        settled_frame "$main" >/dev/null || exit 1
        xdotool windowsize "$main" 700 450
        normal=$(settled_frame "$main") || exit 1
        read -r _ _ w h <<<"$normal"
        ((w > 600 && h > 400)) || fail "the window did not take the new size (frame $normal)"
        maximize_and_restore 2 message "$normal"
        if [ "$closing" = maximized ]; then
            net_wm_state "$main" add maximized
            wait_maximized "$main" 1 "the window was not maximized before closing"
            settled_frame "$main" >/dev/null || exit 1
        fi
        quit_without_question
        if [ "$closing" = maximized ]; then
            [ "$(stored_frame)" = "100 200 600 400" ] || fail "closing maximized stored $(stored_frame), not the earlier 100 200 600 400"
            [ "$(ini_value "$dir/Tanabx.ini" WindowState)" = 2 ] || fail "closing maximized did not store WindowState 2"
        else
            [ "$(stored_frame)" = "$normal" ] || fail "closing restored stored $(stored_frame), expected the size given $normal"
            [ "$(ini_value "$dir/Tanabx.ini" WindowState)" = 0 ] || fail "closing restored did not store WindowState 0"
        fi
    done
}

# A stored place partly off the screen with its title bar in reach stays as it is; one
# off every screen comes back onto it.
scenario_placement_partly_off_screen() {
    local runs=2 ax aw
    [ "$E2E_WM" = none ] || runs=3
    read -r ax _ aw _ < <(work_area)
    # Five-sixths of the width on the screen, 100 px out on the left.
    write_ini "$dir/Tanabx.ini" SaveWinLocate=1 Left=-1500 Top=3000 Width=9000 Height=6000
    expect_frame_on_starts "$runs" "-100 200 600 400"
    # Its top edge above the screen, the title bar's lower part still in reach (xfwm4 keeps
    # every title bar below the screen's top edge itself).
    write_ini "$dir/Tanabx.ini" SaveWinLocate=1 Left=1500 Top=-150 Width=9000 Height=6000
    if [ "$E2E_WM" = xfwm4 ]; then
        expect_frame_on_starts "$runs" "100 0 600 400"
    else
        expect_frame_on_starts "$runs" "100 -10 600 400"
    fi
    # Far right of the screen: moved back, its whole frame on it.
    write_ini "$dir/Tanabx.ini" SaveWinLocate=1 Left=$(((ax + aw) * 15 + 3000)) Top=3000 Width=9000 Height=6000
    expect_frame_on_starts "$runs" "$((ax + aw - 600)) 200 600 400"
}
