#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {
std::string EncodeBase64(const std::vector<char>& bytes);
// Standard alphabet with padding; whitespace is not allowed. Nothing on any
// other input.
std::optional<std::vector<char>> DecodeBase64(const std::string& text);
}  // namespace host
