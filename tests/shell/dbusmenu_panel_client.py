#!/usr/bin/python3
# A menu a panel holds: libdbusmenu-glib's own client (Dbusmenu.Client, the library the
# panels of XFCE, MATE and others draw their tray menus with) reading one exported
# menu on the session bus, for tests that drive it line by line.
#
# Usage: dbusmenu_panel_client.py SERVICE PATH
# Writes one JSON object a line on stdout:
#   {"ready": true}                            first, once the client exists
#   {"layout": [{"id", "label", "type", "enabled", "visible"}, ...]}
#                                              whenever the client has (re)read the layout
#   {"clicked": id}                            once a click has been handed to the library
#   {"result": id, "event": name, "error": message or null}
#                                              when the library has the menu's answer
# Reads commands on stdin, one a line:
#   click ID       clicks the item with that id as a panel does (the library groups the
#                  event into EventGroup)
#   open           opens the menu as a panel does (AboutToShow, grouped by the library)
#   layout         writes the layout as the client holds it now
import json
import sys

import gi

gi.require_version("Dbusmenu", "0.4")
from gi.repository import Dbusmenu, GLib  # noqa: E402


def say(value):
    sys.stdout.write(json.dumps(value, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def item_json(item):
    return {
        "id": item.get_id(),
        "label": item.property_get("label") or "",
        "type": item.property_get("type") or "standard",
        "enabled": item.property_get_bool("enabled"),
        "visible": item.property_get_bool("visible"),
    }


def main():
    service, path = sys.argv[1], sys.argv[2]
    loop = GLib.MainLoop()
    client = Dbusmenu.Client.new(service, path)

    def layout():
        root = client.get_root()
        return [item_json(child) for child in root.get_children()] if root else []

    def find(item_id):
        root = client.get_root()
        if not root:
            return None
        return root.find_id(item_id)

    client.connect("layout-updated", lambda *_: say({"layout": layout()}))

    def on_result(_client, item, event, _data, _timestamp, error):
        # The binding hands the error over as a GError or, in some versions, as a bare
        # pointer: either way, anything but none is the menu refusing the event.
        message = getattr(error, "message", None) or ("refused" if error else None)
        say({"result": item.get_id(), "event": event, "error": message})

    try:
        client.connect("event-result", on_result)
    except TypeError:
        pass

    def on_command(source, _condition):
        line = source.readline()
        if not line:
            loop.quit()
            return False
        words = line.split()
        if words[:1] == ["click"] and len(words) == 2:
            item = find(int(words[1]))
            if item is None:
                say({"error": "no item %s in the client's layout" % words[1]})
            else:
                item.handle_event("clicked", GLib.Variant("i", 0), 0)
                say({"clicked": item.get_id()})
        elif words == ["open"]:
            root = client.get_root()
            if root:
                root.send_about_to_show(None, None)
                say({"opened": True})
        elif words == ["layout"]:
            say({"layout": layout()})
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_command)
    say({"ready": True})
    loop.run()


if __name__ == "__main__":
    main()
