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

#include "x_probes.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Starts argv[0] with argv; with `quiet` its standard output goes nowhere (it is not part
// of what is measured), and with `display` open the child does not keep its connection.
pid_t launch(char** argv, bool quiet, Display* display) {
    const pid_t child = fork();
    if (child != 0)
        return child;
    if (display)
        close(ConnectionNumber(display));
    if (quiet)
        if (FILE* null = std::freopen("/dev/null", "w", stdout); !null)
            _exit(127);
    execvp(argv[0], argv);
    std::perror(argv[0]);
    _exit(127);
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
        const pid_t child = launch(argv + first + 1, true, nullptr);
        if (child < 0) {
            std::perror("fork");
            return 2;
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
    const pid_t child = launch(argv + first, false, display);
    if (child < 0) {
        std::perror("fork");
        return 2;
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
                send_ping(display, window, protocols_atom, ping_atom, stamp);
            } else if (shown >= 0 && is_ping_answer(event, protocols_atom, ping_atom, stamp) &&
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
            end_child(child, 2000);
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
    end_child(child, 2000);
    XCloseDisplay(display);
    return 0;
}
