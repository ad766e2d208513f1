// Blocks: their heights, a range of their slots, one block with its
// transactions or signatures, and whether a blockhash is still valid.

#include <fmt/format.h>

#include "api-types/messages/get_block.hpp"
#include "api-types/messages/get_block_height.hpp"
#include "api-types/messages/get_blocks.hpp"
#include "api-types/messages/is_blockhash_valid.hpp"
#include "cdk/rpc/client.hpp"
#include "cdk/rpc/conversions.hpp"
#include "cdk/rpc/operation_support.hpp"
#include "json/record.hpp"

namespace tavro::cdk::rpc {

namespace {

using api::get_block::TransactionDetails;

// Asks the node for the slots that hold blocks from start_slot onward. An empty end_slot stays
// empty in the request record. The call's result is returned as it comes, error or success.
Operation<std::vector<std::uint64_t>> blocks(SharedHttpRpcClient client, std::uint64_t start_slot,
                                             std::optional<std::uint64_t> end_slot) {
  const api::get_blocks::GetBlocksRequest request{.version = 0, .start_slot = start_slot, .end_slot = end_slot};
  co_return co_await client->call<std::vector<std::uint64_t>>("getBlocks", request.to_params());
}

// min_context_slot goes into the request record only when it is set; otherwise that field stays
// empty. The height is read straight from the reply as a 64-bit number.
Operation<std::uint64_t> block_height(SharedHttpRpcClient client, std::optional<std::uint64_t> min_context_slot) {
  const api::get_block_height::RequestBlockHeightConfig request{.version = 0, .min_context_slot = min_context_slot};
  co_return co_await client->call<std::uint64_t>("getBlockHeight", request.to_params());
}

// The blockhash is sent in its text form. Of the typed reply, only the context slot and the value
// are kept, copied into the client's own response type.
Operation<types::IsBlockhashValidResponse> blockhash_validity(SharedHttpRpcClient client, sdk::Hash blockhash) {
  const api::is_blockhash_valid::IsBlockhashValidRequest request{.version = 0, .blockhash = blockhash.to_string()};
  auto reply = co_await client->call<api::is_blockhash_valid::IsBlockhashValidResponse>("isBlockhashValid",
                                                                                        request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& response) {
    return types::IsBlockhashValidResponse{.slot = response.context.slot, .value = response.value};
  });
}

// Only the exact words "none" and "signatures" ask for less than everything.
TransactionDetails details_level(const std::optional<std::string>& details) {
  // Comparing an optional with a string literal is false when the optional is empty. So no value
  // at all, and any other word, falls through to Full. The match is exact: "Signatures" with a
  // capital S also gives Full.
  if (details == "none") {
    return TransactionDetails::None;
  }
  if (details == "signatures") {
    return TransactionDetails::Signatures;
  }
  return TransactionDetails::Full;
}

// Builds the one error used for every block field that is absent or of the wrong type. The field's
// name goes into the message.
TavroError missing_or_invalid(std::string_view field) {
  return detail::operation_error(fmt::format("missing or invalid block field: {}", field));
}

// The node's block, read loosely: the level decides which lists must be there.
Result<types::BlockInfo> block_from_reply(const json::Value& reply, TransactionDetails level) {
  // The block may arrive wrapped in a "value" member or bare. When "value" exists it is taken as
  // the block, and the rest of the reply is ignored.
  const json::Value* wrapped = conversions::member(reply, "value");
  const json::Value& block = wrapped ? *wrapped : reply;
  types::BlockInfo info;

  // A transactions member that is present must be an array, whatever level was asked for. Elements
  // are converted in order, and the first that fails ends the whole read with its own error.
  // Absence is only an error at the Full level; at the other levels the list stays unset.
  if (const json::Value* transactions = conversions::member(block, "transactions")) {
    if (!transactions->is_array()) {
      return fail(missing_or_invalid("transactions"));
    }
    std::vector<types::TransactionWithMeta> converted;
    converted.reserve(transactions->size());
    for (const json::Value& element : *transactions) {
      auto transaction = types::TransactionWithMeta::try_from(element);
      if (!transaction) {
        return fail(std::move(transaction.error()));
      }
      converted.push_back(std::move(*transaction));
    }
    info.transactions = std::move(converted);
  } else if (level == TransactionDetails::Full) {
    return fail(missing_or_invalid("transactions"));
  }

  // A null signatures member counts as present and leaves info.signatures unset, even at the
  // Signatures level. Only a member that is absent altogether fails there.
  if (const json::Value* signatures = conversions::member(block, "signatures")) {
    if (!signatures->is_null()) {
      auto texts = json::from_json<std::vector<std::string>>(*signatures, json::NullWord::Null);
      if (!texts) {
        return fail(detail::operation_error(fmt::format("invalid block field: signatures ({})", texts.error().message)));
      }
      info.signatures = std::move(*texts);
    }
  } else if (level == TransactionDetails::Signatures) {
    return fail(missing_or_invalid("signatures"));
  }

  // A blockhash that is missing or is not a string is left out, never reported.
  if (const json::Value* blockhash = conversions::member(block, "blockhash"); blockhash && blockhash->is_string()) {
    info.blockhash = blockhash->get_ref<const json::Value::string_t&>();
  }

  // blockHeight is required at every level. An empty result from as_u64 is reported the same way
  // as a missing member.
  const auto height = conversions::member(block, "blockHeight");
  const std::optional<std::uint64_t> height_value = height ? conversions::as_u64(*height) : std::nullopt;
  if (!height_value) {
    return fail(missing_or_invalid("blockHeight"));
  }
  info.block_height = *height_value;

  // A negative time is a time; a float or one beyond 64 signed bits is not.
  const auto time = conversions::member(block, "blockTime");
  const std::optional<std::int64_t> time_value = time ? conversions::as_i64(*time) : std::nullopt;
  if (!time_value) {
    return fail(missing_or_invalid("blockTime"));
  }
  info.block_time = *time_value;
  // Checks run in a fixed order: transactions, signatures, blockHeight, blockTime. A reply with
  // several faults reports the first one, so a reply lacking both blockHeight and blockTime names
  // blockHeight.
  return info;
}

Operation<types::BlockInfo> block(SharedHttpRpcClient client, std::uint64_t height,
                                  std::optional<std::string> details) {
  // The level derived here goes into the request and is also used to judge the reply, so what is
  // asked for and what is required always agree.
  const TransactionDetails level = details_level(details);
  const api::get_block::GetBlockRequest request{
      .version = 0, .block_height = height, .config = api::get_block::GetBlockConfig{.transaction_details = level}};
  // The reply is kept as raw JSON, not a typed record, so that block_from_reply can decide per
  // level which fields must exist. A failed call returns its error before any parsing.
  auto reply = co_await client->call<json::Value>("getBlock", request.to_params());
  if (!reply) {
    co_return fail(std::move(reply.error()));
  }
  co_return block_from_reply(*reply, level);
}

}  // namespace

// Coroutine parameters are stored in the coroutine frame. So the handle from self() is held by
// value for the whole operation, not borrowed from this object.
Operation<std::vector<std::uint64_t>> HttpRpcClient::get_blocks(std::uint64_t start_slot,
                                                                std::optional<std::uint64_t> end_slot) const {
  return blocks(self(), start_slot, end_slot);
}

// The same as the configured form, with no minimum context slot.
Operation<std::uint64_t> HttpRpcClient::get_block_height() const { return get_block_height_with_config(std::nullopt); }

Operation<std::uint64_t> HttpRpcClient::get_block_height_with_config(
    std::optional<std::uint64_t> min_context_slot) const {
  return block_height(self(), min_context_slot);
}

Operation<types::IsBlockhashValidResponse> HttpRpcClient::is_blockhash_valid(sdk::Hash blockhash) const {
  return blockhash_validity(self(), blockhash);
}

// details is moved through unchanged; its meaning is settled only in details_level.
Operation<types::BlockInfo> HttpRpcClient::get_block(std::uint64_t height, std::optional<std::string> details) const {
  return block(self(), height, std::move(details));
}

}  // namespace tavro::cdk::rpc
