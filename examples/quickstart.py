"""The kit's main job, offline: keys from a fresh mnemonic, a signature made
and checked, a transfer instruction, a keyring kept in a password-encrypted
file signing a transfer transaction, and a secret encrypted to the network's
threshold key. Run it with `bash scripts/example.sh`."""

import os
import secrets
import stat
import subprocess
import sys
import tempfile
import textwrap
import time

import _tavro_py_cdk as tavro

# A valid threshold key for the demo (the ristretto255 point 3*B). A real
# network publishes its own key per epoch; a client fetches it with
# PyHttpRpcClient.get_secret_sharing_pubkey().
DEMO_THRESHOLD_KEY = "94741f5d5d52755ece4f23f044ee27d5d1ea1e2bd196b462166b16152a9d0259"
DEMO_EPOCH = 1

# The node's configuration hash prefix, which every message carries. A real
# client asks the node for it; this demo signs offline and sends nothing.
DEMO_CONFIG_HASH_PREFIX = 0x0102030405060708

# A stand-in node on the loopback interface that answers the one call the
# demo makes. It runs in its own process: a blocking call into the module
# keeps the interpreter lock, so a server thread in this process could not
# answer.
STAND_IN_NODE = textwrap.dedent(f"""
    import http.server, json
    class Node(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            request = json.loads(self.rfile.read(int(self.headers["Content-Length"])))
            reply = {{"jsonrpc": "2.0", "id": request["id"],
                      "result": {{"pubkey": "{DEMO_THRESHOLD_KEY}", "epoch": {DEMO_EPOCH}}}}}
            body = json.dumps(reply).encode()
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        def log_message(self, *args):
            pass
    server = http.server.HTTPServer(("127.0.0.1", 0), Node)
    print(server.server_address[1], flush=True)
    server.serve_forever()
""")


def fetch_demo_threshold_key():
    """The threshold key as a client receives it, from the stand-in node."""
    node = subprocess.Popen([sys.executable, "-c", STAND_IN_NODE], stdout=subprocess.PIPE, text=True)
    try:
        port = int(node.stdout.readline())
        client = tavro.PyHttpRpcClient(f"http://127.0.0.1:{port}")
        return client.get_secret_sharing_pubkey()
    finally:
        node.terminate()
        node.wait(timeout=10)


def main():
    print("1. Keys from a fresh mnemonic")
    phrase = tavro.generate_mnemonic()  # a secret: write it down, never print or log it
    keypair = tavro.keypair_from_mnemonic(phrase)
    public_key = tavro.public_key_from_keypair(keypair)
    print(f"   Created keys from a new {len(phrase.split())}-word mnemonic (the phrase is not shown)")
    print(f"   Public key: {public_key}")

    print("2. Sign and verify")
    message = b"Hello, Tavro!"
    signature = tavro.sign(keypair, message)
    print(f"   Signed {message!r}: {signature}")
    print(f"   Signature verified: {tavro.verify(public_key, message, signature)}")
    print(f"   Tampered message verified: {tavro.verify(public_key, b'Hello, Tavro?', signature)}")

    print("3. A transfer instruction")
    recipient = tavro.public_key_from_keypair(tavro.generate_keypair())
    nubrel = int(tavro.tvr_to_nubrel(1.5))
    instruction = tavro.transfer_instruction(public_key, recipient, nubrel)
    print(f"   Transfer of 1.5 TVR ({nubrel} nubrel) to {recipient}")
    print(f"   Transfer instruction: {instruction!r}")
    print(f"   Instruction data: {instruction.data.hex()}")

    print("4. A keyring kept in a file")
    # A password made for this run: a real program asks its user for one.
    password = secrets.token_urlsafe(16)
    with tempfile.TemporaryDirectory() as folder:
        keyrings = tavro.FileKeyringProvider(folder)
        # The phrase is the keyring's backup: write it down, never print or log it.
        keyring, _phrase = keyrings.create_with_mnemonic("demo", 128, password)
        keyrings.derive_keypair("demo", 1, password)
        mode = stat.S_IMODE(os.stat(os.path.join(folder, "demo.keyring")).st_mode)
        print(f"   Keyring file: {os.listdir(folder)[0]} (mode {mode:04o}), its keys sealed with the password")
        print(f"   Key pairs: {[info['index'] for info in keyrings.list_keypairs('demo')]}")
        # Another provider over the same folder reads the keyring back.
        signer = tavro.FileKeyringProvider(folder).load("demo", password)
        print(f"   Reloaded from the file, same key: {signer.pubkey() == keyring.pubkey()}")

    print("5. A signed transfer transaction")
    payer = signer.get_public_key()
    builder = tavro.PyTransactionBuilder(payer, int(time.time() * 1000), DEMO_CONFIG_HASH_PREFIX)
    builder.add_transfer_instruction(payer, recipient, nubrel)
    transaction = builder.sign_with_keyring(signer)
    message = builder.build()
    # One signature (its count, then its 64 bytes), then the message it signs.
    tx_signature = tavro.PySignature(transaction[1:65])
    print(f"   Transfer of 1.5 TVR from {payer}")
    print(f"   Transaction: {len(transaction)} bytes, {transaction[0]} signature, message of {len(message)} bytes")
    print(f"   Transaction signature: {tx_signature}")
    print(f"   Transaction signature verified: {tavro.verify(payer, message, tx_signature)}")

    print("6. Encrypt a secret to the network's threshold key")
    if not hasattr(tavro, "PyHttpRpcClient"):
        print("   Skipped: this build has no RPC client yet to fetch the threshold key with")
        return
    sk_pub = fetch_demo_threshold_key()
    payload = tavro.encrypt_secret("my api token", public_key, sk_pub)
    print(f"   Threshold key: {sk_pub!r}")
    print(f"   Encrypted secret: {len(payload)} bytes, readable only by the network")


if __name__ == "__main__":
    main()
