#pragma once

// The header's earlier name, still included by cdk/rpc/rpc_client.hpp until
// that branch takes up the rename; remove once nothing includes it.
#include "cdk/threshold_encryption.hpp"
