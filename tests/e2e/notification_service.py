#!/usr/bin/python3
"""A desktop notification service for the tests, on the session bus as
org.freedesktop.Notifications, as a desktop's would be: it answers Notify,
GetCapabilities ("actions", "body"), GetServerInformation and CloseNotification.

  notification_service.py RECORD [--markup]

Every Notify call is appended to RECORD as one line of JSON (app_name, replaces_id,
app_icon, summary, body, actions, hints with their plain values, expire_timeout,
and the id it was given), with "shown": the body as a person would read it. With
--markup the service also offers "body-markup", as many desktops' do, and reads the
body as markup: "shown" is then its text, tags dropped and entities decoded (null
when the body is not well-formed markup). A test presses an action the way a person clicks it, with
the method org.vexomat.test.Notifications.Invoke(u id, s action) on the same object:
the service emits ActivationToken (the token "vexomat-test-token"), ActionInvoked and
then NotificationClosed (reason 2), as servers do. It writes "ready" to standard output once it owns the name, and ends when its
standard input closes.
"""
import json
import sys
import xml.etree.ElementTree as ElementTree

from gi.repository import Gio, GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
INTERFACE_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg direction="in" type="s" name="app_name"/>
      <arg direction="in" type="u" name="replaces_id"/>
      <arg direction="in" type="s" name="app_icon"/>
      <arg direction="in" type="s" name="summary"/>
      <arg direction="in" type="s" name="body"/>
      <arg direction="in" type="as" name="actions"/>
      <arg direction="in" type="a{sv}" name="hints"/>
      <arg direction="in" type="i" name="expire_timeout"/>
      <arg direction="out" type="u" name="id"/>
    </method>
    <method name="GetCapabilities">
      <arg direction="out" type="as" name="capabilities"/>
    </method>
    <method name="GetServerInformation">
      <arg direction="out" type="s" name="name"/>
      <arg direction="out" type="s" name="vendor"/>
      <arg direction="out" type="s" name="version"/>
      <arg direction="out" type="s" name="spec_version"/>
    </method>
    <method name="CloseNotification">
      <arg direction="in" type="u" name="id"/>
    </method>
    <signal name="ActivationToken">
      <arg type="u" name="id"/>
      <arg type="s" name="activation_token"/>
    </signal>
    <signal name="ActionInvoked">
      <arg type="u" name="id"/>
      <arg type="s" name="action_key"/>
    </signal>
    <signal name="NotificationClosed">
      <arg type="u" name="id"/>
      <arg type="u" name="reason"/>
    </signal>
  </interface>
  <interface name="org.vexomat.test.Notifications">
    <method name="Invoke">
      <arg direction="in" type="u" name="id"/>
      <arg direction="in" type="s" name="action"/>
    </method>
  </interface>
</node>
"""


def shown_as_markup(body):
    try:
        return "".join(ElementTree.fromstring("<markup>" + body + "</markup>").itertext())
    except ElementTree.ParseError:
        return None


class Service:
    def __init__(self, record, markup):
        self.record = record
        self.markup = markup
        self.next_id = 1
        self.connection = None

    def emit(self, signal, parameters):
        self.connection.emit_signal(None, PATH, NAME, signal, parameters)

    def notify(self, args):
        app_name, replaces, icon, summary, body, actions, hints, expire = args
        given = replaces if replaces else self.next_id
        if not replaces:
            self.next_id += 1
        entry = {"app_name": app_name, "replaces_id": replaces, "app_icon": icon,
                 "summary": summary, "body": body, "actions": actions,
                 "hints": {k: v for k, v in hints.items()}, "expire_timeout": expire,
                 "id": given, "shown": shown_as_markup(body) if self.markup else body}
        with open(self.record, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")
        return GLib.Variant("(u)", (given,))

    def call(self, connection, sender, path, interface, method, parameters, invocation):
        args = parameters.unpack()
        if method == "Notify":
            invocation.return_value(self.notify(args))
        elif method == "GetCapabilities":
            capabilities = ["actions", "body"] + (["body-markup"] if self.markup else [])
            invocation.return_value(GLib.Variant("(as)", (capabilities,)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("test", "vexomat", "1", "1.2")))
        elif method == "CloseNotification":
            self.emit("NotificationClosed", GLib.Variant("(uu)", (args[0], 3)))
            invocation.return_value(None)
        elif method == "Invoke":
            self.emit("ActivationToken", GLib.Variant("(us)", (args[0], "vexomat-test-token")))
            self.emit("ActionInvoked", GLib.Variant("(us)", (args[0], args[1])))
            self.emit("NotificationClosed", GLib.Variant("(uu)", (args[0], 2)))
            invocation.return_value(None)
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def main():
    service = Service(sys.argv[1], "--markup" in sys.argv[2:])
    loop = GLib.MainLoop()
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE_XML)

    def on_bus(connection, name):
        service.connection = connection
        for interface in node.interfaces:
            connection.register_object(PATH, interface, service.call, None, None)

    def on_name(connection, name):
        print("ready", flush=True)

    def on_lost(connection, name):
        print("lost the name " + name, file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE,
                     on_bus, on_name, on_lost)
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()),
                      GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP,
                      lambda *_: (loop.quit(), False)[1])
    loop.run()


if __name__ == "__main__":
    main()
