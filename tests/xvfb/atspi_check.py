"""What a screen reader reads of the program, over a real AT-SPI bus: the code window's code
(compared with oathtool) and seconds, and a name on every list, field and button of the main
window, the code window, the entry editor and the password window.
  atspi_check.py PROGRAM WORKDIR
Run by atspi_check.sh inside a D-Bus session on a virtual X server of its own."""
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

SECRET = "JBSWY3DPEHPK3PXP"
NAMED_ROLES = {pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
               pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_PUSH_BUTTON}


kavrin = None  # the program's process


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def wait_for(what, find, seconds=15):
    """find() until it answers something, for at most seconds."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if kavrin is not None and kavrin.poll() is not None:
            fail("the program ended (status %d) while waiting for %s" % (kavrin.returncode, what))
        try:
            found = find()
        except Exception:  # an object gone while it was read: the next round reads anew
            found = None
        if found:
            return found
        time.sleep(0.2)
    fail("waited %d s for %s" % (seconds, what))


def children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return []


def descendants(node):
    for child in children(node):
        if child is None:
            continue
        yield child
        yield from descendants(child)


def application(pid):
    for app in children(pyatspi.Registry.getDesktop(0)):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def window(pid, title):
    app = application(pid)
    for top in children(app) if app is not None else []:
        if top is not None and top.name == title and top.getState().contains(pyatspi.STATE_SHOWING):
            return top
    return None


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "80"] + list(names), check=True, timeout=10)


def check_named(top, title, at_least):
    """Every list, field and button of the window has a name; at_least lists names it must hold."""
    names = []
    for node in descendants(top):
        if node.getRole() not in NAMED_ROLES:
            continue
        if not node.name.strip():
            fail("in %s, a %s has no name" % (title, node.getRoleName()))
        names.append(node.name)
    for name in at_least:
        if name not in names:
            fail("in %s, no control is named %r (named: %s)" % (title, name, names))
    print("%s: %s" % (title, ", ".join(names)))


def oathtool(at):
    out = subprocess.run(["oathtool", "--totp", "-b", "--now", "@%d" % at, SECRET],
                         capture_output=True, text=True, check=True, timeout=10).stdout
    return out.strip()


def read_code(top):
    """The code window's name and description as the screen reader hears them."""
    for node in descendants(top):
        match = re.fullmatch(r"Example, code (\d{3}) (\d{3})", node.name)
        if match:
            return match.group(1) + match.group(2), node.description
    return None


def count_changes(pid, seconds=4):
    """The code window tells the screen reader of a change once a second (its seconds) and once
    a step (its code), never at each of its timer's ticks or paints."""
    counts = {"accessible-name": 0, "accessible-description": 0}

    def heard(event):
        try:
            if event.host_application.get_process_id() != pid:
                return
        except Exception:
            return
        for kind in counts:
            if event.type.endswith(kind):
                counts[kind] += 1

    start = time.time()
    pyatspi.Registry.registerEventListener(heard, "object:property-change:accessible-name",
                                           "object:property-change:accessible-description")
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() and False)
    pyatspi.Registry.start()
    end = time.time()
    pyatspi.Registry.deregisterEventListener(heard, "object:property-change:accessible-name",
                                             "object:property-change:accessible-description")
    steps = int(end) // 30 - int(start) // 30  # step boundaries crossed while listening
    ticks = int(end) - int(start)  # seconds turned while listening
    print("while listening %.1f s: %d name and %d description changes" %
          (end - start, counts["accessible-name"], counts["accessible-description"]))
    if counts["accessible-description"] < ticks - 1 or counts["accessible-description"] > ticks + 1:
        fail("%d description changes in %d seconds" % (counts["accessible-description"], ticks))
    if counts["accessible-name"] > steps:
        fail("%d name changes across %d steps" % (counts["accessible-name"], steps))


def main():
    program, work = sys.argv[1], sys.argv[2]
    with open(os.path.join(work, "totp.txt"), "w") as f:
        f.write("Example:%s\nSecond:GEZDGNBVGY3TQOJQ\n" % SECRET)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    env.pop("QT_QPA_PLATFORM", None)
    global kavrin
    kavrin = subprocess.Popen([program, "totp.txt"], cwd=work, env=env)
    try:
        run(kavrin.pid)
    finally:
        kavrin.kill()
        kavrin.wait(timeout=10)


def run(pid):
    main_window = wait_for("the main window on the bus", lambda: window(pid, "KAVRIN"))
    check_named(main_window, "the main window", ["Accounts"])

    # Enter on the first account: the code window.
    key("Home", "Return")
    code_window = wait_for("the code window", lambda: window(pid, "TOTP"))
    check_named(code_window, "the code window", ["OK", "Cancel"])
    # The step may turn between the read and oathtool: the code is one of the two it spans.
    before = int(time.time())
    code, description = wait_for("the code read through accessibility", lambda: read_code(code_window))
    after = int(time.time())
    expected = {oathtool(before), oathtool(after)}
    if code not in expected:
        fail("the screen reader reads %s, oathtool says %s" % (code, " or ".join(sorted(expected))))
    # The next code follows in the red part of the step, the clock's warning where the kernel
    # calls the clock unsynchronised.
    seconds = re.fullmatch(r"\d+ s remaining(, next (\d{3}) (\d{3}))?"
                           r"(\. Clock not synchronised: codes may be refused)?", description)
    if not seconds:
        fail("the code window's description is %r, not its seconds" % description)
    if seconds.group(1):
        next_code = seconds.group(2) + seconds.group(3)
        expected_next = {oathtool(before + 30), oathtool(after + 30)}
        if next_code not in expected_next:
            fail("the screen reader reads the next code %s, oathtool says %s" %
                 (next_code, " or ".join(sorted(expected_next))))
    # The seconds follow the clock: a later description differs from this one.
    wait_for("the seconds to change", lambda: read_code(code_window)[1] != description, 5)
    print("code window: code %s as oathtool, %s" % (code, description))
    count_changes(pid)
    key("Escape")
    wait_for("the code window to close", lambda: window(pid, "TOTP") is None)

    # F2: the entry editor, its fields named by their painted labels.
    key("F2")
    editor = wait_for("the entry editor", lambda: window(pid, "Edit entry"))
    check_named(editor, "the entry editor", ["Name:", "Secret:", "Digits:", "OK", "Cancel"])
    key("Escape")
    wait_for("the editor to close", lambda: window(pid, "Edit entry") is None)

    # File > Password...: the password window.
    key("alt+f")
    time.sleep(0.5)
    key("p")
    password = wait_for("the password window", lambda: window(pid, "New master password"))
    check_named(password, "the password window", ["Password:", "Repeat:", "OK", "Cancel"])
    key("Escape")
    print("PASS")


if __name__ == "__main__":
    main()
