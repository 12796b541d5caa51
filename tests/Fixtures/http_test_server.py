#!/usr/bin/env python3
"""A real HTTP(S) server on 127.0.0.1 for the tests: it answers every request and records it.

Usage: http_test_server.py [CERTIFICATE KEY]
Prints "PORT <n>" once listening on a free port, then one line per request:
method, target, body and headers (as "name: value" lines), tab-separated, the last two in hex.
A target "/status/<code>" is answered with that status, any other with 200 and the body "OK".

Lines on standard input script the answer for a path (the target without its query):
"ROUTE <path> <status> <delay ms> <repeat> <user:password in hex, or -> <body in hex>"; the server
prints "ROUTED" once the route holds. The body goes out <repeat> times after the delay; with a
user and password, a request without their basic authorization gets 401 and a challenge.
"""
import base64
import http.server
import ssl
import sys
import threading
import time

routes = {}
routes_lock = threading.Lock()
output_lock = threading.Lock()


def emit(line):
    """Writes one whole line: the handler threads and the route reader must not interleave."""
    with output_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


class RecordingHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def handle_request(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length > 0 else b""
        headers = "".join(f"{name}: {value}\n" for name, value in self.headers.items())
        emit("\t".join([self.command, self.path, body.hex(), headers.encode("utf-8").hex()]))
        status = 200
        path = self.path.split("?")[0]
        if path.startswith("/status/"):
            status = int(path[len("/status/"):])
        answer = b"OK"
        extra_headers = []
        with routes_lock:
            route = routes.get(path)
        if route:
            status, delay, answer, credentials = route
            time.sleep(delay)
            if credentials is not None and self.headers.get("Authorization") != \
                    "Basic " + base64.b64encode(credentials).decode("ascii"):
                status, answer = 401, b"Unauthorized"
                extra_headers.append(("WWW-Authenticate", 'Basic realm="test"'))
        try:
            self.send_response(status)
            for name, value in extra_headers:
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(answer)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(answer)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client gave up waiting

    do_GET = handle_request
    do_POST = handle_request

    def log_message(self, format, *args):
        pass


def read_routes():
    for line in sys.stdin:
        fields = line.split()
        if len(fields) < 6 or fields[0] != "ROUTE":
            continue
        path, status, delay, repeat, credentials = fields[1:6]
        body = bytes.fromhex(fields[6]) if len(fields) > 6 else b""
        with routes_lock:
            routes[path] = (int(status), int(delay) / 1000, body * int(repeat),
                            None if credentials == "-" else bytes.fromhex(credentials))
        emit("ROUTED")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), RecordingHandler)
    if len(sys.argv) == 3:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[1], sys.argv[2])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=read_routes, daemon=True).start()
    emit(f"PORT {server.server_address[1]}")
    server.serve_forever()


if __name__ == "__main__":
    main()
