# The filter's field while the list opened at start is still read from a mount that does
# not answer: typing there does not wait for the read, and Esc there is the field's (it
# clears it), not the read's: once the mount answers, the whole list is in.
# shellcheck shell=bash

# Whether file $1 holds $2 lines.
holds_lines() {
    [ "$(wc -l <"$1")" -eq "$2" ]
}

scenario_stalled_start_filter() {
    local lines
    mount_mirror
    write_long_list "$back/list.tbx" 3000
    write_ini "$dir/Tanabx.ini" "FilePath=$slowfs_mnt/list.tbx" AutoOpen=1
    stall all
    start_program
    focus "$main"
    keys ctrl+f
    type_text "29"
    keys Escape
    stall ""
    # A sort holds the window until the list is whole; the keys after it are taken then:
    # the first entry deleted and the list saved.
    focus "$main"
    keys ctrl+1
    keys Home
    keys Delete
    answer_box alt+y
    save_from_menu
    wait_until "$E2E_TIMEOUT" holds_lines "$back/list.tbx" 2999 || {
        lines=$(wc -l <"$back/list.tbx")
        fail "the list saved holds $lines entries, not 2999: the read was given up"
    }
    quit_and_unmount
}

scenarios+=(stalled_start_filter)
