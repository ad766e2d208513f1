"""The network URL functions and PyConfig, over the embedded defaults and a
user configuration file kept in a temporary home and configuration directory."""

import re

import pytest

import _tavro_py_cdk as cdk

LOOPBACK_URL = "http://127.0.0.1:4104"
DESERIALIZE = "Failed to deserialize configuration to schema type: "


@pytest.fixture
def dirs(tmp_path, monkeypatch):
    """HOME and XDG_CONFIG_HOME in fresh folders; the lookups read them on every call."""
    home = tmp_path / "home"
    xdg = tmp_path / "xdg"
    home.mkdir()
    xdg.mkdir()
    monkeypatch.setenv("HOME", str(home))
    monkeypatch.setenv("XDG_CONFIG_HOME", str(xdg))
    return home, xdg


@pytest.fixture
def write_config(dirs):
    """Writes the user's config.toml and returns its path."""
    _, xdg = dirs

    def write(text, directory=None):
        folder = directory or xdg / "tavro"
        folder.mkdir(parents=True, exist_ok=True)
        path = folder / "config.toml"
        path.write_text(text)
        return path

    return write


def lookup(network):
    """The URL, or the TavroException's only argument."""
    try:
        return cdk.get_rpc_url_for_network(network)
    except cdk.TavroException as error:
        assert len(error.args) == 1 and not hasattr(error, "code")
        return error.args[0]


def test_without_a_user_file_only_localnet_resolves(dirs):
    assert cdk.get_localnet_url() == LOOPBACK_URL
    for name, function in [("devnet", cdk.get_devnet_url), ("testnet", cdk.get_testnet_url),
                           ("mainnet", cdk.get_mainnet_url)]:
        with pytest.raises(cdk.TavroException) as raised:
            function()
        assert str(raised.value) == f"No RPC URL configured for network: {name}"
    config = cdk.PyConfig()
    assert (config.network, config.rpc_url) == ("localnet", LOOPBACK_URL)
    with pytest.raises(cdk.TavroException, match="^No RPC URL configured for network: mainnet$"):
        cdk.PyConfig("mainnet")
    # Nothing is created.
    home, xdg = dirs
    assert list(home.iterdir()) == [] and list(xdg.iterdir()) == []


@pytest.mark.parametrize("config, network, expected", [
    # The user's file adds URLs and overrides the defaults' localnet; any name may be configured.
    ('[cdk.rpc_urls]\ndevnet = "http://d:1"\n', "devnet", "http://d:1"),
    ('[cdk.rpc_urls]\ndevnet = "http://d:1"\n', "localnet", LOOPBACK_URL),
    ('[cdk.rpc_urls]\nlocalnet = "http://l:2"\n', "localnet", "http://l:2"),
    ('[cdk.rpc_urls]\ncustom = "http://c:3"\n', "custom", "http://c:3"),
    # The configured network plays no part in a lookup by name.
    ('[cdk]\nnetwork = "devnet"\n', "localnet", LOOPBACK_URL),
    ('[cdk]\nnetwork = "devnet"\n', "devnet", "No RPC URL configured for network: devnet"),
    # Names and enumeration texts are exact.
    ('[cdk.rpc_urls]\ndevnet = "http://d:1"\n', "Devnet", "No RPC URL configured for network: Devnet"),
    ('[cdk]\nnetwork = "Localnet"\n', "localnet",
     DESERIALIZE + "unknown variant `Localnet`, expected one of `mainnet`, `testnet`, `devnet`, `localnet`"),
    # A wallet's defaults: an unsigned index and nothing else; an empty array is index 0.
    ("[cdk.wallet_defaults.main]\ndefault_account_index = -1\n", "localnet",
     DESERIALIZE + "invalid value: integer `-1`, expected u64"),
    ("[cdk.wallet_defaults.main]\ndefault_account_index = 1\nextra = 2\n", "localnet",
     DESERIALIZE + "unknown field `extra`, expected `default_account_index`"),
    ("[cdk.wallet_defaults]\nmain = []\n", "localnet", LOOPBACK_URL),
    ("[cdk.wallet_defaults.main]\n", "localnet", LOOPBACK_URL),
    ('[cdk]\nverbose_mode = "yes"\n', "localnet", DESERIALIZE + 'invalid type: string "yes", expected a boolean'),
    # A final file without any cdk leaf leaves no section at all.
    ("final = true\n", "localnet", "CDK configuration section is missing"),
])
def test_lookups_with_a_user_file(write_config, config, network, expected):
    write_config(config)
    assert lookup(network) == expected


def test_a_final_file_with_only_a_network_falls_back_to_the_generated_urls(write_config):
    write_config('final = true\n[cdk]\nnetwork = "devnet"\n')
    remote = cdk.get_devnet_url()
    assert re.fullmatch(r"http://[^/:]+:4100", remote), remote
    assert cdk.get_testnet_url() == cdk.get_mainnet_url() == remote
    assert cdk.get_localnet_url() == LOOPBACK_URL


def test_a_syntax_error_names_the_file(write_config):
    path = write_config("[cdk\nnetwork = 1\n")
    for function in (cdk.get_localnet_url, cdk.get_devnet_url):
        with pytest.raises(cdk.TavroException) as raised:
            function()
        assert raised.value.args == (f"Failed to parse TOML config file: {path}",)


def test_the_file_is_read_anew_on_every_call(write_config):
    write_config('[cdk.rpc_urls]\ndevnet = "http://first:1"\n')
    assert cdk.get_devnet_url() == "http://first:1"
    write_config('[cdk.rpc_urls]\ndevnet = "http://second:1"\n')
    assert cdk.get_devnet_url() == "http://second:1"


def test_the_home_folder_is_used_only_while_the_config_folder_has_no_tavro(dirs, write_config):
    home, _ = dirs
    write_config('[cdk.rpc_urls]\ndevnet = "http://legacy:1"\n', home / ".tavro")
    assert cdk.get_devnet_url() == "http://legacy:1"
    write_config('[cdk.rpc_urls]\ndevnet = "http://current:1"\n')
    assert cdk.get_devnet_url() == "http://current:1"


def test_without_xdg_config_home_the_config_folder_is_under_home(dirs, write_config, monkeypatch):
    home, _ = dirs
    monkeypatch.delenv("XDG_CONFIG_HOME")
    write_config('[cdk.rpc_urls]\ndevnet = "http://dot-config:1"\n', home / ".config" / "tavro")
    assert cdk.get_devnet_url() == "http://dot-config:1"


def test_list_available_networks_is_fixed(write_config):
    write_config('[cdk.rpc_urls]\ncustom = "http://c:3"\n')
    networks = cdk.list_available_networks()
    assert networks == ["localnet", "devnet", "testnet", "mainnet"]
    networks.append("x")
    assert cdk.list_available_networks() == ["localnet", "devnet", "testnet", "mainnet"]


def test_function_signatures_and_argument_types(dirs):
    assert cdk.get_rpc_url_for_network.__text_signature__ == "(network)"
    assert cdk.get_rpc_url_for_network.__doc__ == "Helper functions for network management"
    assert cdk.list_available_networks.__text_signature__ == "()"
    assert cdk.list_available_networks.__doc__ is None
    assert cdk.get_devnet_url.__doc__ == "Get the devnet RPC endpoint URL"
    assert cdk.get_rpc_url_for_network(network="localnet") == LOOPBACK_URL
    with pytest.raises(TypeError, match="argument 'network'"):
        cdk.get_rpc_url_for_network(b"localnet")
    with pytest.raises(TypeError, match="argument 'network'"):
        cdk.PyConfig(1)


# ---------------------------------------------------------------------------
# PyConfig

FIELDS = ["rpc_url", "network", "default_wallet", "default_balance_unit", "verbose_mode"]


def test_a_fresh_config(dirs):
    config = cdk.PyConfig()
    assert config.to_dict() == {"rpc_url": LOOPBACK_URL, "network": "localnet", "default_wallet": None,
                                "default_balance_unit": "TVR", "verbose_mode": False}
    assert list(config.to_dict()) == FIELDS
    assert repr(config) == f"Config(network='localnet', rpc_url='{LOOPBACK_URL}', wallet=None, unit='TVR')"
    assert cdk.PyConfig(network=None).network == "localnet"
    assert [name for name in vars(cdk.PyConfig) if not name.startswith("__")] == [
        "set_network", "to_dict", "from_dict", *FIELDS]
    for name in FIELDS:
        assert getattr(cdk.PyConfig, name).__doc__ is None


def test_set_network_changes_network_and_url_together(write_config):
    write_config('[cdk.rpc_urls]\ndevnet = "http://d:1"\n')
    config = cdk.PyConfig()
    assert config.set_network("devnet") is None
    assert (config.network, config.rpc_url) == ("devnet", "http://d:1")
    # A failed lookup leaves the object as it was.
    with pytest.raises(cdk.TavroException, match="^No RPC URL configured for network: testnet$"):
        config.set_network("testnet")
    assert (config.network, config.rpc_url) == ("devnet", "http://d:1")
    with pytest.raises(TypeError, match="argument 'network'"):
        config.set_network(None)


def test_to_dict_and_from_dict_round_trip(dirs):
    config = cdk.PyConfig()
    config.rpc_url = "http://elsewhere:9"
    config.default_wallet = "main"
    config.default_balance_unit = "nubrel"
    config.verbose_mode = True
    data = config.to_dict()
    again = cdk.PyConfig.from_dict(data)
    assert again.to_dict() == data
    assert list(again.to_dict()) == FIELDS
    # Every dict is a new one.
    assert again.to_dict() is not again.to_dict()


def test_from_dict_defaults_and_takes_values_as_given(dirs):
    empty = cdk.PyConfig.from_dict({})
    assert empty.to_dict() == {"rpc_url": "http://localhost:4104", "network": "localnet", "default_wallet": None,
                               "default_balance_unit": "TVR", "verbose_mode": False}
    assert len(empty.rpc_url) == 21
    # No URL is looked up: the network and the URL may disagree, and other keys are ignored.
    mixed = cdk.PyConfig.from_dict({"network": "mainnet", "rpc_url": "http://x", "other": object()})
    assert (mixed.network, mixed.rpc_url) == ("mainnet", "http://x")

    class Settings(dict):
        pass

    assert cdk.PyConfig.from_dict(Settings(default_wallet="w")).default_wallet == "w"


@pytest.mark.parametrize("data", [
    {"rpc_url": None},
    {"network": 5},
    {"default_wallet": b"w"},
    {"default_balance_unit": None},
    {"verbose_mode": 1},
    # The first key in the reading order fails first.
    {"verbose_mode": 1, "rpc_url": None},
])
def test_from_dict_refuses_wrong_types_without_naming_an_argument(data):
    with pytest.raises(TypeError) as raised:
        cdk.PyConfig.from_dict(data)
    assert "argument" not in str(raised.value)
    if "rpc_url" in data:
        assert str(raised.value) == "'NoneType' object cannot be converted to 'str'"


@pytest.mark.parametrize("data", [[("network", "x")], None, "network"])
def test_from_dict_takes_only_a_dict(data):
    with pytest.raises(TypeError, match="argument 'data'"):
        cdk.PyConfig.from_dict(data)


def test_setters_check_types(dirs):
    config = cdk.PyConfig()
    config.default_wallet = "w"
    config.default_wallet = None
    assert config.default_wallet is None
    for name, value in [("rpc_url", None), ("default_balance_unit", 1), ("default_wallet", 1),
                        ("verbose_mode", 1), ("verbose_mode", None)]:
        with pytest.raises(TypeError, match=f"argument '{name}'"):
            setattr(config, name, value)
    with pytest.raises(AttributeError):
        config.network = "devnet"
    with pytest.raises(AttributeError):
        del config.rpc_url
    with pytest.raises(AttributeError):
        config.extra = 1
    assert config.to_dict()["rpc_url"] == LOOPBACK_URL


@pytest.mark.parametrize("wallet, shown", [
    ("main", 'Some("main")'),
    ('say "hi"\nnow', r'Some("say \"hi\"\nnow")'),
    ("back\\slash\ttab\r\0", r'Some("back\\slash\ttab\r\0")'),
    ("it's", '''Some("it's")'''),
    ("\x01\x7f\x85", r'Some("\u{1}\u{7f}\u{85}")'),
    # Non-ASCII letters show as themselves; invisible and combining code points do not.
    ("é€😀", 'Some("é€😀")'),
    ("a\u00a0b\u200bc\u0301\u2028", r'Some("a\u{a0}b\u{200b}c\u{301}\u{2028}")'),
])
def test_repr_escapes_the_wallet_name_only(dirs, wallet, shown):
    config = cdk.PyConfig.from_dict({"network": "it's\n", "default_wallet": wallet})
    assert repr(config) == f"Config(network='it's\n', rpc_url='http://localhost:4104', wallet={shown}, unit='TVR')"
