# A Yes/No question can only be left through Yes or No: Escape (and, under a window
# manager, Alt+F4) leave it open and the program running.
# shellcheck shell=bash

# Two entries, the first one deleted: closing then asks whether to save.
changed_list_then_quit() {
    local memo="$dir/memo.txt" point
    echo "notes" >"$memo"
    { cp932 "メモ,2,$memo"; printf '\r\n'; cp932 "二つ目,2,$memo"; printf '\r\n'; } >"$dir/list.tbx"
    cp "$dir/list.tbx" "$dir.original.tbx"
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$dir/list.tbx"
    start_program
    point=$(select_first_entry) || exit 1
    focus "$main"
    keys Delete
    answer_box alt+y # "削除しますか？"
    quit_from_menu
}

# Tries to leave the open question without answering it, then answers with key $1.
escape_then_answer() {
    local box
    box=$(wait_window "$app" "$E2E_TITLE_MAIN" "$main") || exit 1
    focus "$box"
    keys Escape
    [ "$E2E_WM" = none ] || keys alt+F4
    sleep 1
    kill -0 "$app" 2>/dev/null || fail "Escape at the question ended the program"
    xwininfo -id "$box" 2>/dev/null | grep -q 'Map State: IsViewable' ||
        fail "Escape closed the question without an answer"
    focus "$box"
    keys "$1"
    wait_gone "$box" "message box"
}

scenario_escape_at_save_question_then_no() {
    changed_list_then_quit
    escape_then_answer alt+n
    wait_exit "$app"
    expect_bytes "$dir/list.tbx" "entry file after Escape and No" <"$dir.original.tbx"
}

scenario_escape_at_save_question_then_yes() {
    changed_list_then_quit
    escape_then_answer y
    wait_exit "$app"
    expect_bytes "$dir/list.tbx" "entry file after Escape and Yes" \
        < <(cp932 "二つ目,2,$dir/memo.txt"; printf '\r\n')
}

scenarios+=(escape_at_save_question_then_no escape_at_save_question_then_yes)
