# Saving never loses what is on disk: a full file system, a file changed by another
# process since it was loaded.
# shellcheck shell=bash

# Waits for the message box the last command opened and prints its id.
wait_box() {
    wait_window "$app" "$E2E_TITLE_MAIN" "$main"
}

scenario_save_on_full_disk() {
    [ "$(id -u)" = 0 ] || skip "mounting a small file system needs root"
    local full="$dir/full" memo="$dir/memo.txt" box point
    mkdir -p "$full"
    mount -t tmpfs -o size=64k tmpfs "$full" 2>/dev/null || skip "mounting a tmpfs was refused"
    # shellcheck disable=SC2064 # the folder is fixed now; the trap runs after it is gone
    trap "stop_program; umount -l '$full'" EXIT
    echo "notes" >"$memo"
    { cp932 "メモ,2,$memo"; printf '\r\n'; cp932 "二つ目,2,$memo"; printf '\r\n'; } >"$full/list.tbx"
    cp "$full/list.tbx" "$dir.original.tbx"
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$full/list.tbx"
    start_program

    point=$(select_first_entry) || exit 1
    focus "$main"
    keys Delete
    answer_box alt+y # "削除しますか？"
    dd if=/dev/zero of="$full/filler" bs=4k 2>/dev/null
    dd if=/dev/zero of="$full/filler" bs=1 oflag=append conv=notrunc 2>/dev/null

    save_from_menu
    box=$(wait_box) || exit 1
    screenshot "$E2E_SCENARIO-message"
    focus "$box"
    keys Return
    wait_gone "$box" "the save's error message"
    expect_bytes "$full/list.tbx" "entry file after a save on a full disk" <"$dir.original.tbx"
    [ -z "$(find "$full" -name '.*' -type f)" ] || fail "a temporary file was left behind"

    # Still changed: closing asks, and No leaves the file as it was.
    quit_from_menu
    answer_box alt+n
    wait_exit "$app"
    expect_bytes "$full/list.tbx" "entry file after closing" <"$dir.original.tbx"
}

scenario_save_after_change_on_disk() {
    local memo="$dir/memo.txt" added="$dir/added.txt"
    echo "notes" >"$memo"
    echo "more" >"$added"
    { cp932 "メモ,2,$memo"; printf '\r\n'; } >"$dir/list.tbx"
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$dir/list.tbx"
    start_program
    add_entry "$added"

    # Another program adds an entry to the open file meanwhile.
    sh -c 'printf "other,1,%s\r\n" "$2" >>"$1"' sh "$dir/list.tbx" "$dir"
    cp "$dir/list.tbx" "$dir.changed.tbx"

    save_from_menu
    answer_box alt+n # "... ほかのプログラムで変更されています。" ... "上書きしますか？"
    expect_bytes "$dir/list.tbx" "entry file after declining to overwrite" <"$dir.changed.tbx"

    save_from_menu
    answer_box alt+y
    expect_bytes "$dir/list.tbx" "entry file after agreeing to overwrite" \
        < <(cp932 "メモ,2,$memo"; printf '\r\n'; cp932 "$added,2,$added"; printf '\r\n')
    quit_without_question
}

scenarios+=(save_on_full_disk save_after_change_on_disk)
