// Times a program as its user waits for it, from outside, through the X server: it starts
// the program, takes its window when it maps, sends it real input through XTest and
// watches what the user would see: the window's damage (XDamage), new windows of the
// program, a file renamed into place (inotify), its answers to _NET_WM_PING. Run it on a
// display of its own without a window manager; it gives the focus itself as one would.
//
//   tanabx_x_probe [options] -- program [arguments...]
//
// The steps are done in order; each prints one line "name value" (milliseconds, or "lost",
// or kB), which the caller collects:
//   -m                   wait for the program's window to map; prints "map <ms from start>"
//   -F KEY               at the map, at once, press KEY; prints "firstkey <ms>" from the
//                        key to the program's next window mapping, "firstkey lost" when
//                        none came within 5 s
//   -R X,Y,W,H           rows region (window coordinates): prints "rows <ms from start>"
//                        the first time it holds anything but the colour of its first
//                        pixel row's background (taken from its top-left pixel)
//   -q MS[:NAME]         wait until no damage came for MS; prints "NAME <ms from start of
//                        the last damage>" (default name "quiet")
//   -I MS[:NAME]         as -q, then ping the window: unless it answers within 50 ms with
//                        nothing drawn meanwhile (it is still busy), wait again; the
//                        window is then drawn and idle
//   -c X,Y:NAME          click at X,Y of the window; prints "NAME <ms from the click to the
//                        last damage before a quiet of the quiet time (-Q)>"
//   -k KEY:NAME          press KEY (e.g. ctrl+s, Delete, 1), timed like a click; also
//                        prints "NAME.first <ms to the first damage>"
//   -K KEY               press KEY without timing it
//   -d                   wait for another window of the program to map (a message box)
//   -s KEY:PATH:NAME     press KEY and time it to PATH being renamed into place or closed
//                        after writing; prints "NAME <ms>"
//   -A X,Y,W,H           only damage that meets this area (window coordinates) ends a
//                        wait or a timing (a clock in the status bar is not a repaint);
//                        the first damage of a timing may be anywhere
//   -C X,Y,W,H           a timed click or key also waits for this region (window
//                        coordinates) to differ from what it showed before (a sort or a
//                        filter changes the first rows), so a long wait with nothing
//                        drawn does not pass for the end
//   -S NAME              wait for the program's line "tanabx-mark NAME <monotonic ms>" on
//                        its standard error (TANABX_BENCH_MARKS=1); prints "NAME <ms from
//                        start>"
//   -p                   while timing the next -c or -k, ping the window every 20 ms and
//                        print "NAME.ping <longest wait for an answer, ms>"
//   -M NAME              print "NAME <peak resident memory, kB (VmHWM)>"
//   -w MS                wait MS
//   -Q MS                the quiet that ends a click or key (default 1000)
//   -t MS                give up after MS in all (default 120000)
// With -e instead of -m it times a program without a window: from its start to PATH
// renamed into place (-e PATH), printing "rename <ms>".

#include "x_probes.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Step {
    char kind;
    std::string arg;
};

Display* dpy = nullptr;
Window root = None;
Window window = None;  // the program's main window
Window focused = None; // the program's newest window, which has the focus
pid_t child = -1;
Atom pid_atom, protocols_atom, ping_atom;
int damage_event = 0, damage_error = 0;
Damage damage = None;
double start = 0;
double deadline_ms = 120000;
double quiet_ms = 1000;
int win_x = 0, win_y = 0;

// What the event loop saw.
double last_damage = -1;  // time of the last damage that counts
double first_damage = -1; // first damage since the mark
int maps_seen = 0;        // windows of the program mapped after the main one
double last_map = -1;
double ping_sent = -1, ping_worst = 0;
unsigned long ping_stamp = 0;
bool pinging = false;
int rows_x = 0, rows_y = 0, rows_w = 0, rows_h = 0;
double rows_at = -1;
int area_x = 0, area_y = 0, area_w = 1 << 20, area_h = 1 << 20;
int change_x = 0, change_y = 0, change_w = 0, change_h = 0;
std::vector<unsigned long> change_before;
bool changed = true;
double marked_at = 0;
int marks_fd = -1;
std::string marks_buffer;
std::vector<std::pair<std::string, double>> marks;
int inotify_fd = -1;
std::string watched_name;
double renamed_at = -1;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "x_probe: %s\n", what);
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    std::exit(1);
}

int ignore_errors(Display*, XErrorEvent*) {
    return 0;
}

void give_focus(Window w) {
    XSetInputFocus(dpy, w, RevertToPointerRoot, CurrentTime);
    focused = w;
}

void send_ping() {
    ::send_ping(dpy, window, protocols_atom, ping_atom, ++ping_stamp);
    ping_sent = now_ms();
}

std::vector<unsigned long> pixels(int x0, int y0, int w, int h) {
    std::vector<unsigned long> out;
    XImage* image = XGetImage(dpy, window, x0, y0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image)
        return out;
    out.reserve(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return out;
}

// Whether the rows region holds more than its background.
bool rows_drawn() {
    XImage* image = XGetImage(dpy, window, rows_x, rows_y, unsigned(rows_w), unsigned(rows_h),
                              AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long ground = XGetPixel(image, 0, 0);
    int other = 0;
    for (int y = 0; y < rows_h; ++y)
        for (int x = 0; x < rows_w; ++x)
            if (XGetPixel(image, x, y) != ground)
                ++other;
    XDestroyImage(image);
    return other >= 8;
}

void handle(XEvent& event) {
    if (event.type == damage_event + XDamageNotify) {
        auto* d = reinterpret_cast<XDamageNotifyEvent*>(&event);
        const double t = now_ms();
        // A text cursor blinking is not a repaint.
        if (d->area.width >= 8 && d->area.height >= 8) {
            if (first_damage < 0)
                first_damage = t;
            if (d->area.x < area_x + area_w && d->area.x + d->area.width > area_x &&
                d->area.y < area_y + area_h && d->area.y + d->area.height > area_y)
                last_damage = t;
            if (rows_w > 0 && rows_at < 0 && rows_drawn())
                rows_at = t;
            if (!changed && pixels(change_x, change_y, change_w, change_h) != change_before)
                changed = true;
        }
        XDamageSubtract(dpy, damage, None, None);
    } else if (event.type == MapNotify && !event.xmap.override_redirect) {
        if (window_pid(dpy, event.xmap.window, pid_atom) == long(child)) {
            if (window == None) {
                window = event.xmap.window;
                XWindowAttributes attributes{};
                XGetWindowAttributes(dpy, window, &attributes);
                win_x = attributes.x;
                win_y = attributes.y;
                damage = XDamageCreate(dpy, window, XDamageReportRawRectangles);
                // It may have drawn already: the map counts as its first damage.
                last_damage = now_ms();
                give_focus(window);
                XTestFakeMotionEvent(dpy, -1, win_x + 5, win_y + 5, CurrentTime);
                XFlush(dpy);
            } else if (event.xmap.window != window) {
                ++maps_seen;
                last_map = now_ms();
                give_focus(event.xmap.window);
                XFlush(dpy);
            }
        }
    } else if (event.type == UnmapNotify) {
        if (event.xunmap.window == focused && window != None && focused != window) {
            give_focus(window);
            XFlush(dpy);
        }
    } else if (is_ping_answer(event, protocols_atom, ping_atom, ping_stamp) && ping_sent >= 0) {
        const double waited = now_ms() - ping_sent;
        if (waited > ping_worst)
            ping_worst = waited;
        ping_sent = -1;
    }
}

// Runs the event loop until `done` says so or `until` (absolute ms) passes; false then.
template <typename Done> bool loop(Done done, double until = -1) {
    for (;;) {
        while (dpy && XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
            handle(event);
        }
        if (inotify_fd >= 0) {
            alignas(inotify_event) char buffer[4096];
            ssize_t got;
            while ((got = read(inotify_fd, buffer, sizeof buffer)) > 0) {
                for (char* p = buffer; p < buffer + got;) {
                    auto* e = reinterpret_cast<inotify_event*>(p);
                    if (e->len && watched_name == e->name && renamed_at < 0)
                        renamed_at = now_ms();
                    p += sizeof(inotify_event) + e->len;
                }
            }
        }
        if (marks_fd >= 0) {
            char buffer[4096];
            ssize_t got;
            while ((got = read(marks_fd, buffer, sizeof buffer)) > 0)
                marks_buffer.append(buffer, size_t(got));
            for (std::size_t nl; (nl = marks_buffer.find('\n')) != std::string::npos;) {
                const std::string line = marks_buffer.substr(0, nl);
                marks_buffer.erase(0, nl + 1);
                char name[64];
                double at = 0;
                if (std::sscanf(line.c_str(), "tanabx-mark %63s %lf", name, &at) == 2)
                    marks.emplace_back(name, at);
            }
        }
        if (done())
            return true;
        const double t = now_ms();
        if (pinging && window != None) {
            if (ping_sent < 0)
                send_ping();
            else if (t - ping_sent > ping_worst)
                ping_worst = t - ping_sent;
        }
        if (t - start > deadline_ms)
            fail("gave up: the time in all ran out");
        if (until >= 0 && t >= until)
            return false;
        if (child > 0 && waitpid(child, nullptr, WNOHANG) == child) {
            child = -1;
            fail("the program ended");
        }
        pollfd fds[3] = {{dpy ? ConnectionNumber(dpy) : -1, POLLIN, 0},
                         {inotify_fd, POLLIN, 0},
                         {marks_fd, POLLIN, 0}};
        poll(fds, 3, pinging ? 5 : 20);
    }
}

void wait_quiet(double quiet) {
    loop([&] {
        const double t = now_ms();
        // A region that never changes is given up on after a minute.
        return (changed || t - marked_at > 60000) && last_damage >= 0 && t - last_damage >= quiet;
    });
}

unsigned keycode_of(const std::string& name) {
    const KeySym sym = XStringToKeysym(name.c_str());
    if (sym == NoSymbol)
        fail(("unknown key " + name).c_str());
    return XKeysymToKeycode(dpy, sym);
}

void press(const std::string& chord) {
    std::vector<unsigned> mods;
    std::string rest = chord;
    for (;;) {
        const auto plus = rest.find('+');
        if (plus == std::string::npos || plus == 0)
            break;
        const std::string mod = rest.substr(0, plus);
        rest = rest.substr(plus + 1);
        mods.push_back(keycode_of(mod == "ctrl"    ? "Control_L"
                                  : mod == "shift" ? "Shift_L"
                                                   : "Alt_L"));
    }
    const unsigned key = keycode_of(rest);
    for (unsigned m : mods)
        XTestFakeKeyEvent(dpy, m, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, False, CurrentTime);
    for (auto m = mods.rbegin(); m != mods.rend(); ++m)
        XTestFakeKeyEvent(dpy, *m, False, CurrentTime);
    XFlush(dpy);
}

std::pair<std::string, std::string> split_name(const std::string& arg) {
    const auto colon = arg.rfind(':');
    if (colon == std::string::npos)
        return {arg, ""};
    return {arg.substr(0, colon), arg.substr(colon + 1)};
}

// Times an input to the last damage before a quiet; the first damage too.
void timed(const std::string& name, double t0) {
    wait_quiet(quiet_ms);
    if (pinging) {
        std::printf("%s.ping %.1f\n", name.c_str(), ping_worst);
        pinging = false;
        ping_sent = -1;
    }
    if (!changed)
        std::printf("%s unchanged\n", name.c_str());
    else if (first_damage < t0)
        std::printf("%s none\n", name.c_str());
    else
        std::printf("%s %.1f\n%s.first %.1f\n", name.c_str(), last_damage - t0, name.c_str(),
                    first_damage - t0);
    std::fflush(stdout);
}

void mark() {
    first_damage = -1;
    last_damage = -1;
    ping_worst = 0;
    marked_at = now_ms();
    if (change_w > 0) {
        change_before = pixels(change_x, change_y, change_w, change_h);
        changed = false;
    }
}

void watch(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    watched_name = slash == std::string::npos ? path : path.substr(slash + 1);
    inotify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_fd < 0 ||
        inotify_add_watch(inotify_fd, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
        fail("cannot watch the folder");
    renamed_at = -1;
}

pid_t launch(char** argv, bool marks_wanted) {
    int pipe_fds[2] = {-1, -1};
    if (marks_wanted && pipe2(pipe_fds, O_CLOEXEC) != 0)
        fail("pipe");
    const pid_t pid = fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        if (dpy)
            close(ConnectionNumber(dpy));
        if (marks_wanted)
            dup2(pipe_fds[1], 2);
        execvp(argv[0], argv);
        std::perror(argv[0]);
        _exit(127);
    }
    if (marks_wanted) {
        close(pipe_fds[1]);
        marks_fd = pipe_fds[0];
        fcntl(marks_fd, F_SETFL, O_NONBLOCK);
    }
    return pid;
}

void end_child() {
    if (child > 0)
        ::end_child(child, 3000);
}

} // namespace

int main(int argc, char* argv[]) {
    std::vector<Step> steps;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const char* a = argv[i];
        if (a[0] != '-' || !a[1] || a[2])
            fail("bad option");
        const char k = a[1];
        if (k == 'm' || k == 'd' || k == 'p')
            steps.push_back({k, ""});
        else if (i + 1 < argc)
            steps.push_back({k, argv[++i]});
        else
            fail("option without its value");
    }
    if (i + 1 >= argc)
        fail("usage: tanabx_x_probe [steps] -- program [arguments...]");
    char** program = argv + i + 1;
    for (const Step& s : steps)
        if (s.kind == 't')
            deadline_ms = std::atof(s.arg.c_str());

    for (const Step& s : steps)
        if (s.kind == 'e') {
            watch(s.arg);
            start = now_ms();
            child = launch(program, false);
            loop([] { return renamed_at >= 0; });
            std::printf("rename %.1f\n", renamed_at - start);
            int status = 0;
            waitpid(child, &status, 0);
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
        }

    dpy = XOpenDisplay(nullptr);
    if (!dpy)
        fail("cannot open the display");
    XSetErrorHandler(ignore_errors);
    int xtest_event, xtest_error, major, minor;
    if (!XTestQueryExtension(dpy, &xtest_event, &xtest_error, &major, &minor))
        fail("the X server has no XTEST");
    if (!XDamageQueryExtension(dpy, &damage_event, &damage_error))
        fail("the X server has no DAMAGE");
    pid_atom = XInternAtom(dpy, "_NET_WM_PID", False);
    protocols_atom = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ping_atom = XInternAtom(dpy, "_NET_WM_PING", False);
    root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask | StructureNotifyMask);
    XSync(dpy, False);

    bool marks_wanted = false;
    for (const Step& s : steps)
        marks_wanted = marks_wanted || s.kind == 'S';
    start = now_ms();
    child = launch(program, marks_wanted);
    for (const Step& s : steps) {
        const auto [what, name] = split_name(s.arg);
        switch (s.kind) {
        case 'm':
        case 'F': {
            loop([] { return window != None; });
            const double mapped = now_ms();
            std::printf("map %.1f\n", mapped - start);
            if (s.kind == 'F') {
                const int before = maps_seen;
                press(s.arg);
                const double t0 = now_ms();
                if (loop([&] { return maps_seen > before; }, t0 + 5000))
                    std::printf("firstkey %.1f\n", last_map - t0);
                else
                    std::printf("firstkey lost\n");
            }
            break;
        }
        case 'R':
            if (std::sscanf(s.arg.c_str(), "%d,%d,%d,%d", &rows_x, &rows_y, &rows_w, &rows_h) != 4)
                fail("bad region");
            break;
        case 'q':
        case 'I': {
            for (;;) {
                wait_quiet(std::atof(what.c_str()));
                if (s.kind == 'q')
                    break;
                const double asked = now_ms();
                send_ping();
                loop([] { return ping_sent < 0; });
                if (now_ms() - asked < 50 && last_damage < asked)
                    break;
            }
            std::printf("%s %.1f\n", name.empty() ? "quiet" : name.c_str(), last_damage - start);
            if (rows_w > 0) {
                if (rows_at < 0 && rows_drawn())
                    rows_at = last_damage;
                if (rows_at >= 0)
                    std::printf("rows %.1f\n", rows_at - start);
                else
                    std::printf("rows none\n");
                rows_w = 0;
            }
            break;
        }
        case 'c': {
            int x = 0, y = 0;
            if (std::sscanf(what.c_str(), "%d,%d", &x, &y) != 2)
                fail("bad click");
            XTestFakeMotionEvent(dpy, -1, win_x + x, win_y + y, CurrentTime);
            XSync(dpy, False);
            mark();
            const double t0 = now_ms();
            XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
            XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
            XFlush(dpy);
            timed(name, t0);
            break;
        }
        case 'k': {
            mark();
            const double t0 = now_ms();
            press(what);
            timed(name, t0);
            break;
        }
        case 'K':
            press(s.arg);
            break;
        case 'd': {
            const int before = maps_seen;
            loop([&] { return maps_seen > before; });
            break;
        }
        case 's': {
            const auto [rest, label] = split_name(s.arg);
            const auto [key, path] = split_name(rest);
            watch(path);
            const double t0 = now_ms();
            press(key);
            loop([] { return renamed_at >= 0; });
            std::printf("%s %.1f\n", label.c_str(), renamed_at - t0);
            close(inotify_fd);
            inotify_fd = -1;
            break;
        }
        case 'p':
            pinging = true;
            ping_sent = -1;
            break;
        case 'M': {
            char path[64];
            std::snprintf(path, sizeof path, "/proc/%d/status", int(child));
            FILE* f = std::fopen(path, "r");
            long kb = -1;
            char line[256];
            while (f && std::fgets(line, sizeof line, f))
                if (std::sscanf(line, "VmHWM: %ld", &kb) == 1)
                    break;
            if (f)
                std::fclose(f);
            std::printf("%s %ld\n", s.arg.c_str(), kb);
            break;
        }
        case 'w': {
            const double until = now_ms() + std::atof(s.arg.c_str());
            loop([] { return false; }, until);
            break;
        }
        case 'C':
            if (std::sscanf(s.arg.c_str(), "%d,%d,%d,%d", &change_x, &change_y, &change_w,
                            &change_h) != 4)
                fail("bad region");
            break;
        case 'A':
            if (std::sscanf(s.arg.c_str(), "%d,%d,%d,%d", &area_x, &area_y, &area_w, &area_h) != 4)
                fail("bad area");
            break;
        case 'S': {
            double at = -1;
            loop([&] {
                for (const auto& [name, t] : marks)
                    if (name == s.arg)
                        at = t;
                return at >= 0;
            });
            std::printf("%s %.1f\n", s.arg.c_str(), at - start);
            break;
        }
        case 'Q':
            quiet_ms = std::atof(s.arg.c_str());
            break;
        case 't':
            break;
        default:
            fail("unknown step");
        }
        std::fflush(stdout);
    }
    end_child();
    XCloseDisplay(dpy);
    return 0;
}
