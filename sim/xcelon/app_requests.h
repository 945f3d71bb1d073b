// The request payload of every host-interface command the application
// answers: how many bytes a request must carry before its handler reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace sim::xcelon {

// The fixed part of the command's request payload (for commands that carry
// a length and a text, the part up to and including the length); nothing
// for a command the application does not know.
std::optional<size_t> RequestPayloadSize(uint32_t command);

}  // namespace sim::xcelon
