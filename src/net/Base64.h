#pragma once

#include <string>
#include <string_view>

namespace fotozam::net {

// Base64 with the standard alphabet, "=" filling the last group, on one line.
std::string base64(std::string_view bytes);

} // namespace fotozam::net
