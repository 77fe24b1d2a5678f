/*
 * Finds the pair around the caret in a window of text. When the rules ask for it, markup tags are
 * tried first, then keyword blocks made of an open word, optional middle words and a close word.
 * Both phases consult the styled regions, which are sorted by start with exclusive ends, to ignore
 * characters in the wrong syntax category. Tags and words are read left to right and paired with a
 * stack. The result holds the ranges to highlight, marks an unpaired item under the caret, or is
 * empty.
 */
#include "editor/PairMatching.h"

#include "shared/AsciiCase.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace ZOQ::editor {

namespace {

using plugin::SyntaxCategory;

std::optional<SyntaxCategory> categoryAt(const std::vector<StyledRegion>& regions, std::int64_t position)
{
    // Binary search for the last region starting at or before position, which relies on regions
    // being sorted by start. Example: with [0,5) and [8,12), position 6 lands after [0,5) and
    // yields nullopt.
    auto it = std::upper_bound(regions.begin(), regions.end(), position,
                               [](std::int64_t p, const StyledRegion& region) { return p < region.start; });
    if (it == regions.begin())
        return std::nullopt;
    --it;
    if (position < it->end)
        return it->category;
    return std::nullopt;
}

bool isTagNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
           || c == '.' || c == ':';
}

bool isWordChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

struct Tag {
    bool closing = false;
    std::string_view name;
    std::int64_t nameStart = 0;
    std::int64_t nameEnd = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool selfClosing = false;
    // Index of the matching tag in the tag list; -1 when unpaired.
    std::int64_t partner = -1;
};

std::vector<Tag> readTags(std::string_view text, const std::vector<StyledRegion>& regions)
{
    std::vector<Tag> tags;
    const auto size = static_cast<std::int64_t>(text.size());
    std::int64_t p = 0;
    while (p < size) {
        // Only a '<' styled as Tag starts a tag; anything else advances one character.
        if (text[static_cast<std::size_t>(p)] != '<' || categoryAt(regions, p) != SyntaxCategory::Tag) {
            ++p;
            continue;
        }
        Tag tag;
        tag.start = p;
        std::int64_t q = p + 1;
        if (q < size && text[static_cast<std::size_t>(q)] == '/') {
            tag.closing = true;
            ++q;
        }
        tag.nameStart = q;
        while (q < size && isTagNameChar(text[static_cast<std::size_t>(q)]))
            ++q;
        tag.nameEnd = q;
        // A '<' with no name after it, as in "< " or "</>", is not a tag.
        if (tag.nameEnd == tag.nameStart) {
            ++p;
            continue;
        }
        tag.name = text.substr(static_cast<std::size_t>(tag.nameStart), static_cast<std::size_t>(q - tag.nameStart));
        std::int64_t close = -1;
        // The tag ends at the first '>' outside a String region, so a '>' in a quoted attribute
        // does not end it. With no such '>', the tag runs to the window's end.
        for (std::int64_t r = q; r < size; ++r) {
            if (text[static_cast<std::size_t>(r)] == '>' && categoryAt(regions, r) != SyntaxCategory::String) {
                close = r;
                break;
            }
        }
        tag.end = close >= 0 ? close + 1 : size;
        if (close >= 0 && !tag.closing) {
            // A tag is self-closing when a '/' stands just before '>', ignoring spaces and tabs
            // and never counting the name itself: "<br />" and "<br/>" both qualify.
            std::int64_t back = close - 1;
            while (back >= tag.nameEnd
                   && (text[static_cast<std::size_t>(back)] == ' ' || text[static_cast<std::size_t>(back)] == '\t'))
                --back;
            tag.selfClosing = back >= tag.nameEnd && text[static_cast<std::size_t>(back)] == '/';
        }
        tags.push_back(tag);
        // Scanning resumes after the tag, so a '<' inside it is not read as a new tag.
        p = tag.end;
    }
    return tags;
}

// Tag phase: nullopt when the block phase should run.
std::optional<PairMatch> matchTags(std::string_view text, const std::vector<StyledRegion>& regions, std::int64_t caret)
{
    auto tags = readTags(text, regions);
    std::vector<std::size_t> stack;
    // Opening tags are pushed. A closing tag pairs only with the top of the stack, and only when
    // the names are exactly equal (case matters); otherwise it stays unpaired and the stack is
    // untouched.
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (!tags[i].closing) {
            if (!tags[i].selfClosing)
                stack.push_back(i);
        } else if (!stack.empty() && tags[stack.back()].name == tags[i].name) {
            tags[i].partner = static_cast<std::int64_t>(stack.back());
            tags[stack.back()].partner = static_cast<std::int64_t>(i);
            stack.pop_back();
        }
    }
    // The caret counts as inside a tag from its '<' through its '>', but not just after the '>'.
    const auto at = std::find_if(tags.begin(), tags.end(),
                                 [caret](const Tag& tag) { return tag.start <= caret && caret < tag.end; });
    // A caret outside every tag, or on a self-closing opening tag, returns nullopt so the block
    // phase runs.
    if (at == tags.end() || (!at->closing && at->selfClosing))
        return std::nullopt;
    PairMatch match;
    if (at->partner < 0) {
        match.unpaired = true;
        return match;
    }
    const Tag& other = tags[static_cast<std::size_t>(at->partner)];
    const Tag& open = at->closing ? other : *at;
    const Tag& close = at->closing ? *at : other;
    // Only the two tag names are highlighted, the opening one first.
    match.ranges = {{open.nameStart, open.nameEnd}, {close.nameStart, close.nameEnd}};
    return match;
}

struct Word {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::string text;
};

std::vector<Word> readWords(std::string_view text, const std::vector<StyledRegion>& regions, bool caseSensitive)
{
    std::vector<Word> words;
    const auto size = text.size();
    std::size_t p = 0;
    while (p < size) {
        // A '#' directly before a word character starts a word that includes it, as in "#if"; a
        // lone '#' is skipped.
        const bool hash = text[p] == '#' && p + 1 < size && isWordChar(text[p + 1]);
        if (!hash && !isWordChar(text[p])) {
            ++p;
            continue;
        }
        const std::size_t start = p;
        p += hash ? 2 : 1;
        while (p < size && isWordChar(text[p]))
            ++p;
        // The category is taken at the word's first character. Words in comments, documentation,
        // strings, characters or regexes are dropped after p has already moved past them.
        const auto category = categoryAt(regions, static_cast<std::int64_t>(start));
        if (category == SyntaxCategory::Comment || category == SyntaxCategory::Documentation
            || category == SyntaxCategory::String || category == SyntaxCategory::Character
            || category == SyntaxCategory::Regex)
            continue;
        const auto word = text.substr(start, p - start);
        words.push_back({static_cast<std::int64_t>(start), static_cast<std::int64_t>(p),
                         caseSensitive ? std::string(word) : asciiLower(word)});
    }
    return words;
}

struct Block {
    // All three members are indices into the word list.
    std::size_t open = 0;
    std::vector<std::size_t> middle;
    std::size_t close = 0;
};

PairMatch rangesOf(const Block& block, const std::vector<Word>& words)
{
    PairMatch match;
    match.ranges.push_back({words[block.open].start, words[block.open].end});
    for (const auto index : block.middle)
        match.ranges.push_back({words[index].start, words[index].end});
    match.ranges.push_back({words[block.close].start, words[block.close].end});
    std::sort(match.ranges.begin(), match.ranges.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    return match;
}

PairMatch matchBlocks(std::string_view text, const std::vector<StyledRegion>& regions, std::int64_t caret,
                      const PairRules& rules)
{
    const auto norm = [&](const std::string& word) { return rules.caseSensitive ? word : asciiLower(word); };
    struct Keywords {
        std::string close;
        std::unordered_set<std::string> middle;
    };
    std::vector<Keywords> pairs;
    std::unordered_map<std::string, std::size_t> openToPair;
    std::unordered_set<std::string> allKeywords;
    // An open word listed in two pairs maps to the later pair in openToPair.
    for (std::size_t i = 0; i < rules.blockPairs.size(); ++i) {
        const auto& pair = rules.blockPairs[i];
        Keywords keywords{norm(pair.close), {}};
        for (const auto& middle : pair.middle) {
            keywords.middle.insert(norm(middle));
            allKeywords.insert(norm(middle));
        }
        openToPair[norm(pair.open)] = i;
        allKeywords.insert(norm(pair.open));
        allKeywords.insert(keywords.close);
        pairs.push_back(std::move(keywords));
    }

    const auto words = readWords(text, regions, rules.caseSensitive);
    struct Frame {
        std::size_t pair = 0;
        Block block;
    };
    std::vector<Frame> stack;
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto& word = words[i].text;
        // The top block's close word is checked first, then its middle words, then any open word
        // starts a nested block. Close or middle words of blocks below the top are ignored, and
        // blocks still open at the window's end are never recorded. Example: "if a else b end"
        // with pair if/else/end gives one block with words 0, 2 and 4.
        if (!stack.empty() && word == pairs[stack.back().pair].close) {
            stack.back().block.close = i;
            blocks.push_back(std::move(stack.back().block));
            stack.pop_back();
        } else if (!stack.empty() && pairs[stack.back().pair].middle.count(word) != 0) {
            stack.back().block.middle.push_back(i);
        } else if (const auto it = openToPair.find(word); it != openToPair.end()) {
            stack.push_back({it->second, Block{i, {}, 0}});
        }
    }

    // The caret counts as on a keyword from its first character through the position just after
    // it, so a caret right after "end" still picks that block.
    const auto onCaret = std::find_if(words.begin(), words.end(), [&](const Word& word) {
        return word.start <= caret && caret <= word.end && allKeywords.count(word.text) != 0;
    });
    // A keyword under the caret that is in no complete block is reported unpaired, rather than
    // falling back to the enclosing block.
    if (onCaret != words.end()) {
        const auto start = onCaret->start;
        for (const auto& block : blocks) {
            const bool hit = words[block.open].start == start || words[block.close].start == start
                             || std::any_of(block.middle.begin(), block.middle.end(),
                                            [&](std::size_t m) { return words[m].start == start; });
            if (hit)
                return rangesOf(block, words);
        }
        PairMatch match;
        match.unpaired = true;
        return match;
    }

    const Block* innermost = nullptr;
    // Without a keyword under the caret, the enclosing block with the latest opening word is
    // chosen, since blocks close in stack order and so nest.
    for (const auto& block : blocks) {
        if (words[block.open].start <= caret && caret <= words[block.close].end
            && (!innermost || words[block.open].start > words[innermost->open].start))
            innermost = &block;
    }
    // The result is empty when the caret lies in no complete block.
    return innermost ? rangesOf(*innermost, words) : PairMatch{};
}

} // namespace

PairMatch matchPairs(std::string_view text, const std::vector<StyledRegion>& regions, std::int64_t caret,
                     const PairRules& rules)
{
    // A tag result wins only when the caret is on a tag; otherwise the block rules are tried.
    if (rules.tagMatch) {
        if (auto tags = matchTags(text, regions, caret))
            return *tags;
    }
    if (rules.blockPairs.empty())
        return {};
    return matchBlocks(text, regions, caret, rules);
}

} // namespace ZOQ::editor
