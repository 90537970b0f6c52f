# The benchmarks' desktop, sourced by bench/startup/run.sh and bench/x/run.sh: an X server
# of their own on a display number it picks itself, a home and XDG folders in the folder
# $1, and a session bus of its own configuration with no service folder, so that nothing
# installed on the machine can be started on it (without a bus, Qt's look-up of a global
# menu bar first tries to start one and waits for that to fail). Sets xvfb_pid, bus_pid
# and session_bus; the caller's clean-up stops them.

# shellcheck source=tests/e2e/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/xvfb.sh"

bench_session() {
    local work=$1
    start_xvfb "$work/displayfd" "$work/xvfb.log" || { echo "$xvfb_failure" >&2; exit 1; }

    mkdir -p "$work/home/runtime"
    chmod 700 "$work/home/runtime"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
    export XDG_RUNTIME_DIR="$work/home/runtime" QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1

    bus_pid=""
    session_bus="no session bus"
    command -v dbus-daemon >/dev/null || return 0
    cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$XDG_RUNTIME_DIR</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    read -r DBUS_SESSION_BUS_ADDRESS bus_pid < <(dbus-daemon --config-file="$work/bus.conf" --fork \
        --nopidfile --print-address=1 --print-pid=1 | paste -sd' ')
    export DBUS_SESSION_BUS_ADDRESS
    session_bus="a session bus"
}
