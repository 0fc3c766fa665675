#!/usr/bin/python3
"""SMTP server for the mail tests, on 127.0.0.1 and a free port.

It writes its port to DIR/port once it listens, and saves every message it accepts
as DIR/N.eml (the data as received), DIR/N.from (envelope sender), DIR/N.rcpt
(envelope recipients, one a line), DIR/N.charset and DIR/N.body (the body decoded
by Python's email package, as UTF-8 with LF line ends); DIR/N.done is written last.
It ends when its standard input closes, so it never outlives the test that started it.
With --tls-cert and --tls-key it offers STARTTLS and takes no mail before it.
"""
import argparse
import asyncio
import email
import email.policy
import logging
import os
import signal
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def write(path, data):
    temporary = path + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, path)


class Handler:
    def __init__(self, directory, refuse, stall):
        self.directory = directory
        self.refuse = set(refuse)
        self.stall = stall
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.refuse:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 2.1.5 Ok"

    async def handle_DATA(self, server, session, envelope):
        if self.stall:
            await asyncio.sleep(3600)
        n = self.count
        self.count += 1
        base = os.path.join(self.directory, str(n))
        content = envelope.original_content
        message = email.message_from_bytes(content, policy=email.policy.compat32)
        charset = message.get_content_charset() or "us-ascii"
        body = message.get_payload(decode=True) or b""
        text = body.decode(charset).replace("\r\n", "\n")
        write(base + ".eml", content)
        write(base + ".from", envelope.mail_from.encode())
        write(base + ".rcpt", "".join(r + "\n" for r in envelope.rcpt_tos).encode())
        write(base + ".charset", charset.encode())
        write(base + ".body", text.encode("utf-8"))
        write(base + ".done", b"")
        return "250 2.0.0 Ok: queued"


class Authenticator:
    def __init__(self, user, password):
        self.user = user.encode()
        self.password = password.encode()

    def __call__(self, server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == self.user and auth_data.password == self.password)
        return AuthResult(success=ok, handled=False)


def main():
    # The tests log in without TLS on purpose; aiosmtpd's warnings about it are noise.
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--stall", action="store_true", help="never answer DATA")
    parser.add_argument("--auth", help="USER:PASSWORD that clients must log in with")
    parser.add_argument("--tls-cert", help="PEM certificate (chain) for STARTTLS")
    parser.add_argument("--tls-key", help="PEM key of --tls-cert")
    args = parser.parse_args()

    handler = Handler(args.dir, args.refuse, args.stall)
    options = {}
    if args.auth:
        user, password = args.auth.split(":", 1)
        options = dict(authenticator=Authenticator(user, password),
                       auth_required=True, auth_require_tls=False)
    if args.tls_cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        options.update(tls_context=context, require_starttls=True)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        lambda: SMTP(handler, hostname="test.invalid", **options), "127.0.0.1", 0))
    port = server.sockets[0].getsockname()[1]

    def stop(*_):
        loop.stop()

    loop.add_signal_handler(signal.SIGTERM, stop)
    loop.add_reader(sys.stdin.fileno(), lambda: os.read(sys.stdin.fileno(), 4096) or stop())
    write(os.path.join(args.dir, "port"), str(port).encode())
    loop.run_forever()
    server.close()


if __name__ == "__main__":
    main()
