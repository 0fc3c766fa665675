#!/usr/bin/python3
"""SMTP server for the mail tests, on 127.0.0.1 and a free port.

It writes its port to DIR/port once it listens, and saves every message it accepts
as DIR/N.eml (the data as received), DIR/N.from (envelope sender), DIR/N.rcpt
(envelope recipients, one a line), DIR/N.charset and DIR/N.body (the body decoded
by Python's email package, as UTF-8 with LF line ends); DIR/N.done is written last.
Every connection adds a line to DIR/connections, and every MAIL and RCPT command and
every message text sent, whatever the answer, is kept in DIR/transmitted (commands as
lines, texts as sent), so a test can see what went over the wire. With --no-greeting
it takes connections and never says a word.
It ends when its standard input closes, so it never outlives the test that started it.
With --tls-cert and --tls-key it offers STARTTLS and takes no mail before it.
With --answer-rcpt FILE every RCPT is answered with the bytes FILE holds at that
moment, as they are (lines after the first joined by CRLF in it, any byte at all),
and CRLF.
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


def append(path, data):
    with open(path, "ab") as f:
        f.write(data)


class Handler:
    def __init__(self, directory, refuse, refuse_later, reject_data, stall, answer_rcpt):
        self.directory = directory
        self.answer_rcpt = answer_rcpt
        self.refuse = set(refuse)
        self.refuse_later = set(refuse_later)
        self.reject_data = reject_data
        self.stall = stall
        self.count = 0

    def transmitted(self, data):
        append(os.path.join(self.directory, "transmitted"), data)

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        self.transmitted(("MAIL FROM:<%s>\r\n" % address).encode())
        envelope.mail_from = address
        return "250 2.1.0 Ok"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        self.transmitted(("RCPT TO:<%s>\r\n" % address).encode())
        if self.answer_rcpt is not None:
            with open(self.answer_rcpt, "rb") as f:
                return f.read()
        if address in self.refuse:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        if address in self.refuse_later:
            return "451 4.3.0 <%s>: Try again later" % address
        envelope.rcpt_tos.append(address)
        return "250 2.1.5 Ok"

    async def handle_DATA(self, server, session, envelope):
        self.transmitted(envelope.original_content)
        if self.stall:
            await asyncio.sleep(3600)
        if self.reject_data:
            return "554 5.7.1 Message refused"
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
    parser.add_argument("--refuse-later", action="append", default=[],
                        help="answer RCPT for this address with 451")
    parser.add_argument("--reject-data", action="store_true", help="answer DATA with 554")
    parser.add_argument("--stall", action="store_true", help="never answer DATA")
    parser.add_argument("--no-greeting", action="store_true", help="never greet")
    parser.add_argument("--answer-rcpt", help="a file whose bytes answer every RCPT")
    parser.add_argument("--auth", help="USER:PASSWORD that clients must log in with")
    parser.add_argument("--tls-cert", help="PEM certificate (chain) for STARTTLS")
    parser.add_argument("--tls-key", help="PEM key of --tls-cert")
    args = parser.parse_args()

    handler = Handler(args.dir, args.refuse, args.refuse_later, args.reject_data, args.stall,
                      args.answer_rcpt)
    options = {}
    if args.auth:
        user, password = args.auth.split(":", 1)
        options = dict(authenticator=Authenticator(user, password),
                       auth_required=True, auth_require_tls=False)
    if args.tls_cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        options.update(tls_context=context, require_starttls=True)

    connections = os.path.join(args.dir, "connections")

    class CountingSMTP(SMTP):
        def connection_made(self, transport):
            append(connections, b"connected\n")
            super().connection_made(transport)

    class Silent(asyncio.Protocol):
        def connection_made(self, transport):
            append(connections, b"connected\n")

    def protocol():
        if args.no_greeting:
            return Silent()
        return CountingSMTP(handler, hostname="test.invalid", **options)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(protocol, "127.0.0.1", 0))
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
