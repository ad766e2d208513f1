#!/usr/bin/env python3
"""A scripted JSON-RPC node for the client's tests.

Listens on 127.0.0.1 only, on a port of the system's choosing, and prints
that port as the first line on standard output. Exits when its standard
input ends, so that it never outlives the test that started it. With
--tls it speaks HTTPS with a fresh self-signed certificate. Every answer is decided by
the request's path, so that one node serves every case:

  /echo              200, result: what arrived (method, path, headers, body)
  /reply?status=S&body=B
                     status S, body B (percent-encoded bytes, sent as is)
  /redirect/N        307 to /redirect/N-1; /redirect/0 answers as /echo
  /truncated?status=S
                     status S, a head announcing 100 body bytes, then 5 and EOF
  /length?status=S&claim=N&body=B
                     status S, a head whose Content-Length is the text N
                     (true or not), then body B (percent-encoded) and EOF
  /record/K?status=S&body=B
                     as /reply, and keeps the request's body under key K
  /seen/K            200, result: the body last kept under K, as text
  /sequence/K?body=B B is a JSON array of reply bodies (texts): each request
                     for key K is answered 200 with the next one, the last
                     one repeating, and its body is kept in K's list
  /seen-all/K        200, result: the bodies kept in K's list, in order
  /slow-once/K       the first time for key K: answers /echo after 30
                     seconds (to test abandoning a call); later at once
  anything else      404
"""

import json
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


SEEN = set()
SEEN_LOCK = threading.Lock()
RECORDED = {}
SEQUENCES = {}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_bytes(self, status, body, content_type="application/json"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def echo(self, body):
        arrived = {
            "method": self.command,
            "path": self.path,
            "content_type": self.headers.get("Content-Type"),
            "accept": self.headers.get("Accept"),
            "user_agent": self.headers.get("User-Agent"),
            "body": body.decode("utf-8", "replace"),
        }
        reply = {"jsonrpc": "2.0", "id": 0, "result": arrived}
        self.send_bytes(200, json.dumps(reply).encode())

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        # A proxied request names the whole URL; the path is what counts.
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        path = url.path
        if path == "/echo":
            self.echo(body)
        elif path == "/reply" or path.startswith("/record/"):
            if path.startswith("/record/"):
                with SEEN_LOCK:
                    RECORDED[path.rsplit("/", 1)[1]] = body.decode("utf-8", "replace")
            status = int(query["status"][0])
            data = urllib.parse.unquote_to_bytes(url.query.split("body=", 1)[1]) if "body=" in url.query else b""
            self.send_bytes(status, data)
        elif path.startswith("/sequence/"):
            key = path.rsplit("/", 1)[1]
            replies = json.loads(urllib.parse.unquote_to_bytes(url.query.split("body=", 1)[1]))
            with SEEN_LOCK:
                kept = SEQUENCES.setdefault(key, [])
                kept.append(body.decode("utf-8", "replace"))
                reply = replies[min(len(kept), len(replies)) - 1]
            self.send_bytes(200, reply.encode())
        elif path.startswith("/seen-all/"):
            with SEEN_LOCK:
                seen = list(SEQUENCES.get(path.rsplit("/", 1)[1], []))
            self.send_bytes(200, json.dumps({"jsonrpc": "2.0", "id": 0, "result": seen}).encode())
        elif path.startswith("/seen/"):
            with SEEN_LOCK:
                seen = RECORDED.get(path.rsplit("/", 1)[1])
            self.send_bytes(200, json.dumps({"jsonrpc": "2.0", "id": 0, "result": seen}).encode())
        elif path.startswith("/redirect/"):
            left = int(path.rsplit("/", 1)[1])
            if left == 0:
                self.echo(body)
            else:
                self.send_response(307)
                self.send_header("Location", f"/redirect/{left - 1}")
                self.send_header("Content-Length", "0")
                self.end_headers()
        elif path == "/truncated":
            self.send_response(int(query["status"][0]))
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"short")
            self.wfile.flush()
            self.close_connection = True
        elif path == "/length":
            self.send_response(int(query["status"][0]))
            self.send_header("Content-Length", query["claim"][0])
            self.end_headers()
            self.wfile.write(urllib.parse.unquote_to_bytes(url.query.split("body=", 1)[1]))
            self.wfile.flush()
            self.close_connection = True
        elif path.startswith("/slow-once/"):
            with SEEN_LOCK:
                first = path not in SEEN
                SEEN.add(path)
            if first:
                time.sleep(30)
            self.echo(body)
        else:
            self.send_bytes(404, b"no such case", "text/plain")

    do_POST = handle_any
    do_GET = handle_any


def exit_when_parent_goes():
    # The test holds our standard input open; its end is the test's end.
    sys.stdin.buffer.read()
    os._exit(0)


def self_signed_context(directory):
    """A TLS context with a fresh self-signed certificate for 127.0.0.1."""
    import datetime
    import ipaddress
    import ssl

    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID

    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")])
    now = datetime.datetime.now(datetime.timezone.utc)
    certificate = (
        x509.CertificateBuilder()
        .subject_name(name)
        .issuer_name(name)
        .public_key(key.public_key())
        .serial_number(x509.random_serial_number())
        .not_valid_before(now - datetime.timedelta(days=1))
        .not_valid_after(now + datetime.timedelta(days=1))
        .add_extension(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]), False)
        .sign(key, hashes.SHA256())
    )
    cert_path = os.path.join(directory, "cert.pem")
    key_path = os.path.join(directory, "key.pem")
    with open(cert_path, "wb") as f:
        f.write(certificate.public_bytes(serialization.Encoding.PEM))
    with open(key_path, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert_path, key_path)
    return context


def main():
    threading.Thread(target=exit_when_parent_goes, daemon=True).start()
    ThreadingHTTPServer.request_queue_size = 64  # overlapping calls connect at once
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if "--tls" in sys.argv[1:]:
        import tempfile

        with tempfile.TemporaryDirectory() as directory:
            server.socket = self_signed_context(directory).wrap_socket(server.socket, server_side=True)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
