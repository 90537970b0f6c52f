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
        covers_work_area "$frame" || fail "start $i: maximized frame at $frame, not over the work area $(work_area)"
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

# The list file of these scenarios: one entry a line, "title,kind,path".
write_list() {
    local line
    : >"$dir/list.tbx"
    for line in "$@"; do
        { cp932 "$line"; printf '\r\n'; } >>"$dir/list.tbx"
    done
}

drag_source_exe() {
    [ -x "$E2E_DRAG_SOURCE" ] || fail "no drag source program at $E2E_DRAG_SOURCE (built with the tests)"
    echo "$E2E_DRAG_SOURCE"
}

# A real drag from another program: its window is pressed, the pointer is moved in steps
# to ($2, $3) inside window $1 and released there. The files are the remaining arguments.
# Prints what the source was told about the drop.
drag_files_to() {
    local target=$1 tx=$2 ty=$3 src out sid sx sy sw sh i ax ay aw ah
    shift 3
    src=$(drag_source_exe) || exit 1
    out="$dir.drag.out"
    : >"$out"
    "$src" "$@" >"$out" 2>>"$E2E_OUT/$E2E_SCENARIO.out" &
    local spid=$!
    sid=$(wait_window "$spid" "drag source") || exit 1
    read -r sx sy sw sh < <(geometry "$sid")
    read -r ax ay aw ah < <(geometry "$target")
    xdotool mousemove $((sx + sw / 2)) $((sy + sh / 2))
    sleep 0.2
    xdotool mousedown 1
    for i in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((sx + sw / 2 + (ax + tx - sx - sw / 2) * i / 8)) \
            $((sy + sh / 2 + (ay + ty - sy - sh / 2) * i / 8))
        sleep 0.1
    done
    sleep 0.3
    xdotool mouseup 1
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while [ ! -s "$out" ] && kill -0 "$spid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
    # The source serves the dragged data until the drop has been handled; the next
    # command sent to the program comes after that.
    drag_source_pid=$spid
    cat "$out"
}

# A drop from another program lands in each of the four views, on empty space and on an
# entry alike.
scenario_drop_in_every_view() {
    local memo="$dir/memo.txt" view answer px py
    echo "notes" >"$memo"
    for view in ${E2E_DROP_VIEWS:-0 1 2 3}; do
        mkdir -p "$dir/dropped $view"
        echo "x" >"$dir/dropped $view/a.txt"
        write_list "メモ,2,$memo"
        write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$dir/list.tbx" ViewMode=$view
        start_program
        read -r px py < <(empty_list_point)
        drag_files_to "$main" "$px" "$py" "$dir/dropped $view/a.txt" "$dir/dropped $view" >"$dir.answer" || exit 1
        answer=$(cat "$dir.answer")
        [ "$answer" = copy ] || fail "view $view: the drop was answered \"$answer\", not accepted as a copy"
        save_from_menu
        kill "$drag_source_pid" 2>/dev/null
        expect_bytes "$dir/list.tbx" "entry file after a drop in view $view" < <(
            cp932 "メモ,2,$memo"
            printf '\r\n'
            cp932 "$dir/dropped $view/a.txt,2,$dir/dropped $view/a.txt"
            printf '\r\n'
            cp932 "$dir/dropped $view,1,$dir/dropped $view"
            printf '\r\n'
        )
        quit_without_question
    done
}

# In the details view a double-click anywhere on a row's height opens its entry, also to
# the right of the last column.
scenario_double_click_beside_last_column() {
    local memo="$dir/memo.txt" x y
    echo "notes" >"$memo"
    write_list "メモ,2,$memo"
    write_ini "$dir/Tanabx.ini" SaveWinLocate=1 AutoOpen=1 "FilePath=$dir/list.tbx" \
        Left=1500 Top=1500 Width=9000 Height=6000 SubWidth1=900 SubWidth2=900 SubWidth3=900
    start_program
    read -r x y < <(select_first_entry) || exit 1
    # The three columns end at 180 px; the window is 600 wide.
    click_at "$main" 400 "$y" 1 2
    wait_file "$opened" "the opener's record of the double-click beside the last column"
    sleep 0.3
    expect_bytes "$opened" "arguments handed to the desktop's opener" < <(printf 'argc=1\narg=%s\n' "$memo")
    quit_without_question
}

# Pressing on a row and dragging it on to the lower half of another moves it after that
# one, and Delete then removes it alone.
scenario_press_drag_then_delete() {
    local a="$dir/a.txt" b="$dir/b.txt" c="$dir/c.txt" x y before="$dir.before.png" after="$dir.after.png"
    local area ax ay aw ah rows
    echo a >"$a"; echo b >"$b"; echo c >"$c"
    write_list "A,2,$a" "B,2,$b" "C,2,$c"
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$dir/list.tbx"
    start_program
    read -r x y < <(select_first_entry) || exit 1
    # The row's height, from the first row's highlight.
    shot_window "$main" "$before"
    click_at "$main" "$x" "$((y + 150))"
    shot_window "$main" "$after"
    area=$(changed_area "$after" "$before")
    read -r ax ay aw ah <<<"$area"
    rows=$ah
    ((rows > 8 && rows < 80)) || fail "could not tell the row height ($area)"

    # Press on A, drag down to the lower half of C, release.
    xdotool mousemove --window "$main" "$x" "$y" mousedown 1
    local i
    for i in 1 2 3 4 5 6; do
        xdotool mousemove --window "$main" "$x" $((y + (2 * rows + rows / 4) * i / 6))
        sleep 0.1
    done
    xdotool mouseup 1
    sleep 0.5
    # The rows' texts changed places, so a picture shows no single highlight: the entry
    # file tells which entry moved and which one Delete took.
    save_from_menu
    expect_bytes "$dir/list.tbx" "entry file after the press-drag" < <(
        for l in "B,2,$b" "C,2,$c" "A,2,$a"; do cp932 "$l"; printf '\r\n'; done
    )
    focus "$main"
    keys Delete
    answer_box alt+y
    save_from_menu
    local lines=("B,2,$b" "C,2,$c")
    expect_bytes "$dir/list.tbx" "entry file after deleting the row that looked selected" < <(
        for l in "${lines[@]}"; do cp932 "$l"; printf '\r\n'; done
    )
    quit_without_question
}

# Esc does nothing on the About box; Enter presses its OK.
scenario_about_box_ignores_escape() {
    local about
    start_program
    focus "$main"
    keys alt+h
    keys Up Return
    about=$(wait_window "$app" "${E2E_TITLE_MAIN}のﾊﾞｰｼﾞｮﾝ情報") || exit 1
    focus "$about"
    keys Escape
    sleep 0.5
    xwininfo -id "$about" 2>/dev/null | grep -q 'Map State: IsViewable' || fail "Esc closed the About box"
    keys Return
    wait_gone "$about" "the About box"
    quit_without_question
}

scenarios+=(drop_in_every_view double_click_beside_last_column press_drag_then_delete about_box_ignores_escape)
