#!/usr/bin/python3
"""An FTP server on loopback for the tests of the FTP picture source.

Usage: ftp_test_server.py PORT ROOT USER PASSWORD LOG [nodata]
Serves ROOT to USER with PASSWORD (full rights) and appends one line per event to LOG:
"connect", "login USER", "sent PATH", "logout USER" (on QUIT, before its reply). Prints "ready" on standard error once it
listens; runs until it is terminated. With "nodata" it cannot open a data connection in active
mode (as behind a firewall): PORT and EPRT are answered with 425.
"""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer


def main():
    port, root, user, password, log_path = sys.argv[1:6]
    no_data = len(sys.argv) > 6 and sys.argv[6] == "nodata"
    log = open(log_path, "a", buffering=1)

    class Handler(FTPHandler):
        def on_connect(self):
            log.write("connect\n")

        def on_login(self, username):
            log.write(f"login {username}\n")

        def on_file_sent(self, file):
            log.write(f"sent {file}\n")

        def on_logout(self, username):
            log.write(f"logout {username}\n")

        def ftp_PORT(self, line):
            if no_data:
                self.respond("425 Can't connect to specified address.")
            else:
                FTPHandler.ftp_PORT(self, line)

        def ftp_EPRT(self, line):
            if no_data:
                self.respond("425 Can't connect to specified address.")
            else:
                FTPHandler.ftp_EPRT(self, line)

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmw")
    Handler.authorizer = authorizer
    Handler.permit_foreign_addresses = True
    # Nothing but "ready" goes to standard error: a test reads it once, and a server logging every
    # command there would stop once the unread pipe is full.
    config_logging(level=logging.WARNING)
    server = FTPServer(("127.0.0.1", int(port)), Handler)
    print("ready", file=sys.stderr, flush=True)
    server.serve_forever(handle_exit=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
