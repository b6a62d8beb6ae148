#!/usr/bin/python3
"""A loopback proxy that cuts a POP3 session after a chosen command.

  cut_proxy.py TARGET_PORT PORT_FILE RULE_FILE

Listens on 127.0.0.1 (a free port, written to PORT_FILE once listening) and
forwards each connection to 127.0.0.1:TARGET_PORT. At every new connection
it reads RULE_FILE: "COMMAND N" cuts both sides right after forwarding the
N-th client line that starts with COMMAND (so the server has it, the client
never sees an answer); an empty or missing file forwards everything.
"""
import socket
import sys
import threading


def read_rule(path):
    try:
        with open(path) as f:
            parts = f.read().split()
    except OSError:
        return None
    if len(parts) != 2:
        return None
    return parts[0].upper().encode(), int(parts[1])


def pipe(src, dst, on_line=None):
    buf = b""
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            if on_line is None:
                dst.sendall(data)
                continue
            buf += data
            while b"\n" in buf:
                line, buf = buf.split(b"\n", 1)
                dst.sendall(line + b"\n")
                if on_line(line):
                    raise ConnectionAbortedError
    except OSError:
        pass
    for s in (src, dst):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        s.close()


def serve(client, target_port, rule_path):
    rule = read_rule(rule_path)
    server = socket.create_connection(("127.0.0.1", target_port))
    seen = [0]

    def on_line(line):
        if rule is None or not line.upper().startswith(rule[0]):
            return False
        seen[0] += 1
        return seen[0] == rule[1]

    threading.Thread(target=pipe, args=(server, client), daemon=True).start()
    pipe(client, server, on_line)


def main():
    target_port, port_file, rule_path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(listener.getsockname()[1]))
    import os
    os.replace(port_file + ".tmp", port_file)
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve, args=(client, target_port, rule_path), daemon=True).start()


if __name__ == "__main__":
    main()
