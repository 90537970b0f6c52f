# A save and a new entry file onto a mount that answers every look and read but holds
# every change: the program's own write waits, the window answers the window manager's
# ping meanwhile and shows in its status bar that it waits, and Esc gives up. What is on
# disk is never damaged: the old file stays byte for byte, no temporary file is left,
# and once the mount answers again the write given up ends whole. The file dialog of a
# new file only looks, so it is not held.
# shellcheck shell=bash

# Mounts bench/slowfs.py's mirror of $dir/back at $dir/mnt, answering until told to stall
# (skips where FUSE cannot be used).
mount_mirror() {
    local why
    why=$(slowfs_usable) || skip "FUSE cannot be used here: $why"
    slowfs_mnt="$dir/mnt"
    back="$dir/back"
    mkdir -p "$slowfs_mnt" "$back"
    /usr/bin/python3 "$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/bench/slowfs.py" \
        "$slowfs_mnt" mirror "$back" >>"$E2E_OUT/$E2E_SCENARIO.out" 2>&1 &
    slowfs_pid=$!
    trap 'kill -9 $slowfs_pid 2>/dev/null; fusermount -u -z "$slowfs_mnt" 2>/dev/null || fusermount3 -u -z "$slowfs_mnt" 2>/dev/null' EXIT
    wait_until "$E2E_TIMEOUT" test -f "$dir/READY" || {
        kill -0 "$slowfs_pid" 2>/dev/null || skip "FUSE cannot mount here (see $E2E_SCENARIO.out)"
        fail "the mirroring file system did not mount"
    }
}

# The mirror holds what $1 names from now on: "writes" or "all"; "" answers again.
stall() {
    if [ -n "$1" ]; then
        echo "$1" >"$dir/STALL.new" && mv "$dir/STALL.new" "$dir/STALL"
    else
        rm -f "$dir/STALL"
    fi
}

# Saves the left half of the bottom strip of window $1 (the status bar's text, not its
# clock) as picture $2.
status_strip() {
    timeout 5 import -display "$DISPLAY" -window "$1" png:- 2>/dev/null |
        convert - -gravity SouthWest -crop 50%x24+0+0 +repage "$2"
}

# Whether the status bar of window $1 differs from picture $2.
status_differs() {
    kill -0 "$app" 2>/dev/null || fail "the program ended while it waited"
    status_strip "$1" "$dir.status-now.png" || return 1
    [ "$(compare -metric AE -fuzz 10% "$2" "$dir.status-now.png" null: 2>&1)" != 0 ]
}

# While the window waits: it answers the ping, and its status bar says so.
waits_visibly() {
    wait_until "$E2E_TIMEOUT" status_differs "$main" "$dir.status-before.png" ||
        fail "$1: the status bar did not show that the window waits"
    cp "$dir.status-now.png" "$E2E_OUT/$E2E_SCENARIO-status.png"
    answers_ping "$main" "$1"
    shot_window "$main" "$E2E_OUT/$E2E_SCENARIO-waiting.png"
}

# A press on the list's empty space, then Home: whether that selected an entry.
first_entry_selected() {
    local px py
    read -r px py < <(empty_list_point)
    click_at "$main" "$px" "$py"
    shot_window "$main" "$dir.before.png"
    keys Home
    shot_window "$main" "$dir.after.png"
    [ -n "$(changed_area "$dir.before.png" "$dir.after.png")" ]
}

temporary_files_gone() {
    [ -z "$(find "$back" -name '.*' -type f)" ]
}

no_temporary_files() {
    temporary_files_gone || fail "$1: a temporary file was left: $(ls -A "$back")"
}

scenario_stalled_save() {
    local memo="$dir/memo.txt"
    ping_exe >/dev/null || exit "$?"
    mount_mirror
    echo "notes" >"$memo"
    { cp932 "メモ,2,$memo"; printf '\r\n'; cp932 "二つ目,2,$memo"; printf '\r\n'; } >"$back/list.tbx"
    cp "$back/list.tbx" "$dir.original.tbx"
    { cp932 "二つ目,2,$memo"; printf '\r\n'; } >"$dir.saved.tbx"
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$slowfs_mnt/list.tbx"
    start_program

    # Loaded from the mount while it answers (the window may come first); the first entry
    # deleted.
    focus "$main"
    wait_until "$E2E_TIMEOUT" first_entry_selected || fail "the list from the mount shows no entries"
    keys Delete
    answer_box alt+y # "削除しますか？"
    focus "$main"
    status_strip "$main" "$dir.status-before.png"

    # 保存 (Ctrl+S): the file is looked at, then written; the write is held.
    stall writes
    keys ctrl+s
    waits_visibly "a save"
    keys Escape
    sleep 0.3
    cmp -s "$back/list.tbx" "$dir.original.tbx" || fail "a save given up changed the entry file"
    no_temporary_files "a save given up"

    # The mount answers again: the write given up goes on unheard and ends whole, the new
    # list in the old one's place.
    stall ""
    wait_until "$E2E_TIMEOUT" cmp -s "$back/list.tbx" "$dir.saved.tbx" ||
        fail "the save given up did not end whole once the mount answered"
    wait_until "$E2E_TIMEOUT" temporary_files_gone || no_temporary_files "a save ended late"

    # The list is still marked as changed: closing asks; No closes.
    quit_from_menu
    answer_box alt+n # "データが保存されていません。" ... "保存しますか？"
    wait_gone "$main" "$E2E_TITLE_MAIN"
    wait_exit "$app"
    cmp -s "$back/list.tbx" "$dir.saved.tbx" || fail "the entry file changed on closing"
}

scenario_stalled_new_file() {
    local dialog
    ping_exe >/dev/null || exit "$?"
    mount_mirror
    local_list
    start_program
    focus "$main"
    status_strip "$main" "$dir.status-before.png"

    # 新規作成 (Ctrl+N) in the mount: the dialog looks and answers; the creation is held.
    stall writes
    keys ctrl+n
    dialog=$(wait_window "$app" "新しいファイルを作成") || exit 1
    focus "$dialog"
    keys ctrl+a
    type_text "$slowfs_mnt/new.tbx"
    keys Return
    wait_gone "$dialog" "新しいファイルを作成"
    waits_visibly "a new entry file"
    keys Escape
    sleep 0.3
    [ -z "$(ls -A "$back")" ] || fail "a new entry file given up left files: $(ls -A "$back")"

    # The mount answers again: the creation given up ends whole, an empty file.
    stall ""
    wait_until "$E2E_TIMEOUT" test -e "$back/new.tbx" ||
        fail "the creation given up did not end once the mount answered"
    wait_until "$E2E_TIMEOUT" temporary_files_gone || no_temporary_files "a creation ended late"
    [ ! -s "$back/new.tbx" ] || fail "the new entry file is not empty"

    # The list shown stays, unchanged: no question on the way out.
    quit_without_question_and_unmount
    cmp -s "$dir/list.tbx" "$dir.original.tbx" || fail "the list shown changed"
}

scenarios+=(stalled_save stalled_new_file)
