"""The module frame: registration order, class shapes, constants, the
exception type, and what importing does (and does not) start."""

import ctypes
import subprocess
import sys
import textwrap

import pytest

import _tavro_py_cdk

# The module's names in registration order. Rows whose definitions are not
# built yet are commented out in place.
REGISTERED_NAMES = [
    "get_localnet_url",
    "get_devnet_url",
    "get_testnet_url",
    "get_mainnet_url",
    "get_default_num_accounts",
    "get_nubrel_per_tvr",
    "PyHash",
    "PyPublicKey",
    "SecretSharingPubkey",
    "PySignature",
    "PyAccountMeta",
    "PyInstruction",
    "DerivedKeypair",
    "Keyring",
    "InMemoryKeyringProvider",
    "FileKeyringProvider",
    "Account",
    "Wallet",
    "InMemoryWalletProvider",
    "FileWalletProvider",
    "PyHttpRpcClient",
    "PyTransactionBuilder",
    # "PyProgramDeployment",
    # "PyProgramInvocation",
    "PyLoaderType",
    "PyConfig",
    "FILE_STORAGE_AVAILABLE",
    "NUBREL_PER_TVR",
    "generate_keypair",
    "keypair_from_seed",
    "keypair_from_mnemonic",
    "generate_mnemonic",
    "keypair_from_file",
    "public_key_from_keypair",
    "sign",
    "verify",
    "transfer_instruction",
    "tvr_to_nubrel",
    "nubrel_to_tvr",
    "create_keyring_with_mnemonic",
    "recover_keyring_from_mnemonic",
    "create_wallet_with_mnemonic",
    "recover_wallet_from_mnemonic",
    "airdrop_tvr",
    "encrypt_secret",
    "get_rpc_url_for_network",
    "list_available_networks",
    "TavroException",
]

# Python name -> (text signature or None, first doc line, constructible, weak references).
CLASSES = {
    "PyHash": ("(bytes)", "Python-compatible wrapper for Hash", True, False),
    "PyPublicKey": ("(bytes)", "Python-compatible wrapper for PublicKey", True, False),
    "SecretSharingPubkey": (None, "Python-compatible wrapper for the active threshold public key used for secret sharing.", False, False),
    "PySignature": ("(bytes)", "Python-compatible wrapper for Signature", True, False),
    "PyAccountMeta": ("(pubkey, is_signer, is_writable)", "Python-compatible wrapper for AccountMeta", True, False),
    "PyInstruction": ("(program_id, accounts, data)", "Python-compatible wrapper for Instruction", True, False),
    "DerivedKeypair": (None, "Python-compatible wrapper for DerivedKeypair (formerly Account)", False, False),
    "Keyring": ("(name, keypair, mnemonic=None, derivation_path=None)", "Python-compatible wrapper for Keyring (formerly Wallet)", True, True),
    "InMemoryKeyringProvider": ("()", "In-memory keyring provider for testing and ephemeral use.", True, False),
    "FileKeyringProvider": ("(base_dir)", "File-based keyring provider with encrypted persistent storage.", True, False),
    "Account": (None, "Deprecated: Use PyDerivedKeypair instead", False, False),
    "Wallet": ("(name, keypair, mnemonic=None, derivation_path=None)", "Deprecated: Use PyKeyring instead", True, True),
    "InMemoryWalletProvider": ("()", "Deprecated: Use PyInMemoryKeyringProvider instead.", True, False),
    "FileWalletProvider": ("(base_dir)", "Deprecated: Use PyFileKeyringProvider instead", True, False),
    "PyHttpRpcClient": ("(url)", "Python-compatible wrapper for HttpRpcClient", True, False),
    "PyTransactionBuilder": ("(payer, valid_from, config_hash_prefix)", "Python-compatible wrapper for TransactionBuilder", True, False),
    # "PyProgramDeployment": ("(program_path)", "Python-compatible wrapper for ProgramDeployment", True, False),
    # "PyProgramInvocation": ("(program_id)", "Python-compatible wrapper for ProgramInvocation", True, False),
    "PyLoaderType": (None, "Python-compatible enum for LoaderType", False, False),
    "PyConfig": ("(network=None)", "Simple configuration class for Python CDK", True, False),
}


def test_all_lists_the_names_in_registration_order():
    assert _tavro_py_cdk.__all__ == REGISTERED_NAMES
    for name in REGISTERED_NAMES:
        assert hasattr(_tavro_py_cdk, name), name


def test_the_module_has_no_other_public_names():
    public = {name for name in vars(_tavro_py_cdk) if not name.startswith("_")}
    assert public == set(REGISTERED_NAMES)


def test_constants():
    assert _tavro_py_cdk.FILE_STORAGE_AVAILABLE is True
    assert type(_tavro_py_cdk.NUBREL_PER_TVR) is int
    assert _tavro_py_cdk.NUBREL_PER_TVR == 1_000_000_000


def test_tavro_exception_type():
    exception = _tavro_py_cdk.TavroException
    assert exception.__bases__ == (Exception,)
    assert exception.__module__ == "tavro_py_cdk"
    assert exception.__name__ == "TavroException"
    assert exception.__doc__ is None
    raised = exception("text")
    assert str(raised) == "text" and raised.args == ("text",)


def registered_classes():
    return [name for name in CLASSES if name in REGISTERED_NAMES]


@pytest.mark.parametrize("name", registered_classes())
def test_class_shape(name):
    signature, summary, constructible, weak_references = CLASSES[name]
    cls = getattr(_tavro_py_cdk, name)
    assert cls.__name__ == cls.__qualname__ == name
    assert cls.__bases__ == (object,)
    assert cls.__text_signature__ == signature
    assert cls.__doc__.splitlines()[0] == summary
    with pytest.raises(TypeError):
        type("Derived", (cls,), {})
    if not constructible:
        with pytest.raises(TypeError):
            cls()
    # No instance dictionary (so no attribute can be added), and a weak
    # reference list only where the table says.
    assert cls.__dictoffset__ == 0
    assert (cls.__weakrefoffset__ != 0) == weak_references


def run_python(code):
    result = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True,
                            timeout=60)
    assert result.returncode == 0, result.stderr
    return result.stdout


def test_importing_starts_no_thread():
    output = run_python("""
        import os
        before = len(os.listdir('/proc/self/task'))
        import _tavro_py_cdk
        print(before, len(os.listdir('/proc/self/task')))
    """)
    before, after = output.split()
    assert before == after == "1"


def test_reimporting_reuses_the_type_objects():
    output = run_python("""
        import sys
        import _tavro_py_cdk as first
        del sys.modules['_tavro_py_cdk']
        import _tavro_py_cdk as second
        assert second is not first
        assert second.__all__ == first.__all__
        for name in first.__all__:
            value = getattr(first, name)
            if isinstance(value, type):
                assert getattr(second, name) is value, name
        print('ok')
    """)
    assert output.strip() == "ok"


def test_secp256k1_context_functions_are_exported():
    library = ctypes.CDLL(_tavro_py_cdk.__file__)
    library.secp256k1_context_create.restype = ctypes.c_void_p
    library.secp256k1_context_create.argtypes = [ctypes.c_uint]
    library.secp256k1_context_destroy.argtypes = [ctypes.c_void_p]
    context = library.secp256k1_context_create(1)  # SECP256K1_CONTEXT_NONE
    assert context
    library.secp256k1_context_destroy(context)
    assert library.secp256k1_default_illegal_callback_fn
    assert library.secp256k1_default_error_callback_fn
