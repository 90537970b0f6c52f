#pragma once
// What the probes that watch a program through X share: the clock they time with, which
// process a window belongs to, the ping a window answers once its program takes input,
// and ending the program they started.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

// Milliseconds on the monotonic clock.
inline double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The process that says it owns `window` (its _NET_WM_PID, the atom `pid_atom`); -1 when
// it says nothing.
inline long window_pid(Display* display, Window window, Atom pid_atom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        pid = long(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

// Sends `window` a _NET_WM_PING stamped `stamp`; its program echoes it back to the root
// once its event loop comes to it.
inline void send_ping(Display* display, Window window, Atom protocols_atom, Atom ping_atom,
                      unsigned long stamp) {
    XEvent ping{};
    ping.xclient.type = ClientMessage;
    ping.xclient.window = window;
    ping.xclient.message_type = protocols_atom;
    ping.xclient.format = 32;
    ping.xclient.data.l[0] = long(ping_atom);
    ping.xclient.data.l[1] = long(stamp);
    ping.xclient.data.l[2] = long(window);
    XSendEvent(display, window, False, NoEventMask, &ping);
    XFlush(display);
}

// Whether `event` is the answer to the ping stamped `stamp`.
inline bool is_ping_answer(const XEvent& event, Atom protocols_atom, Atom ping_atom,
                           unsigned long stamp) {
    return event.type == ClientMessage && event.xclient.message_type == protocols_atom &&
           Atom(event.xclient.data.l[0]) == ping_atom &&
           (unsigned long)(event.xclient.data.l[1]) == stamp;
}

// Asks `child` to end, waits up to `grace_ms` for it, and kills it if it has not ended.
inline void end_child(pid_t child, int grace_ms) {
    kill(child, SIGTERM);
    for (int waited = 0; waited < grace_ms; waited += 10) {
        if (waitpid(child, nullptr, WNOHANG) == child)
            return;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}
