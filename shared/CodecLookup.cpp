/*
 * Walks the encoding's ";"-separated alias list, trims spaces and tabs from each name, skips empty
 * names, and returns the first codec this Qt build knows; null once the list runs out.
 */
#include "shared/CodecLookup.h"

#include <algorithm>
#include <string_view>

#include <QByteArray>
#include <QTextCodec>

namespace ZOQ::encoding {

QTextCodec* resolveCodec(EncodingId id)
{
    std::string_view aliases = codecAliases(id);
    while (!aliases.empty()) {
        // find gives npos when there is no ";", so the min takes the rest of the list as the last
        // name.
        const std::size_t cut = std::min(aliases.find(';'), aliases.size());
        std::string_view name = aliases.substr(0, cut);
        aliases.remove_prefix(std::min(cut + 1, aliases.size()));
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
            name.remove_prefix(1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.remove_suffix(1);
        if (name.empty())
            continue;
        if (QTextCodec* codec = QTextCodec::codecForName(QByteArray(name.data(), qsizetype(name.size()))))
            return codec;
    }
    return nullptr;
}

} // namespace ZOQ::encoding
