# What the tests' stand-ins on the session bus share: they print one JSON line per event on standard
# output, and serve one object under one name until standard input ends.
import json
import sys

from gi.repository import Gio, GLib


def say(value):
    print(json.dumps(value), flush=True)


def serve(name, path, xml, on_method, on_get_property=None, on_line=None):
    """Serves the interface of `xml` at `path` under `name`, says {"ready": true} once the name is
    owned, and hands each line of standard input to `on_line(connection, line)` until it ends."""
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    info = Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]
    connection.register_object(path, info, on_method, on_get_property, None)
    loop = GLib.MainLoop()

    def on_input(channel, condition):
        line = channel.readline()
        if not line:
            loop.quit()
            return False
        if on_line:
            on_line(connection, line)
        return True

    Gio.bus_own_name_on_connection(connection, name, Gio.BusNameOwnerFlags.NONE,
                                   lambda *_: say({"ready": True}), lambda *_: loop.quit())
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IO_IN | GLib.IO_HUP, on_input)
    loop.run()
