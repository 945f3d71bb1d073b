// The provisioning tool's settings file: every variable of a provisioning
// block by name, in JSON. Encoding turns named settings into the variable
// records of a block (check characters added to PID and PPS); decoding turns
// records back into the same names, so `make` then `show --json` gives the
// settings again.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "block_writer.h"

namespace provision {

using Json = nlohmann::ordered_json;

// Strict: an unknown field or a value of the wrong kind or range throws
// std::invalid_argument naming its path ("manageability.ipv4.gateway: ...").
std::vector<Variable> EncodeSettings(const Json& settings);

// The settings a list of variables holds. Variables the names do not cover
// (unknown identifiers, data the names cannot express) go to "raw".
Json DecodeSettings(const std::vector<Variable>& variables);

// The name a variable is known by ("manageability.pid"), or "" when none.
std::string VariableName(uint16_t module, uint16_t id);

// Adds the check character(s) to a PID of 7 or a PPS of 24 characters (dashes
// and lower case allowed, as people write them); an 8- or 32-character text
// must already carry valid ones. Throws std::invalid_argument otherwise.
std::string CompletePid(const std::string& text);
std::string CompletePps(const std::string& text);

// The firmware's console text without its colour mark-up and line feeds.
std::string PlainText(const char* text);

}  // namespace provision
