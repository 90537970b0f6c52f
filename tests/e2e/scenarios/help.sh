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

# The Qt resource compiler that builds a help file, or nothing.
help_rcc() {
    local p
    for p in /usr/lib/qt6/libexec/rcc /usr/lib/qt6/bin/rcc "$(command -v rcc 2>/dev/null)"; do
        [ -n "$p" ] && [ -x "$p" ] && { echo "$p"; return 0; }
    done
    return 1
}

# Where colour $2 (#rrggbb) shows in picture $1: "x y" of its middle, or nothing.
colour_point() {
    local box
    box=$(convert "$1" -alpha off -fill black +opaque "$2" -fill white -opaque "$2" \
        -format '%@' info: 2>/dev/null) || return 0
    [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 0
    ((BASH_REMATCH[1] > 1 && BASH_REMATCH[2] > 1)) || return 0
    echo "$((BASH_REMATCH[3] + BASH_REMATCH[1] / 2)) $((BASH_REMATCH[4] + BASH_REMATCH[2] / 2))"
}

# How often the desktop's opener (the recorder first on PATH) was started.
opener_runs() {
    if [ -f "$opened" ]; then grep -c '^argc=' "$opened"; else echo 0; fi
}

# Whether the hostile page stands in window $help as it is to stay: its own picture and
# every link (colours $colours) shown; fails the scenario, naming $1, when anything from
# outside the help file is.
hostile_page_intact() {
    shot_window "$help" "$shot"
    [ -n "$(colour_point "$shot" '#00f000')" ] && fail "$1: a picture from outside the help file is shown"
    [ -n "$(colour_point "$shot" '#f00000')" ] && fail "$1: the page outside the help file is shown"
    local c
    for c in "${colours[@]}"; do
        [ -n "$(colour_point "$shot" "$c")" ] || return 1
    done
    [ -n "$(colour_point "$shot" '#0000f0')" ]
}

# A help file whose page links to files outside it, to other schemes and to the web, and
# shows pictures from outside it: the links clicked in the real window with the pointer.
# Nothing outside the help file is shown (neither the outside page nor the outside
# picture), the page stays, and only the web and mail links reach the desktop's opener.
scenario_help_hostile_links() {
    local rcc help shot="$dir.help.png" i point links colours want=0
    rcc=$(help_rcc) || skip "no Qt resource compiler (rcc) to build a help file"
    mkdir -p "$dir.src/help"
    # Pictures of one colour each: the help's own (blue) and one outside it (green); a
    # page outside it whose background is red.
    convert -size 40x40 xc:'#0000f0' "$dir.src/help/own.png"
    convert -size 40x40 xc:'#00f000' "$dir/outside.png"
    printf '<html><body bgcolor="#f00000"><p>SECRET</p></body></html>' >"$dir/secret.html"
    links=("file://$dir/secret.html" "$dir/secret.html" "../../secret.html" "x-foo:bar"
        "file://$dir/outside.png" "https://example.org/help" "mailto:someone@example.org")
    colours=("#c80010" "#c80020" "#c80030" "#c80040" "#c80050" "#c80060" "#c80070")
    {
        printf '<html><head><title>タナボックス ヘルプ</title></head><body>'
        printf '<img src="own.png"> <img src="file://%s/outside.png"> <img src="%s/outside.png">' "$dir" "$dir"
        for i in "${!links[@]}"; do
            printf '<p style="font-size:16px"><a href="%s"><span style="background-color:%s">' "${links[i]}" "${colours[i]}"
            printf '&nbsp;link %s&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</span></a></p>' "$i"
        done
        printf '</body></html>'
    } >"$dir.src/help/home.html"
    printf 'Home\thome.html\n' >"$dir.src/help/contents.txt"
    printf '<RCC><qresource prefix="/"><file>help/contents.txt</file><file>help/home.html</file><file>help/own.png</file></qresource></RCC>' \
        >"$dir.src/help.qrc"
    (cd "$dir.src" && "$rcc" --binary --output "$dir/Tanabx.hlp" help.qrc) >>"$E2E_OUT/$E2E_SCENARIO.out" 2>&1 ||
        fail "rcc could not build the help file"
    start_program
    open_help_topics
    help=$(wait_window "$app" "タナボックス ヘルプ") || exit 1
    focus "$help"
    wait_until "$E2E_TIMEOUT" hostile_page_intact "the page" || fail "the help page with its own picture and its links is not shown"
    for i in "${!links[@]}"; do
        shot_window "$help" "$shot"
        point=$(colour_point "$shot" "${colours[i]}")
        [ -n "$point" ] || fail "link $i (${links[i]}) is not on the page"
        # shellcheck disable=SC2086
        click_at "$help" $point
        case ${links[i]} in
            https:* | mailto:*)
                want=$((want + 1))
                wait_until "$E2E_TIMEOUT" grep -qxF "arg=${links[i]}" "$opened" 2>/dev/null ||
                    fail "link $i (${links[i]}) did not go to the desktop's opener" ;;
            *) sleep 0.5 ;;
        esac
        (($(opener_runs) == want)) ||
            fail "link $i (${links[i]}): the opener was started $(opener_runs) times, not $want: $(tr '\n' ' ' <"$opened")"
        hostile_page_intact "link $i (${links[i]})" || fail "link $i (${links[i]}) left the help page"
        kill -0 "$app" 2>/dev/null || fail "the program ended after link $i (${links[i]})"
    done
    quit_from_menu
    wait_exit "$app"
}
scenarios+=(help_hostile_links)
