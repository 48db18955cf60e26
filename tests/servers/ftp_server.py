#!/usr/bin/python3
"""An FTP and FTPS server for the tests: one user, one home folder, on 127.0.0.1.

usage: ftp_server.py PORT HOME USER PASSWORD_FILE [--cert C --key K]
                     [--no-mlsd] [--dos-list] [--rename-no-replace] [--no-rename]

The password is read from PASSWORD_FILE (never a command-line argument).
With --cert and --key the server also speaks explicit TLS (AUTH TLS, PBSZ,
PROT P); a client that does not ask for TLS gets plain FTP. Passive and
active data connections are both served.

--no-mlsd     the server knows neither MLSD nor MLST (clients must use LIST)
--dos-list    LIST answers in the MS-DOS style of Windows servers
--rename-no-replace  RNTO refuses an existing target, as many Windows servers do
--no-rename   RNFR and RNTO are unknown commands
"""
import argparse
import logging
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class DosListFS(AbstractedFS):
    """LIST lines as Windows servers write them:
    01-15-24  10:30AM       <DIR>          Folder
    01-15-24  10:30PM                 1234 file.txt
    """

    def format_list(self, basedir, listing, ignore_err=True):
        for basename in listing:
            try:
                st = self.lstat(os.path.join(basedir, basename))
            except OSError:
                if ignore_err:
                    continue
                raise
            stamp = time.strftime("%m-%d-%y  %I:%M%p", time.gmtime(st.st_mtime))
            if os.path.isdir(os.path.join(basedir, basename)):
                field = "%7s<DIR>%10s" % ("", "")
            else:
                field = "%21d " % st.st_size
            yield ("%s%s%s\r\n" % (stamp, field, basename)).encode("utf8", self.cmd_channel.unicode_errors)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("port", type=int)
    ap.add_argument("home")
    ap.add_argument("user")
    ap.add_argument("password_file")
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--no-mlsd", action="store_true")
    ap.add_argument("--dos-list", action="store_true")
    ap.add_argument("--rename-no-replace", action="store_true")
    ap.add_argument("--no-rename", action="store_true")
    a = ap.parse_args()

    with open(a.password_file, encoding="utf8") as f:
        password = f.read()

    logging.basicConfig(stream=sys.stderr, level=logging.INFO)
    authorizer = DummyAuthorizer()
    authorizer.add_user(a.user, password, a.home, perm="elradfmwMT")

    if a.cert:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class DtpHandler(TLS_DTPHandler):
            # libcurl opens the data connection and starts TLS on it before
            # the transfer itself begins; pyftpdlib's data channel would
            # report "not readable" then and never finish the handshake.
            def readable(self):
                if self._ssl_accepting:
                    return True
                return super().readable()

        base = TLS_FTPHandler
    else:
        DtpHandler = None
        base = FTPHandler

    class Handler(base):
        proto_cmds = dict(base.proto_cmds)
        if a.no_mlsd:
            proto_cmds.pop("MLSD", None)
            proto_cmds.pop("MLST", None)
        if a.no_rename:
            proto_cmds.pop("RNFR", None)
            proto_cmds.pop("RNTO", None)

        def ftp_RNTO(self, path):
            if a.rename_no_replace and self._rnfr and self.fs.lexists(path):
                self._rnfr = None
                self.respond("550 Cannot create a file when that file already exists.")
                return None
            return super().ftp_RNTO(path)

    Handler.authorizer = authorizer
    Handler.banner = "Quorvane test server ready."
    Handler.permit_foreign_addresses = False
    Handler.auth_failed_timeout = 0  # a refused login answers at once
    if a.dos_list:
        Handler.abstracted_fs = DosListFS
    if a.cert:
        Handler.certfile = a.cert
        Handler.keyfile = a.key
        Handler.dtp_handler = DtpHandler
        Handler.tls_control_required = False
        Handler.tls_data_required = False

    server = FTPServer(("127.0.0.1", a.port), Handler)
    server.serve_forever()


if __name__ == "__main__":
    main()
