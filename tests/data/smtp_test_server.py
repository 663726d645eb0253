#!/usr/bin/python3
"""An SMTP server on loopback for the tests of the mail sender.

Usage: smtp_test_server.py PORT MODE OUTDIR [CERT KEY] [USER PASSWORD]
       smtp_test_server.py --parse MAILFILE OUTDIR
MODE is "plain" (no TLS), "starttls" (STARTTLS offered and required before MAIL) or "tls" (TLS
from the first byte). With USER and PASSWORD, AUTH is required (and offered only over TLS).
Each accepted mail is written to OUTDIR/mail-N.eml (N from 1) and a line
"mail N tls=0|1 from=ADDR to=ADDR,ADDR" is appended to OUTDIR/log. Prints "ready" on standard
error once it listens; runs until it is terminated.

With --parse, reads a saved mail with Python's email package and prints one line per finding,
fields separated by tabs, line breaks in values written as "\\n": "defects N", "header NAME
VALUE" (decoded), "text CHARSET TEXT" for each text part, "attachment FILENAME PATH" for each
other part, its decoded bytes written to PATH in OUTDIR.
"""
import os
import signal
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult


def parse(path, outdir):
    import email
    from email import policy

    def clean(value):
        return str(value).replace("\r\n", "\n").replace("\n", "\\n").replace("\t", " ")

    with open(path, "rb") as source:
        message = email.message_from_binary_file(source, policy=policy.default)
    defects = len(message.defects) + sum(len(part.defects) for part in message.walk())
    print(f"defects\t{defects}")
    for name, value in message.items():
        print(f"header\t{name}\t{clean(value)}")
    for index, part in enumerate(message.walk()):
        if part.is_multipart():
            continue
        if part.get_content_maintype() == "text":
            print(f"text\t{part.get_content_charset()}\t{clean(part.get_content())}")
        else:
            target = os.path.join(outdir, f"part-{index}")
            with open(target, "wb") as out:
                out.write(part.get_payload(decode=True))
            print(f"attachment\t{part.get_filename()}\t{target}")
    return 0


def main():
    if sys.argv[1] == "--parse":
        return parse(sys.argv[2], sys.argv[3])
    port, mode, outdir = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    rest = sys.argv[4:]
    context = None
    if mode in ("starttls", "tls"):
        cert, key = rest[:2]
        rest = rest[2:]
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
    credentials = tuple(rest[:2]) if len(rest) >= 2 else None
    count = [0]
    lock = threading.Lock()

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            secure = server.transport.get_extra_info("ssl_object") is not None
            with lock:
                count[0] += 1
                number = count[0]
            with open(os.path.join(outdir, f"mail-{number}.eml"), "wb") as out:
                out.write(envelope.original_content)
            with open(os.path.join(outdir, "log"), "a") as log:
                log.write(f"mail {number} tls={int(secure)} from={envelope.mail_from} "
                          f"to={','.join(envelope.rcpt_tos)}\n")
            return "250 OK"

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (credentials is not None and auth_data.login.decode() == credentials[0]
              and auth_data.password.decode() == credentials[1])
        return AuthResult(success=ok, handled=False)

    kwargs = {"hostname": "127.0.0.1", "port": port}
    if mode == "tls":
        kwargs["ssl_context"] = context
    elif mode == "starttls":
        kwargs["tls_context"] = context
        kwargs["require_starttls"] = True
    if credentials is not None:
        # aiosmtpd knows only STARTTLS as TLS; a connection in TLS from the start is one too.
        kwargs.update(authenticator=authenticator, auth_required=True, auth_require_tls=(mode != "tls"))
    controller = Controller(Handler(), **kwargs)
    controller.start()
    print("ready", file=sys.stderr, flush=True)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    controller.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
