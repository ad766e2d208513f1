/*
 * Expands the request writers and the readers for every record of a transaction reply, from the
 * message header up to the full response.
 */
#include "api-types/messages/get_transaction.hpp"

namespace tavro::api::get_transaction {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetTransactionRequest)
TAVRO_JSON_DEFINE_READERS(MessageHeader)
TAVRO_JSON_DEFINE_READERS(Instruction)
TAVRO_JSON_DEFINE_READERS(TransactionMessage)
TAVRO_JSON_DEFINE_READERS(Transaction)
TAVRO_JSON_DEFINE_READERS(InnerInstructionEntry)
TAVRO_JSON_DEFINE_READERS(TransactionStatusMetadata)
TAVRO_JSON_DEFINE_READERS(GetTransactionResponse)

}  // namespace tavro::api::get_transaction
