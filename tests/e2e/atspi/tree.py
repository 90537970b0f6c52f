#!/usr/bin/python3
"""What a screen reader reads of the program, asked over AT-SPI.

usage: tree.py PID CHECK [ARGS...]
CHECK is one of: dump, main, table-sort, icons TITLE..., editor, options, help,
said WORDS... (a message box over the windows says each of them).
Prints what it found; exits 1 with the reasons when a check fails, 2 when the program
cannot be found on the accessibility bus.
"""
import sys
import time

import pyatspi

failures = []


def expect(ok, what):
    if not ok:
        failures.append(what)


def role(node):
    return node.getRoleName()


def children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return []


def walk(node, depth=0, limit=40):
    yield node, depth
    if depth >= limit or role(node) in ("list", "table"):
        return
    for child in children(node):
        if child is not None:
            yield from walk(child, depth + 1, limit)


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for _ in range(100):
        for app in children(desktop):
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.1)
    print(f"no application of process {pid} on the accessibility bus", file=sys.stderr)
    sys.exit(2)


def window(app, title):
    for _ in range(100):
        for w in children(app):
            if w is not None and w.name == title and w.getState().contains(pyatspi.STATE_SHOWING):
                return w
        time.sleep(0.1)
    failures.append(f"no window named {title!r} among {[w.name for w in children(app)]}")
    return None


def find(top, want_role, name=None):
    return [n for n, _ in walk(top) if role(n) == want_role and (name is None or n.name == name)]


def actions(node):
    try:
        a = node.queryAction()
        return [a.getName(i) for i in range(a.nActions)]
    except NotImplementedError:
        return []


def do_action(node, name):
    a = node.queryAction()
    for i in range(a.nActions):
        if a.getName(i).lower() == name.lower():
            a.doAction(i)
            return True
    return False


def named_fields(top, names):
    texts = [n.name for n in find(top, "text")]
    for name in names:
        expect(name in texts, f"no text field named {name!r} (fields: {texts})")
    for n, _ in walk(top):
        if role(n) in ("text", "push button", "check box", "list", "table", "tool bar", "menu item"):
            if n.getState().contains(pyatspi.STATE_VISIBLE) or role(n) != "menu item":
                expect(bool(n.name) or role(n) == "tool bar",
                       f"a {role(n)} without a name")
        if n.name and ("\r" in n.name or n.name.isdigit()):
            expect(False, f"{role(n)} named {n.name!r}")


def check_main(app):
    main = window(app, "タナボックス")
    if not main:
        return
    expect(role(main) == "frame", f"the main window is a {role(main)}")
    named_fields(main, ["絞り込み"])
    buttons = [n.name for n in find(main, "push button")] + \
              [n.name for n in find(main, "toggle button")] + \
              [n.name for n in find(main, "check box")]
    for name in ["新規作成します", "開きます", "大きいアイコン", "詳細"]:
        expect(name in buttons, f"no toolbar button named {name!r} (buttons: {buttons})")
    tables = find(main, "table", "登録データ")
    expect(len(tables) == 1, f"{len(tables)} tables named 登録データ")
    if tables:
        t = tables[0]
        heads = [t.getChildAtIndex(i) for i in range(3)]
        expect(all(role(h).endswith("column header") for h in heads),
               f"the table's first children are {[role(h) for h in heads]}")
        expect([h.name for h in heads] == ["タイトル", "ファイルの種類", "パス"],
               f"column headers {[h.name for h in heads]}")
        for h in heads:
            expect("press" in [a.lower() for a in actions(h)], f"header {h.name!r} has actions {actions(h)}")
        ti = t.queryTable()
        print(f"table {ti.nRows} x {ti.nColumns}, {t.childCount} children")
        expect(t.childCount == 3 + 3 * ti.nRows, f"{t.childCount} children for {ti.nRows} rows")
        if ti.nRows:
            row = [ti.getAccessibleAt(0, c).name for c in range(3)]
            expect(row[1] == "ファイル" and row[2].startswith("/"), f"the first row reads {row}")


def titles_of_table(t):
    ti = t.queryTable()
    return [ti.getAccessibleAt(r, 0).name for r in range(ti.nRows)]


def check_table_sort(app):
    main = window(app, "タナボックス")
    t = find(main, "table", "登録データ")[0] if main else None
    if not t:
        failures.append("no table")
        return
    before = titles_of_table(t)
    do_action(t.getChildAtIndex(0), "press")
    for _ in range(50):
        after = titles_of_table(t)
        if after == sorted(before):
            break
        time.sleep(0.1)
    print("titles before", before, "after", after)
    expect(after == sorted(before), f"press on タイトル gave {after}")


def check_icons(app, titles):
    main = window(app, "タナボックス")
    lists = find(main, "list", "登録データ") if main else []
    expect(len(lists) == 1, f"{len(lists)} lists named 登録データ")
    if not lists:
        return
    items = children(lists[0])
    print("items", [(role(i), i.name, i.description) for i in items])
    expect([i.name for i in items] == titles, f"items {[i.name for i in items]}, want {titles}")
    for i in items:
        expect(role(i) == "list item", f"item {i.name!r} is a {role(i)}")
        expect("/" in i.description, f"item {i.name!r} described as {i.description!r}")
    selected = [i.name for i in items if i.getState().contains(pyatspi.STATE_SELECTED)]
    focused = [i.name for i in items if i.getState().contains(pyatspi.STATE_FOCUSED)]
    print("selected", selected, "focused", focused)
    expect(focused == [] or focused == selected,
           f"focused {focused} is not the selected {selected}")


def check_dialog(app, title, fields, buttons):
    w = window(app, title)
    if not w:
        return
    expect(role(w) == "dialog", f"{title} is a {role(w)}")
    named_fields(w, fields)
    names = [n.name for n in find(w, "push button")]
    for b in buttons:
        expect(b in names, f"no button named {b!r} in {title} (buttons: {names})")


def check_help(app):
    w = window(app, "タナボックス ヘルプ")
    if w:
        expect(role(w) == "window" or role(w) == "frame", f"the help window is a {role(w)}")


def check_box(app, words):
    boxes = []
    for _ in range(100):
        boxes = [w for w in children(app) if w is not None and role(w) in ("alert", "dialog")
                 and w.getState().contains(pyatspi.STATE_SHOWING)]
        if boxes:
            break
        time.sleep(0.1)
    expect(len(boxes) == 1, f"{len(boxes)} message boxes")
    if not boxes:
        return
    labels = [n.name for n in find(boxes[0], "label")]
    print("message box labels", labels)
    expect(any(words in name for name in labels), f"no label holds {words!r}: {labels}")
    for name in labels + [boxes[0].description]:
        expect("\r" not in name, f"CR in {name!r}")
    buttons = [n.name for n in find(boxes[0], "push button")]
    expect(buttons == ["はい(&Y)", "いいえ(&N)"] or buttons == ["はい(Y)", "いいえ(N)"]
           or set(buttons) >= {"はい(Y)", "いいえ(N)"} or set(buttons) >= {"はい(&Y)", "いいえ(&N)"},
           f"buttons {buttons}")


def check_said(app, words):
    """A message box over the dialogs shows a label holding each of WORDS."""
    labels = []
    for _ in range(100):
        labels = [n.name for w in children(app) if w is not None
                  and role(w) in ("alert", "dialog") and w.getState().contains(pyatspi.STATE_SHOWING)
                  for n in find(w, "label")]
        if all(any(word in label for label in labels) for word in words):
            break
        time.sleep(0.1)
    print("labels", labels)
    for word in words:
        expect(any(word in label for label in labels), f"no label holds {word!r}: {labels}")


def dump(app):
    for n, d in walk(app):
        print("  " * d + f"{role(n)} {n.name!r} {n.description!r} [{n.childCount}]")


def main():
    pid, check, args = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    app = application(pid)
    if check == "dump":
        dump(app)
    elif check == "main":
        check_main(app)
    elif check == "table-sort":
        check_table_sort(app)
    elif check == "icons":
        check_icons(app, args)
    elif check == "editor":
        check_dialog(app, "登録エディタ", ["タイトル", "パス"], ["フォルダ...", "ファイル...", "OK"])
    elif check == "options":
        check_dialog(app, "ｵﾌﾟｼｮﾝ", ["ファイル名"], ["参照", "OK"])
    elif check == "box":
        check_box(app, args[0])
    elif check == "help":
        check_help(app)
    elif check == "said":
        check_said(app, args)
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    sys.exit(1 if failures else 0)


main()
