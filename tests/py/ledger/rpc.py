"""The node's JSON-RPC methods by name: each takes the ledger and the request's
"params" and returns the reply's "result", or raises RpcError for its "error"."""

from .account_methods import (get_account_info, get_accounts_by_owner, get_all_accounts,
                              get_balance, get_minimum_balance_for_rent_exemption,
                              get_multiple_accounts, get_stake_account,
                              get_token_account_balance)
from .chain_methods import (get_block, get_block_height, get_blocks, get_cluster_nodes,
                            get_connected_full_nodes, get_connected_validators, get_epoch_info,
                            get_health, get_qiv_missed_duties, get_qiv_requests,
                            get_recent_validator_config_hash, get_secret_sharing_pubkey,
                            get_subscription, get_triggered_transactions,
                            get_validator_accounts, get_validator_health, is_blockhash_valid,
                            submit_epoch_change)
from .replies import INVALID_PARAMS, RpcError
from .transaction_methods import (get_fee_for_message, get_signature_statuses,
                                  get_signatures_for_address, get_transaction,
                                  get_transaction_count, get_transactions, get_workflow_lineage,
                                  request_airdrop, send_transaction)

METHODS = {
    "getBlocks": get_blocks,
    "getHealth": get_health,
    "getBalance": get_balance,
    "getEpochInfo": get_epoch_info,
    "getTransaction": get_transaction,
    "requestAirdrop": request_airdrop,
    "getAccountInfo": get_account_info,
    "getAllAccounts": get_all_accounts,
    "getBlockHeight": get_block_height,
    "getQivRequests": get_qiv_requests,
    "getSubscription": get_subscription,
    "getTransactions": get_transactions,
    "sendTransaction": send_transaction,
    "getClusterNodes": get_cluster_nodes,
    "getStakeAccount": get_stake_account,
    "isBlockhashValid": is_blockhash_valid,
    "getFeeForMessage": get_fee_for_message,
    "getValidatorHealth": get_validator_health,
    "getWorkflowLineage": get_workflow_lineage,
    "getAccountsByOwner": get_accounts_by_owner,
    "getMultipleAccounts": get_multiple_accounts,
    "getQivMissedDuties": get_qiv_missed_duties,
    "getTransactionCount": get_transaction_count,
    "getRecentValidatorConfigHash": get_recent_validator_config_hash,
    "getSignatureStatuses": get_signature_statuses,
    "getValidatorAccounts": get_validator_accounts,
    "submitEpochChange": submit_epoch_change,
    "getConnectedFullNodes": get_connected_full_nodes,
    "getConnectedValidators": get_connected_validators,
    "getSecretSharingPubkey": get_secret_sharing_pubkey,
    "getTokenAccountBalance": get_token_account_balance,
    "getSignaturesForAddress": get_signatures_for_address,
    "getTriggeredTransactions": get_triggered_transactions,
    "getMinimumBalanceForRentExemption": get_minimum_balance_for_rent_exemption,
    "getBlock": get_block,
}

assert len(METHODS) == 35


__all__ = ["METHODS", "RpcError", "INVALID_PARAMS"]
