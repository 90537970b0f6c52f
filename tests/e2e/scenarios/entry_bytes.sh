# An entry file with bytes the code page cannot decode, a byte-order mark and names with
# blanks at their ends: it loads, and after an unrelated edit it saves back with every
# untouched line as it was.
# shellcheck shell=bash

# Waits until file $1 differs from file $2.
wait_changed() {
    wait_until "$E2E_TIMEOUT" files_differ "$1" "$2" ||
        fail "$3: $1 was not rewritten within ${E2E_TIMEOUT} s"
}

files_differ() {
    ! cmp -s "$1" "$2"
}

scenario_undecodable_bytes_save_back() {
    local memo="$dir/memo.txt" spaced="$dir/old folder " added="$dir/added.txt"
    echo "notes" >"$memo"
    mkdir -p "$spaced"
    echo "more" >"$added"
    {
        printf '\xEF\xBB\xBFCaf\xFF\x85\x40,2,%s\r\n' "$memo"
        printf '\x83\x81\x83\x82\x81,0,/gone/\x80\xFD\r\n'
        printf '" padded ",1,"%s"\r\n' "$spaced"
    } >"$dir/list.tbx"
    cp "$dir/list.tbx" "$dir.original.tbx"
    write_ini "$dir/Tanabx.ini" AutoOpen=1 "FilePath=$dir/list.tbx"
    start_program
    screenshot "$E2E_SCENARIO-loaded"

    add_entry "$added"
    focus "$main"
    keys alt+f
    keys s
    wait_changed "$dir/list.tbx" "$dir.original.tbx" "the saved entry file"
    sleep 0.3
    expect_bytes "$dir/list.tbx" "entry file saved after adding an entry" \
        < <(cat "$dir.original.tbx"; cp932 "$added,2,$added"; printf '\r\n')

    # Saved, so closing asks nothing; the next start shows the same list.
    quit_without_question
}

scenarios+=(undecodable_bytes_save_back)
