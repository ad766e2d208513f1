#include "py/key_functions.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cdk/error.hpp"
#include "cdk/mnemonic.hpp"
#include "cdk/threshold_encryption.hpp"
#include "cdk/transaction/instruction.hpp"
#include "core/utf8.hpp"
#include "core/secret.hpp"
#include "json/record.hpp"
#include "py/tavro_exception.hpp"
#include "py/toolkit/toolkit.hpp"
#include "py/value_classes.hpp"
#include "sdk/keypair.hpp"
#include "sdk/lenient_verify.hpp"

namespace tavro::py {

namespace {

// A key file holds 64 numbers; anything this long is not one (and a device
// or an endless stream stops here instead of filling memory).
constexpr std::size_t kMaxKeyFileSize = 64 * 1024;

// The values of a key file, which may be a secret key, as they are parsed.
// Room for as many values as the largest accepted file can hold is set aside
// before the first one is read, so that they are never copied while the list
// grows, and they are wiped however the parse ends (a bad element, trailing
// text, a wrong count).
struct KeyFileValues {
  // "[0,0,...,0]": every value but the last takes at least two characters.
  static constexpr std::size_t kMaxValues = kMaxKeyFileSize / 2;

  std::vector<std::uint8_t> bytes;

  KeyFileValues() = default;
  KeyFileValues(KeyFileValues&&) noexcept = default;
  KeyFileValues& operator=(KeyFileValues&&) = delete;
  ~KeyFileValues() { core::secure_wipe(bytes.data(), bytes.size()); }
};

}  // namespace

}  // namespace tavro::py

template <>
struct tavro::json::Codec<tavro::py::KeyFileValues> {
  static bool read(Reader& reader, tavro::py::KeyFileValues& out) {
    out.bytes.reserve(tavro::py::KeyFileValues::kMaxValues);
    return Codec<std::vector<std::uint8_t>>::read(reader, out.bytes);
  }
};

namespace tavro::py {

namespace {

constexpr std::uint32_t kDefaultNumAccounts = 3;
constexpr std::uint64_t kNubrelPerTvr = 1'000'000'000;
constexpr double kNubrelPerTvrAsFloat = 1e9;

core::SecretBytes keypair_string(const sdk::Keypair& keypair) {
  return core::SecretBytes(keypair.to_bytes().span());
}

// The key pair of the secret half of a 64-byte key pair string; the public
// half is never read, so a wrong one cannot change what is signed.
sdk::Keypair keypair_from_secret_half(const core::SecretBytes& keypair) {
  if (keypair.size() != sdk::Keypair::kBytesSize) {
    throw new_err_with_code(
        fmt::format("Invalid keypair length: must be {} bytes, got {}", sdk::Keypair::kBytesSize, keypair.size()),
        1002);
  }
  return sdk::Keypair::from_seed(keypair.span().first<sdk::Keypair::kSeedSize>());
}

std::uint32_t get_default_num_accounts() { return kDefaultNumAccounts; }
std::uint64_t get_nubrel_per_tvr() { return kNubrelPerTvr; }

core::SecretBytes generate_keypair() { return keypair_string(sdk::Keypair::generate()); }

core::SecretBytes keypair_from_seed(core::SecretBytes seed) {
  if (seed.size() != sdk::Keypair::kSeedSize) {
    throw new_err_with_code(
        fmt::format("Invalid seed length: must be {} bytes, got {}", sdk::Keypair::kSeedSize, seed.size()), 1001);
  }
  return keypair_string(sdk::Keypair::from_seed(seed.span().first<sdk::Keypair::kSeedSize>()));
}

core::SecretBytes keypair_from_mnemonic(SecretText mnemonic_phrase, std::optional<SecretText> passphrase) {
  std::optional<std::string_view> passphrase_view;
  if (passphrase) {
    passphrase_view = passphrase->view();
  }
  return keypair_string(convert_result(cdk::keypair_from_mnemonic(mnemonic_phrase.view(), passphrase_view)));
}

// The phrase goes straight from its wiped buffer into the str.
Ref generate_mnemonic() {
  const core::SecretBytes phrase = cdk::generate_mnemonic();
  const std::string_view text = phrase.view();
  return check(Ref::steal(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()))));
}

// The whole file, at most kMaxKeyFileSize bytes, or the text of what failed.
// Opened without blocking, so that a named pipe without a writer cannot hang
// the call.
std::expected<core::SecretBytes, std::string> read_key_file(const std::string& path) {
  // The system call would stop at a NUL and open another file than the one named.
  if (path.find('\0') != std::string::npos) {
    return std::unexpected("file name contained an unexpected NUL byte");
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    return std::unexpected(cdk::IoError::from_errno(errno).message);
  }
  core::SecretBytes buffer(kMaxKeyFileSize + 1);
  std::size_t size = 0;
  int error = 0;
  while (size < buffer.size()) {
    const ssize_t got = ::read(fd, buffer.data() + size, buffer.size() - size);
    if (got > 0) {
      size += static_cast<std::size_t>(got);
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  ::close(fd);
  if (error != 0) {
    return std::unexpected(cdk::IoError::from_errno(error).message);
  }
  if (size > kMaxKeyFileSize) {
    return std::unexpected(fmt::format("file is larger than {} bytes", kMaxKeyFileSize));
  }
  core::SecretBytes text(buffer.span().first(size));
  if (!core::is_valid_utf8(text.view())) {
    return std::unexpected("stream did not contain valid UTF-8");
  }
  return text;
}

core::SecretBytes keypair_from_file(std::string file_path) {
  auto text = read_key_file(file_path);
  if (!text) {
    throw new_err_with_code(fmt::format("Failed to read keypair file '{}': {}", file_path, text.error()), 1003);
  }
  // The reader's error texts quote only the offending token, never the array.
  auto values = json::from_json_str<KeyFileValues>(text->view());
  if (!values) {
    throw new_err_with_code(fmt::format("Failed to parse keypair file '{}': {}", file_path, values.error().message),
                            1004);
  }
  if (values->bytes.size() != sdk::Keypair::kBytesSize) {
    throw new_err_with_code(fmt::format("Invalid keypair length in file '{}': must be {} bytes, got {}", file_path,
                                        sdk::Keypair::kBytesSize, values->bytes.size()),
                            1002);
  }
  return core::SecretBytes(values->bytes);
}

PyPublicKey public_key_from_keypair(core::SecretBytes keypair) {
  return {keypair_from_secret_half(keypair).pubkey()};
}

PySignature sign(core::SecretBytes keypair, ByteVector message) {
  return {keypair_from_secret_half(keypair).sign_message(message)};
}

bool verify(const PyPublicKey& public_key, ByteVector message, const PySignature& signature) {
  return sdk::verify_lenient(public_key.pubkey, message, signature.signature);
}

PyInstruction transfer_instruction(const PyPublicKey& from, const PyPublicKey& to, std::uint64_t nubrel) {
  return {cdk::transaction::transfer_instruction(from.pubkey, to.pubkey, nubrel)};
}

double tvr_to_nubrel(double tvr) { return tvr * kNubrelPerTvrAsFloat; }
double nubrel_to_tvr(double nubrel) { return nubrel / kNubrelPerTvrAsFloat; }

ByteVector encrypt_secret(SecretText secret, const PyPublicKey& creator_pubkey, const PySecretSharingPubkey& sk_pub) {
  return convert_result(cdk::encrypt_secret(secret.utf8.span(), creator_pubkey.pubkey, sk_pub.key));
}

}  // namespace

const FunctionDef get_default_num_accounts_function =
    function<"get_default_num_accounts()", &get_default_num_accounts>(
        "Get the default number of accounts to generate");
const FunctionDef get_nubrel_per_tvr_function =
    function<"get_nubrel_per_tvr()", &get_nubrel_per_tvr>("Get the number of nubrel per TVR");
const FunctionDef generate_keypair_function =
    function<"generate_keypair()", &generate_keypair>("Generate a random Ed25519 keypair");
const FunctionDef keypair_from_seed_function =
    function<"keypair_from_seed(seed)", &keypair_from_seed>("Create a keypair from a 32-byte seed");
const FunctionDef keypair_from_mnemonic_function =
    function<"keypair_from_mnemonic(mnemonic_phrase, passphrase=None)", &keypair_from_mnemonic>(
        "Create a keypair from a BIP39 mnemonic phrase");
const FunctionDef generate_mnemonic_function =
    function<"generate_mnemonic()", &generate_mnemonic>("Generate a BIP39 mnemonic phrase");
const FunctionDef keypair_from_file_function =
    function<"keypair_from_file(file_path)", &keypair_from_file>(
        "Load a keypair from a JSON file holding an array of 64 byte values");
const FunctionDef public_key_from_keypair_function =
    function<"public_key_from_keypair(keypair)", &public_key_from_keypair>("Get the public key from a keypair");
const FunctionDef sign_function = function<"sign(keypair, message)", &sign>("Sign a message with a keypair");
const FunctionDef verify_function = function<"verify(public_key, message, signature)", &verify>(
    "Verify a signature against a message and public key");
const FunctionDef transfer_instruction_function =
    function<"transfer_instruction(from, to, nubrel)", &transfer_instruction>(
        "Create a transfer instruction for the System Program");
const FunctionDef tvr_to_nubrel_function =
    function<"tvr_to_nubrel(tvr)", &tvr_to_nubrel>("Convert TVR to nubrel (smallest unit)");
const FunctionDef nubrel_to_tvr_function =
    function<"nubrel_to_tvr(nubrel)", &nubrel_to_tvr>("Convert nubrel to TVR");
const FunctionDef encrypt_secret_function = function<"encrypt_secret(secret, creator_pubkey, sk_pub)",
                                                     &encrypt_secret>(
    "Encrypt a secret using the active threshold public key and return the raw encrypted bytes.\n"
    "\n"
    "The creator's public key is bound into the additional authenticated data of the\n"
    "threshold encryption, so that the network can enforce who may use the secret.\n"
    "\n"
    "# Arguments\n"
    "\n"
    "* `secret` - The plaintext secret (at most 64 KB)\n"
    "* `creator_pubkey` - The public key of the secret's creator\n"
    "* `sk_pub` - The threshold key returned by `PyHttpRpcClient.get_secret_sharing_pubkey()`\n"
    "\n"
    "# Returns\n"
    "\n"
    "The encrypted payload, ready for the encrypted case of a `QivValue`.\n"
    "\n"
    "# Example\n"
    "\n"
    "```python\n"
    "client = PyHttpRpcClient(\"http://127.0.0.1:8899\")\n"
    "sk_pub = client.get_secret_sharing_pubkey()\n"
    "creator = public_key_from_keypair(generate_keypair())\n"
    "payload = encrypt_secret(\"my api token\", creator, sk_pub)\n"
    "```");

}  // namespace tavro::py
