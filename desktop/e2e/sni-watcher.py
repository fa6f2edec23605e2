#!/usr/bin/python3
# A StatusNotifierWatcher on the session bus for the tests: items register with it as they would with
# a desktop panel. Prints one JSON line per event on standard output ({"ready": true}, then
# {"registered": {"sender", "service"}}); answers "props <sender> <path>" on standard input with the
# item's org.kde.StatusNotifierItem properties ({"props": {...}} or {"error": "..."}).
import json
import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"
XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" name="service" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" name="service" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s" name="service"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s" name="service"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""

items = []


def say(value):
    print(json.dumps(value), flush=True)


def on_method(connection, sender, path, interface, name, parameters, invocation):
    if name == "RegisterStatusNotifierItem":
        (service,) = parameters.unpack()
        items.append(service)
        say({"registered": {"sender": sender, "service": service}})
        connection.emit_signal(None, PATH, WATCHER, "StatusNotifierItemRegistered", GLib.Variant("(s)", (service,)))
    invocation.return_value(None)


def on_get_property(connection, sender, path, interface, name):
    if name == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", items)
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    return GLib.Variant("i", 0)


def on_command(channel, condition, connection):
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    parts = line.split()
    if len(parts) == 3 and parts[0] == "props":
        try:
            reply = connection.call_sync(parts[1], parts[2], "org.freedesktop.DBus.Properties", "GetAll",
                                         GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)), None,
                                         Gio.DBusCallFlags.NONE, 5000, None)
            say({"props": reply.unpack()[0]})
        except GLib.Error as error:
            say({"error": error.message})
    return True


connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
connection.register_object(PATH, info, on_method, on_get_property, None)
loop = GLib.MainLoop()
Gio.bus_own_name_on_connection(connection, WATCHER, Gio.BusNameOwnerFlags.NONE,
                               lambda *_: say({"ready": True}), lambda *_: loop.quit())
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, on_command, connection)
loop.run()
