#!/usr/bin/python3
# A file manager on the session bus for the tests (org.freedesktop.FileManager1): prints one JSON line
# per event on standard output ({"ready": true}, then {"show_items": [uri, ...]}); ends with standard
# input.
from bus_stub import say, serve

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


def on_method(connection, sender, path, interface, name, parameters, invocation):
    uris, _startup = parameters.unpack()
    say({"show_items" if name == "ShowItems" else "show_folders": uris})
    invocation.return_value(None)


serve(NAME, PATH, XML, on_method)
