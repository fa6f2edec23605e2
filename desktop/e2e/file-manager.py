#!/usr/bin/python3
# A file manager on the session bus for the tests (org.freedesktop.FileManager1): prints one JSON line
# per event on standard output ({"ready": true}, then {"show_items": [uri, ...]}); ends with standard
# input.
import json
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.FileManager1"
PATH = "/org/freedesktop/FileManager1"
XML = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems"><arg type="as" name="uris" direction="in"/><arg type="s" name="startup_id" direction="in"/></method>
    <method name="ShowFolders"><arg type="as" name="uris" direction="in"/><arg type="s" name="startup_id" direction="in"/></method>
  </interface>
</node>
"""


def say(value):
    print(json.dumps(value), flush=True)


def on_method(connection, sender, path, interface, name, parameters, invocation):
    uris, _startup = parameters.unpack()
    say({"show_items" if name == "ShowItems" else "show_folders": uris})
    invocation.return_value(None)


def on_input(channel, condition):
    if not channel.readline():
        loop.quit()
        return False
    return True


connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
connection.register_object(PATH, info, on_method, None, None)
loop = GLib.MainLoop()
Gio.bus_own_name_on_connection(connection, NAME, Gio.BusNameOwnerFlags.NONE,
                               lambda *_: say({"ready": True}), lambda *_: loop.quit())
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, on_input)
loop.run()
