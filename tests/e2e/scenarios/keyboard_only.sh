# The keyboard alone, without a pointer and without handing the focus to a window from
# outside after the first: add, change, delete, sort, save as, open, options, help,
# filter and About, each dialog and message box giving the focus back to the window it
# came from.
# shellcheck shell=bash

# Whether window $1 holds the X input focus (and, under a window manager, is the active
# window it names).
holds_focus() {
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] || return 1
    [ "$E2E_WM" = none ] && return 0
    xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -qi "$(printf '0x%x$' "$1")"
}

# Fails unless window $1 comes to hold the focus after $2.
expect_focus() {
    wait_until "$E2E_TIMEOUT" holds_focus "$1" ||
        fail "after $2 the focus is on window $(xdotool getwindowfocus 2>/dev/null), not on $1"
}

# The window titled $1 opens with the focus; prints its id.
focused_window() {
    local id
    id=$(wait_window "$app" "$1" "$main") || exit 1
    expect_focus "$id" "\"$1\" opened"
    echo "$id"
}

scenario_keyboard_only() {
    local a="$dir/a.txt" b="$dir/b.txt" c="$dir/c.txt" window
    echo a >"$a"
    echo b >"$b"
    echo c >"$c"
    cp "$(dirname "$exe")/Tanabx.hlp" "$dir/" || fail "no help file beside $exe"
    { cp932 "bbb,2,$b"; printf '\r\n'; cp932 "aaa,2,$a"; printf '\r\n'; } >"$dir/list.tbx"
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$dir/list.tbx"
    start_program
    focus "$main"

    # Insert: the editor, the path typed, Enter, はい. The new entry becomes the current and
    # selected one: F2 changes it.
    keys Insert
    window=$(focused_window "登録エディタ") || exit 1
    keys Tab
    type_text "$c"
    keys Return
    focused_window "$E2E_TITLE_MAIN" >/dev/null || exit 1
    keys alt+y
    wait_gone "$window" "登録エディタ"
    expect_focus "$main" "the editor's OK (はい)"

    keys F2
    window=$(focused_window "登録エディタ") || exit 1
    keys ctrl+a
    type_text "ccc"
    keys Return
    focused_window "$E2E_TITLE_MAIN" >/dev/null || exit 1
    keys alt+y
    wait_gone "$window" "登録エディタ"
    expect_focus "$main" "changing an entry"

    # Delete takes the entry just changed.
    keys Delete
    window=$(focused_window "$E2E_TITLE_MAIN") || exit 1
    keys alt+y
    wait_gone "$window" "削除しますか？"
    expect_focus "$main" "the question of Delete"

    # Ctrl+1 sorts by title; 名前を付けて保存 writes the sorted list.
    keys ctrl+1
    keys alt+f
    keys r
    window=$(focused_window "名前を付けて保存") || exit 1
    keys ctrl+a
    type_text "sorted.tbx"
    keys Return
    wait_gone "$window" "名前を付けて保存"
    expect_focus "$main" "the save dialog"
    wait_file "$dir/sorted.tbx" "the list saved by name"
    expect_bytes "$dir/sorted.tbx" "list sorted by Ctrl+1" \
        < <(cp932 "aaa,2,$a"; printf '\r\n'; cp932 "bbb,2,$b"; printf '\r\n')

    # Open: the dialog left by Esc.
    keys ctrl+o
    window=$(focused_window "登録データを開く") || exit 1
    keys Escape
    wait_gone "$window" "登録データを開く"
    expect_focus "$main" "the open dialog"

    # Options (表示, the seventh item), left by Esc.
    keys alt+v
    keys Down Down Down Down Down Down Return
    window=$(focused_window "ｵﾌﾟｼｮﾝ") || exit 1
    keys Escape
    wait_gone "$window" "ｵﾌﾟｼｮﾝ"
    expect_focus "$main" "the options"

    # F1: the help window, closed by Esc.
    keys F1
    window=$(focused_window "タナボックス ヘルプ") || exit 1
    keys Escape
    wait_gone "$window" "タナボックス ヘルプ"
    expect_focus "$main" "the help window"

    # The filter hides the selected entry; Esc clears it and goes back to the list, whose
    # first entry is then the current and selected one: Delete takes it.
    keys ctrl+f
    type_text "bbb"
    keys Escape
    keys Delete
    window=$(focused_window "$E2E_TITLE_MAIN") || exit 1
    keys alt+y
    wait_gone "$window" "削除しますか？"
    expect_focus "$main" "the question of Delete after the filter"
    { cp932 "bbb,2,$b"; printf '\r\n'; } >"$dir.expected"
    keys ctrl+s
    wait_until "$E2E_TIMEOUT" cmp -s "$dir/sorted.tbx" "$dir.expected" ||
        fail "Delete after the filter did not take the first entry"

    # About (ヘルプ, the last item), its OK by Enter.
    keys alt+h
    keys Up Return
    window=$(focused_window "${E2E_TITLE_MAIN}のﾊﾞｰｼﾞｮﾝ情報") || exit 1
    keys Return
    wait_gone "$window" "About"
    expect_focus "$main" "the About box"

    quit_without_question
}
scenarios+=(keyboard_only)
