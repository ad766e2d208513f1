#pragma once

#include <string>

namespace tavro::core {

// The text of an operating-system error number with the number itself:
// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

}  // namespace tavro::core
