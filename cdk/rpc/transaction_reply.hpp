#pragma once

// The node's getTransaction reply as the kit's TransactionResponse: its
// signatures and account keys parsed, its error value kept as compact JSON
// text. The first text that does not parse fails the whole conversion.

#include "api-types/messages/get_transaction.hpp"
#include "cdk/error.hpp"
#include "cdk/types/transaction.hpp"

namespace tavro::cdk::rpc::conversions {

// "Invalid transaction signature: {}" at the first signature that does not
// parse; the message's failure otherwise.
Result<types::TransactionData> transaction_data(api::get_transaction::Transaction transaction);

// "Invalid account key: {}" at the first account key that does not parse.
Result<types::TransactionMessage> transaction_message(api::get_transaction::TransactionMessage message);

types::TransactionStatusMetadata status_metadata(api::get_transaction::TransactionStatusMetadata meta);

// The transaction first, then its metadata; the context is dropped.
Result<types::TransactionResponse> transaction_response(api::get_transaction::GetTransactionResponse response);

}  // namespace tavro::cdk::rpc::conversions
