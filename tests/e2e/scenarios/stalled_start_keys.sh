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

# The toolbar's 追加 button, as "x y" inside the main window: the sixth of its buttons (four
# before it and a separator), in the toolbar's row below the menu bar. The scenario clicks
# it once while the window is free before it relies on the point.
insert_button_point() {
    echo "106 35"
}

# Other windows of the program than the main window and the ids in $1.
other_windows() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$app" 2>/dev/null); do
        [ "$id" = "$main" ] || [[ " $1 " == *" $id "* ]] || echo "$id"
    done
}

# A picture of window $1 in $2 once its left half has stopped changing (a filter pass
# drawn to its end).
settled_shot() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    shot_window "$1" "$2"
    while ((SECONDS < deadline)); do
        sleep 0.3
        shot_window "$1" "$dir.settling.png"
        [ -n "$(changed_area "$2" "$dir.settling.png")" ] || return 0
        mv "$dir.settling.png" "$2"
    done
    fail "the window did not stop changing"
}

# Clicks and a held key while the window waits for the read: a click on a control is meant
# for after the wait and is taken then; a double-click on the list, whose rows are about to
# come in and be sorted, would open whatever entry lands under the pointer and is dropped;
# a key held down (its repeats coming from the X server) counts once.
scenario_stalled_start_clicks() {
    local editor px py lx ly
    mount_mirror
    write_long_list "$back/list.tbx" 30000
    write_ini "$dir/Tanabx.ini" "FilePath=$slowfs_mnt/list.tbx" AutoOpen=1
    stall all
    start_program
    read -r px py < <(insert_button_point)
    read -r lx ly < <(empty_list_point)
    # While the list is read the toolbar works as ever: 追加 brings the editor at once.
    focus "$main"
    click_at "$main" "$px" "$py"
    editor=$(wait_window "$app" "登録エディタ") || fail "the toolbar's 追加 button was not at ($px, $py)"
    focus "$editor"
    keys Escape
    wait_gone "$editor" "登録エディタ"
    # Ctrl+1 sorts, which needs the whole list: the window holds its input until it is read.
    focus "$main"
    keys ctrl+1
    click_at "$main" "$lx" "$ly" 1 2
    keys ctrl+f
    xdotool keydown 1
    sleep 1.5
    xdotool keyup 1
    click_at "$main" "$px" "$py"
    xdotool mousemove --window "$main" 5 5
    sleep 0.5
    [ -z "$(other_windows "")" ] || fail "a click acted while the window waited"
    stall ""
    editor=$(wait_window "$app" "登録エディタ") || exit 1
    sleep 0.5
    [ -z "$(other_windows "$editor")" ] || fail "a window other than the editor came after the wait"
    [ ! -s "$opened" ] || fail "the double-click on the list opened an entry after the wait: $(cat "$opened")"
    focus "$editor"
    keys Escape
    wait_gone "$editor" "登録エディタ"
    # The held key went to the filter field once: the list shows what "1" typed once shows.
    settled_shot "$main" "$dir.held.png"
    focus "$main"
    keys ctrl+f ctrl+a 1
    settled_shot "$main" "$dir.once.png"
    [ -z "$(changed_area "$dir.held.png" "$dir.once.png")" ] || {
        cp "$dir.held.png" "$E2E_OUT/$E2E_SCENARIO-held.png"
        fail "the key held during the wait was taken more than once"
    }
    quit_and_unmount
}

# Starts an input method of our own for the scenario (ibus with its Japanese engine, on the
# scenario's bus and home) and sets the program started afterwards to use it.
start_input_method() {
    command -v ibus-daemon >/dev/null || skip "no input method (ibus is not installed)"
    [ -f /usr/share/ibus/component/anthy.xml ] || skip "no Japanese input method engine (ibus-anthy)"
    # The engine is a Python program: the system's Python, with its gi.
    PATH=/usr/bin:/bin:$PATH ibus-daemon --panel=disable --emoji-extension=disable --xim=false \
        --cache=refresh --replace >>"$E2E_OUT/$E2E_SCENARIO.out" 2>&1 &
    # It ends by itself with the scenario's shell, its parent, should the scenario fail.
    ime_pid=$!
    wait_until "$E2E_TIMEOUT" ibus_engine_set || fail "the input method did not start"
    export QT_IM_MODULE=ibus
}

# Whether the left half of window $1 now differs from the picture $2.
window_differs() {
    shot_window "$1" "$dir.now.png"
    [ -n "$(changed_area "$2" "$dir.now.png")" ]
}

ibus_engine_set() {
    ibus engine anthy >/dev/null 2>&1
    [ "$(ibus engine 2>/dev/null)" = anthy ]
}

# 日本 through the input method: its reading typed, converted with Space, taken with Enter.
type_nihon() {
    xdotool type --delay 60 nihon
    sleep 0.3
    keys space
    keys Return
}

# Text an input method gives while the window waits is taken after the wait: the filter
# field ends holding what typing it afterwards gives.
scenario_stalled_start_input_method() {
    local i
    mount_mirror
    write_long_list "$back/list.tbx" 30000
    for ((i = 1; i <= 10; i++)); do
        printf '日本 %d,2,/tmp/nihon-%d.txt\r\n' "$i" "$i"
    done | iconv -f UTF-8 -t CP932 >>"$back/list.tbx"
    write_ini "$dir/Tanabx.ini" "FilePath=$slowfs_mnt/list.tbx" AutoOpen=1
    start_input_method
    stall all
    start_program
    focus "$main"
    keys ctrl+f
    ibus_engine_set
    keys ctrl+j # the engine's hiragana
    keys ctrl+1
    type_nihon
    sleep 0.5
    shot_window "$main" "$dir.waiting.png"
    stall ""
    wait_until "$E2E_TIMEOUT" window_differs "$main" "$dir.waiting.png" ||
        fail "the list did not come once the mount answered"
    settled_shot "$main" "$dir.held.png"
    focus "$main"
    keys ctrl+f ctrl+a
    type_nihon
    settled_shot "$main" "$dir.again.png"
    keys ctrl+a BackSpace
    settled_shot "$main" "$dir.cleared.png"
    [ -n "$(changed_area "$dir.cleared.png" "$dir.again.png")" ] ||
        fail "日本 typed through the input method filtered nothing"
    [ -z "$(changed_area "$dir.held.png" "$dir.again.png")" ] || {
        cp "$dir.held.png" "$E2E_OUT/$E2E_SCENARIO-held.png"
        cp "$dir.again.png" "$E2E_OUT/$E2E_SCENARIO-again.png"
        fail "the input method's text given during the wait was not taken after it"
    }
    quit_and_unmount
    kill "$ime_pid" 2>/dev/null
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

scenarios+=(stalled_start_keys stalled_start_clicks stalled_start_input_method keyboard_at_start)
