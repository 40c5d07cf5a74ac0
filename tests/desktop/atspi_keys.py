# The keyboard as a screen reader sees it over AT-SPI:
#   atspi_keys.py APPLICATION ACTION...
# finds the accessible "Tapora keyboard" of APPLICATION (waiting up to ten
# seconds for it) and carries out each ACTION in turn, one line of output each:
#   names          the names of its children, separated by tabs
#   role:NAME      the role of the child NAME
#   press:NAME     runs the child's first action; prints "pressed NAME"
#   checked:NAME   waits up to five seconds for NAME to be checked; prints
#                  "NAME checked" or "NAME unchecked"
# Exits 1 when the keyboard or a named child is not found.
import sys
import time

import pyatspi


def find_keyboard(application):
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None or app.name != application:
                continue
            found = pyatspi.findDescendant(app, lambda node: node is not None and node.name == "Tapora keyboard")
            if found is not None:
                return found
        time.sleep(0.1)
    return None


def child(keyboard, name):
    for node in keyboard:
        if node is not None and node.name == name:
            return node
    print("no child " + name)
    sys.exit(1)


def is_checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def main():
    keyboard = find_keyboard(sys.argv[1])
    if keyboard is None:
        print("no keyboard")
        return 1
    for action in sys.argv[2:]:
        verb, _, name = action.partition(":")
        if verb == "names":
            print("\t".join(node.name for node in keyboard if node is not None))
        elif verb == "role":
            print(child(keyboard, name).getRoleName())
        elif verb == "press":
            child(keyboard, name).queryAction().doAction(0)
            print("pressed " + name)
        elif verb == "checked":
            node = child(keyboard, name)
            deadline = time.time() + 5
            while not is_checked(node) and time.time() < deadline:
                time.sleep(0.05)
            print(name + (" checked" if is_checked(node) else " unchecked"))
        sys.stdout.flush()
    return 0


sys.exit(main())
