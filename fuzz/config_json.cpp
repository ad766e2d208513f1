// JSON configuration files.
#include "fuzz/config_support.hpp"

TAVRO_FUZZ_TARGET { return tavro::fuzz::read_config(tavro::config::FileFormat::Json, data, size); }
