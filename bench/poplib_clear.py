#!/usr/bin/env python3
"""The reference clearing runs for bench/clearing-run: log in, read every message's header with
"TOP n 1", and for each message whose header is in the spam list, retrieve it, append it to a
trash file and fsync that file, then DELE it; QUIT at the end.

  one-at-a-time  Python's poplib, every command waiting for its reply; sizes by "LIST n"
  pipelined      one LIST and a window of TOP commands in flight on a raw socket, RETR and DELE
                 sent as soon as a header is judged, replies read in order; fsync per spam

The spam list holds one key per line: the SHA-1 of the header lines (up to the blank line)
joined with LF, so that the scripts delete exactly the messages the program judged spam.

usage: poplib_clear.py one-at-a-time|pipelined HOST PORT USER PASSWORD none|stls CAFILE SPAMLIST TRASH
Prints the seconds it took and the number of messages deleted.
"""
import hashlib
import os
import poplib
import socket
import ssl
import sys
import time

kind, host, port, user, password, security, cafile, spamlist, trash = sys.argv[1:10]
port = int(port)
with open(spamlist) as f:
    spam_keys = set(line.strip() for line in f if line.strip())


def header_key(lines):
    header = []
    for line in lines:
        if line == b"":
            break
        header.append(line)
    return hashlib.sha1(b"\n".join(header)).hexdigest()


def save(out, message_lines):
    out.write(b"X-Trash-Record\r\n" + b"\r\n".join(message_lines) + b"\r\n\r\n")
    out.flush()
    os.fsync(out.fileno())


def one_at_a_time(out):
    pop = poplib.POP3(host, port, timeout=600)
    if security == "stls":
        pop.stls(ssl.create_default_context(cafile=cafile))
    pop.user(user)
    pop.pass_(password)
    count, _ = pop.stat()
    deleted = 0
    for n in range(1, count + 1):
        pop.list(n)
        _, lines, _ = pop.top(n, 1)
        if header_key(lines) in spam_keys:
            _, message, _ = pop.retr(n)
            save(out, message)
            pop.dele(n)
            deleted += 1
    pop.quit()
    return deleted


class Connection:
    """A POP3 connection read line by line from a buffered file, commands sent in batches."""

    def __init__(self):
        self.sock = socket.create_connection((host, port), timeout=600)
        self.file = self.sock.makefile("rb")
        self.line()
        if security == "stls":
            self.send(b"STLS\r\n")
            self.ok()
            context = ssl.create_default_context(cafile=cafile)
            self.sock = context.wrap_socket(self.sock, server_hostname=host)
            self.file = self.sock.makefile("rb")

    def send(self, data):
        self.sock.sendall(data)

    def line(self):
        return self.file.readline()[:-2]

    def ok(self):
        reply = self.line()
        if not reply.startswith(b"+OK"):
            raise SystemExit("server: %r" % reply)
        return reply

    def data(self):
        lines = []
        while True:
            line = self.line()
            if line == b".":
                return lines
            lines.append(line[1:] if line.startswith(b"..") else line)


def pipelined(out, window=32):
    c = Connection()
    for command in (b"USER " + user.encode(), b"PASS " + password.encode()):
        c.send(command + b"\r\n")
        c.ok()
    c.send(b"STAT\r\n")
    count = int(c.ok().split()[1])
    c.send(b"LIST\r\n")
    c.ok()
    c.data()
    pending = []  # (kind, n)
    sent = 0
    deleted = 0
    while sent < count or pending:
        batch = b""
        while sent < count and len(pending) < window:
            sent += 1
            batch += b"TOP %d 1\r\n" % sent
            pending.append(("TOP", sent))
        if batch:
            c.send(batch)
        what, n = pending.pop(0)
        c.ok()
        if what == "TOP":
            if header_key(c.data()) in spam_keys:
                c.send(b"RETR %d\r\n" % n)
                pending.append(("RETR", n))
        elif what == "RETR":
            save(out, c.data())
            c.send(b"DELE %d\r\n" % n)
            pending.append(("DELE", n))
            deleted += 1
    c.send(b"QUIT\r\n")
    c.ok()
    return deleted


start = time.perf_counter()
with open(trash, "ab") as out:
    deleted = one_at_a_time(out) if kind == "one-at-a-time" else pipelined(out)
print(f"{time.perf_counter() - start:.6f} {deleted}")
