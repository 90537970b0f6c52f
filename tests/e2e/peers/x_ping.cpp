// Sends window $1 the _NET_WM_PING a window manager sends to see whether a program
// still answers, and waits up to one second for its reply on the root window.
// Exit status 0: answered; 1: no answer in time; 2: bad use or no display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/time.h>

static long now_ms(void) {
    struct timeval tv;
    gettimeofday(&tv, NULL);
    return tv.tv_sec * 1000L + tv.tv_usec / 1000;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s WINDOW\n", argv[0]);
        return 2;
    }
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy)
        return 2;
    const Window target = (Window)strtoul(argv[1], NULL, 0);
    const Window root = DefaultRootWindow(dpy);
    const Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(dpy, "_NET_WM_PING", False);
    // Replies go to the root window with StructureNotify (Qt) or SubstructureNotify.
    XSelectInput(dpy, root, StructureNotifyMask | SubstructureNotifyMask);
    const long stamp = now_ms() & 0x7fffffff;

    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = target;
    ev.xclient.message_type = protocols;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)ping;
    ev.xclient.data.l[1] = stamp;
    ev.xclient.data.l[2] = (long)target;
    XSendEvent(dpy, target, False, NoEventMask, &ev);
    XFlush(dpy);

    const long deadline = now_ms() + 1000;
    for (;;) {
        while (XPending(dpy)) {
            XEvent reply;
            XNextEvent(dpy, &reply);
            if (reply.type == ClientMessage && reply.xclient.message_type == protocols &&
                (Atom)reply.xclient.data.l[0] == ping && reply.xclient.data.l[1] == stamp) {
                XCloseDisplay(dpy);
                return 0;
            }
        }
        const long left = deadline - now_ms();
        if (left <= 0)
            break;
        pollfd pfd{ConnectionNumber(dpy), POLLIN, 0};
        poll(&pfd, 1, (int)left);
    }
    XCloseDisplay(dpy);
    return 1;
}
