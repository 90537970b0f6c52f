# shellcheck shell=bash disable=SC2034
# Helpers for driving the real program under Xvfb from outside: an X server of our own,
# windows found by process and title, real key presses and clicks through XTEST, and
# screenshots when something does not appear in time. Sourced by run.sh.

# Every window title and every value compared below is UTF-8.
export LC_ALL=C.UTF-8

# Nothing of the desktop the suite is started from reaches the programs it starts: no
# desktop name, platform theme, input method, session manager, accessibility bus or
# Wayland display of the caller's session (each scenario sets up its own below).
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP XDG_SESSION_TYPE XDG_SESSION_ID XDG_SEAT \
    XDG_VTNR DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION KDE_SESSION_VERSION \
    SESSION_MANAGER QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_IM_MODULE GTK_IM_MODULE \
    XMODIFIERS GTK_MODULES AT_SPI_BUS_ADDRESS WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS \
    GIO_LAUNCHED_DESKTOP_FILE GIO_LAUNCHED_DESKTOP_FILE_PID XAUTHORITY
# GSettings kept in memory: nothing asks a settings daemon of the machine.
export GSETTINGS_BACKEND=memory
# The program ends, naming the call, when it touches the file system on its interface
# thread while handling an event (see platform/runtime/Door.h).
export TANABX_CHECK_THREADS=1

E2E_TITLE_MAIN="タナボックス"
E2E_TIMEOUT=${E2E_TIMEOUT:-15}
# Exit status of a scenario that does not apply to the current pass (see skip).
E2E_SKIP=77
# The window manager of the current pass: "none", "openbox", "xfwm4", "icewm" or "fluxbox".
E2E_WM=${E2E_WM:-none}

# shellcheck source=tests/e2e/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

log() {
    printf '%s %s\n' "$(date +%H:%M:%S)" "$*" | tee -a "$E2E_LOG" >&2
}

# Saves a screenshot of the whole screen beside the log and names it in the log.
screenshot() {
    local file="$E2E_OUT/$1.png"
    if import -display "$DISPLAY" -window root "$file" 2>/dev/null; then
        log "screenshot: $file"
    else
        log "screenshot failed: $file"
    fi
}

# Ends the current scenario (each runs in a subshell) with a clear message.
fail() {
    log "FAIL [$E2E_SCENARIO]: $*"
    screenshot "$E2E_SCENARIO-failure"
    exit 1
}

# Runs the command $2... every tenth of a second until it succeeds, for at most $1
# seconds; returns 1 when the time ran out.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

# Starts Xvfb on a display number it picks itself and waits until it answers.
start_xserver() {
    local started=0
    start_xvfb "$E2E_OUT/.displayfd-$E2E_WM" "$E2E_OUT/xvfb.log" || started=1
    E2E_XVFB_PID=$xvfb_pid
    ((started == 0)) || log "$xvfb_failure (see $E2E_OUT/xvfb.log)"
    return "$started"
}

stop_xserver() {
    [ -n "${E2E_XVFB_PID:-}" ] && kill "$E2E_XVFB_PID" 2>/dev/null && wait "$E2E_XVFB_PID" 2>/dev/null
    E2E_XVFB_PID=""
}

# Starts the window manager $1 ("none" starts nothing) on $DISPLAY and waits until it
# has taken over the screen.
start_wm() {
    E2E_WM_PID=""
    [ "$1" = none ] && return 0
    local home="$E2E_ROOT/$1.home" command bus=disabled: out
    mkdir -p "$home"
    case $1 in
    openbox) command=(openbox --sm-disable) ;;
    xfwm4)
        # Its settings come through a session bus: one of its own, ended with it.
        out=$(private_bus "$home/bus.conf" "" "unix:tmpdir=${TMPDIR:-/tmp}") ||
            { log "no session bus for xfwm4"; return 1; }
        bus=$(sed -n 1p <<<"$out")
        E2E_WM_BUS_PID=$(sed -n 2p <<<"$out")
        command=(xfwm4 --compositor=off --sm-client-disable) ;;
    icewm)
        # Its own rule that moves a window partly off the screen onto it at mapping is
        # switched off, so that what the program does shows.
        mkdir -p "$home/.icewm"
        printf 'LimitPosition=0\n' >"$home/.icewm/preferences"
        command=(icewm) ;;
    fluxbox)
        # Its default double-click on a title bar shades; maximizing is the common choice.
        mkdir -p "$home/.fluxbox"
        printf '%s\n' 'OnDesktop Mouse1 :HideMenus' 'OnTitlebar Double Mouse1 :Maximize' \
            'OnTitlebar Mouse1 :MacroCmd {Raise} {Focus} {ActivateTab}' \
            'OnTitlebar Move1 :StartMoving' 'OnWindow Mod1 Move1 :StartMoving' >"$home/.fluxbox/keys"
        command=(fluxbox) ;;
    *) log "unknown window manager: $1"; return 1 ;;
    esac
    HOME="$home" XDG_CONFIG_HOME="$home/.config" DBUS_SESSION_BUS_ADDRESS="$bus" \
        "${command[@]}" >>"$E2E_OUT/$1.log" 2>&1 &
    E2E_WM_PID=$!
    # A window manager that ends is not waited for.
    wait_until 10 wm_settled
    wm_ready && return 0
    log "$1 did not take over $DISPLAY (see $E2E_OUT/$1.log)"
    return 1
}

wm_ready() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
wm_settled() {
    wm_ready || ! kill -0 "$E2E_WM_PID" 2>/dev/null
}

stop_wm() {
    [ -n "${E2E_WM_PID:-}" ] && kill "$E2E_WM_PID" 2>/dev/null && wait "$E2E_WM_PID" 2>/dev/null
    [ -n "${E2E_WM_BUS_PID:-}" ] && kill "$E2E_WM_BUS_PID" 2>/dev/null
    E2E_WM_PID=""
    E2E_WM_BUS_PID=""
}

# ---------------------------------------------------------------------------------------
# Each scenario sees only what it sets up itself.
#
# The system's data folders are not given to the programs whole: /usr/share holds the
# menu entries (applications/), the MIME defaults and the D-Bus services of whatever the
# machine has installed, through which a real file manager or editor could be started.
# E2E_SHARE offers only what drawing and typing files need: the icon themes, the MIME
# database, pictures and GSettings schemas.
make_shared_data() {
    E2E_SHARE="$E2E_ROOT/share"
    mkdir -p "$E2E_SHARE"
    local part
    for part in icons mime pixmaps glib-2.0; do
        [ -e "/usr/share/$part" ] && ln -sfn "/usr/share/$part" "$E2E_SHARE/$part"
    done
    export E2E_SHARE
}

# The scenario's own folders (HOME, every XDG folder) and its own session bus, exported
# for everything the scenario starts: the program and its peers. $1 is the scenario's
# folder prefix. The bus reads a configuration written here whose only service folder
# is "$1.services" (see bus_service): no service file of the machine or of the user can
# start anything on it.
isolate_scenario() {
    local base=$1
    mkdir -p "$base.home/runtime" "$base.services" "$base.xdg-config"
    chmod 700 "$base.home/runtime"
    export HOME="$base.home"
    export XDG_CONFIG_HOME="$base.home/.config" XDG_DATA_HOME="$base.home/.local/share"
    export XDG_CACHE_HOME="$base.home/.cache" XDG_RUNTIME_DIR="$base.home/runtime"
    export XDG_DATA_DIRS="$E2E_SHARE" XDG_CONFIG_DIRS="$base.xdg-config"
    E2E_BUS_SERVICES="$base.services"
    # The socket where a client without an address looks first; a path too long for a
    # socket name gets one of the daemon's choice.
    local listen="unix:path=$XDG_RUNTIME_DIR/bus"
    ((${#XDG_RUNTIME_DIR} < 100)) || listen="unix:tmpdir=${TMPDIR:-/tmp}"
    local bus
    if command -v dbus-daemon >/dev/null &&
        bus=$(private_bus "$base.bus.conf" "$base.services" "$listen" 2>>"$E2E_OUT/$E2E_SCENARIO.out"); then
        DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
        sed -n 2p <<<"$bus" >"$base.bus.pid"
    else
        # No bus at all: an address nobody listens at, so that no client starts one.
        DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/no-bus"
    fi
    export DBUS_SESSION_BUS_ADDRESS
}

# Writes a session bus configuration of our own to $1, whose only service folder is $2
# (none when empty) and which listens at $3, and starts a bus on it: never the machine's
# own configuration or service files. Prints the bus's address and its pid.
private_bus() {
    local conf=$1 services=$2 listen=$3 folder=""
    [ -n "$services" ] && folder="  <servicedir>$services</servicedir>"
    cat >"$conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>$listen</listen>
  <auth>EXTERNAL</auth>
$folder
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    dbus-daemon --config-file="$conf" --fork --print-address=1 --print-pid=1 --nopidfile
}

# Ends the bus isolate_scenario started for the folder prefix $1.
end_scenario_bus() {
    [ -f "$1.bus.pid" ] || return 0
    kill "$(cat "$1.bus.pid")" 2>/dev/null
    rm -f "$1.bus.pid"
}

# Offers the name $1 on the scenario's bus, started on demand by the command $2...
bus_service() {
    local name=$1
    shift
    printf '[D-BUS Service]\nName=%s\nExec=%s\n' "$name" "$*" >"$E2E_BUS_SERVICES/$name.service"
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ReloadConfig >/dev/null 2>&1 || true
}

# The names the scenario's bus can start, one a line, sorted.
bus_activatable_names() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ListActivatableNames | sed -n 's/^ *string "\(.*\)"$/\1/p' | sort
}

# Ends the current scenario as not applicable to this pass, with the reason.
skip() {
    log "skip [$E2E_SCENARIO]: $*"
    exit "$E2E_SKIP"
}

# Visible windows of process $1 whose title matches the extended regex $2, one id a line.
windows_of() {
    xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null || true
}

# Waits for a visible window of process $1 titled exactly $2 that is none of the ids
# in $3 (blank-separated); prints its id. Fails the scenario after the timeout.
wait_window() {
    wait_until "$E2E_TIMEOUT" new_window "$@" ||
        fail "no window \"$2\" appeared within ${E2E_TIMEOUT} s"
}

# wait_window's one look: prints the id when the window is there.
new_window() {
    local pid=$1 title=$2 except=${3:-} id
    for id in $(windows_of "$pid" "^${title}\$"); do
        [[ " $except " == *" $id "* ]] && continue
        echo "$id"
        return 0
    done
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for the window \"$title\""
    return 1
}

# Waits until window $1 is no longer shown.
wait_gone() {
    wait_until "$E2E_TIMEOUT" window_hidden "$1" ||
        fail "the window \"$2\" did not close within ${E2E_TIMEOUT} s"
}

window_hidden() {
    ! xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# Gives window $1 the keyboard focus and puts the pointer inside it: through the window
# manager when there is one (as a click on its frame would), directly otherwise.
focus() {
    xdotool mousemove --window "$1" 5 5 >/dev/null 2>&1 || true
    if [ "$E2E_WM" != none ]; then
        timeout 5 xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowactivate "$1"
    else
        timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    fi
    sleep 0.2
}

# Real key presses through XTEST, to whatever window holds the focus.
keys() {
    xdotool key --clearmodifiers --delay 60 "$@"
    sleep 0.2
}

type_text() {
    xdotool type --clearmodifiers --delay 20 -- "$1"
    sleep 0.2
}

# Geometry of window $1 as "x y width height".
geometry() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF}
        END {print x, y, w, h}'
}

# Clicks button $4 (1 left) $5 times at ($2, $3) inside window $1.
click_at() {
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.1
    xdotool click --repeat "${5:-1}" --delay 90 "${4:-1}"
    sleep 0.3
}

# Drags with the left button held from ($1, $2) in window $3 to the screen point ($4, $5),
# in small steps, as a hand would. With $6, a picture of the screen named so is taken
# just before the release (the mark of where a drop would go, say).
drag_to() {
    local wx wy x y tx=$4 ty=$5 i
    read -r wx wy _ _ < <(geometry "$3")
    x=$((wx + $1))
    y=$((wy + $2))
    xdotool mousemove "$x" "$y"
    sleep 0.2
    xdotool mousedown 1
    sleep 0.2
    for i in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $((x + (tx - x) * i / 10)) $((y + (ty - y) * i / 10))
        sleep 0.1
    done
    sleep 0.3
    [ -z "${6:-}" ] || screenshot "$6"
    xdotool mouseup 1
    sleep 0.5
}

# Saves a picture of window $1 as $2.
shot_window() {
    import -display "$DISPLAY" -window "$1" "$2" 2>/dev/null
}

# Prints "x y width height" of the area, in the left half of the window, that differs
# between the window pictures $1 and $2 (a selection highlight that appeared, say), or
# nothing when they do not differ there.
changed_area() {
    local box
    box=$(convert "$1" "$2" -compose difference -composite -crop 50%x100%+0+0 +repage \
        -fuzz 12% -format '%@' info: 2>/dev/null) || return 0
    [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 0
    ((BASH_REMATCH[1] > 0 && BASH_REMATCH[2] > 0)) || return 0
    echo "${BASH_REMATCH[3]} ${BASH_REMATCH[4]} ${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
}

# Waits for process $1 to end; fails the scenario when it does not or ends with an error.
wait_exit() {
    local pid=$1 status=0
    wait_until "$E2E_TIMEOUT" process_ended "$pid" || fail "the program did not end within ${E2E_TIMEOUT} s"
    wait "$pid" || status=$?
    ((status == 0)) || fail "the program ended with status $status"
}

process_ended() {
    ! kill -0 "$1" 2>/dev/null
}

# Text as the program stores it: code page 932.
cp932() {
    printf '%s' "$1" | iconv -f UTF-8 -t CP932
}

# Compares file $1 with the bytes on standard input; shows both in hex when they differ.
expect_bytes() {
    local file=$1 what=$2 expected="$E2E_OUT/.expected-$E2E_SCENARIO"
    cat >"$expected"
    [ -f "$file" ] || fail "$what: $file does not exist"
    if ! cmp -s "$file" "$expected"; then
        log "$what: expected bytes:"
        od -An -c "$expected" | tee -a "$E2E_LOG" >&2
        log "$what: actual bytes of $file:"
        od -An -c "$file" | tee -a "$E2E_LOG" >&2
        fail "$what: $file differs from the expected bytes"
    fi
}

# The settings file's lines, CR LF kept out, for reading single keys.
ini_value() {
    tr -d '\r' <"$1" | sed -n "s/^$2=//p" | head -n1
}

# Writes a whole settings file: the fourteen keys at their defaults, with the
# name=value pairs given as arguments replacing them.
write_ini() {
    local file=$1
    shift
    local -A set=()
    local kv
    for kv in "$@"; do set["${kv%%=*}"]="${kv#*=}"; done
    local key value
    {
        printf '[Option]\r\n'
        for kv in SaveWinLocate=0 WindowState=0 Top=0 Left=0 Height=0 Width=0 ToolBar=1 \
            StatusBar=1 ViewMode=3 SubWidth1=0 SubWidth2=0 SubWidth3=0 FilePath= AutoOpen=0; do
            key=${kv%%=*}
            value=${set[$key]-${kv#*=}}
            printf '%s=%s\r\n' "$key" "$value"
        done
    } | iconv -f UTF-8 -t CP932 >"$file"
}
