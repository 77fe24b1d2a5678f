#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::url {

// A found address: byte offsets into the scanned text, end exclusive.
struct UrlRange {
    std::int64_t start = 0;
    std::int64_t end = 0;

    friend bool operator==(const UrlRange&, const UrlRange&) = default;
};

// Every web or mail address in UTF-8 text, ascending and never overlapping.
std::vector<UrlRange> findUrls(std::string_view text);

// The address in a form the desktop can open: unchanged with a scheme,
// "https://" put before a "www." address, empty for anything else.
std::string toOpenableUrl(std::string_view address);

} // namespace ZOQ::url
