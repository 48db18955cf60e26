#!/usr/bin/python3
"""SMTP servers for the tests (aiosmtpd), several listeners in one process.

usage: smtp_server.py SPOOL CERT KEY USER PASSWORD LISTENER...

LISTENER is NAME:MODE:HOST:PORT:AUTH with
  MODE  plain     no TLS
        starttls  plain connection that must switch to TLS with STARTTLS
                  before MAIL
        tls       TLS from the first byte
        silent    accepts connections and never says a word
  AUTH  none      no AUTH offered
        optional  AUTH offered, mail also taken without it
        required  mail only after a successful AUTH as USER / PASSWORD
The listeners start in the order given; the last one accepting connections
means all are ready.

Every message taken is written to SPOOL as N.eml (the bytes received) and
N.json: {"listener", "mail_from", "rcpt_tos", "login"}. Every AUTH attempt
is logged to standard error as "AUTH <listener> <login> ok|refused".
"""
import json
import os
import socket
import ssl
import sys
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

_lock = threading.Lock()
_count = [0]


def log(line):
    sys.stderr.write(line + "\n")
    sys.stderr.flush()


class Spool:
    def __init__(self, folder, name):
        self.folder = folder
        self.name = name

    async def handle_DATA(self, server, session, envelope):
        with _lock:
            _count[0] += 1
            n = _count[0]
        base = os.path.join(self.folder, str(n))
        login = getattr(session, "login_data", None)
        meta = {
            "listener": self.name,
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": login.decode("utf-8", "replace") if login else None,
        }
        with open(base + ".eml.part", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".json.part", "w") as f:
            json.dump(meta, f)
        os.rename(base + ".json.part", base + ".json")
        os.rename(base + ".eml.part", base + ".eml")
        return "250 Message accepted for delivery"


def authenticator(name, user, password):
    def check(server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode("utf-8", "replace")
        ok = login == user and auth_data.password.decode("utf-8", "replace") == password
        log("AUTH %s %s %s" % (name, login, "ok" if ok else "refused"))
        return AuthResult(success=ok, handled=False, auth_data=auth_data)
    return check


def silent(host, port):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((host, port))
    s.listen(16)
    held = []

    def serve():
        while True:
            conn, _ = s.accept()
            held.append(conn)  # kept open, never answered
    threading.Thread(target=serve, daemon=True).start()


def main():
    spool, cert, key, user, password = sys.argv[1:6]
    controllers = []
    for entry in sys.argv[6:]:
        name, mode, host, port, auth = entry.split(":")
        port = int(port)
        if mode == "silent":
            silent(host, port)
            continue
        kw = {}
        if auth != "none":
            kw["authenticator"] = authenticator(name, user, password)
            kw["auth_required"] = auth == "required"
            # The plain listener takes a login without TLS; an implicit TLS
            # connection is encrypted although it never saw STARTTLS.
            kw["auth_require_tls"] = mode == "starttls"
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cert, key)
        if mode == "starttls":
            kw["tls_context"] = ctx
            kw["require_starttls"] = True
        c = Controller(Spool(spool, name), hostname=host, port=port,
                       ssl_context=ctx if mode == "tls" else None,
                       server_hostname="quorvane-test", **kw)
        c.start()
        controllers.append(c)
        log("listening %s %s %s:%d %s" % (name, mode, host, port, auth))
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    main()
