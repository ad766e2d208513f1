"""HTTP/1.1 front of the ledger: JSON-RPC on every path but /control, which drives faults.

Connections are kept alive between requests (the client reuses them); each
connection has its own thread, and one lock serialises every touch of the
ledger, the scripts and the request log.
"""

import base64
import http.server
import json
import socket
import socketserver
import threading
import time

from . import rpc
from .state import Ledger
from .wire import b58encode, decode_key

REPLY_KINDS = ("result", "error", "status", "body", "drop")


class ControlError(Exception):
    pass


class Node:
    def __init__(self):
        self.ledger = Ledger()
        self.lock = threading.Lock()
        self.scripts = {}  # method -> list of [remaining count or None, reply]
        self.requests = []

    # -- JSON-RPC ----------------------------------------------------------------------------

    def take_script(self, method):
        """The scripted reply for this call of `method`, or None; counts it."""
        queue = self.scripts.get(method)
        if not queue:
            return None
        entry = queue[0]
        if entry[0] is not None:
            entry[0] -= 1
            if entry[0] <= 0:
                queue.pop(0)
        return entry[1]

    def answer(self, method, params, request_id):
        """The ledger's own reply object to one JSON-RPC request."""
        handler = rpc.METHODS.get(method)
        if handler is None:
            return _error_reply(-32601, "Method not found", request_id)
        with self.lock:
            try:
                return {"jsonrpc": "2.0", "result": handler(self.ledger, params),
                        "id": request_id}
            except rpc.RpcError as error:
                return _error_reply(error.code, error.message, request_id)
            except (TypeError, ValueError, KeyError, AttributeError) as error:
                # Params of an unexpected shape somewhere below the first checks.
                return _error_reply(rpc.INVALID_PARAMS, f"Invalid params: {error}", request_id)

    # -- control -----------------------------------------------------------------------------

    def control(self, command, args):
        handler = getattr(self, "_control_" + str(command), None)
        if handler is None:
            raise ControlError(f"unknown command: {command!r}")
        with self.lock:
            return handler(**args)

    def _control_script(self, method, reply, count=None):
        if not isinstance(method, str):
            raise ControlError("method must be a text")
        kinds = set(reply) - {"delay_ms"} if isinstance(reply, dict) else None
        if kinds is None or kinds - set(REPLY_KINDS) or (len(kinds) > 1
                                                          and kinds != {"status", "body"}):
            raise ControlError("reply must be one of {result}, {error}, {status, body}, "
                               "{body}, {drop}, each with an optional delay_ms")
        if count is not None and (not isinstance(count, int) or count < 1):
            raise ControlError("count must be a positive integer or null")
        self.scripts.setdefault(method, []).append([count, reply])
        return None

    def _control_reset(self):
        self.scripts.clear()
        self.ledger.failures.clear()
        return None

    def _control_requests(self, method=None):
        return [r for r in self.requests if method is None or r["method"] == method]

    def _control_clear_requests(self):
        self.requests.clear()
        return None

    def _control_fund(self, pubkey, amount):
        self.ledger.fund(_control_key(pubkey), _control_amount(amount))
        return None

    def _control_account(self, pubkey):
        account = self.ledger.accounts.get(_control_key(pubkey))
        if account is None:
            return None
        return {"balance": account.balance, "owner": b58encode(account.owner),
                "data": base64.b64encode(account.data).decode(),
                "executable": account.executable, "space": len(account.data)}

    def _control_fail_transactions(self, count, error, program_id=None):
        program = None if program_id is None else _control_key(program_id)
        self.ledger.failures.append([_control_amount(count), error, program])
        return None

    def _control_set(self, **settings):
        for name, value in settings.items():
            if name not in self.ledger.settings:
                raise ControlError(f"unknown setting: {name!r}")
            _control_amount(value)
        self.ledger.settings.update(settings)
        return None

    def _control_threshold_secret(self):
        return self.ledger.threshold_secret.to_bytes(32, "little").hex()

    def _control_token_account(self, pubkey, amount, decimals):
        _control_key(pubkey)
        amount = _control_amount(int(amount))
        scaled = f"{amount / 10**decimals:.{decimals}f}" if decimals else str(amount)
        self.ledger.token_accounts[pubkey] = {
            "amount": str(amount), "decimals": decimals, "uiAmount": amount / 10**decimals,
            "uiAmountString": scaled.rstrip("0").rstrip(".") if decimals else scaled}
        return None

    def _control_subscription(self, subscriber, nonce, subscription):
        _control_key(subscriber)
        self.ledger.subscriptions[(subscriber, nonce)] = subscription
        return None

    def _control_triggered(self, subscription, transactions):
        _control_key(subscription)
        self.ledger.triggered[subscription] = list(transactions)
        return None


def _control_key(text):
    try:
        return decode_key(text, 32)
    except ValueError:
        raise ControlError(f"not a Base58 public key: {text!r}") from None


def _control_amount(value):
    if isinstance(value, bool) or not isinstance(value, int) or not 0 <= value < 2**64:
        raise ControlError(f"not an unsigned 64-bit integer: {value!r}")
    return value


def _error_reply(code, message, request_id):
    return {"jsonrpc": "2.0", "error": {"code": code, "message": message}, "id": request_id}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TavroLocalNode/1.0"
    # A reply's last small segment would otherwise wait, under Nagle's
    # algorithm, for the ACK of what went before it, which the client delays
    # by some 40 ms: every reply would take that long.
    disable_nagle_algorithm = True
    # Head and body collect in the writer's buffer and leave in one send when
    # the reply is complete (a body larger than the buffer follows at once).
    wbufsize = 64 * 1024

    def log_message(self, format, *args):
        pass  # standard error stays quiet: the tests read the request log instead

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length)
        if self.path.split("?")[0] == "/control":
            self._control(body)
        else:
            self._json_rpc(body)

    def _send(self, status, body, content_type="application/json"):
        data = body if isinstance(body, bytes) else body.encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
        self.wfile.flush()

    def _send_json(self, value):
        self._send(200, json.dumps(value, separators=(",", ":")))

    def _control(self, body):
        node = self.server.node
        try:
            request = json.loads(body)
            if not isinstance(request, dict) or "command" not in request:
                raise ControlError("expected an object with a \"command\"")
            args = {k: v for k, v in request.items() if k != "command"}
            result = node.control(request["command"], args)
            self._send_json({"ok": True, "result": result})
        except (ControlError, ValueError, TypeError) as error:
            self._send_json({"ok": False, "error": str(error)})

    def _json_rpc(self, body):
        node = self.server.node
        try:
            request = json.loads(body)
        except ValueError:
            self._send_json(_error_reply(-32700, "Parse error", None))
            return
        if not isinstance(request, dict) or not isinstance(request.get("method"), str):
            self._send_json(_error_reply(-32600, "Invalid Request",
                                         request.get("id") if isinstance(request, dict)
                                         else None))
            return
        method, params, request_id = request["method"], request.get("params"), request.get("id")
        with node.lock:
            node.requests.append({"method": method, "params": params, "id": request_id})
            script = node.take_script(method)
        script = script or {}
        if "delay_ms" in script:
            time.sleep(script["delay_ms"] / 1000)
        if script.get("drop"):
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        elif "result" in script:
            self._send_json({"jsonrpc": "2.0", "result": script["result"], "id": request_id})
        elif "error" in script:
            self._send_json({"jsonrpc": "2.0", "error": script["error"], "id": request_id})
        elif "status" in script or "body" in script:
            self._send(script.get("status", 200), script.get("body", ""), "text/plain")
        else:
            self._send_json(node.answer(method, params, request_id))


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    block_on_close = False
    # A deployment confirms a batch of writes at once, each poll on its own connection.
    request_queue_size = 128

    def __init__(self, node):
        self.node = node
        super().__init__(("127.0.0.1", 0), Handler)

    def server_bind(self):
        # HTTPServer.server_bind would resolve the host's name; nothing here needs it.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]

