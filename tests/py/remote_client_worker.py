"""The child side of remote_client.RemoteClient: reads length-prefixed pickled
requests from standard input, runs each in one namespace and writes back
the pickled outcome, until standard input closes."""

import pickle
import struct
import sys
import types

import _tavro_py_cdk as tavro


def to_wire(value):
    if isinstance(value, tavro.PySignature):
        return ("PySignature", str(value))
    if isinstance(value, tavro.SecretSharingPubkey):
        return ("SecretSharingPubkey", value.public_key, value.epoch)
    if isinstance(value, (list, tuple)):
        return type(value)(to_wire(item) for item in value)
    if isinstance(value, dict):
        return {key: to_wire(item) for key, item in value.items()}
    if value is None or isinstance(value, (bool, int, float, str, bytes)):
        return value
    return repr(value)


def raised(error):
    attributes = {name: getattr(error, name) for name in ("code", "message", "category")
                  if hasattr(error, name)}
    return {"type_name": type(error).__name__, "text": str(error), "attributes": attributes,
            "notes": list(getattr(error, "__notes__", []))}


def read_exactly(stream, size):
    data = stream.read(size)
    return data if len(data) == size else None


def main():
    namespace = {
        "tavro": tavro,
        "pk": tavro.PyPublicKey.from_string,
        "sig": tavro.PySignature.from_string,
        "blockhash": tavro.PyHash.from_string,
        "Namespace": types.SimpleNamespace,
    }
    stdin, stdout = sys.stdin.buffer, sys.stdout.buffer
    while (header := read_exactly(stdin, 4)) is not None:
        mode, code, values = pickle.loads(read_exactly(stdin, struct.unpack("<I", header)[0]))
        namespace.update(values)
        try:
            if mode == "exec":
                exec(code, namespace)
                outcome = ("ok", None)
            else:
                outcome = ("ok", to_wire(eval(code, namespace)))
        except Exception as error:  # handed to the parent, which raises it there
            outcome = ("raised", raised(error))
        payload = pickle.dumps(outcome)
        stdout.write(struct.pack("<I", len(payload)) + payload)
        stdout.flush()


if __name__ == "__main__":
    main()
