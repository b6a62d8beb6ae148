#!/usr/bin/python3
"""SMTP servers for the tests, on 127.0.0.1, one port per behaviour.

    smtp_server.py start DIR   # starts them in the background, returns once they listen
    smtp_server.py stop DIR    # stops them
    smtp_server.py run DIR     # in the foreground (what start runs)

DIR receives a throw-away certificate authority and a server certificate
made with openssl (ca.pem, server.pem, server.key), the file state.json
naming the port of every mode, and one folder per mode where each accepted
message is saved as NNN.eml with NNN.json (envelope sender and recipients)
beside it. Every AUTH command a server receives is appended to DIR/MODE/auth.log,
so a test can show that no password went out.

Modes:
  plain          no STARTTLS, no AUTH: accepts every message
  starttls       STARTTLS offered; AUTH LOGIN/PLAIN (user "sender", password "s3cret") only after it
  implicit       TLS from the first byte; AUTH as above
  auth-refused   STARTTLS offered; every AUTH is refused with 535
  auth-clear     AUTH offered without STARTTLS (a server that would take a password in clear)
  rcpt550        550 to every RCPT
  data554        554 to the end of DATA
  drop           closes the connection in the middle of DATA
  stall          answers the end of DATA only after three seconds (a transfer to abort)
"""
import asyncio
import json
import os
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import time

USER, PASSWORD = b"sender", b"s3cret"
MODES = ["plain", "starttls", "implicit", "auth-refused", "auth-clear", "rcpt550", "data554", "drop", "stall"]


def make_certificates(folder):
    ca_key, ca, key, cert = (os.path.join(folder, n) for n in ("ca.key", "ca.pem", "server.key", "server.pem"))
    if all(os.path.exists(p) for p in (ca, key, cert)):
        return ca, cert, key
    run = lambda *a: subprocess.run(["openssl", *a], check=True, capture_output=True)
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca, "-days", "30",
        "-subj", "/CN=Velmorant test CA")
    csr = os.path.join(folder, "server.csr")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=localhost")
    ext = os.path.join(folder, "server.ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert, "-days", "30",
        "-extfile", ext)
    return ca, cert, key


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def serve(folder):
    from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword
    from aiosmtpd.controller import Controller

    ca, cert, key = make_certificates(folder)
    tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls.load_cert_chain(cert, key)

    class Handler:
        def __init__(self, mode):
            self.mode = mode
            self.dir = os.path.join(folder, mode)
            os.makedirs(self.dir, exist_ok=True)

        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if self.mode == "rcpt550":
                return "550 5.1.1 No such user here"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            if self.mode == "data554":
                return "554 5.7.1 Message refused by the test server"
            if self.mode == "stall":
                await asyncio.sleep(3)
            n = len([f for f in os.listdir(self.dir) if f.endswith(".eml")])
            base = os.path.join(self.dir, "%03d" % n)
            with open(base + ".json", "w") as f:
                json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos}, f)
            with open(base + ".eml", "wb") as f:
                f.write(envelope.original_content)
            return "250 2.0.0 Message accepted"

    def authenticator(mode):
        def check(server, session, envelope, mechanism, auth_data):
            with open(os.path.join(folder, mode, "auth.log"), "a") as f:
                f.write(mechanism + "\n")
            ok = (mode != "auth-refused" and isinstance(auth_data, LoginPassword)
                  and auth_data.login == USER and auth_data.password == PASSWORD)
            return AuthResult(success=ok, handled=False)
        return check

    class DroppingSMTP(SMTP):
        async def smtp_DATA(self, arg):
            await self.push("354 End data with <CR><LF>.<CR><LF>")
            await self._reader.readline()
            self.transport.close()

    class DroppingController(Controller):
        def factory(self):
            return DroppingSMTP(self.handler, **self.SMTP_kwargs)

    ports, controllers = {}, []
    for mode in MODES:
        port = free_port()
        kwargs = dict(hostname="127.0.0.1", port=port, ready_timeout=10)
        smtp = {}
        if mode in ("starttls", "auth-refused"):
            smtp.update(tls_context=tls, require_starttls=False, auth_require_tls=True,
                        authenticator=authenticator(mode))
        elif mode == "implicit":
            kwargs["ssl_context"] = tls
            smtp.update(authenticator=authenticator(mode), auth_require_tls=False)
        elif mode == "auth-clear":
            smtp.update(authenticator=authenticator(mode), auth_require_tls=False)
        handler = Handler(mode)
        cls = DroppingController if mode == "drop" else Controller
        c = cls(handler, **kwargs, **smtp)
        c.start()
        controllers.append(c)
        ports[mode] = port

    state = {"ports": ports, "ca": ca, "pid": os.getpid(), "user": USER.decode(), "password": PASSWORD.decode()}
    tmp = os.path.join(folder, "state.json.tmp")
    with open(tmp, "w") as f:
        json.dump(state, f)
    os.replace(tmp, os.path.join(folder, "state.json"))

    stop = []
    signal.signal(signal.SIGTERM, lambda *a: stop.append(1))
    signal.signal(signal.SIGINT, lambda *a: stop.append(1))
    while not stop:
        time.sleep(0.2)
    for c in controllers:
        c.stop()


def start(folder):
    os.makedirs(folder, exist_ok=True)
    state = os.path.join(folder, "state.json")
    stop(folder)
    for mode in MODES:  # messages of an earlier run
        shutil.rmtree(os.path.join(folder, mode), ignore_errors=True)
    log = open(os.path.join(folder, "server.log"), "w")
    p = subprocess.Popen([sys.executable, os.path.abspath(__file__), "run", folder], stdout=log, stderr=log,
                         stdin=subprocess.DEVNULL, start_new_session=True)
    deadline = time.time() + 60
    while time.time() < deadline:
        if os.path.exists(state):
            return 0
        if p.poll() is not None:
            break
        time.sleep(0.05)
    sys.stderr.write("the SMTP test servers did not start; see %s\n" % log.name)
    return 1


def stop(folder):
    state = os.path.join(folder, "state.json")
    if not os.path.exists(state):
        return 0
    with open(state) as f:
        pid = json.load(f)["pid"]
    os.remove(state)
    try:
        os.kill(pid, signal.SIGTERM)
        for _ in range(100):
            os.kill(pid, 0)
            time.sleep(0.05)
    except ProcessLookupError:
        pass
    return 0


if __name__ == "__main__":
    command, folder = sys.argv[1], os.path.abspath(sys.argv[2])
    if command == "run":
        serve(folder)
    else:
        sys.exit({"start": start, "stop": stop}[command](folder))
