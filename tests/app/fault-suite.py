#!/usr/bin/env python3
"""Clearing runs under faults, with the built program as cron or a timer starts it ("sorrelind /r",
headless) against a private POP3 server: killed at random points, connections cut at every stage
of the dialogue, a full file system under the program directory, two runs at once, a trash file
that ends in a torn record.

After every fault each message is on the server or complete in the trash file, never neither and
never twice; after the run that follows completes, every spam message is in the trash exactly
once and gone from the server, and every good message is still on the server and not in the trash.

Usage: fault-suite.py PROGRAM SPAMBASE DOVECOT_SERVER_SCRIPT [SCENARIO...]
Exits 77 (skipped) where the POP3 server cannot run. SORRELIND_FAULT_SEED repeats a random run.
"""

import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

PROGRAM, SPAMBASE, SERVER_SCRIPT = sys.argv[1:4]
ONLY = sys.argv[4:]
SEPARATOR = b"x-sorrelind-inserted: "
EXIT_SUCCESS, EXIT_TRASH_NOT_WRITABLE, EXIT_RUN_IN_PROGRESS, EXIT_INTERRUPTED = 0, 5, 7, 8


def message(n, spam, body_lines=3):
    subject = ("artificialspam offer %d" % n) if spam else ("minutes of meeting %d" % n)
    head = ("From: %s <sender%d@example.net>\r\nTo: alice@example.org\r\nSubject: %s\r\n"
            "Message-ID: <m%d@example.net>\r\nDate: Fri, 11 Dec 2026 10:00:00 +0000\r\n\r\n"
            % ("Seller" if spam else "Colleague", n, subject, n)).encode()
    body = b"".join(b"line %d of message %d .. with a dot\r\n" % (i, n) for i in range(body_lines))
    return head + b".a line that begins with a dot\r\n" + body


def mailbox(first=0, count=14):
    """Good and spam messages mixed; two large spam messages make record writes take a while."""
    box = []
    for n in range(first, first + count):
        spam = n % 2 == 1
        lines = 3
        if n % 14 == 5:
            lines = 60_000   # about 2.6 MB
        if n % 14 == 9:
            lines = 150_000  # about 6.5 MB
        box.append((message(n, spam, lines), spam))
    return box


class Server:
    """Dovecot on loopback with alice's mailbox."""

    def __init__(self, work, messages):
        self.state = os.path.join(work, "pop")
        maildir = os.path.join(work, "maildir")
        for sub in ("new", "cur", "tmp"):
            os.makedirs(os.path.join(maildir, sub), exist_ok=True)
        for i, (m, _) in enumerate(messages):
            with open(os.path.join(maildir, "new", "%04d.fault.localhost" % i), "wb") as f:
                f.write(m)
        line = subprocess.run([SERVER_SCRIPT, "start", self.state, "alice:secret:" + maildir],
                              check=True, capture_output=True, text=True).stdout
        fields = dict(kv.split("=", 1) for kv in line.split())
        self.port = int(fields["pop3"])

    def add(self, messages):
        """New messages in the running server's mailbox, seen at the next login."""
        new = os.path.join(self.state, "home", "alice", "Maildir", "new")
        for m, _ in messages:
            path = os.path.join(new, "%d.%d.fault.localhost" % (time.time_ns(), len(m)))
            with open(path, "wb") as f:
                f.write(m)
            os.chown(path, 8, 8)

    def messages(self):
        found = []
        box = os.path.join(self.state, "home", "alice", "Maildir")
        for sub in ("new", "cur"):
            d = os.path.join(box, sub)
            for name in sorted(os.listdir(d)) if os.path.isdir(d) else []:
                with open(os.path.join(d, name), "rb") as f:
                    found.append(f.read())
        return found

    def stop(self):
        subprocess.run([SERVER_SCRIPT, "stop", self.state], capture_output=True)


def trash_records(directory):
    """The records of trash.dat as the review reads them: (separator line, content)."""
    path = os.path.join(directory, "trash.dat")
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        text = f.read()
    starts = [0] if text[: len(SEPARATOR)].lower() == SEPARATOR else []
    pos = text.find(b"\r\n")
    while pos != -1:
        if text[pos + 2: pos + 2 + len(SEPARATOR)].lower() == SEPARATOR:
            starts.append(pos + 2)
        pos = text.find(b"\r\n", pos + 1)
    records = []
    for i, start in enumerate(starts):
        end = starts[i + 1] if i + 1 < len(starts) else len(text)
        record = text[start:end]
        line_end = record.find(b"\r\n")
        records.append((record[:line_end], record[line_end + 2:] if line_end != -1 else b""))
    return records


class Home:
    """A program directory with settings for the server (or the proxy in front of it)."""

    def __init__(self, work, name, port, directory=None):
        self.dir = directory or os.path.join(work, name)
        os.makedirs(self.dir, exist_ok=True)
        shutil.copy(SPAMBASE, os.path.join(self.dir, "spambase.dat"))
        with open(os.path.join(self.dir, "sorrlind.ini"), "wb") as f:
            f.write(("[Default]\r\nPOP3ServerAddress=127.0.0.1:%d\r\nLogin=alice\r\nPassword=secret\r\n"
                     "Connection=No Dial Up Connection\r\nPOP3Security=none\r\nAlwaysReviewTrash=0\r\n"
                     "CollectMailAfterwards=0\r\n" % port).encode())

    def env(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(SORRELIND_HOME=self.dir, SORRELIND_CONFIG_DIR=self.dir, XDG_RUNTIME_DIR=self.dir,
                   QT_QPA_PLATFORM="offscreen")
        return env

    def start(self):
        out = open(os.path.join(self.dir, "out"), "ab")
        return subprocess.Popen([PROGRAM, "/r"], env=self.env(), stdout=out, stderr=out)

    def run(self, timeout=120):
        p = self.start()
        try:
            return p.wait(timeout)
        except subprocess.TimeoutExpired:
            p.kill()
            raise Failure("the run did not end within %d s" % timeout)

    def log(self):
        try:
            with open(os.path.join(self.dir, "DebugLog.txt"), "rb") as f:
                return f.read().decode("latin-1")
        except FileNotFoundError:
            return ""

    def wait_for_log(self, text, process, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if text in self.log():
                return True
            if process.poll() is not None:
                return False
            time.sleep(0.05)
        return False


class Failure(Exception):
    pass


def check(messages, server, home, completed, what):
    """Each message on the server or complete in the trash, never neither, never twice; after a
    completed run, spam only in the trash and good mail only on the server."""
    on_server = server.messages()
    contents = [content for _, content in trash_records(home.dir)]
    for i, (m, spam) in enumerate(messages):
        kept = on_server.count(m)
        complete = contents.count(m + b"\r\n")
        where = "%s: message %d (%s): %d on the server, %d complete in the trash" % (
            what, i, "spam" if spam else "good", kept, complete)
        if kept + complete == 0:
            raise Failure(where + ": lost")
        if complete > 1 or kept > 1:
            raise Failure(where + ": twice")
        if completed and (kept, complete) != ((0, 1) if spam else (1, 0)):
            raise Failure(where + " after a completed run")


def check_torn_only(messages, home, what):
    """Every trash record is a whole message or the first part of one (a write cut short)."""
    for separator, content in trash_records(home.dir):
        whole = [m + b"\r\n" for m, _ in messages]
        part = content[:-2] if content.endswith(b"\r\n") else content
        if content not in whole and not any(w.startswith(part) for w in whole):
            raise Failure("%s: a trash record that is no message and no torn part of one: %r" % (
                what, separator))


def finish(messages, server, home, what):
    status = home.run()
    if status != EXIT_SUCCESS:
        raise Failure("%s: the run after the fault ended with %d\n%s" % (what, status, home.log()[-2000:]))
    check(messages, server, home, True, what)


def scenario_kill(work, rng):
    """kill -9 at random points of runs, again and again, with new mail arriving between them;
    then one run to the end."""
    messages = mailbox()
    server = Server(work, messages)
    try:
        home = Home(work, "home-kill", server.port)
        killed = 0
        for k in range(12):
            if k % 3 == 2:
                batch = mailbox(100 * k, 14)
                server.add(batch)
                messages += batch
            begun = home.log().count("Setting Up")
            p = home.start()
            deadline = time.time() + 30
            while home.log().count("Setting Up") == begun and p.poll() is None and time.time() < deadline:
                time.sleep(0.01)
            time.sleep(rng.uniform(0.0, 0.2))
            killed += p.poll() is None
            p.kill()
            p.wait()
            check(messages, server, home, False, "kill %d" % k)
            check_torn_only(messages, home, "kill %d" % k)
        finish(messages, server, home, "after the kills")
        torn = sum(1 for _, c in trash_records(home.dir) if c not in [m + b"\r\n" for m, _ in messages])
        print("  runs killed: %d of 12 (the others had ended), torn records left: %d" % (killed, torn))
    finally:
        server.stop()


class CuttingProxy:
    """Forwards one POP3 connection at a time to the server and cuts the first one at a stage:
    mid-TOP (part of a TOP reply forwarded), mid-RETR (part of the large message forwarded),
    after DELE (its reply forwarded), before QUIT (QUIT not forwarded). Later connections pass."""

    def __init__(self, target_port, stage, at_cut=None):
        self.target, self.stage, self.at_cut = target_port, stage, at_cut
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.connections = 0
        self.cut = False
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self.connections += 1
            server = socket.create_connection(("127.0.0.1", self.target))
            first = self.connections == 1
            state = {"last": b"", "reply_bytes": 0, "tops": 0, "retr_bytes": 0}
            threading.Thread(target=self.upstream, args=(client, server, first, state), daemon=True).start()
            threading.Thread(target=self.downstream, args=(server, client, first, state), daemon=True).start()

    def close(self, a, b):
        self.cut = True
        for s in (a, b):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()

    def upstream(self, client, server, first, state):
        buffered = b""
        try:
            while True:
                data = client.recv(65536)
                if not data:
                    break
                buffered += data
                while b"\r\n" in buffered:
                    line, buffered = buffered.split(b"\r\n", 1)
                    verb = line.split(b" ")[0].upper()
                    if first and self.stage == "before-quit" and verb == b"QUIT":
                        return self.close(client, server)
                    if first and self.stage.startswith("kill-at-") and verb == self.stage[8:].upper().encode():
                        self.at_cut()
                        return self.close(client, server)
                    state["last"] = verb
                    state["reply_bytes"] = 0
                    # Commands in flight: bytes are counted from the first RETR on, whatever
                    # commands follow it, so that the cut falls inside the large message.
                    state["retr_sent"] = state.get("retr_sent", False) or verb == b"RETR"
                    if verb == b"TOP":
                        state["tops"] += 1
                    server.sendall(line + b"\r\n")
        except OSError:
            pass

    def downstream(self, server, client, first, state):
        try:
            while True:
                data = server.recv(65536)
                if not data:
                    break
                if first and not self.cut:
                    last = state["last"]
                    if self.stage == "mid-top" and last == b"TOP" and state["tops"] >= 4:
                        client.sendall(data[: max(1, len(data) // 2)])
                        return self.close(client, server)
                    if self.stage == "mid-retr" and state.get("retr_sent"):
                        if state["retr_bytes"] + len(data) > 300_000:
                            client.sendall(data[: 300_000 - state["retr_bytes"]])
                            return self.close(client, server)
                        state["retr_bytes"] += len(data)
                    if self.stage == "after-dele" and last == b"DELE":
                        client.sendall(data)
                        return self.close(client, server)
                    state["reply_bytes"] += len(data)
                client.sendall(data)
        except OSError:
            pass

    def stop(self):
        self.listener.close()


def scenario_cut(work, rng):
    """The connection cut at each stage of the dialogue; the run's next attempt (or the next run)
    finishes the clearing."""
    for stage in ("mid-top", "mid-retr", "after-dele", "before-quit"):
        messages = mailbox()
        stage_work = os.path.join(work, stage)
        os.makedirs(stage_work)
        os.chmod(stage_work, 0o755)
        server = Server(stage_work, messages)
        proxy = CuttingProxy(server.port, stage)
        try:
            home = Home(stage_work, "home", proxy.port)
            if stage == "before-quit":
                # The run's own next attempt, after its wait, completes the clearing.
                status = home.run(timeout=90)
                if status != EXIT_SUCCESS or not proxy.cut:
                    raise Failure("%s: the run ended with %d (cut: %s)" % (stage, status, proxy.cut))
                check(messages, server, home, True, stage)
            else:
                p = home.start()
                if not home.wait_for_log("Waiting to try again", p) or not proxy.cut:
                    p.kill()
                    raise Failure("%s: the cut did not make the run wait to try again\n%s" % (stage, home.log()[-2000:]))
                check(messages, server, home, False, stage)
                check_torn_only(messages, home, stage)
                p.send_signal(signal.SIGTERM)
                if p.wait(10) != EXIT_INTERRUPTED:
                    raise Failure("%s: SIGTERM during the wait did not end the run as interrupted" % stage)
                finish(messages, server, home, stage)
            print("  cut %s: connections %d" % (stage, proxy.connections))
        finally:
            proxy.stop()
            server.stop()


def scenario_kill_before_quit(work, rng):
    """kill -9 when the run sends its first DELE, and when it sends QUIT (neither passed on): the
    server keeps every message, the trash holds whole records (or the torn part of the one being
    written), and the next run clears the mailbox trashing nothing twice."""
    for stage in ("kill-at-dele", "kill-at-quit"):
        messages = mailbox()
        # A server of its own per stage: Dovecot's index of an earlier mailbox must not be met.
        stage_work = os.path.join(work, stage)
        os.makedirs(stage_work)
        os.chmod(stage_work, 0o755)
        server = Server(stage_work, messages)
        running = {}
        proxy = CuttingProxy(server.port, stage, at_cut=lambda: running["p"].kill())
        try:
            home = Home(stage_work, "home", proxy.port)
            running["p"] = home.start()
            running["p"].wait(90)
            if not proxy.cut:
                raise Failure("%s: the run ended before the kill\n%s" % (stage, home.log()[-2000:]))
            on_server = server.messages()
            if sorted(on_server) != sorted(m for m, _ in messages):
                raise Failure("%s: the server holds %d of %d messages" % (stage, len(on_server), len(messages)))
            check_torn_only(messages, home, stage)
            records = len(trash_records(home.dir))
            finish(messages, server, home, stage)
            print("  %s: %d records in the trash at the kill" % (stage, records))
        finally:
            proxy.stop()
            server.stop()


def scenario_full_disk(work, rng):
    """The program directory on a small file system that fills up while the large spam is being
    put into the trash: the run says so and ends, nothing is lost; with room again, the next run
    completes."""
    mount = os.path.join(work, "small")
    os.makedirs(mount)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", mount], capture_output=True).returncode:
        print("  SKIP full file system: no tmpfs can be mounted here")
        return
    messages = mailbox()
    server = Server(work, messages)
    try:
        home = Home(work, "", server.port, directory=os.path.join(mount, "home"))
        status = home.run()
        if status != EXIT_TRASH_NOT_WRITABLE:
            raise Failure("full file system: the run ended with %d, not %d\n%s" % (
                status, EXIT_TRASH_NOT_WRITABLE, open(os.path.join(home.dir, "out"), "rb").read()[-2000:]))
        check(messages, server, home, False, "full file system")
        subprocess.run(["mount", "-o", "remount,size=64m", mount], check=True)
        finish(messages, server, home, "full file system, then room")
    finally:
        server.stop()
        subprocess.run(["umount", "-l", mount], capture_output=True)


def scenario_overlap(work, rng):
    """Two runs of the same program directory started together: one clears, the other waits a
    little and ends as "another run in progress" (or clears after it); nothing twice."""
    messages = mailbox()
    server = Server(work, messages)
    try:
        home = Home(work, "home-overlap", server.port)
        first, second = home.start(), home.start()
        statuses = sorted([first.wait(120), second.wait(120)])
        if statuses not in ([EXIT_SUCCESS, EXIT_SUCCESS], [EXIT_SUCCESS, EXIT_RUN_IN_PROGRESS]):
            raise Failure("overlapping runs ended with %s" % statuses)
        check(messages, server, home, True, "overlapping runs")
        print("  overlapping runs ended with %s" % statuses)
    finally:
        server.stop()


def scenario_torn_tail(work, rng):
    """A trash file that ends in the first part of a record (a crash during its write): the next
    record starts on a line of its own and the review finds it whole."""
    messages = mailbox()
    server = Server(work, messages)
    try:
        home = Home(work, "home-torn", server.port)
        torn = b"X-Sorrelind-Inserted: 12/11/2026 10:00:00 Spam code: 1 Status: ?\r\nFrom: x@example.net\r\nSubj"
        with open(os.path.join(home.dir, "trash.dat"), "wb") as f:
            f.write(torn)
        finish(messages, server, home, "torn trash file")
        records = trash_records(home.dir)
        if records[0][1] != torn.split(b"\r\n", 1)[1] + b"\r\n":
            raise Failure("torn trash file: the torn record was changed: %r" % records[0][1][:80])
    finally:
        server.stop()


SCENARIOS = {"kill": scenario_kill, "cut": scenario_cut, "kill-before-quit": scenario_kill_before_quit, "full-disk": scenario_full_disk,
             "overlap": scenario_overlap, "torn-tail": scenario_torn_tail}


def main():
    if os.geteuid() != 0:
        print("SKIP: the POP3 server needs root")
        return 77
    if shutil.which("dovecot") is None:
        print("SKIP: dovecot is not installed")
        return 77
    seed = int(os.environ.get("SORRELIND_FAULT_SEED", random.randrange(1 << 30)))
    print("seed %d" % seed)
    rng = random.Random(seed)
    failures = 0
    for name, scenario in SCENARIOS.items():
        if ONLY and name not in ONLY:
            continue
        work = tempfile.mkdtemp(prefix="sf-", dir="/tmp")
        os.chmod(work, 0o755)
        started = time.time()
        try:
            scenario(work, rng)
            print("ok   %s (%.1f s)" % (name, time.time() - started))
        except Failure as e:
            failures += 1
            print("FAIL %s: %s" % (name, e))
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
