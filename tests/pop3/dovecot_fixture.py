#!/usr/bin/python3
"""A throw-away POP3 server for the messenger's tests.

  dovecot_fixture.py start DIR   configure and start dovecot in DIR
  dovecot_fixture.py stop DIR    stop it

DIR receives its own dovecot configuration (run by `dovecot -c`), the
certificates of a test authority (ca.pem) and of an unrelated one
(other-ca.pem), the server certificate signed by the first, a passwd-file
with the test user, his Maildir, and `ports` with the two listeners:
"pop3 <port>" and "pop3s <port>". Everything runs as the user who starts it,
on 127.0.0.1 only, without chroot.
"""
import grp
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import time

USER = "velcourier"
PASSWORD = "s3cret"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(d):
    for name in ("ca", "other-ca"):
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", f"/CN=Velmorant test {name}",
                "-keyout", f"{name}.key", "-out", f"{name}.pem", cwd=d)
    with open(os.path.join(d, "server.ext"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout", "server.key", "-out",
            "server.csr", cwd=d)
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days",
            "2", "-extfile", "server.ext", "-out", "server.pem", cwd=d)


def start(d):
    d = os.path.abspath(d)
    stop(d)
    shutil.rmtree(d, ignore_errors=True)
    for sub in ("run", "state", "home"):
        os.makedirs(os.path.join(d, sub))
    make_certificates(d)
    user = pwd.getpwuid(os.getuid()).pw_name
    group = grp.getgrgid(os.getgid()).gr_name
    login_user = internal_user = user
    if os.getuid() == 0:
        # Dovecot runs no login or mail process as root: as root, the
        # package's own users serve and the mail belongs to nobody.
        login_user, internal_user = "dovenull", "dovecot"
        user, group = "nobody", grp.getgrgid(pwd.getpwnam("nobody").pw_gid).gr_name
    pop3, pop3s = free_port(), free_port()
    with open(os.path.join(d, "passwd"), "w") as f:
        f.write(f"{USER}:{{PLAIN}}{PASSWORD}::::::\n")
    maildir = os.path.join(d, "home", USER, "Maildir")
    for sub in ("cur", "new", "tmp"):
        os.makedirs(os.path.join(maildir, sub))
    conf = f"""
base_dir = {d}/run
state_dir = {d}/state
log_path = {d}/dovecot.log
protocols = pop3
listen = 127.0.0.1
default_internal_user = {internal_user}
default_login_user = {login_user}
first_valid_uid = {pwd.getpwnam(user).pw_uid}
disable_plaintext_auth = no
auth_mechanisms = plain
ssl = yes
ssl_cert = <{d}/server.pem
ssl_key = <{d}/server.key
mail_location = maildir:~/Maildir
pop3_uidl_format = %08Xu%08Xv
passdb {{
  driver = passwd-file
  args = scheme=PLAIN username_format=%u {d}/passwd
}}
userdb {{
  driver = static
  args = uid={user} gid={group} home={d}/home/%u
}}
service pop3-login {{
  chroot =
  inet_listener pop3 {{
    address = 127.0.0.1
    port = {pop3}
  }}
  inet_listener pop3s {{
    address = 127.0.0.1
    port = {pop3s}
    ssl = yes
  }}
}}
service anvil {{
  chroot =
}}
"""
    if os.getuid() == 0:
        uid, gid = pwd.getpwnam(user).pw_uid, pwd.getpwnam(user).pw_gid
        for root, dirs, _ in os.walk(os.path.join(d, "home")):
            for x in [root] + [os.path.join(root, y) for y in dirs]:
                os.chown(x, uid, gid)
        os.chmod(d, 0o755)
    with open(os.path.join(d, "dovecot.conf"), "w") as f:
        f.write(conf)
    # The daemon must not keep the caller's output open: ctest waits for it to close.
    subprocess.run(["dovecot", "-c", os.path.join(d, "dovecot.conf")], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", pop3), timeout=0.2).close()
            break
        except OSError:
            time.sleep(0.05)
    else:
        sys.exit("dovecot did not start; see " + os.path.join(d, "dovecot.log"))
    with open(os.path.join(d, "ports"), "w") as f:
        f.write(f"pop3 {pop3}\npop3s {pop3s}\nuser {USER}\npassword {PASSWORD}\nmaildir {maildir}\n")


def stop(d):
    d = os.path.abspath(d)
    conf = os.path.join(d, "dovecot.conf")
    if not os.path.exists(conf):
        return
    subprocess.run(["dovecot", "-c", conf, "stop"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pid_file = os.path.join(d, "run", "master.pid")
    for _ in range(50):
        if not os.path.exists(pid_file):
            return
        time.sleep(0.05)
    try:
        with open(pid_file) as f:
            os.kill(int(f.read().strip()), signal.SIGKILL)
    except (OSError, ValueError):
        pass


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        sys.exit(__doc__)
    (start if sys.argv[1] == "start" else stop)(sys.argv[2])
