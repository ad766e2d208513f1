/*
 * Converts the node's getTransaction reply into the kit's TransactionResponse.
 * transaction_response runs transaction_data, which parses the signatures and then passes the
 * message to transaction_message for the account keys. status_metadata then converts the metadata,
 * turning its error value into text through detail::error_text. Top-level and inner instructions
 * both go through compiled_instruction. Each input is taken by value, so its vectors and strings
 * are moved rather than copied.
 */
#include "cdk/rpc/transaction_reply.hpp"

#include <utility>

#include <fmt/format.h>

#include "cdk/rpc/operation_support.hpp"

namespace tavro::cdk::rpc::conversions {

namespace {

// Moves the account indices and data across unchanged, which leaves the argument's vectors
// emptied.
types::CompiledInstruction compiled_instruction(api::get_transaction::Instruction instruction) {
  return types::CompiledInstruction{.program_id_index = instruction.program_id_index,
                                    .accounts = std::move(instruction.accounts),
                                    .data = std::move(instruction.data)};
}

}  // namespace

Result<types::TransactionMessage> transaction_message(api::get_transaction::TransactionMessage message) {
  types::TransactionMessage out;
  out.account_keys.reserve(message.account_keys.size());
  for (const std::string& text : message.account_keys) {
    const auto key = sdk::Pubkey::from_str(text);
    // The first key that fails to parse ends the conversion, and the keys already parsed are
    // dropped with `out`. The error text carries the parse error but not which key failed.
    if (!key) {
      return fail(detail::operation_error(fmt::format("Invalid account key: {}", sdk::to_string(key.error()))));
    }
    out.account_keys.push_back(*key);
  }
  // The header counts are copied as they are and are not checked against the number of keys.
  out.header = types::MessageHeader{
      .num_required_signatures = message.header.num_required_signatures,
      .num_readonly_signed_accounts = message.header.num_readonly_signed_accounts,
      .num_readonly_unsigned_accounts = message.header.num_readonly_unsigned_accounts,
  };
  out.instructions.reserve(message.instructions.size());
  for (auto& instruction : message.instructions) {
    out.instructions.push_back(compiled_instruction(std::move(instruction)));
  }
  return out;
}

Result<types::TransactionData> transaction_data(api::get_transaction::Transaction transaction) {
  types::TransactionData out;
  out.signatures.reserve(transaction.signatures.size());
  for (const std::string& text : transaction.signatures) {
    const auto signature = sdk::Signature::from_str(text);
    if (!signature) {
      return fail(detail::operation_error(
          fmt::format("Invalid transaction signature: {}", sdk::to_string(signature.error()))));
    }
    out.signatures.push_back(*signature);
  }
  // Signatures are parsed before the message, so a reply with both a bad signature and a bad key
  // reports the signature.
  auto message = transaction_message(std::move(transaction.message));
  if (!message) {
    // The message's error is passed on unchanged, so the caller sees "Invalid account key: ...".
    return fail(std::move(message.error()));
  }
  out.message = std::move(*message);
  out.valid_from = transaction.valid_from;
  return out;
}

types::TransactionStatusMetadata status_metadata(api::get_transaction::TransactionStatusMetadata meta) {
  types::TransactionStatusMetadata out{
      .fee = meta.fee,
      .err = detail::error_text(meta.err),
      .log_messages = std::move(meta.log_messages),
      .inner_instructions = std::nullopt,
      .compute_units_consumed = meta.compute_units_consumed,
  };
  // A missing list stays nullopt, while an empty list becomes an empty vector.
  if (meta.inner_instructions) {
    std::vector<types::InnerInstruction> inner;
    inner.reserve(meta.inner_instructions->size());
    for (auto& entry : *meta.inner_instructions) {
      inner.push_back(types::InnerInstruction{.instruction_index = entry.instruction_index,
                                              .instruction = compiled_instruction(std::move(entry.instruction))});
    }
    out.inner_instructions = std::move(inner);
  }
  return out;
}

Result<types::TransactionResponse> transaction_response(api::get_transaction::GetTransactionResponse response) {
  // Only the transaction can fail; the metadata is converted after that check.
  auto transaction = transaction_data(std::move(response.transaction));
  if (!transaction) {
    return fail(std::move(transaction.error()));
  }
  return types::TransactionResponse{
      .block_height = response.block_height,
      .block_time = response.block_time,
      .meta = status_metadata(std::move(response.meta)),
      .transaction = std::move(*transaction),
  };
}

}  // namespace tavro::cdk::rpc::conversions
