#!/usr/bin/python3
"""The web side of the on-line form tests, on 127.0.0.1.

  web_fixture.py start DIR POP3DIR   start both servers, return once they listen
  web_fixture.py stop DIR            stop them
  web_fixture.py smtp DIR MAILDIR    the SMTP server in the foreground (what start runs)

An SMTP server (aiosmtpd) delivers every message it accepts into MAILDIR,
the Maildir of the POP3 test server (read from POP3DIR/ports), as the mail
host of a web site would hand it to the mailbox. PHP's built-in web server
serves DIR/site, with sendmail_relay.py as its sendmail: a form put into
DIR/site/NAME/ is reached at http://127.0.0.1:PORT/NAME/. DIR/state holds
"http PORT", "smtp PORT", "site DIR/site" and "maildir MAILDIR".
Creating DIR/refuse makes the relay fail, as a mail host that refuses.
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(port, what, log):
    # A minute at most: a busy machine starts a server slowly.
    for _ in range(1200):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return
        except OSError:
            time.sleep(0.05)
    sys.exit(f"{what} did not start; see {log}")


def smtp(d, maildir, port):
    from aiosmtpd.controller import Controller
    from aiosmtpd.handlers import Mailbox

    owner = os.stat(os.path.join(maildir, "new"))

    class IntoMaildir(Mailbox):
        # Dovecot serves the mailbox as the Maildir's owner: the message
        # becomes his, as his own delivery agent would leave it.
        def handle_message(self, message):
            key = self.mailbox.add(message)
            if os.getuid() == 0:
                for sub in ("new", "cur"):
                    for name in os.listdir(os.path.join(maildir, sub)):
                        if name.startswith(key):
                            os.chown(os.path.join(maildir, sub, name), owner.st_uid, owner.st_gid)

    controller = Controller(IntoMaildir(maildir), hostname="127.0.0.1", port=port)
    controller.start()
    signal.sigwait({signal.SIGTERM, signal.SIGINT})
    controller.stop()


def read_pairs(path):
    state = {}
    try:
        with open(path) as f:
            for line in f:
                k, _, v = line.rstrip("\n").partition(" ")
                state[k] = v
    except OSError:
        pass
    return state


def start(d, pop3dir):
    d = os.path.abspath(d)
    stop(d)
    shutil.rmtree(d, ignore_errors=True)
    site = os.path.join(d, "site")
    os.makedirs(site)
    maildir = read_pairs(os.path.join(pop3dir, "ports")).get("maildir")
    if not maildir:
        sys.exit(f"no maildir in {pop3dir}/ports: start the POP3 fixture first")
    smtp_port, http_port = free_port(), free_port()
    with open(os.path.join(d, "smtp.log"), "w") as log:
        smtp_proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), "smtp", d, maildir, str(smtp_port)],
                                     stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
    relay = f"{sys.executable} {os.path.join(HERE, 'sendmail_relay.py')} {d}"
    with open(os.path.join(d, "php.log"), "w") as log:
        php_proc = subprocess.Popen(["php", "-S", f"127.0.0.1:{http_port}", "-t", site,
                                     "-d", f"sendmail_path={relay}", "-d", "date.timezone=UTC",
                                     "-d", "error_reporting=-1", "-d", "display_errors=1"],
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
    with open(os.path.join(d, "pids"), "w") as f:
        f.write(f"{smtp_proc.pid}\n{php_proc.pid}\n")
    wait_for(smtp_port, "the SMTP server", os.path.join(d, "smtp.log"))
    wait_for(http_port, "php -S", os.path.join(d, "php.log"))
    with open(os.path.join(d, "state"), "w") as f:
        f.write(f"http {http_port}\nsmtp {smtp_port}\nsite {site}\nmaildir {maildir}\n")


def stop(d):
    pids = os.path.join(os.path.abspath(d), "pids")
    try:
        with open(pids) as f:
            numbers = [int(x) for x in f.read().split()]
    except (OSError, ValueError):
        return
    for pid in numbers:
        try:
            os.kill(pid, signal.SIGTERM)
        except OSError:
            pass
    for pid in numbers:
        for _ in range(50):
            try:
                os.kill(pid, 0)
            except OSError:
                break
            time.sleep(0.05)
        else:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
    os.remove(pids)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "start":
        start(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "stop":
        stop(sys.argv[2])
    elif len(sys.argv) == 5 and sys.argv[1] == "smtp":
        smtp(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    else:
        sys.exit(__doc__)
