// Base64, as the terminals' image sequences carry their data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string Base64(const std::uint8_t* bytes, std::size_t size);
