# The shelf's newer commands from outside: undo with its key, the filter typed in
# half-width kana, the containing folder through a file manager on a session bus of
# our own, recent shelves across two starts, and an entry dragged onto another program.
# shellcheck shell=bash

# Waits until file $1 holds exactly the bytes on standard input.
wait_bytes() {
    local file=$1 what=$2 expected="$E2E_OUT/.wanted-$E2E_SCENARIO"
    cat >"$expected"
    wait_until "$E2E_TIMEOUT" cmp -s "$file" "$expected" || expect_bytes "$file" "$what" <"$expected"
}

# An entry file of two entries, 資料 (a folder) first and メモ (a file) second, opened at
# start.
two_entries() {
    docs="$dir/docs"
    memo="$docs/memo 1.txt"
    mkdir -p "$docs"
    echo "notes" >"$memo"
    { cp932 "資料,1,$docs"; printf '\r\n'; cp932 "メモ,2,$memo"; printf '\r\n'; } >"$dir/list.tbx"
    cp "$dir/list.tbx" "$dir.original.tbx"
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$dir/list.tbx"
}

scenario_undo_delete_with_ctrl_z() {
    two_entries
    start_program
    select_first_entry >/dev/null || exit 1
    focus "$main"
    keys Delete
    answer_box alt+y # "削除しますか？"
    save_from_menu
    wait_bytes "$dir/list.tbx" "entry file after the delete" < <(cp932 "メモ,2,$memo"; printf '\r\n')

    focus "$main"
    keys ctrl+z
    save_from_menu
    wait_bytes "$dir/list.tbx" "entry file after undoing the delete" <"$dir.original.tbx"
    quit_without_question
}

scenario_filter_half_width_kana() {
    two_entries
    start_program
    focus "$main"
    keys ctrl+f
    # Characters outside the keyboard's map need a key remapped for each: slowly.
    xdotool type --clearmodifiers --delay 150 -- "ﾒﾓ"
    sleep 0.5
    screenshot "$E2E_SCENARIO-filtered"
    # Only メモ is shown: the first entry the list offers is that one.
    select_first_entry >/dev/null || exit 1
    focus "$main"
    keys Delete
    answer_box alt+y # "削除しますか？"
    # Saved while filtered: the hidden 資料 is written as well.
    save_from_menu
    wait_bytes "$dir/list.tbx" "entry file saved while filtered" < <(cp932 "資料,1,$docs"; printf '\r\n')

    # Esc in the list ends the filter: 資料 is the first entry again, and deleting it
    # leaves an empty list.
    local px py
    read -r px py < <(empty_list_point)
    focus "$main"
    click_at "$main" "$px" "$py"
    keys Escape
    select_first_entry >/dev/null || exit 1
    focus "$main"
    keys Delete
    answer_box alt+y
    save_from_menu
    wait_until "$E2E_TIMEOUT" test ! -s "$dir/list.tbx" || fail "資料 was not the entry shown after Esc"
    quit_without_question
}

scenario_containing_folder() {
    local ready="$dir.fm-ready" calls="$dir.fm-calls.log" fm
    command -v dbus-daemon >/dev/null || skip "no dbus-daemon"
    two_entries
    # A file manager "installed" for this user, as on any desktop: a standard session bus
    # would start it once the recording one is gone. The scenario's bus must not.
    installed_file_manager "$XDG_DATA_HOME"
    # On the scenario's own bus, a file manager that only writes down its calls.
    "$peers/file_manager_recorder" "$calls" "$ready" >>"$E2E_OUT/$E2E_SCENARIO.out" 2>&1 &
    fm=$!
    wait_file "$ready" "the file manager's start"
    start_program

    # 資料 is the first entry: shown in its parent folder, selected.
    select_first_entry >/dev/null || exit 1
    focus "$main"
    keys alt+e
    keys i
    wait_file "$calls" "the file manager's record"
    expect_bytes "$calls" "the file manager's call" < <(printf 'ShowItems file://%s\n' "$docs")

    # Without a file manager on the bus, the folder goes to the desktop's opener.
    kill "$fm"
    wait "$fm" 2>/dev/null
    focus "$main"
    keys alt+e
    keys i
    wait_file "$opened" "the opener's record"
    expect_bytes "$opened" "the folder handed to the opener" < <(printf 'argc=1\narg=%s\n' "$dir")
    [ ! -e "$dir.installed-started" ] || fail "the bus started the file manager installed on the machine"
    quit_without_question
}

scenario_recent_shelf_next_start() {
    local dialog
    two_entries
    write_ini "$dir/Tanabx.ini"
    start_program
    # File menu, "開く(&O)", the list typed into the dialog.
    focus "$main"
    keys alt+f
    keys o
    dialog=$(wait_window "$app" "登録データを開く") || exit 1
    focus "$dialog"
    keys ctrl+a
    type_text "$dir/list.tbx"
    keys Return
    wait_gone "$dialog" "登録データを開く"
    select_first_entry >/dev/null || exit 1
    # Saved under another name too: File menu, "名前を付けて保存(&R)".
    keys alt+f
    keys r
    dialog=$(wait_window "$app" "名前を付けて保存") || exit 1
    focus "$dialog"
    keys ctrl+a
    type_text "$dir/saved.tbx"
    keys Return
    wait_gone "$dialog" "名前を付けて保存"
    wait_file "$dir/saved.tbx" "the list saved under another name"
    quit_without_question
    # The settings file holds its one section; the shelves are in a file of their own.
    [ "$(grep -c '^\[' "$dir/Tanabx.ini")" = 1 ] && [ "$(head -n1 "$dir/Tanabx.ini" | tr -d '\r')" = "[Option]" ] ||
        fail "the settings file holds more than its [Option] section: $(tr -d '\r' <"$dir/Tanabx.ini")"
    [ "$(tr -d '\r' <"$dir/Tanabx.recent")" = "$(printf '[Recent]\nFile1=%s\nFile2=%s' "$dir/saved.tbx" "$dir/list.tbx")" ] ||
        fail "the recent shelves' file does not list the two shelves: $(tr -d '\r' <"$dir/Tanabx.recent" 2>&1)"

    # The next start opens nothing by itself; the File menu's "2" opens the first shelf.
    start_program
    local px py before="$dir.empty.png" after="$dir.recent.png"
    read -r px py < <(empty_list_point)
    focus "$main"
    keys alt+f
    sleep 0.3
    screenshot "$E2E_SCENARIO-file-menu"
    keys 2
    sleep 0.5
    select_first_entry >/dev/null || exit 1
    quit_without_question
}

scenario_drag_entry_out() {
    local point x y received="$dir.received.log" target tx ty tw th sum
    two_entries
    sum=$(cksum <"$memo")
    start_program
    start_drop_recorder "$received"
    read -r tx ty tw th < <(geometry "$target")

    # メモ, the second entry: one row below the first.
    point=$(select_first_entry) || exit 1
    read -r x y <<<"$point"
    focus "$main"
    keys Down
    drag_to "$x" "$((y + 18))" "$main" "$((tx + tw / 2))" "$((ty + th / 2))"
    wait_file "$received" "what the other program received"
    expect_bytes "$received" "the drop the other program received" < <(
        printf 'proposed=copy
possible=copy,link
'
        printf 'text/uri-list=file://%s
' "$(sed 's/ /%20/g' <<<"$memo")"
        printf 'text/plain=%s
' "$memo")
    [ "$(cksum <"$memo")" = "$sum" ] || fail "the dragged file changed"
    [ -f "$memo" ] || fail "the dragged file is gone"

    # Dragged back onto the list itself: nothing is added, so closing asks nothing.
    read -r _ _ w h < <(geometry "$main")
    drag_to "$x" "$((y + 18))" "$main" "$(($(geometry "$main" | cut -d' ' -f1) + w / 2))" \
        "$(($(geometry "$main" | cut -d' ' -f2) + h * 3 / 4))"
    quit_without_question
    expect_bytes "$dir/list.tbx" "the entry file after the drags" <"$dir.original.tbx"
}

scenarios+=(undo_delete_with_ctrl_z filter_half_width_kana containing_folder recent_shelf_next_start
    drag_entry_out)
