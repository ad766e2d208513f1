"""The README's example of the kit's main job runs and says what it did."""

import pathlib
import subprocess
import sys

from mnemonic import Mnemonic

import _tavro_py_cdk as tavro

EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "quickstart.py"


def test_quickstart_runs_and_reports_each_step():
    result = subprocess.run([sys.executable, str(EXAMPLE)], capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    output = result.stdout
    lines = [line.strip() for line in output.splitlines()]

    assert "Created keys from a new 12-word mnemonic (the phrase is not shown)" in lines
    public_key = next(line for line in lines if line.startswith("Public key: ")).removeprefix("Public key: ")
    assert len(tavro.PyPublicKey.from_string(public_key).to_bytes()) == 32
    assert "Signature verified: True" in lines
    assert "Tampered message verified: False" in lines
    assert ("Transfer instruction: PyInstruction(program_id='11111111111111111111111111111111', "
            "accounts=2, data_len=12)") in lines
    assert "Instruction data: 02000000002f685900000000" in lines  # tag 2, then 1.5e9 little-endian

    assert "Keyring file: demo.keyring (mode 0600), its keys sealed with the password" in lines
    assert "Key pairs: [0, 1]" in lines
    assert "Reloaded from the file, same key: True" in lines
    # Step 5 on the stand-in node: an airdrop, then the transfer confirmed, the
    # balances as the node reports them (a fee of 5000 nubrel per signature).
    payer = next(line for line in lines if line.startswith("Airdrop of 2 TVR to ")).split()[5].rstrip(":")
    assert payer != public_key  # the keyring's own key, not step 1's
    assert lines.count("Payer balance: 2000000000 nubrel") == 1
    # One signature of 64 bytes after its count byte, then the 135-byte message.
    assert "Transaction: 200 bytes, 1 signature, message of 135 bytes" in lines
    assert "Transaction signature verified: True" in lines
    transfer = next(line for line in lines if line.startswith("Transfer of 1.5 TVR to "))
    assert transfer.endswith(": executed True, error None")
    assert "Confirmed signature is the transaction's: True" in lines
    assert "Payer balance: 499995000 nubrel (the transfer and its fee paid)" in lines
    assert "Recipient balance: 1500000000 nubrel" in lines
    assert "Encrypted secret: 137 bytes, readable only by the network" in lines

    # The phrase is a secret: no run of 12 word-list words appears.
    words = set(Mnemonic("english").wordlist)
    run = longest = 0
    for token in output.split():
        run = run + 1 if token in words else 0
        longest = max(longest, run)
    assert longest < 12
