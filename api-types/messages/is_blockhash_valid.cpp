/*
 * Defines the writers for the isBlockhashValid request and the readers for its reply.
 */
#include "api-types/messages/is_blockhash_valid.hpp"

namespace tavro::api::is_blockhash_valid {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(IsBlockhashValidRequest)
TAVRO_JSON_DEFINE_READERS(IsBlockhashValidResponse)

}  // namespace tavro::api::is_blockhash_valid
