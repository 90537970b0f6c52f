# The basic round trips: first start, adding and saving, closing with changes, auto-open
# with a double-click, the remembered view.
# shellcheck shell=bash

scenario_first_start() {
    start_program
    expect_bytes "$dir/Tanabx.ini" "settings file of the first start" < <(default_ini)
    ! ls "$dir"/*.tbx >/dev/null 2>&1 || fail "the first start created an entry file"
    quit_without_question
    # "SaveWinLocate" is off: closing writes nothing.
    expect_bytes "$dir/Tanabx.ini" "settings file after closing" < <(default_ini)
}

scenario_add_and_save() {
    local memo="$dir/my memo.txt" dialog
    echo "notes" >"$memo"
    start_program
    add_entry "$memo"

    # File menu, "保存(&S)"; no file yet, so the save dialog.
    focus "$main"
    keys alt+f
    keys s
    dialog=$(wait_window "$app" "名前を付けて保存") || exit 1
    focus "$dialog"
    keys ctrl+a
    type_text "list.tbx"
    keys Return
    wait_gone "$dialog" "名前を付けて保存"
    wait_file "$dir/list.tbx" "the saved entry file"
    expect_bytes "$dir/list.tbx" "saved entry file" < <(cp932 "$memo,2,$memo"; printf '\r\n')

    # Saved, so closing asks nothing.
    quit_without_question
}

scenario_close_changed_answer_no() {
    local memo="$dir/memo.txt" point
    echo "notes" >"$memo"
    { cp932 "メモ,2,$memo"; printf '\r\n'; } >"$dir/list.tbx"
    cp "$dir/list.tbx" "$dir.original.tbx"
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$dir/list.tbx"
    cp "$dir/Tanabx.ini" "$dir.original.ini"
    start_program

    point=$(select_first_entry) || exit 1
    focus "$main"
    keys Delete
    answer_box alt+y # "削除しますか？"

    quit_from_menu
    answer_box alt+n # "データが保存されていません。" ... "保存しますか？"
    wait_exit "$app"
    expect_bytes "$dir/list.tbx" "entry file after No" <"$dir.original.tbx"
    expect_bytes "$dir/Tanabx.ini" "settings file after No" <"$dir.original.ini"
    local tbx=("$dir"/*.[tT][bB][xX])
    [ ${#tbx[@]} = 1 ] || fail "another entry file was written: ${tbx[*]}"
}

scenario_auto_open_and_double_click() {
    local docs="$dir/資料" memo point x y
    mkdir -p "$docs"
    memo="$docs/メモ 1.txt"
    echo "notes" >"$memo"
    { cp932 "メモ,2,$memo"; printf '\r\n'; cp932 "資料,1,$docs"; printf '\r\n'; } >"$dir/list.tbx"
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$dir/list.tbx"
    start_program

    # Entries shown: the first one can be selected.
    point=$(select_first_entry) || exit 1
    read -r x y <<<"$point"
    click_at "$main" "$x" "$y" 1 2
    wait_file "$opened" "the opener's record of the double-click"
    sleep 0.3
    expect_bytes "$opened" "arguments handed to the desktop's opener" \
        < <(printf 'argc=1\narg=%s\n' "$memo")

    # Nothing changed by opening: closing asks nothing.
    quit_without_question
}

scenario_view_mode_remembered() {
    write_ini "$dir/Tanabx.ini" SaveWinLocate=1
    start_program
    # View menu: "ツールバー", "ステータスバー", then "大きいアイコン".
    focus "$main"
    keys alt+v
    keys Down Down Return
    sleep 0.3
    screenshot "$E2E_SCENARIO-large-icons"
    quit_without_question
    [ "$(ini_value "$dir/Tanabx.ini" ViewMode)" = 0 ] ||
        fail "ViewMode is \"$(ini_value "$dir/Tanabx.ini" ViewMode)\" after choosing large icons, expected \"0\""
    [ "$(ini_value "$dir/Tanabx.ini" ToolBar)" = True ] || fail "ToolBar is not \"True\" after closing"
    local keys_now
    keys_now=$(tr -d '\r' <"$dir/Tanabx.ini" | sed -n 's/=.*//p' | paste -sd' ')
    [ "$keys_now" = "SaveWinLocate WindowState Top Left Height Width ToolBar StatusBar ViewMode SubWidth1 SubWidth2 SubWidth3 FilePath AutoOpen" ] ||
        fail "the settings file's keys changed: $keys_now"
    if grep -q $'[^\r]$' "$dir/Tanabx.ini"; then
        fail "the settings file has lines without CR LF"
    fi

    # The next start takes the view and writes it back unchanged.
    start_program
    quit_without_question
    [ "$(ini_value "$dir/Tanabx.ini" ViewMode)" = 0 ] || fail "the remembered view was not applied at the next start"
}

scenarios+=(first_start add_and_save close_changed_answer_no auto_open_and_double_click
    view_mode_remembered)
