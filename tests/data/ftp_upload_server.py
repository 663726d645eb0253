#!/usr/bin/python3
"""A small FTP server on loopback for the tests of the alarm upload, with explicit TLS.

Usage: ftp_upload_server.py PORT ROOT USER PASSWORD LOG [CERTFILE KEYFILE]
Serves ROOT to USER with PASSWORD and appends one line per event to LOG: "login USER",
"failed USER", "stored PATH plain|tls" (PATH below ROOT; "tls" when the data connection was
protected), "deleted PATH", "renamed PATH". With a certificate and its key, "AUTH TLS" is offered
and TLS is required on the control and the data connections. Passive (PASV, EPSV) and active
(PORT, EPRT) data connections. Prints "ready" on standard error once it listens; runs until it
is terminated.

The standard library's TLS is used on purpose: it resumes the control connection's session on
the data connections, as FTP clients expect.
"""
import os
import socket
import ssl
import sys
import threading


class Session:
    def __init__(self, conn, server):
        self.conn = conn
        self.server = server
        self.reader = conn.makefile("rb")
        self.user = None
        self.logged_in = False
        self.cwd = "/"
        self.protect = False
        self.passive = None
        self.active = None
        self.rename_from = None

    def reply(self, text):
        self.conn.sendall((text + "\r\n").encode())

    def real(self, path):
        joined = os.path.normpath(os.path.join(self.cwd, path))
        if not joined.startswith("/"):
            joined = "/" + joined
        return os.path.join(self.server.root, joined.lstrip("/")), joined

    def data_connection(self):
        if self.passive is not None:
            sock, _ = self.passive.accept()
            self.passive.close()
            self.passive = None
        elif self.active is not None:
            sock = socket.create_connection(self.active)
            self.active = None
        else:
            return None
        if self.protect:
            sock = self.server.context.wrap_socket(sock, server_side=True)
        return sock

    def run(self):
        self.reply("220 ready")
        while True:
            line = self.reader.readline()
            if not line:
                return
            line = line.decode("utf-8", "replace").rstrip("\r\n")
            command, _, argument = line.partition(" ")
            command = command.upper()
            if command == "QUIT":
                self.reply("221 bye")
                return
            handler = getattr(self, "do_" + command, None)
            if handler is None:
                self.reply("502 not implemented")
            elif command not in ("AUTH", "USER", "PASS", "FEAT", "SYST") and not self.logged_in:
                self.reply("530 log in first")
            else:
                handler(argument)

    def do_AUTH(self, argument):
        if self.server.context is None or argument.upper() not in ("TLS", "SSL"):
            self.reply("502 no TLS")
            return
        self.reply("234 go ahead")
        self.conn = self.server.context.wrap_socket(self.conn, server_side=True)
        self.reader = self.conn.makefile("rb")

    def do_USER(self, argument):
        if self.server.context is not None and not isinstance(self.conn, ssl.SSLSocket):
            self.reply("530 TLS required")
            return
        self.user = argument
        self.reply("331 password")

    def do_PASS(self, argument):
        if self.user == self.server.user and argument == self.server.password:
            self.logged_in = True
            self.server.log(f"login {self.user}")
            self.reply("230 logged in")
        else:
            self.server.log(f"failed {self.user}")
            self.reply("530 login incorrect")

    def do_PBSZ(self, argument):
        self.reply("200 PBSZ=0")

    def do_PROT(self, argument):
        self.protect = argument.upper() == "P"
        self.reply("200 protection set")

    def do_SYST(self, argument):
        self.reply("215 UNIX Type: L8")

    def do_PWD(self, argument):
        self.reply(f'257 "{self.cwd}" is the current directory')

    def do_TYPE(self, argument):
        self.reply("200 type set")

    def do_CWD(self, argument):
        real, virtual = self.real(argument)
        if os.path.isdir(real):
            self.cwd = virtual
            self.reply("250 ok")
        else:
            self.reply("550 no such directory")

    def do_MKD(self, argument):
        real, virtual = self.real(argument)
        try:
            os.mkdir(real)
            self.reply(f'257 "{virtual}" created')
        except OSError:
            self.reply("550 cannot create")

    def open_passive(self):
        self.passive = socket.socket()
        self.passive.bind(("127.0.0.1", 0))
        self.passive.listen(1)
        return self.passive.getsockname()[1]

    def do_EPSV(self, argument):
        self.reply(f"229 Entering Extended Passive Mode (|||{self.open_passive()}|)")

    def do_PASV(self, argument):
        port = self.open_passive()
        self.reply(f"227 Entering Passive Mode (127,0,0,1,{port >> 8},{port & 255})")

    def do_PORT(self, argument):
        parts = [int(p) for p in argument.split(",")]
        self.active = (".".join(map(str, parts[:4])), parts[4] * 256 + parts[5])
        self.reply("200 ok")

    def do_EPRT(self, argument):
        fields = argument[1:].split(argument[0])
        self.active = (fields[1], int(fields[2]))
        self.reply("200 ok")

    def do_STOR(self, argument):
        real, virtual = self.real(argument)
        protected = self.protect
        self.reply("150 opening data connection")
        data = self.data_connection()
        if data is None:
            self.reply("425 no data connection")
            return
        with open(real, "wb") as target:
            while True:
                chunk = data.recv(65536)
                if not chunk:
                    break
                target.write(chunk)
        data.close()
        self.server.log(f"stored {virtual.lstrip('/')} {'tls' if protected else 'plain'}")
        self.reply("226 transfer complete")

    def do_NLST(self, argument):
        real, _ = self.real(argument or ".")
        self.reply("150 opening data connection")
        data = self.data_connection()
        if data is None:
            self.reply("425 no data connection")
            return
        names = sorted(os.listdir(real)) if os.path.isdir(real) else []
        data.sendall("".join(name + "\r\n" for name in names).encode())
        data.close()
        self.reply("226 transfer complete")

    def do_DELE(self, argument):
        real, virtual = self.real(argument)
        if os.path.isfile(real):
            os.remove(real)
            self.server.log(f"deleted {virtual.lstrip('/')}")
            self.reply("250 deleted")
        else:
            self.reply("550 no such file")

    def do_RNFR(self, argument):
        real, _ = self.real(argument)
        if os.path.exists(real):
            self.rename_from = real
            self.reply("350 ready")
        else:
            self.reply("550 no such file")

    def do_RNTO(self, argument):
        real, virtual = self.real(argument)
        if self.rename_from is None or os.path.exists(real):
            self.reply("550 cannot rename")
            return
        os.rename(self.rename_from, real)
        self.rename_from = None
        self.server.log(f"renamed {virtual.lstrip('/')}")
        self.reply("250 renamed")


class Server:
    def __init__(self, root, user, password, log_path, context):
        self.root = root
        self.user = user
        self.password = password
        self.context = context
        self.lock = threading.Lock()
        self.log_file = open(log_path, "a", buffering=1)

    def log(self, line):
        with self.lock:
            self.log_file.write(line + "\n")

    def serve(self, conn):
        try:
            Session(conn, self).run()
        except (OSError, ValueError, IndexError):
            pass
        finally:
            conn.close()


def main():
    port, root, user, password, log_path = sys.argv[1:6]
    context = None
    if len(sys.argv) >= 8:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[6], sys.argv[7])
    server = Server(os.path.realpath(root), user, password, log_path, context)
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", int(port)))
    listener.listen(16)
    print("ready", file=sys.stderr, flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=server.serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
