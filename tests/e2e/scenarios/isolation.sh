# The scenarios see only the peers they start: a session bus whose configuration is the
# scenario's own, and XDG folders of their own, whatever the machine has installed.
# shellcheck shell=bash

# Writes, under the data folder $1, what installing a file manager leaves there: its
# D-Bus service (which a standard session bus reads from every XDG data folder) and its
# menu entry. Starting it only leaves "$dir.installed-started" behind.
installed_file_manager() {
    mkdir -p "$1/dbus-1/services" "$1/applications"
    cat >"$dir.installed-fm" <<EOS
#!/bin/sh
echo started >>'$dir.installed-started'
EOS
    chmod +x "$dir.installed-fm"
    printf '[D-BUS Service]\nName=org.freedesktop.FileManager1\nExec=%s\n' "$dir.installed-fm" \
        >"$1/dbus-1/services/org.freedesktop.FileManager1.service"
    printf '[Desktop Entry]\nType=Application\nName=Files\nExec=%s %%U\nMimeType=inode/directory;\n' \
        "$dir.installed-fm" >"$1/applications/files.desktop"
    # A running bus reads service folders again when asked to.
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ReloadConfig >/dev/null 2>&1 || true
}

scenario_isolated_session() {
    command -v dbus-daemon >/dev/null || skip "no dbus-daemon"
    command -v dbus-send >/dev/null || skip "no dbus-send"
    local system="$dir.system-share" names standard
    # A file manager installed for the user and one in a system data folder.
    installed_file_manager "$XDG_DATA_HOME"
    installed_file_manager "$system"

    # The fault the isolation keeps out: a bus that reads the service folder of a data
    # folder, as a standard session bus reads every one, offers to start the installed
    # file manager. (Its configuration is ours too: it reads nothing of the machine's.)
    standard=$(private_bus "$dir.standard.conf" "$system/dbus-1/services" "unix:tmpdir=${TMPDIR:-/tmp}") ||
        fail "no session bus could be started"
    names=$(DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$standard") bus_activatable_names)
    kill "$(sed -n 2p <<<"$standard")" 2>/dev/null
    grep -qx org.freedesktop.FileManager1 <<<"$names" ||
        fail "a bus reading that folder did not offer the installed service (the check proves nothing)"

    # The scenario's bus offers only the bus itself, and then what the scenario adds.
    names=$(bus_activatable_names) || fail "the scenario's bus does not answer"
    [ "$names" = org.freedesktop.DBus ] || fail "the scenario's bus offers more than itself: $names"
    bus_service org.example.TanabxProbe "$dir.installed-fm"
    names=$(bus_activatable_names)
    [ "$names" = "$(printf 'org.example.TanabxProbe\norg.freedesktop.DBus')" ] ||
        fail "the scenario's bus does not offer exactly its own service: $names"

    # The folders a program reads menu entries, MIME defaults and icons from are the
    # scenario's, apart from the icon themes and the MIME database of the system.
    local folder
    for folder in "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" \
        "$XDG_CONFIG_DIRS" "$HOME"; do
        [[ $folder == "$dir".* ]] || fail "a folder of the machine reaches the scenario: $folder"
    done
    [ "$XDG_DATA_DIRS" = "$E2E_SHARE" ] || fail "XDG_DATA_DIRS is not the suite's own: $XDG_DATA_DIRS"
    [ ! -e "$E2E_SHARE/applications" ] && [ ! -e "$E2E_SHARE/dbus-1" ] ||
        fail "the system's menu entries or services reach the scenario"
    [ -d "$E2E_SHARE/icons" ] && [ -d "$E2E_SHARE/mime" ] || fail "no icon themes or MIME database"
    [ ! -e "$dir.installed-started" ] || fail "the installed file manager was started"
}

scenarios+=(isolated_session)
