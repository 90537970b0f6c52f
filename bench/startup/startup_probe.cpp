// Measures how long a program takes from its start to its first top-level window being
// mapped (shown) on the X display, and to the program being idle behind it.
//
//   tanabx_startup_probe [-t timeout-ms] program [arguments...]
//   tanabx_startup_probe -e program [arguments...]
//
// It listens on the root window for windows being mapped before it starts the program,
// so no map can be missed, and takes the first map of a window that belongs to the
// started process (_NET_WM_PID). It then pings that window (_NET_WM_PING): the program
// answers once its event loop has come to the ping, behind the window's first expose, so
// the answer says the window is drawn and the program takes input. It prints both times
// in milliseconds, "mapped idle", and ends the program. Run it on a display without a
// window manager, where top-level windows are the root's own children.
// With -e it times a program without a window from its start to its end instead, and
// prints that time twice, so that its lines read like the others.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

long window_pid(Display* display, Window window, Atom pid_atom) {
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

void end_child(pid_t child) {
    kill(child, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child)
            return;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

} // namespace

int main(int argc, char* argv[]) {
    int first = 1;
    double timeout_ms = 30000;
    if (argc > 2 && std::strcmp(argv[1], "-t") == 0) {
        timeout_ms = std::atof(argv[2]);
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [-t timeout-ms | -e] program [arguments...]\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[first], "-e") == 0 && first + 1 < argc) {
        const double start = now_ms();
        const pid_t child = fork();
        if (child < 0) {
            std::perror("fork");
            return 2;
        }
        if (child == 0) {
            // Its own output is not part of what is measured.
            if (FILE* null = std::freopen("/dev/null", "w", stdout); !null)
                _exit(127);
            execvp(argv[first + 1], argv + first + 1);
            std::perror(argv[first + 1]);
            _exit(127);
        }
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "%s: did not end well\n", argv[first + 1]);
            return 1;
        }
        const double ended = now_ms() - start;
        std::printf("%.1f %.1f\n", ended, ended);
        return 0;
    }

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom protocols_atom = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping_atom = XInternAtom(display, "_NET_WM_PING", False);
    const Window root = DefaultRootWindow(display);
    // The answer to a ping goes to the root with the structure masks.
    XSelectInput(display, root, SubstructureNotifyMask | StructureNotifyMask);
    XSync(display, False);

    const double start = now_ms();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[first], argv + first);
        std::perror(argv[first]);
        _exit(127);
    }

    double shown = -1;
    double idle = -1;
    Window window = None;
    const unsigned long stamp = 0x54424e58; // echoed back, tells our ping from others
    while (idle < 0) {
        while (idle < 0 && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (shown < 0 && event.type == MapNotify && !event.xmap.override_redirect &&
                window_pid(display, event.xmap.window, pid_atom) == long(child)) {
                shown = now_ms() - start;
                window = event.xmap.window;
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
            } else if (shown >= 0 && event.type == ClientMessage &&
                       event.xclient.message_type == protocols_atom &&
                       Atom(event.xclient.data.l[0]) == ping_atom &&
                       (unsigned long)(event.xclient.data.l[1]) == stamp &&
                       Window(event.xclient.data.l[2]) == window) {
                idle = now_ms() - start;
            }
        }
        if (idle >= 0)
            break;
        const double left = timeout_ms - (now_ms() - start);
        if (left <= 0) {
            std::fprintf(stderr, "%s: %s within %.0f ms\n", argv[first],
                         shown < 0 ? "no window" : "no answer to a ping", timeout_ms);
            end_child(child);
            return 1;
        }
        if (waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "%s: ended before showing a window\n", argv[first]);
            return 1;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, left < 50 ? int(left) + 1 : 50);
    }
    std::printf("%.1f %.1f\n", shown, idle);
    std::fflush(stdout);
    end_child(child);
    XCloseDisplay(display);
    return 0;
}
