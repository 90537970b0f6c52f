# A key pressed as the window comes at start, while its 30,000-entry list is still read,
# is taken once the list is filled: Insert opens the editor. The read is held by a mount
# until the key has been pressed, so the key surely falls into the read; a read given up
# with Esc drops what was pressed before it.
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
    # The window has come while the read waits: the key goes to it at once.
    focus "$main"
    xdotool key --clearmodifiers Insert
    stall ""
    editor=$(wait_window "$app" "登録エディタ") || exit 1
    focus "$editor"
    keys Escape
    wait_gone "$editor" "登録エディタ"

    quit_and_unmount
}

# The same list on a plain disk: a key pressed the moment the window maps is taken,
# whether it falls into the read, the filling of the list or after them.
scenario_keyboard_at_start() {
    local editor
    write_long_list "$dir/list.tbx" 30000
    write_ini "$dir/Tanabx.ini" "FilePath=$dir/list.tbx" AutoOpen=1
    start_program
    xdotool key --clearmodifiers Insert
    editor=$(wait_window "$app" "登録エディタ") || exit 1
    focus "$editor"
    keys Escape
    wait_gone "$editor" "登録エディタ"
    quit_without_question
}

scenarios+=(stalled_start_keys keyboard_at_start)
