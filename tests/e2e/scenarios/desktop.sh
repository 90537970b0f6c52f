# The desktop around the program: an opener that fails gives an error box, one whose viewer
# ends with a failure seconds later gives none, a launcher on the shelf starts its
# application, an entry file named at start is opened.
# shellcheck shell=bash

scenarios+=(opener_failure_box viewer_ends_late launcher_starts start_with_file)

# An entry file of the given "title|path" lines, opened at start.
shelf_of() {
    local line
    for line in "$@"; do cp932 "${line%%|*},2,${line#*|}"; printf '\r\n'; done >"$dir/list.tbx"
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$dir/list.tbx"
}

# Double-clicks the first entry of the list.
open_first_entry() {
    local point x y
    point=$(select_first_entry) || exit 1
    read -r x y <<<"$point"
    click_at "$main" "$x" "$y" 1 2
}

scenario_opener_failure_box() {
    local video="$dir/clip one.mp4" box
    echo "not a video" >"$video"
    # The opener finds no program for the file, as xdg-open says with status 3.
    cat >"$dir.bin/xdg-open" <<EOF2
#!/bin/sh
printf 'arg=%s\n' "\$@" >>'$opened'
exit 3
EOF2
    shelf_of "動画|$video"
    start_program
    open_first_entry
    wait_file "$opened" "the opener's record"
    box=$(wait_window "$app" "$E2E_TITLE_MAIN" "$main") || exit 1
    screenshot "$E2E_SCENARIO-box"
    expect_bytes "$opened" "arguments handed to the opener" < <(printf 'arg=%s\n' "$video")
    focus "$box"
    keys Return
    wait_gone "$box" "the error box"
    quit_without_question
}

# Without a desktop session xdg-open runs the viewer in the foreground and passes on its
# exit status: a viewer that is killed some seconds after it opened the file is no
# failure to open it.
scenario_viewer_ends_late() {
    local memo="$dir/memo.txt" ended="$dir.viewer-ended"
    echo "notes" >"$memo"
    cat >"$dir.bin/xdg-open" <<EOF2
#!/bin/sh
printf 'arg=%s\n' "\$@" >>'$opened'
sleep 4
: >'$ended'
exit 4
EOF2
    shelf_of "メモ|$memo"
    start_program
    open_first_entry
    wait_file "$opened" "the opener's record"
    wait_until "$E2E_TIMEOUT" test -e "$ended" || fail "the stand-in viewer did not end"
    # The program has seen the exit once it answers the next command: the menu opens.
    focus "$main"
    keys alt+f
    keys Escape
    sleep 0.5
    [ -z "$(windows_of "$app" "^${E2E_TITLE_MAIN}\$" | grep -v "^$main\$")" ] ||
        fail "a viewer that ended late with a failure gave an error box"
    quit_without_question
}

scenario_launcher_starts() {
    local work="$dir/work dir" app_file="$dir/marker.desktop"
    mkdir -p "$work"
    cat >"$app_file" <<EOF2
[Desktop Entry]
Type=Application
Name=Marker
Name[ja]=目印
Exec=sh -c "pwd > ran"
Path=$work
EOF2
    shelf_of "目印|$app_file"
    start_program
    open_first_entry
    wait_file "$work/ran" "the launcher's marker"
    [ "$(cat "$work/ran")" = "$work" ] || fail "the launcher ran in $(cat "$work/ran"), not in $work"
    [ ! -e "$opened" ] || fail "the launcher was handed to the opener"
    [ -z "$(windows_of "$app" "^${E2E_TITLE_MAIN}\$" | grep -v "^$main\$")" ] ||
        fail "starting the launcher showed a message box"
    quit_without_question
}

scenario_start_with_file() {
    local memo="$dir/メモ.txt" other="$dir/other.tbx"
    echo "notes" >"$memo"
    { cp932 "メモ,2,$memo"; printf '\r\n'; } >"$dir/named.tbx"
    { cp932 "他,2,$dir/other.txt"; printf '\r\n'; } >"$other"
    # The auto-open file is set too: the name given at start takes its place, and a
    # second name is ignored.
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$other"
    start_program named.tbx "$other"
    open_first_entry
    wait_file "$opened" "the opener's record"
    sleep 0.3
    expect_bytes "$opened" "what the first entry opened" < <(printf 'argc=1\narg=%s\n' "$memo")
    quit_without_question
}
