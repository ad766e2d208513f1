#pragma once

// Module-level key, signing, unit and secret functions. Key pairs travel as
// 64-byte strings (the 32-byte secret, then its public key); only the secret
// half is ever read.

#include "py/toolkit/function.hpp"

namespace tavro::py {

extern const FunctionDef get_default_num_accounts_function;
extern const FunctionDef get_nubrel_per_tvr_function;
extern const FunctionDef generate_keypair_function;
extern const FunctionDef keypair_from_seed_function;
extern const FunctionDef keypair_from_mnemonic_function;
extern const FunctionDef generate_mnemonic_function;
extern const FunctionDef keypair_from_file_function;
extern const FunctionDef public_key_from_keypair_function;
extern const FunctionDef sign_function;
extern const FunctionDef verify_function;
extern const FunctionDef transfer_instruction_function;
extern const FunctionDef tvr_to_nubrel_function;
extern const FunctionDef nubrel_to_tvr_function;
extern const FunctionDef encrypt_secret_function;

}  // namespace tavro::py
