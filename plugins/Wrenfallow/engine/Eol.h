#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plugin/DocumentTypes.h"

namespace zoq::eol {

enum class Target : std::int32_t { Windows = 0, MacOS = 1, Linux = 2 };

// CR LF, CR or LF; any other value gives LF.
std::string_view sequence(Target target) noexcept;

// The editor's line-ending mode for the target; any other value gives Unix.
ZOQ::plugin::LineEnding lineEndingOf(Target target) noexcept;

// Windows for CR LF, MacOS for CR, Linux for everything else.
Target targetOf(ZOQ::plugin::LineEnding ending) noexcept;

// Every CR LF, lone CR and lone LF of the text becomes one target sequence;
// no line break is added or removed.
std::string convert(std::string_view text, Target target);

} // namespace zoq::eol
