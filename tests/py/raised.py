"""What a call raises, for the tests' tables of failures."""

import pytest

from _tavro_py_cdk import TavroException


def coded(call):
    """A coded error of no category: its code and its text."""
    with pytest.raises(TavroException) as raised:
        call()
    error = raised.value
    assert error.message == str(error) and error.category == "Unknown"
    return error.code, str(error)


def bracketed(call):
    """An error whose text carries its category in brackets and that has no code: its text."""
    with pytest.raises(TavroException) as raised:
        call()
    assert not hasattr(raised.value, "code")
    return str(raised.value)
