# shellcheck shell=bash
# Entries arranged by hand and several handled at once: real drags within the list in
# every view, Shift and Ctrl with clicks and arrows, one delete of many and its undo, a
# drag of three files onto another program, a shelf whose folder moved, and a second
# look at the entries when the window comes back.

# "x y w h" of the highlight that the keys given (Home; Home End) leave, after a click on
# empty space. (End alone, with no current entry, goes to the first in the icon views.)
entry_box() {
    local px py before="$dir.box-before.png" after="$dir.box-after.png" area
    read -r px py < <(empty_list_point)
    focus "$main"
    click_at "$main" "$px" "$py"
    shot_window "$main" "$before"
    keys "$@"
    shot_window "$main" "$after"
    area=$(changed_area "$before" "$after")
    [ -n "$area" ] || fail "$* selected no entry"
    echo "$area"
}

# Clicks inside window $1 at ($2, $3) with the keys $4 (shift, ctrl) held.
click_with() {
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.1
    xdotool keydown "$4"
    xdotool click 1
    xdotool keyup "$4"
    sleep 0.3
}

abc_list() {
    local n
    for n in A B C D E; do echo "$n" >"$dir/$n.txt"; done
    write_list "A,2,$dir/A.txt" "B,2,$dir/B.txt" "C,2,$dir/C.txt" "$@"
}

expect_list() {
    local what=$1 n
    shift
    expect_bytes "$dir/list.tbx" "$what" < <(for n in "$@"; do cp932 "$n,2,$dir/$n.txt"; printf '\r\n'; done)
}

# In each view the last entry dragged onto the first half of the first one moves to the
# start; the save keeps the order, and the undo makes the list its file again.
scenario_arrange_in_every_view() {
    local view fx fy fw fh lx ly lw lh tx ty wx wy
    for view in 0 1 2 3; do
        abc_list
        write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$dir/list.tbx" ViewMode=$view \
            SaveWinLocate=1 Left=1500 Top=1500 Width=12000 Height=6000
        start_program
        read -r fx fy fw fh < <(entry_box Home) || exit 1
        read -r lx ly lw lh < <(entry_box Home End) || exit 1
        # Before the first: its upper third in the views whose entries stand one under
        # the other, its left third where they stand side by side.
        if ((view >= 2)); then
            tx=$((fx + fw / 2)) ty=$((fy + fh / 6))
        else
            tx=$((fx + fw / 6)) ty=$((fy + fh / 2))
        fi
        read -r wx wy _ _ < <(geometry "$main")
        log "view $view: first $fx,$fy ${fw}x$fh, last $lx,$ly ${lw}x$lh, to $tx,$ty"
        drag_to "$((lx + lw / 2))" "$((ly + lh / 2))" "$main" "$((wx + tx))" "$((wy + ty))" \
            "$E2E_SCENARIO-view-$view-dragging"
        save_from_menu
        expect_list "the entry file after the move in view $view" C A B
        focus "$main"
        keys ctrl+z
        save_from_menu
        expect_list "the entry file after the move in view $view was undone" A B C
        quit_without_question
    done
}

# Shift and Ctrl with clicks pick A, C and E; one question deletes all three and one undo
# brings them back; Shift+Down then Ctrl+Up move two entries by the keyboard.
scenario_select_many_delete_undo() {
    local fx fy fw fh lx ly lw lh row x
    abc_list "D,2,$dir/D.txt" "E,2,$dir/E.txt"
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$dir/list.tbx" ViewMode=3
    start_program
    read -r fx fy fw fh < <(entry_box Home) || exit 1
    read -r lx ly lw lh < <(entry_box Home End) || exit 1
    row=$(((ly - fy) / 4))
    x=$((fx + 20))
    ((row > 8)) || fail "could not tell the row height ($fy to $ly)"
    y_of() { echo $((fy + fh / 2 + ($1 - 1) * row)); }
    click_at "$main" "$x" "$(y_of 1)"
    click_with "$main" "$x" "$(y_of 3)" shift
    click_with "$main" "$x" "$(y_of 5)" ctrl
    click_with "$main" "$x" "$(y_of 2)" ctrl
    screenshot "$E2E_SCENARIO-selected"
    keys Delete
    answer_box alt+y
    save_from_menu
    expect_list "the entry file after deleting A, C and E" B D
    focus "$main"
    keys ctrl+z
    save_from_menu
    expect_list "the entry file after the delete was undone" A B C D E

    click_at "$main" "$x" "$(y_of 3)"
    keys shift+Down ctrl+Up
    save_from_menu
    expect_list "the entry file after C and D moved up" A C D B E
    quit_without_question
}

# In the large icons a rubber band drawn from empty space over A and B selects both.
scenario_rubber_band_in_icons() {
    local fx fy fw fh bx by bw bh wx wy
    abc_list
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$dir/list.tbx" ViewMode=0 \
        SaveWinLocate=1 Left=1500 Top=1500 Width=12000 Height=6000
    start_program
    read -r fx fy fw fh < <(entry_box Home) || exit 1
    read -r bx by bw bh < <(entry_box Home Right) || exit 1
    read -r wx wy _ _ < <(geometry "$main")
    drag_to "$((fx + fw / 2))" "$((fy + fh + 40))" "$main" "$((wx + bx + bw / 2))" \
        "$((wy + by + bh / 2))" "$E2E_SCENARIO-band"
    focus "$main"
    keys Delete
    answer_box alt+y
    save_from_menu
    expect_list "the entry file after deleting what the band selected" C
    quit_without_question
}

# Ctrl+A and a drag of one of them onto another program hand it all three files.
scenario_drag_three_out() {
    local received="$dir.received.log" target tx ty tw th fx fy fw fh
    abc_list
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$dir/list.tbx" ViewMode=3
    cp "$dir/list.tbx" "$dir.original.tbx"
    start_program
    start_drop_recorder "$received"
    read -r tx ty tw th < <(geometry "$target")
    read -r fx fy fw fh < <(entry_box Home) || exit 1
    focus "$main"
    keys ctrl+a
    drag_to "$((fx + 20))" "$((fy + fh / 2))" "$main" "$((tx + tw / 2))" "$((ty + th / 2))"
    wait_file "$received" "what the other program received"
    expect_bytes "$received" "the drop of three files" < <(
        printf 'proposed=copy\npossible=copy,link\n'
        printf 'text/uri-list=file://%s file://%s file://%s\n' "$dir/A.txt" "$dir/B.txt" "$dir/C.txt"
        printf 'text/plain=%s\n%s\n%s\n' "$dir/A.txt" "$dir/B.txt" "$dir/C.txt")
    quit_without_question
    expect_bytes "$dir/list.tbx" "the entry file after the drag out" <"$dir.original.tbx"
}

# A shelf and its files copied to another folder, the old one gone: the program finds
# them under the shelf's folder, says how many, and relinks them on Yes.
scenario_relink_moved_shelf() {
    local old="$dir/stick-a/STICK" new="$dir/stick-b/STICK"
    mkdir -p "$old/docs/notes"
    echo memo >"$old/docs/memo.txt"
    { cp932 "メモ,2,$old/docs/memo.txt"; printf '\r\n'; cp932 "ノート,1,$old/docs/notes"; printf '\r\n'
      cp932 "なし,2,$old/gone.txt"; printf '\r\n'; } >"$old/list.tbx"
    mkdir -p "$dir/stick-b"
    cp -r "$old" "$new"
    rm -rf "$dir/stick-a"
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$new/list.tbx"
    start_program
    local box
    box=$(wait_window "$app" "$E2E_TITLE_MAIN" "$main") || exit 1
    screenshot "$E2E_SCENARIO-question"
    focus "$box"
    keys alt+y
    wait_gone "$box" "the question about relinking"
    save_from_menu
    expect_bytes "$new/list.tbx" "the shelf after relinking" < <(
        cp932 "メモ,2,$new/docs/memo.txt"; printf '\r\n'; cp932 "ノート,1,$new/docs/notes"; printf '\r\n'
        cp932 "なし,0,$old/gone.txt"; printf '\r\n')
    quit_without_question
}

# A file removed while the window was not active: back at the window (the wait shortened
# from a minute), its entry is a broken link, and Enter says so.
scenario_recheck_on_return() {
    local received="$dir.received.log" target
    abc_list
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$dir/list.tbx" ViewMode=3
    export TANABX_RECHECK_AFTER_MS=500
    start_program
    start_drop_recorder "$received"
    entry_box Home >/dev/null || exit 1
    focus "$target"
    rm "$dir/A.txt"
    sleep 1
    focus "$main"
    sleep 1
    keys Return
    local box
    box=$(wait_window "$app" "$E2E_TITLE_MAIN" "$main") || exit 1
    screenshot "$E2E_SCENARIO-broken"
    focus "$box"
    keys Return
    wait_gone "$box" "the warning about the missing file"
    [ ! -s "$dir.opened.log" ] || fail "the removed file was handed to the opener"
    quit_without_question
}

scenarios+=(arrange_in_every_view select_many_delete_undo rubber_band_in_icons drag_three_out relink_moved_shelf recheck_on_return)
