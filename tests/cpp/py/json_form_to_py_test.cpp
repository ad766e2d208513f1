// The records that PyHttpRpcClient hands to Python, written straight into
// Python objects, against the same records written as JSON values and then
// converted (what the client handed over before): the same objects, key
// order and types included.

#include "py/toolkit/json_form_to_py.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cdk/rpc/rpc_client.hpp"
#include "cdk/types/account.hpp"
#include "cdk/types/cluster.hpp"
#include "cdk/types/qiv.hpp"
#include "cdk/types/subscription.hpp"
#include "cdk/types/transaction.hpp"
#include "cdk/types/workflow_lineage.hpp"
#include "embedded_python.hpp"
#include "py/toolkit/errors.hpp"
#include "py/toolkit/json_to_py.hpp"

namespace {

using namespace tavro;
using namespace tavro::cdk::types;

// The first difference between two objects ("" when none): the same type at
// every level (so True is not 1 and None is None), dict keys in the same
// order, the same values.
constexpr const char* kFirstDifference = R"(
def first_difference(a, b, path="$"):
    if type(a) is not type(b):
        return f"{path}: {type(a).__name__} {a!r} against {type(b).__name__} {b!r}"
    if isinstance(a, dict):
        if list(a) != list(b):
            return f"{path}: keys {list(a)} against {list(b)}"
        items = [(f"{path}.{key}", a[key], b[key]) for key in a]
    elif isinstance(a, list):
        if len(a) != len(b):
            return f"{path}: {len(a)} elements against {len(b)}"
        items = [(f"{path}[{i}]", x, y) for i, (x, y) in enumerate(zip(a, b))]
    else:
        return "" if a == b else f"{path}: {a!r} against {b!r}"
    for where, x, y in items:
        found = first_difference(x, y, where)
        if found:
            return found
    return ""
)";

// The outcome of building one object: its Python object or the error raised.
struct Built {
  // Null when building raised.
  py::Ref object;
  // Empty when building succeeded.
  std::string error;
};

Built build(const std::function<py::Ref()>& make) {
  try {
    // Only ErrorAlreadySet is caught, so the pending Python error is still set and can be
    // described and cleared.
    return {make(), ""};
  } catch (const py::ErrorAlreadySet&) {
    return {py::Ref(), py::testing::describe_current_error()};
  }
}

// "" when both ways give the same object (or raise the same error), else what differs.
std::string difference(const std::function<py::Ref()>& direct, const std::function<py::Ref()>& through_tree) {
  // The Python helper is defined in the scratch module on the first call only.
  static const bool defined = [] {
    py::testing::exec(kFirstDifference);
    return true;
  }();
  (void)defined;
  const Built a = build(direct);
  const Built b = build(through_tree);
  if (!a.object || !b.object) {
    // When either side raised, both must have raised the same text; one success against one
    // failure differs because the success carries an empty error.
    return a.error == b.error ? "" : "direct: " + a.error + " / through the tree: " + b.error;
  }
  // first_difference returns "" for equal objects, or the path and values of the first mismatch.
  py::Ref function = py::Ref::steal(PyObject_GetAttrString(py::testing::scratch_module(), "first_difference"));
  py::Ref found = py::Ref::steal(PyObject_CallFunctionObjArgs(function.get(), a.object.get(), b.object.get(), nullptr));
  if (!found) {
    return py::testing::describe_current_error();
  }
  return PyUnicode_AsUTF8(found.get());
}

// How a sample is filled: whether its optional values are present (every
// one, none, or every other one), its integers (the largest, zero, or
// 2^63 for unsigned and -1 for signed ones), and the length of its lists.
struct Sample {
  // Which optionals are present; EveryOther keys on an even position.
  enum class Optionals { All, None, EveryOther } optionals;
  // Integer choice; Largest alternates max and min by position parity.
  enum class Integers { Largest, Zero, Middle } integers;
  // Length given to every vector in the record.
  std::size_t list_length;
  // Text put into every std::string field.
  const char* text;
};

// Four samples, each mixing a different optional, integer, list-length and text choice.
const Sample kSamples[] = {
    {Sample::Optionals::All, Sample::Integers::Largest, 2, "text \xc3\xa9 \xe2\x9c\x93"},
    {Sample::Optionals::None, Sample::Integers::Zero, 0, ""},
    {Sample::Optionals::EveryOther, Sample::Integers::Middle, 1, "5VERv8NMvzbJMEkV8xnrLkEaWRtSz9CosKDYjCJjBRnb"},
    {Sample::Optionals::EveryOther, Sample::Integers::Largest, 3, "\"quoted\"\n"},
};

// Declared ahead because fill and fill_record call each other.
template <class T>
void fill(T& out, const Sample& sample, std::size_t position);

template <class T>
void fill_record(T& out, const Sample& sample, std::size_t position) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (fill(out.*(std::get<I>(T::json_fields).member), sample, position + I), ...);
  }(std::make_index_sequence<std::tuple_size_v<std::remove_cvref_t<decltype(T::json_fields)>>>{});
}

template <class T>
void fill(T& out, const Sample& sample, std::size_t position) {
  using Limits = std::numeric_limits<T>;
  if constexpr (json::Record<T>) {
    fill_record(out, sample, position);
  } else if constexpr (std::is_same_v<T, bool>) {
    // Even positions give true, odd ones false.
    out = position % 2 == 0;
  } else if constexpr (std::is_integral_v<T>) {
    switch (sample.integers) {
      // For unsigned types min() is 0, so odd positions give 0.
      case Sample::Integers::Largest: out = position % 2 == 0 ? Limits::max() : Limits::min(); break;
      case Sample::Integers::Zero: out = 0; break;
      case Sample::Integers::Middle:
        // For unsigned types this is half the range plus one: 2^63 for uint64, 32768 for uint16.
        out = std::is_signed_v<T> ? static_cast<T>(-1) : static_cast<T>(Limits::max() / 2 + 1);
        break;
    }
  } else if constexpr (std::is_same_v<T, std::string>) {
    out = sample.text;
  } else if constexpr (json::Enumeration<T>) {
    // Picks an enumerator by position modulo the number of texts its codec knows.
    out = static_cast<T>(position % json::Codec<T>::texts.size());
  } else if constexpr (requires { typename T::Bytes; }) {  // keys, hashes, signatures
    typename T::Bytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Byte i is i * 7 + position, truncated to 8 bits: position 3 gives byte 2 the value 17.
      bytes[i] = static_cast<std::uint8_t>(i * 7 + position);
    }
    out = T(bytes);
  } else if constexpr (requires { out.has_value(); out.emplace(); }) {
    const bool present = sample.optionals == Sample::Optionals::All ||
                         (sample.optionals == Sample::Optionals::EveryOther && position % 2 == 0);
    // Reset first so that an absent value is empty whatever the member held.
    out.reset();
    if (present) {
      typename T::value_type value{};
      // The contained value is filled one position further on.
      fill(value, sample, position + 1);
      out = std::move(value);
    }
  } else if constexpr (requires { out.first; out.second; }) {
    fill(out.first, sample, position);
    // The second member is filled at position + 1.
    fill(out.second, sample, position + 1);
  } else {  // std::vector
    out.resize(sample.list_length);
    for (std::size_t i = 0; i < out.size(); ++i) {
      // Element i is filled at position + i, so the elements of a list differ.
      fill(out[i], sample, position + i);
    }
  }
}

// One result as a method hands it over: its value, and the JSON value that
// the client wrote for it before.
struct ResultCase {
  // Method name, used only in failure messages.
  const char* method;
  // Fills a result from a sample and returns difference()'s report.
  std::function<std::string(const Sample&)> compare;
};

template <class Result>
ResultCase result_case(const char* method, json::Value (*written)(const Result&)) {
  // The lambda keeps only the function pointer; each call builds a fresh result.
  return {method, [written](const Sample& sample) {
            Result result{};
            fill(result, sample, 0);
            // The first path converts the result directly; the second converts the JSON value the
            // client wrote.
            return difference([&] { return py::json_form_to_py(result); },
                              [&] { return py::json_value_to_py(written(result)); });
          }};
}

template <class T>
json::Value record_form(const T& record) {
  // Adapter so records with a to_json member fit the function-pointer parameter of result_case.
  return record.to_json();
}

TEST(JsonFormToPy, EveryResultRecordEqualsItsJsonForm) {
  // Each entry pairs a method's result type with how that result was written as JSON.
  const ResultCase cases[] = {
      result_case<EpochInfo>("get_epoch_info", &record_form),
      result_case<FeeResponse>("get_fee_for_message", &record_form),
      result_case<std::vector<std::optional<AccountInfo>>>(
          "get_multiple_accounts", [](const auto& accounts) { return AccountInfo::option_list_to_json(accounts); }),
      result_case<cdk::rpc::OwnerAccounts>(
          "get_accounts_by_owner", [](const auto& owned) { return owner_accounts_to_json(owned.first, owned.second); }),
      result_case<std::vector<AllAccountsEntry>>(
          "get_all_accounts", [](const auto& entries) { return AllAccountsEntry::list_to_json(entries); }),
      result_case<BlockInfo>("get_block", &record_form),
      result_case<std::vector<ClusterNodeInfo>>(
          "get_cluster_nodes", [](const auto& nodes) { return ClusterNodeInfo::list_to_json(nodes); }),
      result_case<std::vector<ConnectedNode>>(
          "get_connected_full_nodes", [](const auto& nodes) { return ConnectedNode::list_to_json(nodes); }),
      result_case<std::optional<StakeAccountInfo>>(
          "get_stake_account", [](const auto& stake) { return stake ? stake->to_json() : json::Value(nullptr); }),
      result_case<TokenBalance>("get_token_account_balance", &record_form),
      result_case<std::vector<ValidatorAccountInfo>>(
          "get_validator_accounts", [](const auto& validators) { return ValidatorAccountInfo::list_to_json(validators); }),
      result_case<ValidatorHealth>("get_validator_health", &record_form),
      result_case<ConfirmedTransaction>("confirm_transaction and the other confirming methods", &record_form),
      result_case<TransactionResponse>("get_transaction", &record_form),
      result_case<std::vector<std::optional<SignatureStatus>>>(
          "get_signature_statuses", [](const auto& statuses) { return SignatureStatus::option_list_to_json(statuses); }),
      result_case<Subscription>("get_subscription", &record_form),
      result_case<std::vector<TriggeredTransaction>>(
          "get_triggered_transactions",
          [](const auto& transactions) { return TriggeredTransaction::list_to_json(transactions); }),
      result_case<std::vector<SignatureInfo>>(
          "get_signatures_for_address", [](const auto& signatures) { return SignatureInfo::list_to_json(signatures); }),
      result_case<std::vector<TransactionInfo>>(
          "get_transactions", [](const auto& transactions) { return TransactionInfo::list_to_json(transactions); }),
      result_case<GetWorkflowLineageResponse>("get_workflow_lineage", &record_form),
      result_case<std::vector<QivInfoAndDuties>>(
          "get_qiv_requests", [](const auto& requests) { return QivInfoAndDuties::list_to_json(requests); }),
      result_case<SubmitEpochChangeResponse>("send_admin_transaction", &record_form),
  };
  // Every case is tried against every sample; a failure names the method and the sample index.
  for (const ResultCase& c : cases) {
    for (std::size_t s = 0; s < std::size(kSamples); ++s) {
      EXPECT_EQ(c.compare(kSamples[s]), "") << c.method << ", sample " << s;
    }
  }
}

// A codec that the Python writer does not know: bytes as hex text.
struct HexText {
  // Not known to the Python writer, so the direct path must handle this codec without knowing it.
  static json::Value write(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : bytes) {
      // High nibble first, then low: 0xab writes "ab".
      text += kDigits[byte >> 4];
      text += kDigits[byte & 15];
    }
    return json::Value(text);
  }
};

// The engine's other choices, which no result record uses today: a key left
// out when absent, a codec named by the field, a number, raw JSON, a
// fixed-size array and a codec known only by its value tree.
struct Assorted {
  // Absent here means the key is left out.
  std::optional<std::string> note;
  // Present or absent through OptionalCodec over Usize.
  std::optional<std::uint64_t> count;
  double ratio = 0;
  json::Value extra;
  std::array<std::uint16_t, 2> range{};
  std::vector<std::uint8_t> blob;
  StakeState state = StakeState::Inactive;

  // The record's name as given to the json engine.
  static constexpr json::RecordInfo json_record{"Assorted"};
  static constexpr auto json_fields = std::tuple{
      json::field("note", &Assorted::note, json::optional, json::left_out),
      json::field("count", &Assorted::count, json::optional, json::codec<json::OptionalCodec<json::Usize>>),
      json::field("ratio", &Assorted::ratio),
      json::field("extra", &Assorted::extra),
      json::field("range", &Assorted::range),
      json::field("blob", &Assorted::blob, json::codec<HexText>),
      json::field("state", &Assorted::state),
  };
};

TEST(JsonFormToPy, FollowsEveryChoiceOfTheFieldTable) {
  // Defaults, extreme values (the largest uint64 count, 65535 in the array, nested raw JSON), and
  // an absent note with zero count.
  const std::vector<Assorted> cases = {
      {},
      {.note = "n", .count = 18446744073709551615u, .ratio = -2.5, .extra = json::Value::parse(R"({"z":[1,{"a":null}],"b":1.5})"),
       .range = {0, 65535}, .blob = {0x00, 0xab}, .state = StakeState::Unbonding},
      {.note = std::nullopt, .count = 0, .ratio = 1e300, .extra = json::Value::parse("18446744073709551615")},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Assorted& record = cases[i];
    EXPECT_EQ(difference([&] { return py::json_form_to_py(record); },
                         [&] { return py::json_value_to_py(json::to_json(record)); }),
              "")
        << "case " << i;
  }
  // A default Assorted has no note, so its key must be left out.
  py::testing::define("left_out", py::json_form_to_py(Assorted{}));
  // The remaining keys keep the order of json_fields.
  EXPECT_EQ(py::testing::outcome("list(left_out)"), "['count', 'ratio', 'extra', 'range', 'blob', 'state']");
}

// Conversion fails on the second signature, after the first has been converted.
TEST(JsonFormToPy, AFailureIsTheOneOfTheJsonForm) {
  // A text that is no UTF-8 cannot become a str either way.
  const std::vector<SignatureInfo> infos = {{.signature = "ok"}, {.signature = "\xff"}};
  const Built direct = build([&] { return py::json_form_to_py(infos); });
  EXPECT_FALSE(direct.object);
  // rfind(prefix, 0) == 0 means the error text starts with that prefix.
  EXPECT_EQ(direct.error.rfind("UnicodeDecodeError: ", 0), 0u) << direct.error;
  // Both paths must raise the same error text.
  EXPECT_EQ(difference([&] { return py::json_form_to_py(infos); },
                       [&] { return py::json_value_to_py(SignatureInfo::list_to_json(infos)); }),
            "");
}

}  // namespace
