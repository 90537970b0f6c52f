# shellcheck shell=bash disable=SC2034
# An X server of our own for what drives the program from outside: the end-to-end suite
# (through lib.sh) and the benchmarks (through bench/x_session.sh). Needs nothing but Xvfb
# and xdpyinfo, and none of the suite's other helpers.

# Starts Xvfb on a display number it picks itself, told through the fifo $1 (made here and
# removed again), its output appended to the file $2, and waits until it answers. Exports
# DISPLAY and sets xvfb_pid, also when the server does not answer, so that the caller can
# stop it; on a failure sets xvfb_failure to the reason and returns 1.
start_xvfb() {
    local fifo=$1 log=$2 number="" i
    xvfb_pid=""
    xvfb_failure=""
    rm -f "$fifo"
    mkfifo "$fifo" || { xvfb_failure="cannot make the fifo $fifo"; return 1; }
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$fifo" >>"$log" 2>&1 &
    xvfb_pid=$!
    read -r -t 20 number <"$fifo" || true
    rm -f "$fifo"
    [ -n "$number" ] || { xvfb_failure="Xvfb did not start"; return 1; }
    export DISPLAY=":$number"
    for ((i = 0; i < 100; i++)); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    xvfb_failure="Xvfb on $DISPLAY does not answer"
    return 1
}
