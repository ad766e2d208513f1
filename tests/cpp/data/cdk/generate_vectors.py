#!/usr/bin/env python3
"""Writes the known-answer vectors of the key, mnemonic and sealing tests.

Every expected value comes from an independent implementation: the `mnemonic`
package (BIP-39), bip-utils (SLIP-0010), `cryptography` (PBKDF2, AES-GCM,
HKDF, ChaCha20-Poly1305) and the pure-Python ristretto255 of tests/py. Fixed
inputs (seeded randomness) keep the output stable; run it again after
changing it and commit the JSON files with it.
"""

import json
import pathlib
import random
import sys

from bip_utils import Bip32Slip10Ed25519, Bip39SeedGenerator
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM, ChaCha20Poly1305
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC
from mnemonic import Mnemonic

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[2] / "py"))
import ristretto255  # noqa: E402

rng = random.Random(20240611)
english = Mnemonic("english")


def write(name, value):
    (HERE / name).write_text(json.dumps(value, indent=2, ensure_ascii=False) + "\n", encoding="utf-8")


# --- BIP-39: the entropies of the public English vectors, passphrase "TREZOR".
ENTROPIES = [
    "00000000000000000000000000000000", "7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
    "80808080808080808080808080808080", "ffffffffffffffffffffffffffffffff",
    "000000000000000000000000000000000000000000000000",
    "7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
    "808080808080808080808080808080808080808080808080",
    "ffffffffffffffffffffffffffffffffffffffffffffffff",
    "0000000000000000000000000000000000000000000000000000000000000000",
    "7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
    "8080808080808080808080808080808080808080808080808080808080808080",
    "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
    "9e885d952ad362caeb4efe34a8e91bd2", "6610b25967cdcca9d59875f5cb50b0ea75433311869e930b",
    "68a79eaca2324873eacc50cb9c6eca8cc68ea5d936f98787c60c7ebc74e6ce7c",
    "c0ba5a8e914111210f2bd131f3d5e08d", "6d9be1ee6ebd27a258115aad99b7317b9c8d28b6d76431c3",
    "9f6a2878b2520799a44ef18bc7df394e7061a224d2c33cd015b157d746869863",
    "23db8160a31d3e97dca3688e1f11e1f9", "8197a4a47f0425faeaa69deebc05ca29c0a5b5cc76ceacc0",
    "066dca1a2bb7e8a1db2832148ce9933eea0f3ac9548d793112d9a95c9407efad",
    "f30f8c1da665478f49b001d94c5fc452", "c10ec20dc3cd9f652c7fac2f1230f7a3c828389a14392f05",
    "f585c11aec520db57dd353c69554b21a89b20fb0650966fa0a9d6f74fd989d8f",
]
bip39 = []
for entropy in ENTROPIES:
    phrase = english.to_mnemonic(bytes.fromhex(entropy))
    bip39.append({"entropy": entropy, "mnemonic": phrase, "passphrase": "TREZOR",
                  "seed": Mnemonic.to_seed(phrase, "TREZOR").hex()})
# Published values, so that the oracle itself is pinned.
assert bip39[0]["mnemonic"] == " ".join(["abandon"] * 11 + ["about"])
assert bip39[0]["seed"].startswith("c55257c360c07c72029aebc1b53c05ed0362ada38ead3e3e9efa3708e5349553")
assert bip39[3]["mnemonic"] == " ".join(["zoo"] * 11 + ["wrong"])
# Passphrases whose NFKD form differs from the text as given.
for passphrase in ["e\u0301t\u00e9", "\uff34\uff32\uff25\uff3a\uff2f\uff32", "\u30d1\u30b9\u30ef\u30fc\u30c9", "\u2163\u00bd"]:
    phrase = bip39[1]["mnemonic"]
    bip39.append({"entropy": bip39[1]["entropy"], "mnemonic": phrase, "passphrase": passphrase,
                  "seed": Mnemonic.to_seed(phrase, passphrase).hex()})
write("bip39.json", bip39)

# --- SLIP-0010 Ed25519 test vectors 1 and 2, as the standard publishes them.
H = 0x80000000
SLIP10 = [
    ("000102030405060708090a0b0c0d0e0f", [
        ([], "90046a93de5380a72b5e45010748567d5ea02bbf6522f979e05c0d8d8ca9fffb",
         "2b4be7f19ee27bbf30c667b642d5f4aa69fd169872f8fc3059c08ebae2eb19e7",
         "a4b2856bfec510abab89753fac1ac0e1112364e7d250545963f135f2a33188ed"),
        ([0], "8b59aa11380b624e81507a27fedda59fea6d0b779a778918a2fd3590e16e9c69",
         "68e0fe46dfb67e368c75379acec591dad19df3cde26e63b93a8e704f1dade7a3",
         "8c8a13df77a28f3445213a0f432fde644acaa215fc72dcdf300d5efaa85d350c"),
        ([0, 1], "a320425f77d1b5c2505a6b1b27382b37368ee640e3557c315416801243552f14",
         "b1d0bad404bf35da785a64ca1ac54b2617211d2777696fbffaf208f746ae84f2",
         "1932a5270f335bed617d5b935c80aedb1a35bd9fc1e31acafd5372c30f5c1187"),
        ([0, 1, 2], "2e69929e00b5ab250f49c3fb1c12f252de4fed2c1db88387094a0f8c4c9ccd6c",
         "92a5b23c0b8a99e37d07df3fb9966917f5d06e02ddbd909c7e184371463e9fc9",
         "ae98736566d30ed0e9d2f4486a64bc95740d89c7db33f52121f8ea8f76ff0fc1"),
        ([0, 1, 2, 2], "8f6d87f93d750e0efccda017d662a1b31a266e4a6f5993b15f5c1f07f74dd5cc",
         "30d1dc7e5fc04c31219ab25a27ae00b50f6fd66622f6e9c913253d6511d1e662",
         "8abae2d66361c879b900d204ad2cc4984fa2aa344dd7ddc46007329ac76c429c"),
        ([0, 1, 2, 2, 1000000000], "68789923a0cac2cd5a29172a475fe9e0fb14cd6adb5ad98a3fa70333e7afa230",
         "8f94d394a8e8fd6b1bc2f3f49f5c47e385281d5c17e65324b0f62483e37e8793",
         "3c24da049451555d51a7014a37337aa4e12d41e485abccfa46b47dfb2af54b7a"),
    ]),
    ("fffcf9f6f3f0edeae7e4e1dedbd8d5d2cfccc9c6c3c0bdbab7b4b1aeaba8a5a29f9c999693908d8a8784817e7b7875726f6c696663605d5a5754514e4b484542", [
        ([], "ef70a74db9c3a5af931b5fe73ed8e1a53464133654fd55e7a66f8570b8e33c3b",
         "171cb88b1b3c1db25add599712e36245d75bc65a1a5c9e18d76f9f2b1eab4012",
         "8fe9693f8fa62a4305a140b9764c5ee01e455963744fe18204b4fb948249308a"),
        ([0], "0b78a3226f915c082bf118f83618a618ab6dec793752624cbeb622acb562862d",
         "1559eb2bbec5790b0c65d8693e4d0875b1747f4970ae8b650486ed7470845635",
         "86fab68dcb57aa196c77c5f264f215a112c22a912c10d123b0d03c3c28ef1037"),
        ([0, 2147483647], "138f0b2551bcafeca6ff2aa88ba8ed0ed8de070841f0c4ef0165df8181eaad7f",
         "ea4f5bfe8694d8bb74b7b59404632fd5968b774ed545e810de9c32a4fb4192f4",
         "5ba3b9ac6e90e83effcd25ac4e58a1365a9e35a3d3ae5eb07b9e4d90bcf7506d"),
        ([0, 2147483647, 1], "73bd9fff1cfbde33a1b846c27085f711c0fe2d66fd32e139d3ebc28e5a4a6b90",
         "3757c7577170179c7868353ada796c839135b3d30554bbb74a4b1e4a5a58505c",
         "2e66aa57069c86cc18249aecf5cb5a9cebbfd6fadeab056254763874a9352b45"),
        ([0, 2147483647, 1, 2147483646], "0902fe8a29f9140480a00ef244bd183e8a13288e4412d8389d140aac1794825a",
         "5837736c89570de861ebc173b1086da4f505d4adb387c6a1b1342d5e4ac9ec72",
         "e33c0f7d81d843c572275f287498e8d408654fdf0d1e065b84e2e6f157aab09b"),
        ([0, 2147483647, 1, 2147483646, 2], "5d70af781f3a37b829f0d060924d5e960bdc02e85423494afc0b1a41bbe196d4",
         "551d333177df541ad876a60ea71f00447931c0a9da16f227c11ea080d7391b8d",
         "47150c75db263559a70d5778bf36abbab30fb061ad69f69ece61a72b0cfa4fc0"),
    ]),
]
slip10 = []
for seed, chains in SLIP10:
    for levels, chain_code, private, public in chains:
        path = "m" + "".join(f"/{level}'" for level in levels)
        node = Bip32Slip10Ed25519.FromSeed(bytes.fromhex(seed)).DerivePath(path)
        assert node.ChainCode().ToHex() == chain_code, path
        assert node.PrivateKey().Raw().ToHex() == private, path
        assert node.PublicKey().RawCompressed().ToHex() == "00" + public, path
        slip10.append({"seed": seed, "path": path, "chain_code": chain_code,
                       "private_key": private, "public_key": public})
write("slip10.json", slip10)

# --- The kit's path m/44'/756'/<account>'/0', derived by bip-utils.
derivation = []
for phrase, passphrase in [(bip39[0]["mnemonic"], ""), (bip39[0]["mnemonic"], "TREZOR"),
                           (bip39[11]["mnemonic"], ""), (bip39[13]["mnemonic"], "p\u00e4ss")]:
    seed = Bip39SeedGenerator(phrase).Generate(passphrase)
    for account in [0, 1, 2147483647]:
        node = Bip32Slip10Ed25519.FromSeed(seed).DerivePath(f"m/44'/756'/{account}'/0'")
        derivation.append({"mnemonic": phrase, "passphrase": passphrase, "account": account,
                           "secret_key": node.PrivateKey().Raw().ToHex(),
                           "public_key": node.PublicKey().RawCompressed().ToHex()[2:]})
write("derivation.json", derivation)


# --- Password-sealed blobs: salt 16, nonce 12, AES-256-GCM ciphertext, tag 16.
def seal(plaintext, password, salt, nonce):
    key = PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=salt, iterations=100000).derive(password.encode())
    return salt + nonce + AESGCM(key).encrypt(nonce, plaintext, None)


sealed = []
for password, size, opens_as in [
    ("correct horse battery staple", 32, "keypair"),
    ("", 32, "keypair"),
    ("p\u00e4ssw\u00f6rd \U0001f511", 32, "keypair"),
    ("longer plaintext", 40, "keypair"),
    ("empty plaintext", 0, "Invalid encrypted data"),
    ("short plaintext", 31, "Invalid encrypted data"),
    ("a phrase", len(bip39[0]["mnemonic"]), "bytes"),
]:
    plaintext = bip39[0]["mnemonic"].encode() if opens_as == "bytes" else rng.randbytes(size)
    blob = seal(plaintext, password, rng.randbytes(16), rng.randbytes(12))
    sealed.append({"password": password, "plaintext": plaintext.hex(), "blob": blob.hex(), "opens_as": opens_as})
write("sealed.json", sealed)


# --- Threshold encryption with a known ephemeral scalar r and nonce.
def threshold_payload(secret, creator, epoch, key, r, nonce):
    acl = b"TAVRO_DKG_ACL_V1" + creator
    ephemeral = ristretto255.base_mult(r)
    shared = ristretto255.encode(ristretto255.scalar_mult(r, ristretto255.decode(key)))
    info = epoch.to_bytes(8, "little") + ephemeral + acl
    session_key = HKDF(algorithm=hashes.SHA256(), length=32, salt=b"TAVRO_DKG_THRESHOLD_V1", info=info).derive(shared)
    ciphertext = ChaCha20Poly1305(session_key).encrypt(nonce, secret, acl)
    return (b"\x02" + epoch.to_bytes(8, "little") + ephemeral + len(ciphertext).to_bytes(4, "little")
            + ciphertext + nonce + len(acl).to_bytes(4, "little") + acl)


threshold = []
for size, epoch in [(1, 0), (32, 7), (1000, 2**64 - 1)]:
    k = rng.randrange(1, ristretto255.L)
    r = rng.randrange(1, ristretto255.L)
    key = ristretto255.base_mult(k)
    secret = rng.randbytes(size)
    creator = rng.randbytes(32)
    nonce = rng.randbytes(12)
    payload = threshold_payload(secret, creator, epoch, key, r, nonce)
    assert len(payload) == size + 125
    threshold.append({"secret": secret.hex(), "creator": creator.hex(), "epoch": str(epoch),
                      "threshold_key": key.hex(), "scalar": r.to_bytes(32, "little").hex(),
                      "nonce": nonce.hex(), "payload": payload.hex()})
write("threshold.json", threshold)
