# A GTK 3 application of text fields, as the desktop host meets them over
# AT-SPI: the window "Text fields" holds, in the order Tab follows, an entry
# with "hello world", a password entry with "secret", a spin button with 42
# and a button. The entry has the focus at the start, and every field keeps
# its caret where it was when the focus comes back (at the end at first).
import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def main():
    # A field that takes the focus selects nothing: its caret stays put.
    Gtk.Settings.get_default().set_property("gtk-entry-select-on-focus", False)
    window = Gtk.Window(title="Text fields")
    window.connect("destroy", Gtk.main_quit)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=4)
    entry = Gtk.Entry(text="hello world")
    password = Gtk.Entry(text="secret", visibility=False)
    number = Gtk.SpinButton.new_with_range(0, 100, 1)
    number.set_value(42)
    button = Gtk.Button(label="Button")
    for widget in (entry, password, number, button):
        box.pack_start(widget, False, False, 0)
        if isinstance(widget, Gtk.Entry):
            widget.set_position(-1)
    window.add(box)
    window.show_all()
    entry.grab_focus()
    Gtk.main()


main()
