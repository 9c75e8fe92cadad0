#!/usr/bin/python3
"""A small Secret Service on the session bus that holds every password prompt open, as a desktop keyring
does while it asks the person for a password. A prompt is answered once the file given with --answer-when
exists, with --answer accept or dismiss. Secrets live in memory only, so the
service outlives several runs of a program on the same bus. Each event goes to --log as one line."""

import argparse
import itertools
import os
import sys
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

SERVICE = "org.freedesktop.Secret.Service"
COLLECTION = "org.freedesktop.Secret.Collection"
ITEM = "org.freedesktop.Secret.Item"
SESSION = "org.freedesktop.Secret.Session"
PROMPT = "org.freedesktop.Secret.Prompt"
PROPS = "org.freedesktop.DBus.Properties"
BASE = "/org/freedesktop/secrets"

args = None
counter = itertools.count(1)


def log(text):
    if args.log:
        with open(args.log, "a") as out:
            out.write("%.3f %s\n" % (time.time(), text))


class NotSupported(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.NotSupported"


class NoSuchObject(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.Secret.Error.NoSuchObject"


class Exported(dbus.service.Object):
    interface = ""

    def props(self):
        return {}

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.props()[name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return dbus.Dictionary(self.props() if interface in (self.interface, "") else {}, signature="sv")

    @dbus.service.method(PROPS, in_signature="ssv")
    def Set(self, interface, name, value):
        pass


class Prompt(Exported):
    """Runs `done` once the answer condition holds; `done(accepted)` gives the result variant."""

    interface = PROMPT

    def __init__(self, bus, what, done):
        self.path = "%s/prompt/p%d" % (BASE, next(counter))
        super().__init__(bus, self.path)
        self.what = what
        self.done = done

    @dbus.service.method(PROMPT, in_signature="s")
    def Prompt(self, window_id):
        log("prompt shown: " + self.what)

        def check():
            if not os.path.exists(args.answer_when):
                return True
            accepted = args.answer == "accept"
            result = self.done(accepted)
            log("prompt answered: %s %s" % (self.what, "accepted" if accepted else "dismissed"))
            self.Completed(not accepted, result)
            return False

        GLib.timeout_add(100, check)

    @dbus.service.method(PROMPT)
    def Dismiss(self):
        self.Completed(True, dbus.String("", variant_level=1))

    @dbus.service.signal(PROMPT, signature="bv")
    def Completed(self, dismissed, result):
        pass


class Item(Exported):
    interface = ITEM

    def __init__(self, bus, collection, label, attributes, secret):
        self.path = "%s/item%d" % (collection.path, next(counter))
        super().__init__(bus, self.path)
        self.collection = collection
        self.label = label
        self.attributes = dict(attributes)
        self.secret = bytes(secret)

    def props(self):
        return {"Locked": dbus.Boolean(self.collection.locked), "Label": dbus.String(self.label),
                "Attributes": dbus.Dictionary(self.attributes, signature="ss"), "Created": dbus.UInt64(0),
                "Modified": dbus.UInt64(0)}

    def secret_struct(self, session):
        return dbus.Struct((dbus.ObjectPath(session), dbus.ByteArray(b""), dbus.ByteArray(self.secret), "text/plain"),
                           signature="oayays")

    @dbus.service.method(ITEM, in_signature="o", out_signature="(oayays)")
    def GetSecret(self, session):
        return self.secret_struct(session)

    @dbus.service.method(ITEM, in_signature="(oayays)")
    def SetSecret(self, secret):
        self.secret = bytes(secret[2])

    @dbus.service.method(ITEM, out_signature="o")
    def Delete(self):
        self.collection.items.remove(self)
        self.remove_from_connection()
        log("deleted: " + self.attributes.get("user", ""))
        return dbus.ObjectPath("/")


class Collection(Exported):
    interface = COLLECTION
    # Also reached as /org/freedesktop/secrets/aliases/<alias>, where clients store to the default keyring.
    SUPPORTS_MULTIPLE_OBJECT_PATHS = True

    def __init__(self, bus, name, locked):
        self.path = "%s/collection/%s" % (BASE, name)
        super().__init__(bus, self.path)
        self.add_to_connection(bus, "%s/aliases/%s" % (BASE, name))
        self.bus = bus
        self.items = []
        self.locked = locked

    def props(self):
        return {"Items": dbus.Array([dbus.ObjectPath(i.path) for i in self.items], signature="o"),
                "Label": dbus.String("Login"), "Locked": dbus.Boolean(self.locked), "Created": dbus.UInt64(0),
                "Modified": dbus.UInt64(0)}

    def matching(self, attributes):
        return [i for i in self.items if all(i.attributes.get(k) == v for k, v in attributes.items())]

    @dbus.service.method(COLLECTION, in_signature="a{sv}(oayays)b", out_signature="oo")
    def CreateItem(self, properties, secret, replace):
        attributes = dict(properties.get(ITEM + ".Attributes", {}))
        label = str(properties.get(ITEM + ".Label", ""))
        old = self.matching(attributes) if replace else []
        for item in old:
            item.secret = bytes(secret[2])
            log("stored: " + attributes.get("user", ""))
            return dbus.ObjectPath(item.path), dbus.ObjectPath("/")
        item = Item(self.bus, self, label, attributes, secret[2])
        self.items.append(item)
        log("stored: " + attributes.get("user", ""))
        return dbus.ObjectPath(item.path), dbus.ObjectPath("/")

    @dbus.service.method(COLLECTION, in_signature="a{ss}", out_signature="ao")
    def SearchItems(self, attributes):
        return dbus.Array([dbus.ObjectPath(i.path) for i in self.matching(attributes)], signature="o")


class Service(Exported):
    interface = SERVICE

    def __init__(self, bus):
        super().__init__(bus, BASE)
        self.bus = bus
        self.collections = {}

    def props(self):
        return {"Collections": dbus.Array([dbus.ObjectPath(c.path) for c in self.collections.values()],
                                          signature="o")}

    def find(self, path):
        for c in self.collections.values():
            if c.path == path:
                return c
            for i in c.items:
                if i.path == path:
                    return i
        raise NoSuchObject(path)

    @dbus.service.method(SERVICE, in_signature="sv", out_signature="vo")
    def OpenSession(self, algorithm, value):
        if algorithm != "plain":
            raise NotSupported("only plain")
        path = "%s/session/s%d" % (BASE, next(counter))
        return dbus.String("", variant_level=1), dbus.ObjectPath(path)

    @dbus.service.method(SERVICE, in_signature="a{sv}s", out_signature="oo")
    def CreateCollection(self, properties, alias):
        name = alias or "c%d" % next(counter)
        if name in self.collections:
            return dbus.ObjectPath(self.collections[name].path), dbus.ObjectPath("/")

        def made(accepted):
            if not accepted:
                return dbus.ObjectPath("/", variant_level=1)
            collection = Collection(self.bus, name, False)
            self.collections[name] = collection
            return dbus.ObjectPath(collection.path, variant_level=1)

        prompt = Prompt(self.bus, "new keyring", made)
        return dbus.ObjectPath("/"), dbus.ObjectPath(prompt.path)

    @dbus.service.method(SERVICE, in_signature="a{ss}", out_signature="aoao")
    def SearchItems(self, attributes):
        unlocked, locked = [], []
        for c in self.collections.values():
            for i in c.matching(attributes):
                (locked if c.locked else unlocked).append(dbus.ObjectPath(i.path))
        log("searched: " + attributes.get("user", ""))
        return dbus.Array(unlocked, signature="o"), dbus.Array(locked, signature="o")

    @dbus.service.method(SERVICE, in_signature="ao", out_signature="aoo")
    def Unlock(self, objects):
        targets = [self.find(p) for p in objects]
        owners = {t if isinstance(t, Collection) else t.collection for t in targets}
        if not any(c.locked for c in owners):
            return dbus.Array(objects, signature="o"), dbus.ObjectPath("/")

        def unlocked(accepted):
            if accepted:
                for c in owners:
                    c.locked = False
            return dbus.Array(objects if accepted else [], signature="o", variant_level=1)

        prompt = Prompt(self.bus, "unlock", unlocked)
        return dbus.Array([], signature="o"), dbus.ObjectPath(prompt.path)

    @dbus.service.method(SERVICE, in_signature="ao", out_signature="aoo")
    def Lock(self, objects):
        return dbus.Array(objects, signature="o"), dbus.ObjectPath("/")

    @dbus.service.method(SERVICE, in_signature="aoo", out_signature="a{o(oayays)}")
    def GetSecrets(self, items, session):
        out = {}
        for path in items:
            item = self.find(path)
            if isinstance(item, Item) and not item.collection.locked:
                out[dbus.ObjectPath(path)] = item.secret_struct(session)
        return dbus.Dictionary(out, signature="o(oayays)")

    @dbus.service.method(SERVICE, in_signature="s", out_signature="o")
    def ReadAlias(self, name):
        c = self.collections.get(name)
        return dbus.ObjectPath(c.path if c else "/")

    @dbus.service.method(SERVICE, in_signature="so")
    def SetAlias(self, name, collection):
        pass

    def seed(self, text):
        """For tests: a locked default keyring that already holds "user=secret" pairs separated by ","."""
        c = self.collections.get("default") or Collection(self.bus, "default", True)
        self.collections["default"] = c
        c.locked = True
        for pair in filter(None, text.split(",")):
            user, secret = pair.split("=", 1)
            attributes = {"xdg:schema": "org.korvante.Desktop.Password", "service": "KORVANTE Desktop", "user": user}
            c.items.append(Item(self.bus, c, user, attributes, secret.encode()))


def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("--answer", choices=["accept", "dismiss"], default="accept")
    parser.add_argument("--answer-when", required=True, help="answer a prompt once this file exists")
    parser.add_argument("--seed", default="", help="a locked keyring holding user=secret pairs, comma-separated")
    parser.add_argument("--log")
    args = parser.parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = Service(bus)
    if args.seed:
        service.seed(args.seed)
    name = dbus.service.BusName("org.freedesktop.secrets", bus, do_not_queue=True)
    log("ready")
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    sys.exit(main())
