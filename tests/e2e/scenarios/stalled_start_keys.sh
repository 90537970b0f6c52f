# Keys pressed as the window comes at start, while its 30,000-entry list is read or put in:
# none is lost. The read on a mount is held until the keys have been pressed, so that they
# surely fall into it.
# shellcheck shell=bash

# Writes an entry file of $2 entries to $1.
write_long_list() {
    local i
    for ((i = 1; i <= $2; i++)); do
        printf 'メモ %d,2,/tmp/memo-%d.txt\r\n' "$i" "$i"
    done | iconv -f UTF-8 -t CP932 >"$1"
}

scenario_stalled_start_keys() {
    local editor
    mount_mirror
    write_long_list "$back/list.tbx" 30000
    write_ini "$dir/Tanabx.ini" "FilePath=$slowfs_mnt/list.tbx" AutoOpen=1
    stall all
    start_program
    # While the list is read the window is used as ever: the editor comes at once.
    focus "$main"
    keys Insert
    editor=$(wait_window "$app" "登録エディタ") || exit 1
    focus "$editor"
    keys Escape
    wait_gone "$editor" "登録エディタ"
    # A sort needs the whole list: the window waits for the read, holding its input. A key
    # pressed meanwhile is taken once the list is in and sorted.
    focus "$main"
    keys ctrl+1
    keys Insert
    sleep 0.5
    [ -z "$(windows_of "$app" "登録エディタ")" ] || fail "a command ran while the window waited"
    stall ""
    editor=$(wait_window "$app" "登録エディタ") || exit 1
    focus "$editor"
    keys Escape
    wait_gone "$editor" "登録エディタ"

    quit_and_unmount
}

# The same list on a plain disk: a key pressed the moment the window maps is taken, whether
# it falls into the read, the putting in of the rows or after them.
scenario_keyboard_at_start() {
    local editor
    write_long_list "$dir/list.tbx" 30000
    write_ini "$dir/Tanabx.ini" "FilePath=$dir/list.tbx" AutoOpen=1
    start_program
    # Without a window manager nothing gives the new window the keyboard.
    [ "$E2E_WM" != none ] || xdotool windowfocus "$main"
    xdotool key --clearmodifiers Insert
    editor=$(wait_window "$app" "登録エディタ") || exit 1
    focus "$editor"
    keys Escape
    wait_gone "$editor" "登録エディタ"
    quit_without_question
}

scenarios+=(stalled_start_keys keyboard_at_start)
