// The JSON string written for a document's text, over arbitrary bytes: it is
// what QJsonDocument's compact form writes for the text as QString::fromUtf8
// decodes it (a U+FEFF at the start aside, kept as \ufeff), and it parses back
// to that text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include "plugins/Ostrevane/wire/JsonText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string ours = "[";
    ZOQ::lsp::appendJsonString(ours, text);
    ours += ']';

    QString expected;
    std::string reference;
    if (text.starts_with("\xEF\xBB\xBF")) {
        expected = QChar(0xFEFF);
        reference = "[\"\\ufeff";
        text.remove_prefix(3);
    }
    // Decoded after an ASCII byte, so that a further U+FEFF is not dropped
    // as a byte-order mark either.
    const QString decoded = QString::fromUtf8("x" + QByteArray(text.data(), qsizetype(text.size()))).mid(1);
    expected += decoded;
    const QByteArray written = QJsonDocument(QJsonArray{decoded}).toJson(QJsonDocument::Compact);
    reference = reference.empty() ? written.toStdString() : reference + written.toStdString().substr(2);
    if (ours != reference)
        std::abort();

    QJsonParseError error{};
    const QJsonDocument parsed = QJsonDocument::fromJson(QByteArray::fromStdString(ours), &error);
    if (error.error != QJsonParseError::NoError || parsed.array().at(0).toString() != expected)
        std::abort();
    return 0;
}
