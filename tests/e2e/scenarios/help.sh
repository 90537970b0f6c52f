# The help: トピックの検索 opens the help window from the help file beside the program, the
# window does not keep the program running once the main window has closed, and without
# the help file the program says so.
# shellcheck shell=bash

# Help menu, first item: トピックの検索.
open_help_topics() {
    focus "$main"
    keys alt+h
    keys Return
}

scenario_help_window() {
    cp "$(dirname "$exe")/Tanabx.hlp" "$dir/" || fail "no help file beside $exe"
    start_program
    open_help_topics
    local help
    help=$(wait_window "$app" "タナボックス ヘルプ") || exit 1
    # The search tab, a word typed, Enter: the window stays and shows its results.
    focus "$help"
    keys alt+f
    type_text "エントリ"
    keys Return
    # Asked again, the same window comes back rather than a second one.
    open_help_topics
    sleep 0.5
    [ "$(windows_of "$app" "^タナボックス ヘルプ\$" | wc -l)" = 1 ] || fail "a second help window opened"
    quit_from_menu
    wait_exit "$app"
}

scenario_help_file_missing() {
    start_program
    open_help_topics
    local box
    box=$(wait_window "$app" "ヘルプ") || exit 1
    focus "$box"
    keys Return
    wait_gone "$box" "the missing help file's message"
    quit_without_question
}
scenarios+=(help_window help_file_missing)
