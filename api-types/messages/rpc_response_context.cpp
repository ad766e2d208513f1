/*
 * Defines the readers declared by the shared reply context record.
 */
#include "api-types/messages/rpc_response_context.hpp"

namespace tavro::api::rpc_response_context {

TAVRO_JSON_DEFINE_READERS(RpcResponseContext)

}  // namespace tavro::api::rpc_response_context
