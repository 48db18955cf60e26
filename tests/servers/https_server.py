#!/usr/bin/python3
"""A small HTTPS file server for the tests: serves one folder on 127.0.0.1.

usage: https_server.py PORT FOLDER CERT KEY [--max-tls 1.1] [--stall PATH]
                       [--redirect PATH=TARGET] [--cut PATH] [--trickle PATH]
                       [--chunked PATH]

--max-tls caps the TLS versions the server offers (to check that clients
refuse old ones); --stall makes requests for PATH accept the connection and
then never answer (to check time-outs). --redirect answers PATH with a 302 to
TARGET. The others serve the file at PATH in a particular way: --cut announces
its whole length, sends half of it and closes the connection; --trickle sends
half of it and then nothing more; --chunked sends it chunked, without a
length. Every request is logged to standard error as "METHOD PATH", followed
by a line "User-Agent: ..." with the client's user agent.
"""
import argparse
import http.server
import socketserver
import ssl
import sys
import threading
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("port", type=int)
    ap.add_argument("folder")
    ap.add_argument("cert")
    ap.add_argument("key")
    ap.add_argument("--max-tls", choices=["1.1", "1.2", "1.3"])
    ap.add_argument("--stall", action="append", default=[])
    ap.add_argument("--redirect", action="append", default=[])
    ap.add_argument("--cut", action="append", default=[])
    ap.add_argument("--trickle", action="append", default=[])
    ap.add_argument("--chunked", action="append", default=[])
    a = ap.parse_args()
    redirects = dict(r.split("=", 1) for r in a.redirect)

    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kw):
            super().__init__(*args, directory=a.folder, **kw)

        def do_GET(self):
            sys.stderr.write("GET %s\n" % self.path)
            sys.stderr.write("User-Agent: %s\n" % self.headers.get("User-Agent", ""))
            sys.stderr.flush()
            if self.path in a.stall:
                time.sleep(3600)
                return
            if self.path in redirects:
                self.send_response(302)
                self.send_header("Location", redirects[self.path])
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if self.path in a.cut or self.path in a.trickle or self.path in a.chunked:
                self.send_special()
                return
            super().do_GET()

        def send_special(self):
            path = self.translate_path(self.path)
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except OSError:
                self.send_error(404)
                return
            if self.path in a.chunked:
                self.protocol_version = "HTTP/1.1"  # chunked needs HTTP/1.1
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Connection", "close")
            if self.path in a.chunked:
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                for i in range(0, len(data), 1000):
                    piece = data[i:i + 1000]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.write(b"0\r\n\r\n")
                self.wfile.flush()
                return
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[:len(data) // 2])
            self.wfile.flush()
            if self.path in a.trickle:
                time.sleep(3600)
            self.close_connection = True

        def log_message(self, *args):
            pass

    class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
        allow_reuse_address = True
        daemon_threads = True

    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(a.cert, a.key)
    if a.max_tls == "1.1":
        ctx.set_ciphers("DEFAULT:@SECLEVEL=0")
        ctx.minimum_version = ssl.TLSVersion.TLSv1
        ctx.maximum_version = ssl.TLSVersion.TLSv1_1
    elif a.max_tls == "1.2":
        ctx.maximum_version = ssl.TLSVersion.TLSv1_2
    httpd = Server(("127.0.0.1", a.port), Handler)
    httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True, do_handshake_on_connect=False)
    httpd.serve_forever()


if __name__ == "__main__":
    main()
