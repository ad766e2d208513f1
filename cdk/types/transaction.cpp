/*
 * Writes every transaction and block record to JSON through the generic record writer and builds
 * lists with the shared list writers. It also defines the readers of SignatureInfo, the only
 * record of the header that is also read.
 */
#include "cdk/types/transaction.hpp"

#include "cdk/types/json_lists.hpp"

namespace tavro::cdk::types {

json::Value MessageHeader::to_json() const { return json::to_json(*this); }
// These one-line writers differ only in the record they pass.
json::Value CompiledInstruction::to_json() const { return json::to_json(*this); }
json::Value InnerInstruction::to_json() const { return json::to_json(*this); }
json::Value TransactionMessage::to_json() const { return json::to_json(*this); }
json::Value TransactionData::to_json() const { return json::to_json(*this); }
json::Value TransactionStatusMetadata::to_json() const { return json::to_json(*this); }
json::Value TransactionResponse::to_json() const { return json::to_json(*this); }
json::Value TransactionWithMeta::to_json() const { return json::to_json(*this); }
json::Value BlockInfo::to_json() const { return json::to_json(*this); }

json::Value TransactionInfo::to_json() const { return json::to_json(*this); }

// types:: names the namespace template; unqualified, lookup would stop at this static member.
json::Value TransactionInfo::list_to_json(std::span<const TransactionInfo> transactions) {
  return types::list_to_json(transactions);
}

json::Value SignatureStatus::to_json() const { return json::to_json(*this); }

json::Value SignatureStatus::option_list_to_json(
    std::span<const std::optional<SignatureStatus>> statuses) {
  // Null for each empty entry and the status object otherwise, e.g. [status, nullopt] gives
  // [{...}, null].
  return types::option_list_to_json(statuses);
}

json::Value SignatureInfo::to_json() const { return json::to_json(*this); }

json::Value SignatureInfo::list_to_json(std::span<const SignatureInfo> signatures) {
  return types::list_to_json(signatures);
}

// Defines the readers that TAVRO_JSON_READERS declares in SignatureInfo.
TAVRO_JSON_DEFINE_READERS(SignatureInfo)
json::Result<std::vector<SignatureInfo>> SignatureInfo::list_from_json(const json::Value& value) {
  // Reads the whole array as a vector in one call, element readers included.
  return json::from_json<std::vector<SignatureInfo>>(value);
}

json::Value ConfirmedTransaction::to_json() const { return json::to_json(*this); }

json::Value TriggeredTransaction::to_json() const { return json::to_json(*this); }

json::Value TriggeredTransaction::list_to_json(std::span<const TriggeredTransaction> transactions) {
  return types::list_to_json(transactions);
}

json::Value FeeResponse::to_json() const { return json::to_json(*this); }

json::Value IsBlockhashValidResponse::to_json() const { return json::to_json(*this); }

}  // namespace tavro::cdk::types
