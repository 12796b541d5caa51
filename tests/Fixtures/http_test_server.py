#!/usr/bin/env python3
"""A real HTTP(S) server on 127.0.0.1 for the tests: it answers every request and records it.

Usage: http_test_server.py [CERTIFICATE KEY]
Prints "PORT <n>" once listening on a free port, then one line per request:
method, target, body and headers (as "name: value" lines), tab-separated, the last two in hex.
A target "/status/<code>" is answered with that status, any other with 200 and the body "OK".
"""
import http.server
import ssl
import sys


class RecordingHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def handle_request(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length > 0 else b""
        headers = "".join(f"{name}: {value}\n" for name, value in self.headers.items())
        print("\t".join([self.command, self.path, body.hex(), headers.encode("utf-8").hex()]), flush=True)
        status = 200
        path = self.path.split("?")[0]
        if path.startswith("/status/"):
            status = int(path[len("/status/"):])
        answer = b"OK"
        self.send_response(status)
        self.send_header("Content-Length", str(len(answer)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(answer)

    do_GET = handle_request
    do_POST = handle_request

    def log_message(self, format, *args):
        pass


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), RecordingHandler)
    if len(sys.argv) == 3:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[1], sys.argv[2])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(f"PORT {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
