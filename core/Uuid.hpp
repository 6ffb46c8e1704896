// Random (version 4) UUIDs in the canonical upper-case text form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane::Uuid {

// e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"
std::string random();
// The canonical upper-case form of a UUID text in either case; nothing when it is not one.
std::optional<std::string> canonical(std::string_view text);

}  // namespace korvane::Uuid
