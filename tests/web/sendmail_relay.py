#!/usr/bin/python3
"""PHP's sendmail for the on-line form tests: the message on standard input
goes by SMTP to the test server named in DIR/state, to the addresses of its
To header, with the envelope sender given by -f. Like a mail host's
sendmail, it adds the Date and Message-ID that the message lacks.

  sendmail_relay.py DIR [-fSENDER] [other sendmail options, ignored]

Exits 1 (PHP's mail() then returns false) when DIR/refuse exists or the
server does not take the message.
"""
import email.parser
import email.utils
import os
import smtplib
import sys


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    d = sys.argv[1]
    sender = ""
    args = sys.argv[2:]
    for i, a in enumerate(args):
        if a == "-f" and i + 1 < len(args):
            sender = args[i + 1]
        elif a.startswith("-f"):
            sender = a[2:]
    data = sys.stdin.buffer.read()
    if os.path.exists(os.path.join(d, "refuse")):
        sys.exit(1)
    headers = email.parser.BytesHeaderParser().parsebytes(data)
    if headers["Date"] is None:
        data = b"Date: " + email.utils.formatdate().encode() + b"\r\n" + data
    if headers["Message-ID"] is None:
        data = b"Message-ID: " + email.utils.make_msgid(domain="relay.test").encode() + b"\r\n" + data
    rcpts = [addr for _, addr in email.utils.getaddresses(headers.get_all("To", []))]
    port = None
    with open(os.path.join(d, "state")) as f:
        for line in f:
            k, _, v = line.strip().partition(" ")
            if k == "smtp":
                port = int(v)
    try:
        with smtplib.SMTP("127.0.0.1", port, timeout=10) as s:
            s.sendmail(sender, rcpts, data)
    except (OSError, smtplib.SMTPException) as e:
        print(e, file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
