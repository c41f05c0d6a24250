// A colour as the command line names it: #RRGGBB, RRGGBB, #RGB or one of a few names.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// 0x00RRGGBB; nothing for a text that names no colour. Names and hex digits in any case.
std::optional<std::uint32_t> ParseColour(std::string_view text);
