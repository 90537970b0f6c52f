#!/usr/bin/env python3
"""Asks the window manager to change a window's state the way pagers and task bars do: a
_NET_WM_STATE client message to the root window (source indication 2, a pager).

    net_wm_state.py WINDOW add|remove|toggle maximized

WINDOW is a decimal or 0x window id; the display is $DISPLAY. Talks to the X server
through libxcb, which every X client machine has; nothing else is needed."""
import ctypes
import ctypes.util
import sys

ACTIONS = {"remove": 0, "add": 1, "toggle": 2}
STATES = {"maximized": ("_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ")}


class Cookie(ctypes.Structure):
    _fields_ = [("sequence", ctypes.c_uint)]


class AtomReply(ctypes.Structure):
    _fields_ = [("response_type", ctypes.c_uint8), ("pad0", ctypes.c_uint8),
                ("sequence", ctypes.c_uint16), ("length", ctypes.c_uint32),
                ("atom", ctypes.c_uint32)]


class Screen(ctypes.Structure):
    _fields_ = [("root", ctypes.c_uint32)]  # the first member is all that is read


class ScreenIterator(ctypes.Structure):
    _fields_ = [("data", ctypes.POINTER(Screen)), ("rem", ctypes.c_int),
                ("index", ctypes.c_int)]


class ClientMessage(ctypes.Structure):
    _fields_ = [("response_type", ctypes.c_uint8), ("format", ctypes.c_uint8),
                ("sequence", ctypes.c_uint16), ("window", ctypes.c_uint32),
                ("type", ctypes.c_uint32), ("data", ctypes.c_uint32 * 5)]


def main():
    if len(sys.argv) != 4 or sys.argv[2] not in ACTIONS or sys.argv[3] not in STATES:
        sys.exit(__doc__)
    window = int(sys.argv[1], 0)
    xcb = ctypes.CDLL(ctypes.util.find_library("xcb") or "libxcb.so.1")
    xcb.xcb_connect.restype = ctypes.c_void_p
    xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
    xcb.xcb_connection_has_error.argtypes = [ctypes.c_void_p]
    xcb.xcb_get_setup.restype = ctypes.c_void_p
    xcb.xcb_get_setup.argtypes = [ctypes.c_void_p]
    xcb.xcb_setup_roots_iterator.restype = ScreenIterator
    xcb.xcb_setup_roots_iterator.argtypes = [ctypes.c_void_p]
    xcb.xcb_intern_atom.restype = Cookie
    xcb.xcb_intern_atom.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint16,
                                    ctypes.c_char_p]
    xcb.xcb_intern_atom_reply.restype = ctypes.POINTER(AtomReply)
    xcb.xcb_intern_atom_reply.argtypes = [ctypes.c_void_p, Cookie, ctypes.c_void_p]
    xcb.xcb_send_event_checked.restype = Cookie
    xcb.xcb_send_event_checked.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32,
                                           ctypes.c_uint32, ctypes.c_char_p]
    xcb.xcb_request_check.restype = ctypes.c_void_p
    xcb.xcb_request_check.argtypes = [ctypes.c_void_p, Cookie]
    xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]

    screen = ctypes.c_int(0)
    c = xcb.xcb_connect(None, ctypes.byref(screen))
    if not c or xcb.xcb_connection_has_error(c):
        sys.exit("cannot connect to the X server")
    roots = xcb.xcb_setup_roots_iterator(xcb.xcb_get_setup(c))
    for _ in range(screen.value):
        roots.data = ctypes.cast(ctypes.addressof(roots.data.contents) + 40,
                                 ctypes.POINTER(Screen))
    root = roots.data.contents.root

    def atom(name):
        reply = xcb.xcb_intern_atom_reply(c, xcb.xcb_intern_atom(c, 0, len(name), name.encode()),
                                          None)
        if not reply:
            sys.exit("cannot look up " + name)
        return reply.contents.atom

    first, second = (atom(n) for n in STATES[sys.argv[3]])
    event = ClientMessage(response_type=33, format=32, window=window, type=atom("_NET_WM_STATE"))
    event.data[:] = [ACTIONS[sys.argv[2]], first, second, 2, 0]
    substructure_notify_redirect = (1 << 19) | (1 << 20)
    # Checked, so that the server has taken it before this program ends.
    cookie = xcb.xcb_send_event_checked(c, 0, root, substructure_notify_redirect, bytes(event))
    if xcb.xcb_request_check(c, cookie):
        sys.exit("the X server refused the message")
    xcb.xcb_disconnect(c)


if __name__ == "__main__":
    main()
