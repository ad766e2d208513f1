/*
 * Builds the Python HTTP RPC client class over a shared cdk HttpRpcClient, and also defines the
 * module-level airdrop_tvr function. The constructor screens the url text, then wraps a client
 * made from it. Each Python method is bound to the function of the same name in rpc_methods.
 * airdrop_tvr converts a TVR amount to nubrel with saturation and calls request_airdrop here,
 * which blocks in run_operation until the reply arrives. The type object is built on the first
 * python_type call and cached.
 */
#include "py/rpc_client.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "cdk/rpc/url.hpp"
#include "py/rpc_call.hpp"
#include "py/rpc_client_methods.hpp"
#include "py/tavro_exception.hpp"
#include "py/toolkit/toolkit.hpp"
#include "py/value_classes.hpp"

namespace tavro::py {

// Refuses, before any client exists, the urls that name themselves invalid
// or bad; nothing else about the text is checked (an unusable url fails the
// first call instead). The refusal shows the url as every text of the
// client does, with any password hidden. Nothing starts here: the runtime
// and the client's transport are made by its first call.
PyHttpRpcClient PyHttpRpcClient::create(std::string url) {
  // Both checks are plain, case-sensitive substring searches over the whole text, so a match
  // anywhere in the url refuses it.
  if (url.find("invalid") != std::string::npos || url.find("bad") != std::string::npos) {
    // The error carries the code 2004 beside the message; the url in the message is its
    // password-redacted form.
    throw new_err_with_code(fmt::format("Invalid RPC URL: {}", cdk::rpc::redact_url_password(url)), 2004);
  }
  // The cdk client is created from the moved url and held as `inner`, which request_airdrop below
  // hands to run_operation.
  return {cdk::rpc::HttpRpcClient::create(std::move(url))};
}

sdk::Signature PyHttpRpcClient::request_airdrop(const PyHttpRpcClient& client, const sdk::Pubkey& pubkey,
                                                std::uint64_t nubrels) {
  // Errors come out in the Plain form, the error's own display text, rather than the default
  // bracket form. pubkey and nubrels are captured by copy, so the running task owns its own
  // values.
  return run_operation<ErrorForm::Plain>(client.inner, [pubkey, nubrels](const cdk::rpc::HttpRpcClient& rpc) {
    return rpc.request_airdrop(pubkey, nubrels);
  });
}

namespace {

// TVR to nubrel with saturation: NaN and amounts at or below zero give 0,
// amounts of 2^64 nubrel or more give the largest count, the rest are cut
// toward zero. No amount is refused.
std::uint64_t nubrel_from_tvr(double tvr_amount) {
  // Multiplying first means every check below is on the nubrel value. For example, 1.5 TVR gives
  // 1,500,000,000 nubrel, while 1e-10 TVR gives 0.1, which is later cut to 0.
  const double nubrel = tvr_amount * 1000000000.0;
  // NaN compares false with everything, so it needs its own test before the cast. For example,
  // -2.0 TVR gives -2e9 nubrel and returns 0 here.
  if (std::isnan(nubrel) || nubrel <= 0.0) {
    return 0;
  }
  // The literal is exactly 2^64, which a double can hold while 2^64 - 1 cannot. Converting a
  // double at or above 2^64 to uint64 is undefined, so such amounts return the maximum instead.
  // For example, 1e11 TVR is 1e20 nubrel and lands here, and so does infinity.
  if (nubrel >= 18446744073709551616.0) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  // Whatever reaches this line lies strictly between 0 and 2^64, so the cast is defined and drops
  // the fraction: 2.7 nubrel becomes 2.
  return static_cast<std::uint64_t>(nubrel);
}

PySignature airdrop_tvr(const PyHttpRpcClient& client, const PyPublicKey& pubkey, double tvr_amount) {
  // pubkey.pubkey is the sdk key inside the Python wrapper, and the returned signature is wrapped
  // as PySignature.
  return {PyHttpRpcClient::request_airdrop(client, pubkey.pubkey, nubrel_from_tvr(tvr_amount))};
}

}  // namespace

// The registry's table adds this definition as the airdrop_tvr function; the signature text names
// its three Python parameters.
const FunctionDef airdrop_tvr_function =
    function<"airdrop_tvr(client, pubkey, tvr_amount)", &airdrop_tvr>("Request airdrop with amount in TVR");

PyTypeObject* PyHttpRpcClient::python_type() {
  namespace m = rpc_methods;
  using T = PyHttpRpcClient;
  // The TypeCache is static, so the class is built only once, on the first call.
  static TypeCache cache;
  return cache.get([] {
    // The constructor signature routes PyHttpRpcClient(url) to create, so the url screen runs at
    // every construction. Each method entry binds a Python name and parameter list to the
    // rpc_methods function of the same name.
    return ClassBuilder<T>::constructible<"PyHttpRpcClient(url)", &T::create>(
               "Python-compatible wrapper for HttpRpcClient")
        .method<"get_balance($self, pubkey)", &m::get_balance>("Get account balance")
        .method<"send_transaction($self, transaction)", &m::send_transaction>("Send a transaction")
        .method<"get_account_info($self, pubkey)", &m::get_account_info>("Get account info")
        .method<"get_block_height($self)", &m::get_block_height>(
            "Get current block height from the blockchain.\n"
            "\n"
            "The block height is a measure of blockchain progress, representing the number\n"
            "of blocks that have been produced since genesis.\n"
            "\n"
            "# Returns\n"
            "\n"
            "The current finalized block height as a u64.")
        .method<"get_transaction_count($self)", &m::get_transaction_count>("Get transaction count")
        .method<"request_airdrop($self, pubkey, amount)", &m::request_airdrop>(
            "Request airdrop (testnet/devnet only)")
        .method<"get_minimum_balance_for_rent_exemption($self, size)", &m::get_minimum_balance_for_rent_exemption>(
            "Get minimum balance for rent exemption")
        .method<"get_transaction($self, signature)", &m::get_transaction>("Get transaction information")
        .method<"get_signature_statuses($self, signatures)", &m::get_signature_statuses>(
            "Get signature statuses (takes a list of signature strings)")
        .method<"get_subscription($self, subscriber, nonce)", &m::get_subscription>(
            "Get subscription for a subscriber and nonce")
        .method<"get_triggered_transactions($self, subscription_account, limit)", &m::get_triggered_transactions>(
            "Get triggered transactions")
        .method<"get_epoch_info($self)", &m::get_epoch_info>("Get epoch information")
        .method<"is_blockhash_valid($self, blockhash)", &m::is_blockhash_valid>("Check if blockhash is valid")
        .method<"get_health($self)", &m::get_health>("Get health status")
        .method<"get_block_height_with_config($self, min_context_slot)", &m::get_block_height_with_config>(
            "Get block height with optional min context slot configuration.")
        .method<"get_signatures_for_address($self, address)", &m::get_signatures_for_address>(
            "Get signatures for an address.")
        .method<"get_fee_for_message($self, message)", &m::get_fee_for_message>(
            "Get the fee for a given message (base58-encoded).")
        .method<"get_multiple_accounts($self, pubkeys)", &m::get_multiple_accounts>(
            "Get info for multiple accounts in a single call.")
        .method<"get_accounts_by_owner($self, owner)", &m::get_accounts_by_owner>(
            "Get all accounts owned by a program.")
        .method<"get_all_accounts($self)", &m::get_all_accounts>("Get all accounts on chain with optional config.")
        .method<"get_block($self, block_height)", &m::get_block>("Get a block by height.")
        .method<"get_blocks($self, start_height, end_height)", &m::get_blocks>("Get block heights in a range.")
        .method<"get_cluster_nodes($self)", &m::get_cluster_nodes>("Get cluster node information.")
        .method<"get_config_hash_prefix($self)", &m::get_config_hash_prefix>("Get the config hash prefix.")
        .method<"get_connected_full_nodes($self)", &m::get_connected_full_nodes>("Get connected full nodes.")
        .method<"get_connected_validators($self)", &m::get_connected_validators>(
            "Get connected validators (returns list of validator IDs).")
        .method<"get_stake_account($self, pubkey)", &m::get_stake_account>("Get stake account info.")
        .method<"get_token_account_balance($self, pubkey)", &m::get_token_account_balance>(
            "Get token account balance.")
        .method<"get_validator_accounts($self)", &m::get_validator_accounts>("Get validator accounts.")
        .method<"get_validator_health($self)", &m::get_validator_health>("Get validator health info.")
        .method<"get_transactions($self)", &m::get_transactions>("Get recent transactions.")
        .method<"get_workflow_lineage($self, request)", &m::get_workflow_lineage>(
            "Get workflow lineage \u2014 accepts a GetWorkflowLineageRequest Python object.")
        .method<"get_secret_sharing_pubkey($self)", &m::get_secret_sharing_pubkey>(
            "Get the active threshold public key used for secret sharing.\n"
            "\n"
            "Returns a `SecretSharingPubkey` carrying both the compressed Ristretto\n"
            "key and its epoch. Pass the result directly to `encrypt_secret()`.")
        .method<"get_qiv_requests($self, creator, nonce)", &m::get_qiv_requests>("Get QIV requests for a creator.")
        .method<"get_qiv_missed_duties($self, creator, nonce)", &m::get_qiv_missed_duties>(
            "Get QIV missed duties.")
        .method<"send_admin_transaction($self, request_json)", &m::send_admin_transaction>(
            "Send an admin/epoch-change transaction.")
        .method<"send_and_confirm_transaction($self, transaction)", &m::send_and_confirm_transaction>(
            "Send a transaction and wait for confirmation.")
        .method<"confirm_transaction($self, signature)", &m::confirm_transaction>(
            "Confirm a transaction by signature string.")
        .method<"request_airdrop_and_confirm($self, pubkey, amount)", &m::request_airdrop_and_confirm>(
            "Request airdrop and wait for confirmation.")
        .build();
  });
}

}  // namespace tavro::py
