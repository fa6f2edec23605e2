#pragma once

#include <string>
#include <string_view>

namespace html {

// Text made safe to stand in an HTML element or a quoted attribute value.
std::string escape(std::string_view text);

}  // namespace html
