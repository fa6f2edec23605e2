#!/usr/bin/python3
# A StatusNotifierWatcher on the session bus for the tests: items register with it as they would with
# a desktop panel. Prints one JSON line per event on standard output ({"ready": true}, then
# {"registered": {"sender", "service"}}); answers "props <sender> <path>" on standard input with the
# item's org.kde.StatusNotifierItem properties ({"props": {...}} or {"error": "..."}).
from gi.repository import Gio, GLib

from bus_stub import say, serve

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


def on_command(connection, line):
    parts = line.split()
    if len(parts) == 3 and parts[0] == "props":
        try:
            reply = connection.call_sync(parts[1], parts[2], "org.freedesktop.DBus.Properties", "GetAll",
                                         GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)), None,
                                         Gio.DBusCallFlags.NONE, 5000, None)
            say({"props": reply.unpack()[0]})
        except GLib.Error as error:
            say({"error": error.message})


serve(WATCHER, PATH, XML, on_method, on_get_property, on_command)
