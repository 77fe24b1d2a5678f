#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace ZOQ::plugin_host::detail {

// The borrowed providers of one registry, in registration order, each under
// the id of the token that keeps it registered. Ids come from an atomic
// counter starting at 1 and are never reused.
template <typename Provider, typename Extra = int>
class ProviderList {
public:
    struct Entry {
        std::uint64_t tokenId = 0;
        Provider* provider = nullptr;
        Extra extra{};
    };

    std::uint64_t add(Provider& provider, Extra extra = {})
    {
        std::uint64_t const id = nextId_.fetch_add(1);
        entries_.push_back(Entry{id, &provider, std::move(extra)});
        return id;
    }

    // Removes the first entry with the id, keeping the order of the others.
    bool remove(std::uint64_t tokenId)
    {
        auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [tokenId](Entry const& e) { return e.tokenId == tokenId; });
        if (found == entries_.end())
            return false;
        entries_.erase(found);
        return true;
    }

    bool contains(std::uint64_t tokenId) const
    {
        return std::any_of(entries_.begin(), entries_.end(),
                           [tokenId](Entry const& e) { return e.tokenId == tokenId; });
    }

    bool empty() const { return entries_.empty(); }

    // A copy, so that providers may register and withdraw while it is walked.
    std::vector<Entry> snapshot() const { return entries_; }

private:
    std::atomic<std::uint64_t> nextId_{1};
    std::vector<Entry> entries_;
};

} // namespace ZOQ::plugin_host::detail
