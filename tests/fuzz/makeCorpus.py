#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets, tests/fuzz/corpus/<target>/, from real records.

The client runs once against the test server serving socket/, which records the client's
requests. Those request bytes are then sent again to the server started with each of its
behaviours (a normal conversation, answers once, a lone done, hostile announced names, unfinished
files, a bad length, a connection cut mid-record), and the server's replies are kept. The seeds
are cut from these replies at record boundaries, small enough for quick fuzzing:

  receive_fuzz  one byte for the largest receive (0: whole), then a reply: its answers with at
                most three file_data each, as far as 3 KiB go, and the reply's end
  codec_fuzz    single records of every kind that occurs, two records back to back, and the
                bad-length header

Needs a native build with bin/fileserver and bin/fileclient, and port 1024 on 127.0.0.1 free for
the server. Usage: tests/fuzz/makeCorpus.py [BUILD_DIR]   (default: build/native)
"""
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CORPUS = os.path.join(REPO, "tests", "fuzz", "corpus")
HEADER = 12
DONE, SEND_FILE, FILE_DATA, END_FILE, FILE_ERROR = 4, 2, 5, 7, 6
SHUTDOWN = struct.pack("<iii", 1, 8, 0)
SEED_LIMIT = 3 * 1024

BEHAVIOURS = {
    "conversation": [],
    "answer-once": ["--answer-once"],
    "lone-done": ["--lone-done"],
    "hostile-names": [arg for name in ["..\\escaped", "../escaped", "C:escaped", "CON", "nul.txt", "..",
                                       "trailing.", "x" * 256, "stored.txt"]
                      for arg in ("--announce", name)],
    "unfinished": ["--unfinished", "300"],
    "bad-length": ["--bad-length-after", "5"],
    "cut-mid-record": ["--close-after", "6+7"],
}


class Server:
    """The test file server on 127.0.0.1 port 1024, started with options, until it shuts down."""
    running = []

    def __init__(self, build, folder, options, log):
        self.log = log
        self.process = subprocess.Popen([os.path.join(build, "bin", "fileserver"), "--folder", folder] + options,
                                        stdout=open(log, "wb"), stderr=subprocess.STDOUT)
        Server.running.append(self.process)
        deadline = time.time() + 150
        while b"listening on" not in open(log, "rb").read():
            if self.process.poll() is not None or time.time() > deadline:
                sys.exit("makeCorpus: the server did not start:\n" + open(log, errors="replace").read())
            time.sleep(0.05)

    def shut_down(self):
        with socket.create_connection(("127.0.0.1", 1024)) as s:
            s.sendall(SHUTDOWN)
        if self.process.wait(timeout=30) != 0:
            sys.exit("makeCorpus: the server failed (see %s)" % self.log)


def reply_to(requests):
    """What the server sends back to the client's requests, up to its closing."""
    with socket.create_connection(("127.0.0.1", 1024)) as s:
        s.sendall(requests)
        s.shutdown(socket.SHUT_WR)
        chunks = []
        while True:
            chunk = s.recv(65536)
            if not chunk:
                return b"".join(chunks)
            chunks.append(chunk)


def records(stream):
    """The whole records of a stream, then the bytes after them (a bad header, a cut record)."""
    found, offset = [], 0
    while len(stream) - offset >= HEADER:
        kind, length = struct.unpack_from("<ii", stream, offset + 4)
        if not 0 <= length <= 256 or len(stream) - offset < HEADER + length:
            break
        found.append(stream[offset:offset + HEADER + length])
        offset += HEADER + length
    return found, stream[offset:]


def kind(record):
    return struct.unpack_from("<i", record, 4)[0]


def abridged(stream):
    """The reply's answers with at most three file_data each (the first two and the last), as far
    as SEED_LIMIT goes, then the end of the reply: its done, or its bad or cut bytes."""
    whole, rest = records(stream)
    answers, current = [], []
    for record in whole:
        if kind(record) in (SEND_FILE, FILE_ERROR, DONE) and current:
            answers.append(current)
            current = []
        current.append(record)
    if current:
        answers.append(current)
    ending = [answers.pop()] if answers and answers[-1][0][4:8] == struct.pack("<i", DONE) else []
    seed = b""
    for answer in answers:
        data = [i for i, r in enumerate(answer) if kind(r) == FILE_DATA]
        keep = set(data[:2] + data[-1:])
        short = b"".join(r for i, r in enumerate(answer) if kind(r) != FILE_DATA or i in keep)
        if len(seed) + len(short) > SEED_LIMIT:
            break
        seed += short
    return seed + b"".join(b"".join(a) for a in ending) + rest


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPO, "build", "native"))
    served = os.path.join(REPO, "socket")
    work = tempfile.mkdtemp(prefix="makeCorpus-")
    try:
        # The client's requests, recorded from a real run.
        os.makedirs(os.path.join(work, "client", "cData"))
        os.makedirs(os.path.join(work, "record"))
        server = Server(build, served, ["--record", os.path.join(work, "record")], os.path.join(work, "server.log"))
        client = subprocess.run([os.path.join(build, "bin", "fileclient"), "127.0.0.1"], cwd=os.path.join(work, "client"),
                                stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT, timeout=60)
        if server.process.wait(timeout=30) != 0 or client.returncode != 0:
            sys.exit("makeCorpus: the recorded run failed (see %s)" % os.path.join(work, "server.log"))
        recorded, _ = records(open(os.path.join(work, "record", "connection-1.bin"), "rb").read())
        # Up to the client's done: its disconnect follows only once the reply is in.
        requests = b"".join(recorded[:1 + [kind(r) for r in recorded].index(DONE)])

        replies = {}
        for behaviour, options in BEHAVIOURS.items():
            server = Server(build, served, options, os.path.join(work, behaviour + ".log"))
            replies[behaviour] = reply_to(requests)
            server.shut_down()

        for target in ("receive_fuzz", "codec_fuzz"):
            shutil.rmtree(os.path.join(CORPUS, target), ignore_errors=True)
        for behaviour, reply in replies.items():
            write("receive_fuzz", behaviour, b"\0" + abridged(reply))
        for chunk in (1, 5, 100):
            write("receive_fuzz", "conversation-at-most-%d" % chunk, bytes([chunk]) + abridged(replies["conversation"]))

        conversation, _ = records(replies["conversation"])
        singles = {}
        for record in conversation + records(replies["answer-once"])[0] + records(requests)[0]:
            label = {SEND_FILE: "send_file", END_FILE: "end_file", FILE_ERROR: "file_error", DONE: "done",
                     FILE_DATA: "file_data-full" if len(record) == HEADER + 256 else "file_data-last"}.get(kind(record))
            singles.setdefault(label or "type-%d" % kind(record), record)
        for label, record in singles.items():
            write("codec_fuzz", label, record)
        write("codec_fuzz", "end_file-then-send_file",
              next(a + b for a, b in zip(conversation, conversation[1:]) if kind(a) == END_FILE))
        write("codec_fuzz", "bad-length", records(replies["bad-length"])[1])
        write("codec_fuzz", "requests", requests)
    finally:
        for process in Server.running:
            if process.poll() is None:
                process.kill()
                process.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
