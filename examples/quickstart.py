"""The kit's main job: keys from a fresh mnemonic, a signature made and
checked, a transfer instruction, a keyring kept in a password-encrypted file
signing a transfer that a node confirms, and a secret encrypted to the
network's threshold key. Run it with `bash scripts/example.sh`.

Every operation that needs a ledger runs against a local stand-in node (the
one the tests use), which the example starts on the loopback interface and
stops again: no public node can be reached from here."""

import os
import pathlib
import secrets
import stat
import sys
import tempfile
import time

import _tavro_py_cdk as tavro

# The stand-in node lives with the tests; its helper starts it in a process of
# its own (a blocking call into the module keeps the interpreter lock, so a
# server thread in this process could not answer).
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "py"))
from local_node import LocalNode  # noqa: E402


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

    print("5. A transfer on the stand-in node, signed with the file keyring")
    with LocalNode() as node:
        client = tavro.PyHttpRpcClient(node.url)
        payer = signer.get_public_key()
        airdrop = tavro.airdrop_tvr(client, payer, 2.0)
        funded = client.confirm_transaction(str(airdrop))
        print(f"   Airdrop of 2 TVR to {payer}: executed {funded['executed']}")
        print(f"   Payer balance: {client.get_balance(payer)} nubrel")

        # Every message carries the node's configuration hash prefix.
        builder = tavro.PyTransactionBuilder(payer, int(time.time() * 1000), client.get_config_hash_prefix())
        builder.add_transfer_instruction(payer, recipient, nubrel)
        transaction = builder.sign_with_keyring(signer)
        message = builder.build()
        # One signature (its count, then its 64 bytes), then the message it signs.
        tx_signature = tavro.PySignature(transaction[1:65])
        print(f"   Transaction: {len(transaction)} bytes, {transaction[0]} signature, message of {len(message)} bytes")
        print(f"   Transaction signature verified: {tavro.verify(payer, message, tx_signature)}")
        confirmed = client.send_and_confirm_transaction(transaction)
        print(f"   Transfer of 1.5 TVR to {recipient}: executed {confirmed['executed']}, "
              f"error {confirmed['err']}")
        print(f"   Confirmed signature is the transaction's: {confirmed['signature'] == str(tx_signature)}")
        print(f"   Payer balance: {client.get_balance(payer)} nubrel (the transfer and its fee paid)")
        print(f"   Recipient balance: {client.get_balance(recipient)} nubrel")

        print("6. Encrypt a secret to the network's threshold key")
        sk_pub = client.get_secret_sharing_pubkey()
        payload = tavro.encrypt_secret("my api token", public_key, sk_pub)
        print(f"   Threshold key: {sk_pub!r}")
        print(f"   Encrypted secret: {len(payload)} bytes, readable only by the network")


if __name__ == "__main__":
    main()
