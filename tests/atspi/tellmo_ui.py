#!/usr/bin/python3
"""Starts the tellmo program and drives it through the accessibility bus.

Run it inside a private session bus (dbus-run-session) on an X display
without a window manager (Xvfb):

  tellmo_ui.py PROGRAM copy-run --books N --card ROOT --mark TITLE...
               --answer QUESTION ANSWER [--books-left TITLE...]
               [--columns CAPTION...] [--heard FILE]
      waits for the window, the N books and the card's button; lists every
      showing control without a name (main window, settings dialog, the
      questions); checks that the book list shows just the named columns and
      that every cell carries its book's mark; unmarks every book, marks the
      named ones (the first by a click, the second from the keyboard: arrows
      and Space, any others with the "toggle" action of their rows); presses
      "Starta", answers each question (its text must match) and waits until
      the copied books have left the list; writes what a screen reader was
      told from the marking on (text changes, marks, focus) to FILE, a JSON
      object per line;
  tellmo_ui.py - listen --out FILE --pid PID
      records those events of the process PID in FILE until terminated;
  tellmo_ui.py PROGRAM keys --books N --card ROOT --question TEXT
      the main job by keyboard alone: Escape closes the settings dialog and
      the question, then Ctrl+G, Enter on the question, and the run must end
      with the keyboard focus on a book in the list;
  tellmo_ui.py PROGRAM screenshot --books N --cards N --out FILE.png [--scale F] [--card-contents]
      waits until the books and the card buttons are shown and the splash
      window has gone, and saves the main window (ImageMagick's import).

The program is started with accessibility on and ended at the end. The exit
status is 0 when every step worked; otherwise the reason is printed with the
program's tree of showing objects.
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

import pyatspi

APP_TITLE = "Tellmo Vuzoruzize"
# The title column's caption and the all-cards button's name, in Swedish and
# in English (the screenshots are taken in both languages).
TITLE_CAPTIONS = ("Titel", "Title")
ALL_CARDS = ("Alla", "All")
WAIT = 30.0  # seconds for anything the program does by itself

# Controls a user operates: each one that is showing needs a name.
INTERACTIVE_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_PUSH_BUTTON_MENU, pyatspi.ROLE_TOGGLE_BUTTON,
    pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM,
    pyatspi.ROLE_MENU, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_LINK,
    pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TREE,
}

# Roles whose children are data rather than controls: the walk does not go
# into them (a book's cells are read on their own).
DATA_ROLES = {pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TREE,
              pyatspi.ROLE_TREE_TABLE}

KEY_UP, KEY_DOWN, KEY_SPACE, KEY_RETURN, KEY_ESCAPE, KEY_G, KEY_I = 0xff52, 0xff54, 0x20, 0xff0d, 0xff1b, 0x67, 0x69
CONTROL_MASK = 1 << 2

# What a screen reader hears of a run: text changes, marks and the focus.
HEARD_EVENTS = ("object:text-changed:insert", "object:property-change:accessible-name",
                "object:property-change:accessible-description",
                "object:property-change:accessible-value", "object:state-changed:checked", "focus:")
ANSWERS = {"ja": ("Ja", "Yes"), "nej": ("Nej", "No"), "avbryt": ("Avbryt", "Cancel")}


class Failure(Exception):
    pass


def log(text):
    print(text, flush=True)


def wait_for(what, probe, timeout=WAIT):
    """Polls `probe` until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            result = probe()
            if result:
                return result
        except Failure:
            raise
        except Exception as error:  # the tree changes while it is read
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise Failure(f"{what}: not within {timeout:.0f} s{detail}")
        time.sleep(0.1)


# --- reading the tree ------------------------------------------------------------------------

def has_state(acc, state):
    return acc.getState().contains(state)


def showing(acc):
    try:
        return has_state(acc, pyatspi.STATE_SHOWING)
    except Exception:  # gone
        return False


def children(acc):
    try:
        return [c for c in acc if c is not None]
    except Exception:
        return []


def walk(acc, into_data=False):
    """The showing objects from `acc` down, depth first."""
    if acc is None or not showing(acc):
        return
    yield acc
    if not into_data and acc.getRole() in DATA_ROLES:
        return
    for child in children(acc):
        yield from walk(child, into_data)


def describe(acc):
    try:
        return f"{acc.getRoleName()} '{acc.name}'"
    except Exception as error:
        return f"<gone: {error}>"


def path_of(acc):
    parts = []
    while acc is not None and acc.getRole() != pyatspi.ROLE_APPLICATION:
        parts.append(describe(acc))
        acc = acc.parent
    return " / ".join(reversed(parts))


def dump(acc, depth=0, out=None):
    """The showing part of the tree, one indented line per object."""
    out = [] if out is None else out
    labels = ((pyatspi.STATE_ENABLED, "enabled"), (pyatspi.STATE_CHECKED, "checked"),
              (pyatspi.STATE_FOCUSED, "focused"))
    states = [label for state, label in labels if has_state(acc, state)]
    out.append("  " * depth + f"{describe(acc)} [{' '.join(states)}]")
    for child in children(acc):
        if showing(child):
            dump(child, depth + 1, out)
    return out


def find(root, role, name):
    for acc in walk(root):
        if acc.getRole() == role and acc.name == name:
            return acc
    return None


def find_button(root, name):
    button = find(root, pyatspi.ROLE_PUSH_BUTTON, name)
    if button is None:
        raise Failure(f"no button '{name}' in {describe(root)}")
    return button


def unnamed_controls(root):
    """Every showing control from `root` down that has no name to read out."""
    return [path_of(acc) for acc in walk(root)
            if acc.getRole() in INTERACTIVE_ROLES and not acc.name.strip()]


def enabled(acc):
    return has_state(acc, pyatspi.STATE_ENABLED)


# --- acting -----------------------------------------------------------------------------------

def action_names(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def do_action(acc, name):
    offered = action_names(acc)
    if name not in offered:
        raise Failure(f"{describe(acc)} has no action '{name}' (only {offered})")
    acc.queryAction().doAction(offered.index(name))


def press_in_background(acc, name="Press"):
    """Presses a button whose command opens a modal window: the call returns
    only when that window has closed, so it runs on a thread of its own
    while this one goes on. A reply that never comes is no failure."""
    thread = threading.Thread(target=lambda: _quietly(do_action, acc, name), daemon=True)
    thread.start()
    return thread


def _quietly(function, *args):
    try:
        function(*args)
    except Exception:
        pass


def key(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


def ctrl_key(keysym):
    pyatspi.Registry.generateKeyboardEvent(CONTROL_MASK, None, pyatspi.KEY_LOCKMODIFIERS)
    try:
        key(keysym)
    finally:
        pyatspi.Registry.generateKeyboardEvent(CONTROL_MASK, None, pyatspi.KEY_UNLOCKMODIFIERS)


def point_at(acc):
    """Moves the pointer over `acc`: without a window manager the keyboard
    goes to the window under the pointer."""
    x, y, width, height = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(x + width // 2, y + height // 2, "abs")


def click(acc):
    x, y, width, height = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(x + width // 2, y + height // 2, "b1c")


# --- the program --------------------------------------------------------------------------------

class Program:
    """The running program and its application object on the accessibility bus."""

    def __init__(self, path):
        env = dict(os.environ)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_QPA_PLATFORM"] = "xcb"
        # The program's own output (the web engine's is long) is shown only
        # when something fails.
        self.output = tempfile.TemporaryFile()
        self.process = subprocess.Popen([path], env=env, stdout=self.output, stderr=subprocess.STDOUT)
        self.app = None

    def application(self):
        if self.app is None:
            self.app = wait_for("the program on the accessibility bus", self._find_application)
        return self.app

    def _find_application(self):
        if self.process.poll() is not None:
            raise Failure(f"the program ended with status {self.process.returncode}")
        for app in children(pyatspi.Registry.getDesktop(0)):
            if app.get_process_id() == self.process.pid:
                return app
        return None

    def windows(self):
        if self.process.poll() is not None:
            raise Failure(f"the program ended with status {self.process.returncode}")
        return [w for w in children(self.application()) if showing(w)]

    def main_window(self):
        def probe():
            for window in self.windows():
                if window.getRole() == pyatspi.ROLE_FRAME and window.name == APP_TITLE:
                    return window
            return None
        return wait_for("the main window", probe)

    def dialog(self):
        """The question, message or dialog window that is showing, if any."""
        for window in self.windows():
            if window.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG):
                return window
        return None

    def end(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def output_tail(self, lines=40):
        self.output.seek(0)
        return "\n".join(self.output.read().decode(errors="replace").splitlines()[-lines:])

    def tree(self):
        try:
            return "\n".join(dump(self.app)) if self.app is not None else "(the program never showed up)"
        except Exception as error:
            return f"(no tree: {error})"


def dialog_text(box):
    return " | ".join(acc.name for acc in walk(box) if acc.getRole() == pyatspi.ROLE_LABEL and acc.name)


# --- the book list -------------------------------------------------------------------------------

class BookList:
    """The book grid: one row per book, the mark on the title cell."""

    def __init__(self, window):
        self.table = wait_for("the book list", lambda: next(
            (acc for acc in walk(window) if acc.getRole() == pyatspi.ROLE_TABLE), None))

    def _title_column(self, t):
        for column in range(t.nColumns):
            header = t.getColumnHeader(column)
            if header is not None and header.name in TITLE_CAPTIONS:
                return column
        raise Failure("the book list has no column 'Titel'")

    def rows(self):
        """{title: (row, title cell)}."""
        t = self.table.queryTable()
        column = self._title_column(t)
        rows = {}
        for row in range(t.nRows):
            cell = t.getAccessibleAt(row, column)
            if cell is not None:
                rows[cell.name] = (row, cell)
        return rows

    def titles(self):
        return sorted(self.rows())

    def marked(self):
        return sorted(title for title, (_, cell) in self.rows().items() if has_state(cell, pyatspi.STATE_CHECKED))

    def current_row(self):
        """The row of the cell that has the keyboard focus, None for none."""
        t = self.table.queryTable()
        for row in range(t.nRows):
            for column in range(t.nColumns):
                cell = t.getAccessibleAt(row, column)
                if cell is not None and has_state(cell, pyatspi.STATE_FOCUSED):
                    return row
        return None

    def _current_row_list(self):
        row = self.current_row()
        return None if row is None else [row]

    def toggle_by_click(self, title):
        before = self.marked()
        log(f"clicking '{title}'")
        click(self._cell(title))
        wait_for(f"a click to toggle the mark of '{title}'", lambda: self.marked() != before, 10)

    def toggle_by_keyboard(self, title):
        """Moves the current row to the book with the arrow keys, then Space."""
        self._cell(title)
        target = self.rows()[title][0]
        while True:
            current = wait_for("a current row in the book list (keyboard focus)", self._current_row_list, 10)[0]
            if current == target:
                break
            log(f"current row {current}, pressing {'Down' if current < target else 'Up'}")
            key(KEY_DOWN if current < target else KEY_UP)
            # Each press moves one row nearer; a key that does nothing fails here.
            wait_for(f"the arrow key to move from row {current} towards row {target}",
                     lambda c=current: self.current_row() not in (None, c), 10)
        log(f"row {target} ('{title}') is the current row")
        before = self.marked()
        key(KEY_SPACE)
        wait_for(f"Space to toggle the mark of '{title}'", lambda: self.marked() != before, 10)

    def toggle_by_action(self, title):
        before = self.marked()
        t = self.table.queryTable()
        row = self.rows()[title][0]
        cells = [t.getAccessibleAt(row, c) for c in range(t.nColumns)]
        holder = [c for c in cells if c is not None and "toggle" in action_names(c)]
        if len(holder) != 1:
            raise Failure(f"row {row} has {len(holder)} cells offering 'toggle', wanted one")
        log(f"toggling '{title}' with the 'toggle' action of its {describe(holder[0])} cell")
        do_action(holder[0], "toggle")
        wait_for(f"the action to toggle the mark of '{title}'", lambda: self.marked() != before, 10)

    def check_columns(self, captions):
        """Only the named columns, in order, each with its header; one cell
        of each row of a book that can be marked offers the action "toggle"
        (so Orca takes it as a check box and says checked or not checked,
        once per row); every cell agrees with its row on the mark and carries
        the book's description."""
        t = self.table.queryTable()
        shown = [t.getColumnHeader(c).name if t.getColumnHeader(c) is not None else "" for c in range(t.nColumns)]
        if shown != captions:
            raise Failure(f"the book list shows the columns {shown}, wanted {captions}")
        for row in range(t.nRows):
            marks = set()
            toggles = 0
            for column in range(t.nColumns):
                cell = t.getAccessibleAt(row, column)
                if cell is None:
                    raise Failure(f"no cell {row},{column}")
                toggles += "toggle" in action_names(cell)
                marks.add(has_state(cell, pyatspi.STATE_CHECKED))
                if not cell.description:
                    raise Failure(f"cell {row},{column} ({describe(cell)}) has no description")
            if len(marks) != 1:
                raise Failure(f"the cells of row {row} disagree about its mark")
            if toggles != 1:
                raise Failure(f"row {row} has {toggles} cells offering 'toggle', wanted one")
        log(f"the book list shows {shown}; one cell a row offers 'toggle', every cell carries its row's mark")

    def _cell(self, title):
        rows = self.rows()
        if title not in rows:
            raise Failure(f"no book '{title}' in the list ({', '.join(sorted(rows))})")
        return rows[title][1]


# A card's button has a menu: Qt 6.8 says so in its role, Qt 6.4 does not.
CARD_BUTTON_ROLES = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_PUSH_BUTTON_MENU}


def card_buttons(window):
    """A card's button is named after the card and described by its root."""
    return [b for b in walk(window) if b.getRole() in CARD_BUTTON_ROLES and
            b.description.startswith("/") and b.name not in ALL_CARDS]


class Listener:
    """What a screen reader would be told by the program, recorded by a
    process of its own (events arrive only through a main loop) into a file."""

    def __init__(self, path, pid):
        self.path = path
        self.process = subprocess.Popen([sys.executable, os.path.abspath(__file__), "-", "listen", "--out", path,
                                         "--pid", str(pid)])
        wait_for("the listener", lambda: os.path.exists(path) and "ready" in open(path).read(), 10)
        time.sleep(1.0)  # the program learns of the new listener and starts sending

    def wait_until_quiet(self, seconds=1.0):
        """Waits until the listener has written nothing for `seconds`: it has
        caught up with what the program told before."""
        def quiet():
            size = os.path.getsize(self.path)
            time.sleep(seconds)
            return os.path.getsize(self.path) == size
        wait_for("the listener to catch up", quiet, WAIT)

    def stop(self):
        time.sleep(1.0)  # the last events on their way
        self.process.terminate()
        self.process.wait(10)


def listen(args):
    """Runs until terminated, appending each event of the program as a line."""
    out = open(args.out, "w", buffering=1)

    def on_event(event):
        try:
            source = event.source
            if source.get_process_id() != args.pid:
                return
            # As few questions to the program as will do: each one lets the
            # program move on before the next event is read.
            record = {"type": event.type, "name": source.name, "detail1": event.detail1}
            if event.type.startswith("object:text-changed"):
                record["text"] = event.any_data  # the text itself: no later reading can miss it
            elif event.type.endswith("accessible-description"):
                record["description"] = source.description
            elif event.type.endswith("accessible-value"):
                record["value"] = source.queryValue().currentValue
            record["role"] = source.getRoleName()
        except Exception:  # the source went away
            return
        out.write(json.dumps(record, ensure_ascii=False) + "\n")

    pyatspi.Registry.registerEventListener(on_event, *HEARD_EVENTS)
    out.write(json.dumps({"type": "ready"}) + "\n")
    pyatspi.Registry.start()


def wait_for_start(program, books):
    window = program.main_window()
    book_list = BookList(window)
    wait_for(f"{books} books in the list", lambda: len(book_list.rows()) == books)
    # The splash window lies over the main window for its first seconds.
    wait_for("the splash window to close", lambda: len(program.windows()) == 1)
    return window, book_list


# --- commands -------------------------------------------------------------------------------------

def copy_run(program, args):
    window, books = wait_for_start(program, args.books)
    wait_for(f"the button of the card {args.card}",
             lambda: any(b.description == args.card for b in card_buttons(window)))
    log(f"shown: {books.titles()} and the card {args.card}")
    unnamed = {"main window": unnamed_controls(window)}

    thread = press_in_background(find_button(window, "Inställningar"))
    settings = wait_for("the settings dialog", program.dialog)
    unnamed["settings dialog"] = unnamed_controls(settings)
    do_action(find_button(settings, "Avbryt"), "Press")
    wait_for("the settings dialog to close", lambda: not showing(settings))
    thread.join(WAIT)

    if args.columns:
        books.check_columns(args.columns)
    listener = Listener(args.heard, program.process.pid) if args.heard else None

    go = find_button(window, "Starta")
    do_action(find_button(window, "Avmarkera alla böcker"), "Press")
    wait_for("every book unmarked", lambda: not books.marked())
    wait_for("'Starta' disabled while no book is marked", lambda: not enabled(go))

    for i, title in enumerate(args.mark):
        if i == 0:
            books.toggle_by_click(title)
        elif i == 1:
            books.toggle_by_keyboard(title)
        else:
            books.toggle_by_action(title)
    if books.marked() != sorted(args.mark):
        raise Failure(f"marked {books.marked()}, wanted {sorted(args.mark)}")
    wait_for("'Starta' enabled", lambda: enabled(go))
    log(f"marked {books.marked()}; pressing 'Starta'")
    if listener:
        listener.wait_until_quiet()

    press_in_background(go)
    for question, answer in args.answer:
        box = wait_for(f"the question '{question}'", program.dialog)
        text = dialog_text(box)
        if question not in text:
            raise Failure(f"asked '{text}', expected '{question}'")
        unnamed[f"question '{question}'"] = unnamed_controls(box)
        names = ANSWERS[answer.lower()]
        button = next((b for b in walk(box) if b.getRole() == pyatspi.ROLE_PUSH_BUTTON and b.name in names), None)
        if button is None:
            raise Failure(f"no button {names} in the question '{text}'")
        log(f"answering '{button.name}' to '{text}'")
        do_action(button, "Press")
        wait_for("the question to close", lambda b=box: not showing(b))

    left = sorted(args.books_left)

    def finished():
        box = program.dialog()
        if box is not None:
            raise Failure(f"a message during the run: '{dialog_text(box)}'")
        return books.titles() == left and not books.marked()
    wait_for(f"the run to end with {left} left in the list", finished)
    log(f"the run ended; left in the list: {books.titles()}")
    if listener:
        listener.stop()
    unnamed["main window after the run"] = unnamed_controls(window)

    offenders = [f"{where}: {path}" for where, paths in unnamed.items() for path in paths]
    if offenders:
        raise Failure("showing controls without an accessible name:\n  " + "\n  ".join(offenders))


def give_focus(window):
    """Does the window manager's part, which this bare X server lacks: the
    window shown or returned to gets the keyboard. A click on a text of the
    window (a dialog's message, the book list's title header) changes nothing
    else."""
    target = None
    for acc in walk(window):
        if acc.getRole() == pyatspi.ROLE_TABLE:
            target = acc.queryTable().getColumnHeader(0)
            break
        if acc.getRole() == pyatspi.ROLE_LABEL and acc.name:
            target = acc
            break
    if target is None:
        raise Failure(f"nothing in {describe(window)} to click on harmlessly")
    click(target)
    wait_for(f"{describe(window)} to become active", lambda: has_state(window, pyatspi.STATE_ACTIVE), 10)


def keys(program, args):
    window, books = wait_for_start(program, args.books)
    wait_for(f"the button of the card {args.card}",
             lambda: any(b.description == args.card for b in card_buttons(window)))
    give_focus(window)
    wait_for("the keyboard focus on a book at the start", lambda: books.current_row() is not None, 10)
    go = find_button(window, "Starta")
    wait_for("'Starta' enabled", lambda: enabled(go))

    # Escape closes every dialog of the way: the settings and the question.
    thread = press_in_background(find_button(window, "Inställningar"))
    settings = wait_for("the settings dialog", program.dialog)
    give_focus(settings)
    key(KEY_ESCAPE)
    wait_for("Escape to close the settings dialog", lambda: not showing(settings), 10)
    thread.join(WAIT)
    give_focus(window)
    ctrl_key(KEY_G)
    box = wait_for("Ctrl+G to ask the question", program.dialog, 10)
    if args.question not in dialog_text(box):
        raise Failure(f"asked '{dialog_text(box)}', expected '{args.question}'")
    give_focus(box)
    key(KEY_ESCAPE)
    wait_for("Escape to close the question", lambda: not showing(box), 10)
    time.sleep(0.5)
    if program.dialog() is not None or len(books.rows()) != args.books:
        raise Failure("Escape on the question did more than close it")
    log("Escape closed the settings dialog and the question; nothing was copied")

    # The main job: three keys.
    give_focus(window)
    wait_for("the keyboard focus back on a book", lambda: books.current_row() is not None, 10)
    ctrl_key(KEY_G)
    box = wait_for("Ctrl+G to ask the question", program.dialog, 10)
    log(f"Ctrl+G asked '{dialog_text(box)}'; pressing Enter")
    give_focus(box)
    key(KEY_RETURN)
    wait_for("Enter to answer the question", lambda: not showing(box), 10)

    def finished():
        box = program.dialog()
        if box is not None:
            raise Failure(f"a message during the run: '{dialog_text(box)}'")
        return not books.rows() or (not books.marked() and len(books.rows()) < args.books)
    wait_for("the run to end", finished, WAIT * 2)
    give_focus(window)
    if books.rows():
        wait_for("the keyboard focus on a book after the run", lambda: books.current_row() is not None, 10)
        log(f"the run ended with the focus on row {books.current_row()} of the book list")
    else:
        log("the run ended and the list is empty")


def screenshot(program, args):
    window, _ = wait_for_start(program, args.books)
    wait_for(f"{args.cards} card buttons",
             lambda: len(card_buttons(window)) == args.cards and
             (args.cards < 2 or any(b.name in ALL_CARDS for b in walk(window) if b.getRole() in CARD_BUTTON_ROLES)))
    time.sleep(0.5)  # the repaint after the splash window went
    shown, what = window, "the main window"
    if args.card_contents:
        # The card's contents window, opened by its key.
        give_focus(window)
        ctrl_key(KEY_I)
        shown = wait_for("the card's contents window", program.dialog)
        what = "the card's contents window"
        time.sleep(0.5)
    # The accessibility bus gives the extents in the program's own pixels,
    # which QT_SCALE_FACTOR makes that many screen pixels.
    x, y, width, height = (round(v * args.scale)
                           for v in shown.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))
    subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                    "-define", "png:compression-level=9", args.out], check=True)
    log(f"saved {args.out}: {what}, {width}x{height}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    sub = parser.add_subparsers(dest="command", required=True)
    run = sub.add_parser("copy-run")
    run.add_argument("--books", type=int, required=True, help="books listed at the start")
    run.add_argument("--card", required=True, help="the card's root folder")
    run.add_argument("--mark", nargs="+", required=True, help="titles of the books to mark")
    run.add_argument("--answer", nargs=2, action="append", default=[], metavar=("QUESTION", "ANSWER"),
                     help="a question expected after 'Starta' and its answer (Ja, Nej, Avbryt)")
    run.add_argument("--books-left", nargs="*", default=[], help="titles listed after the run")
    run.add_argument("--columns", nargs="*", default=[], help="the captions of the book list's columns")
    run.add_argument("--heard", help="a file for what a screen reader is told from the marking on")
    by_keys = sub.add_parser("keys")
    by_keys.add_argument("--books", type=int, required=True)
    by_keys.add_argument("--card", required=True)
    by_keys.add_argument("--question", required=True)
    listener = sub.add_parser("listen")
    listener.add_argument("--out", required=True)
    listener.add_argument("--pid", type=int, required=True)
    shot = sub.add_parser("screenshot")
    shot.add_argument("--books", type=int, required=True)
    shot.add_argument("--cards", type=int, default=1)
    shot.add_argument("--out", required=True)
    shot.add_argument("--scale", type=float, default=1.0, help="the program's QT_SCALE_FACTOR")
    shot.add_argument("--card-contents", action="store_true", help="the card's contents window instead")
    args = parser.parse_args()
    if args.command == "listen":
        listen(args)
        return 0

    program = Program(args.program)
    try:
        program.application()
        {"copy-run": copy_run, "keys": keys, "screenshot": screenshot}[args.command](program, args)
        return 0
    except Failure as failure:
        log(f"FAILED: {failure}")
        log("The program's showing objects:\n" + program.tree())
        program.end()
        log("The program's output, last lines:\n" + program.output_tail())
        return 1
    finally:
        program.end()


if __name__ == "__main__":
    sys.exit(main())
