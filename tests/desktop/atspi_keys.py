# Tapora's windows as a screen reader sees them over AT-SPI:
#   atspi_keys.py APPLICATION ACTION...
# carries out each ACTION in turn on APPLICATION's accessibles (waiting up to
# a minute, on a loaded machine, for what it looks for), one line of output
# each. On the accessible "Tapora keyboard":
#   names          the names of its children, separated by tabs
#   role:NAME      the role of the child NAME
#   press:NAME     runs the child's first action; prints "pressed NAME"
#   checked:NAME   waits up to a minute for NAME to be checked; prints
#                  "NAME checked" or "NAME unchecked"
#   shown:NAME     waits up to a minute for a child NAME (a key or an
#                  advisory line); prints "NAME shown" or "NAME not shown"
#   gone:NAME      waits up to a minute for no child NAME; prints "NAME gone"
#                  or "NAME still shown"
# On a window:
#   icon:TITLE     "TITLE has an icon" when the window titled TITLE shows an
#                  image, else "TITLE has no icon"
# Exits 1 when what an action names is not found.
import sys
import time

import pyatspi


def find(application, name):
    for _ in range(600):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None or app.name != application:
                continue
            found = pyatspi.findDescendant(app, lambda node: node is not None and node.name == name)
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


def has_child(keyboard, name):
    return any(node is not None and node.name == name for node in keyboard)


def wait_for_child(keyboard, name, shown):
    deadline = time.time() + 60
    while has_child(keyboard, name) != shown and time.time() < deadline:
        time.sleep(0.05)
    return has_child(keyboard, name)


def is_checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def main():
    keyboard = None
    for action in sys.argv[2:]:
        verb, _, name = action.partition(":")
        if verb == "icon":
            window = find(sys.argv[1], name)
            if window is None:
                print("no window " + name)
                return 1
            image = pyatspi.findDescendant(window, lambda node: node is not None and node.getRoleName() == "image")
            print(name + (" has an icon" if image is not None else " has no icon"))
            sys.stdout.flush()
            continue
        if keyboard is None:
            keyboard = find(sys.argv[1], "Tapora keyboard")
            if keyboard is None:
                print("no keyboard")
                return 1
        if verb == "names":
            print("\t".join(node.name for node in keyboard if node is not None))
        elif verb == "role":
            print(child(keyboard, name).getRoleName())
        elif verb == "press":
            child(keyboard, name).queryAction().doAction(0)
            print("pressed " + name)
        elif verb == "checked":
            node = child(keyboard, name)
            deadline = time.time() + 60
            while not is_checked(node) and time.time() < deadline:
                time.sleep(0.05)
            print(name + (" checked" if is_checked(node) else " unchecked"))
        elif verb == "shown":
            print(name + (" shown" if wait_for_child(keyboard, name, True) else " not shown"))
        elif verb == "gone":
            print(name + (" still shown" if wait_for_child(keyboard, name, False) else " gone"))
        sys.stdout.flush()
    return 0


sys.exit(main())
