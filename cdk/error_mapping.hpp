#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cdk/error.hpp"
#include "cdk/error_codes.hpp"

namespace tavro::cdk {

// Gives a CDK error its numeric code. The kind selects a keyword list that is
// searched, in order and case-sensitively, in the kind's own text; the first
// keyword present decides, and a kind without keywords reports its full
// display text under 9001. Only Rpc errors come out retryable.
ErrorInfo map_tavro_error_to_info(const TavroError& error);

// An ErrorInfo built from a code chosen by the caller; 2001 and 2004 are
// marked retryable like their Rpc counterparts.
ErrorInfo error_info_from_code(std::uint16_t code, std::string message,
                               std::optional<std::string> details = std::nullopt);

// "[Category:code] message", followed by " (details)" when details are present.
std::string bracket_text(const ErrorInfo& info);

}  // namespace tavro::cdk
