#!/usr/bin/python3
# A GTK 3 window with one text view, run by the typing tests as another program that a long text
# is typed into, on whichever display GDK_BACKEND and the environment name. Its argument: a file,
# written (whole, through a temporary file) once the text view has the focus and again after the
# changes that each pass of GTK's main loop made.
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

path = sys.argv[1]
pending = False


def save():
    global pending
    pending = False
    buffer = view.get_buffer()
    text = buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)
    temporary = path + ".new"
    with open(temporary, "w", encoding="utf-8") as out:
        out.write(text)
    os.replace(temporary, path)
    return False


def changed(_buffer):
    global pending
    if not pending:
        pending = True
        GLib.idle_add(save, priority=GLib.PRIORITY_LOW)


def focused(_widget, _event):
    if not os.path.exists(path):
        save()
    return False


window = Gtk.Window(title="Corvane GTK text view probe")
window.set_default_size(640, 400)
window.connect("destroy", Gtk.main_quit)
view = Gtk.TextView()
view.get_buffer().connect("changed", changed)
view.connect("focus-in-event", focused)
scrolled = Gtk.ScrolledWindow()
scrolled.add(view)
window.add(scrolled)
window.show_all()
view.grab_focus()
Gtk.main()
