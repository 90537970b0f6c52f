# Keyboard use of the main window with real key presses: Enter opens the selected entry,
# Shift+F10 and the Menu key open the list's popup menu, Ctrl+S saves.
# shellcheck shell=bash

scenario_keyboard() {
    local memo="$dir/memo.txt" editor
    echo "notes" >"$memo"
    { cp932 "メモ,2,$memo"; printf '\r\n'; } >"$dir/list.tbx"
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$dir/list.tbx"
    start_program

    select_first_entry >/dev/null || exit 1
    focus "$main"
    keys Return
    wait_file "$opened" "the opener's record of Enter"
    sleep 0.3
    expect_bytes "$opened" "arguments handed to the opener by Enter" \
        < <(printf 'argc=1\narg=%s\n' "$memo")

    # Shift+F10: the popup at the selected entry; "削除(&D)" by its access key.
    focus "$main"
    keys shift+F10
    keys d
    answer_box alt+y # "削除しますか？"

    # Ctrl+S writes the now empty list to its file.
    focus "$main"
    keys ctrl+s
    wait_until "$E2E_TIMEOUT" test ! -s "$dir/list.tbx"
    expect_bytes "$dir/list.tbx" "entry file saved by Ctrl+S" </dev/null

    # The Menu key with nothing selected: "登録(&A)" still opens the editor.
    focus "$main"
    keys Menu
    keys a
    editor=$(wait_window "$app" "登録エディタ") || exit 1
    focus "$editor"
    keys Escape
    wait_gone "$editor" "登録エディタ"

    quit_without_question
}
scenarios+=(keyboard)
