#!/usr/bin/env python3
"""A stand-in for the maker's web server, for tests on the loopback interface only.

It serves https and plain http on one port: a connection whose first byte starts a TLS
handshake (0x16) is wrapped in TLS, any other is read as plain http. It prints the port on
standard output once it listens, and is driven through files in its state folder:

script.json     a list of replies, the first one taken by each request, whatever its path.
                A reply is an object with any of these keys:
                  status    HTTP status (200)
                  headers   object of header names and values
                  body      text of the body ("")
                  encoding  how the body text is turned into bytes ("utf-8")
                  size      a body of that many bytes "x" in place of "body"
                  trickle   send the body one byte every that many milliseconds
                  hang      true: never answer, until the client gives up
                  close     true: drop the connection without an answer
                Without a scripted reply the answer is 500 "no scripted reply".
requests.jsonl  one JSON object a line for each request as it arrived: scheme ("https" or
                "http"), method, path, headers (lower-case names), body (the raw bytes as
                Latin-1 text) and form (the decoded form fields as [name, value] pairs, in
                order).
"""

import argparse
import http.server
import json
import os
import socket
import ssl
import threading
import time
import urllib.parse

TLS_HANDSHAKE = 0x16


class MakerServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, state, tls, port=0):
        super().__init__(("127.0.0.1", port), ReplyHandler)
        self.state = state
        self.tls = tls
        self.lock = threading.Lock()

    def finish_request(self, request, client_address):
        # Runs on the connection's own thread, so a client that sends nothing holds up no other.
        try:
            first = request.recv(1, socket.MSG_PEEK)
            if first and first[0] == TLS_HANDSHAKE:
                request = self.tls.wrap_socket(request, server_side=True)
        except (OSError, ssl.SSLError):
            return
        self.RequestHandlerClass(request, client_address, self)

    def next_reply(self):
        path = os.path.join(self.state, "script.json")
        with self.lock:
            try:
                with open(path, encoding="utf-8") as file:
                    replies = json.load(file)
            except (OSError, ValueError):
                replies = []
            if not replies:
                return {"status": 500, "body": "no scripted reply"}
            write_atomically(path, json.dumps(replies[1:]))
            return replies[0]

    def record(self, request):
        with self.lock:
            with open(os.path.join(self.state, "requests.jsonl"), "a", encoding="utf-8") as file:
                file.write(json.dumps(request) + "\n")


class ReplyHandler(http.server.BaseHTTPRequestHandler):
    def log_message(self, format, *args):
        pass

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    def do_any(self):
        length = int(self.headers.get("Content-Length", 0))
        body = self.rfile.read(length)
        self.server.record({
            "scheme": "https" if isinstance(self.connection, ssl.SSLSocket) else "http",
            "method": self.command,
            "path": self.path,
            "headers": {name.lower(): value for name, value in self.headers.items()},
            "body": body.decode("latin-1"),
            "form": urllib.parse.parse_qsl(body.decode("utf-8", "replace"),
                                           keep_blank_values=True),
        })
        self.answer(self.server.next_reply())

    do_POST = do_GET = do_PUT = do_HEAD = do_any

    def answer(self, reply):
        self.close_connection = True
        if reply.get("close"):
            return
        if reply.get("hang"):
            while self.connection.recv(1024):
                pass
            return
        if "size" in reply:
            body = b"x" * reply["size"]
        else:
            body = reply.get("body", "").encode(reply.get("encoding", "utf-8"))
        self.send_response(reply.get("status", 200))
        for name, value in reply.get("headers", {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        if "trickle" in reply:
            self.wfile.flush()
            for byte in body:
                time.sleep(reply["trickle"] / 1000)
                self.wfile.write(bytes([byte]))
                self.wfile.flush()
        else:
            self.wfile.write(body)


def write_atomically(path, text):
    with open(path + ".new", "w", encoding="utf-8") as file:
        file.write(text)
    os.replace(path + ".new", path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--state", required=True, help="folder of script.json and requests.jsonl")
    parser.add_argument("--certificate", required=True, help="server certificate (PEM)")
    parser.add_argument("--key", required=True, help="its private key (PEM)")
    parser.add_argument("--port", type=int, default=0, help="port to listen on (any free one)")
    arguments = parser.parse_args()

    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(arguments.certificate, arguments.key)
    server = MakerServer(arguments.state, tls, arguments.port)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
