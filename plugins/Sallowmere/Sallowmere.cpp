// Sallowmere: the Encoding menu. "Interpret as" reads the document's file
// again in a chosen encoding; "Convert to" only changes the encoding the next
// save writes. The document's encoding is the window's, read and set through
// the editor service, so the status bar, saving and these check marks agree.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QTextCodec>

#include "plugin/Events.h"
#include "plugin/IPluginFactory.h"
#include "plugins/EditingCommandPlugin.h"
#include "shared/CodecLookup.h"
#include "shared/EncodingTable.h"

namespace {

using namespace ZOQ::plugin;
using ZOQ::encoding::EncodingId;

constexpr const char* kDescription = "Display and convert the current document's character encoding.";

// These are only marked for extraction; tr() translates them under the "Sallowmere" context when a
// message is shown.
const char* const kNoDocument = QT_TRANSLATE_NOOP("Sallowmere", "No document active.");
const char* const kUntitled = QT_TRANSLATE_NOOP("Sallowmere", "Cannot reinterpret an untitled buffer; save it first.");
const char* const kUnreadable = QT_TRANSLATE_NOOP("Sallowmere", "Could not read '%1'.");
const char* const kInterpreted = QT_TRANSLATE_NOOP("Sallowmere", "Interpreted as %1.");
const char* const kFailed = QT_TRANSLATE_NOOP("Sallowmere", "Failed to decode as %1.");
const char* const kAlready = QT_TRANSLATE_NOOP("Sallowmere", "Already %1.");
const char* const kWillSave = QT_TRANSLATE_NOOP("Sallowmere", "Will be saved as %1. Save the document to apply.");
const char* const kAskTitle = QT_TRANSLATE_NOOP("Sallowmere", "Interpret as %1");
const char* const kAskText = QT_TRANSLATE_NOOP(
    "Sallowmere",
    "'%1' has unsaved changes. Interpreting it as %2 reads the file again and discards them, with their undo "
    "history. Discard the changes?");

// One menu entry; its key forms the command ids encoding.interpretAs.<key> and
// encoding.convertTo.<key>.
struct Entry {
    EncodingId id;
    const char* key;   // in the command ids
    const char* group; // the submenu of "Character sets"; empty at the top level
};

// The menu's order: the five top-level entries, then the groups in this order.
constexpr Entry kEncodings[] = {
    {EncodingId::Ansi, "ansi", ""},
    {EncodingId::Utf8, "utf8", ""},
    {EncodingId::Utf8Bom, "utf8Bom", ""},
    {EncodingId::Utf16BeBom, "utf16BeBom", ""},
    {EncodingId::Utf16LeBom, "utf16LeBom", ""},
    {EncodingId::Iso8859_6, "iso88596", QT_TRANSLATE_NOOP("PluginMenus", "Arabic")},
    {EncodingId::Windows1256, "windows1256", "Arabic"},
    {EncodingId::Oem720, "oem720", "Arabic"},
    {EncodingId::Iso8859_13, "iso885913", QT_TRANSLATE_NOOP("PluginMenus", "Baltic")},
    {EncodingId::Windows1257, "windows1257", "Baltic"},
    {EncodingId::Oem775, "oem775", "Baltic"},
    {EncodingId::Iso8859_14, "iso885914", QT_TRANSLATE_NOOP("PluginMenus", "Celtic")},
    {EncodingId::Iso8859_5, "iso88595", QT_TRANSLATE_NOOP("PluginMenus", "Cyrillic")},
    {EncodingId::Windows1251, "windows1251", "Cyrillic"},
    {EncodingId::Koi8R, "koi8R", "Cyrillic"},
    {EncodingId::Koi8U, "koi8U", "Cyrillic"},
    {EncodingId::Oem855, "oem855", "Cyrillic"},
    {EncodingId::Oem866, "oem866", "Cyrillic"},
    {EncodingId::MacCyrillic, "macCyrillic", "Cyrillic"},
    {EncodingId::Iso8859_2, "iso88592", QT_TRANSLATE_NOOP("PluginMenus", "Central European")},
    {EncodingId::Windows1250, "windows1250", "Central European"},
    {EncodingId::Oem852, "oem852", "Central European"},
    {EncodingId::MacCentralEuropean, "macCentralEuropean", "Central European"},
    {EncodingId::Big5, "big5", QT_TRANSLATE_NOOP("PluginMenus", "Chinese")},
    {EncodingId::Big5Hkscs, "big5Hkscs", "Chinese"},
    {EncodingId::Gb2312, "gb2312", "Chinese"},
    {EncodingId::Gbk, "gbk", "Chinese"},
    {EncodingId::Gb18030, "gb18030", "Chinese"},
    {EncodingId::Iso8859_16, "iso885916", QT_TRANSLATE_NOOP("PluginMenus", "Eastern European")},
    {EncodingId::Iso8859_7, "iso88597", QT_TRANSLATE_NOOP("PluginMenus", "Greek")},
    {EncodingId::Windows1253, "windows1253", "Greek"},
    {EncodingId::Oem737, "oem737", "Greek"},
    {EncodingId::MacGreek, "macGreek", "Greek"},
    {EncodingId::Iso8859_8, "iso88598", QT_TRANSLATE_NOOP("PluginMenus", "Hebrew")},
    {EncodingId::Windows1255, "windows1255", "Hebrew"},
    {EncodingId::Oem862, "oem862", "Hebrew"},
    {EncodingId::ShiftJis, "shiftJis", QT_TRANSLATE_NOOP("PluginMenus", "Japanese")},
    {EncodingId::EucJp, "eucJp", "Japanese"},
    {EncodingId::Iso2022Jp, "iso2022Jp", "Japanese"},
    {EncodingId::EucKr, "eucKr", QT_TRANSLATE_NOOP("PluginMenus", "Korean")},
    {EncodingId::Windows949, "windows949", "Korean"},
    {EncodingId::Iso2022Kr, "iso2022Kr", "Korean"},
    {EncodingId::Iso8859_4, "iso88594", QT_TRANSLATE_NOOP("PluginMenus", "North European")},
    {EncodingId::Iso8859_10, "iso885910", "North European"},
    {EncodingId::Tis620, "tis620", QT_TRANSLATE_NOOP("PluginMenus", "Thai")},
    {EncodingId::Windows874, "windows874", "Thai"},
    {EncodingId::Iso8859_3, "iso88593", QT_TRANSLATE_NOOP("PluginMenus", "Turkish")},
    {EncodingId::Iso8859_9, "iso88599", "Turkish"},
    {EncodingId::Windows1254, "windows1254", "Turkish"},
    {EncodingId::Oem857, "oem857", "Turkish"},
    {EncodingId::MacTurkish, "macTurkish", "Turkish"},
    {EncodingId::Iso8859_1, "iso88591", QT_TRANSLATE_NOOP("PluginMenus", "Western European")},
    {EncodingId::Iso8859_15, "iso885915", "Western European"},
    {EncodingId::Windows1252, "windows1252", "Western European"},
    {EncodingId::Oem850, "oem850", "Western European"},
    {EncodingId::Oem860, "oem860", "Western European"},
    {EncodingId::Oem863, "oem863", "Western European"},
    {EncodingId::MacRoman, "macRoman", "Western European"},
    {EncodingId::Windows1258, "windows1258", QT_TRANSLATE_NOOP("PluginMenus", "Vietnamese")},
};
// Each group name is marked for translation at its first entry only; later entries repeat the same
// literal, which activeChanged translates under "PluginMenus" at run time. The assertion ties the
// table to 59 entries.
static_assert(std::size(kEncodings) == 59);

// Linear search; an id not in the table gives nullptr, which the commands treat as a silent no-op
// and activeChanged as no status message.
const Entry* findEntry(EncodingId id)
{
    for (const Entry& entry : kEncodings) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

// Builds from pointer and length because a string_view need not end in a null character.
QString displayNameQ(EncodingId id)
{
    const std::string_view name = ZOQ::encoding::displayName(id);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

std::string label(EncodingId id)
{
    return std::string(ZOQ::encoding::displayName(id));
}

std::string toStd(QString const& text)
{
    return text.toUtf8().toStdString();
}

// Every message of this plug-in is translated under the "Sallowmere" context.
QString tr(const char* text)
{
    return QCoreApplication::translate("Sallowmere", text);
}

// The bytes decoded as the encoding; nothing when its codec is missing.
std::optional<QString> decode(EncodingId id, QByteArray bytes)
{
    // The byte order mark is dropped before decoding so it does not become a leading character of
    // the text; e.g. a UTF-8-with-BOM file loses its first three bytes EF BB BF.
    if (id == EncodingId::Utf8Bom && bytes.size() >= 3 && bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // For either UTF-16 id a mark in either byte order is removed.
    if ((id == EncodingId::Utf16BeBom || id == EncodingId::Utf16LeBom) && bytes.size() >= 2
        && (bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE")))
        bytes.remove(0, 2);
    // Entries with codec aliases decode through QTextCodec; a codec that cannot be resolved gives
    // nothing, which the caller reports as a decoding failure.
    if (!ZOQ::encoding::codecAliases(id).empty()) {
        QTextCodec* codec = ZOQ::encoding::resolveCodec(id);
        if (!codec)
            return std::nullopt;
        return codec->toUnicode(bytes);
    }
    // Alias-less ids use QStringDecoder: the UTF-16 ids pick their byte order and any other id
    // decodes as UTF-8. Stateless is enough because all bytes go through one call.
    const QStringConverter::Encoding form = id == EncodingId::Utf16BeBom   ? QStringConverter::Utf16BE
                                            : id == EncodingId::Utf16LeBom ? QStringConverter::Utf16LE
                                                                           : QStringConverter::Utf8;
    QStringDecoder decoder(form, QStringConverter::Flag::Stateless);
    // This path always returns a value.
    return QString(decoder(bytes));
}

class Sallowmere final : public zoq::editing::EditingCommandPlugin {
public:
    Sallowmere()
        : EditingCommandPlugin("Sallowmere", "Encoding", "Encoding")
    {
    }

    PluginInfo info() const override { return {"org.zoq.encoding", "Encoding", "1.0.1", "ZOQ", kDescription, 1, 0}; }

    bool initialize(IPluginContext& context) override
    {
        takeServices(context);
        menuRegistry = &context.menuRegistry();
        prompts = &context.promptService();
        ICommandRegistry& commands = context.commandRegistry();
        QStringList skipped;
        // An entry counts as available when it needs no codec or its codec resolves; unavailable
        // ones get no command and are collected for one Info log line.
        for (const Entry& entry : kEncodings) {
            const bool available = ZOQ::encoding::codecAliases(entry.id).empty()
                                   || ZOQ::encoding::resolveCodec(entry.id) != nullptr;
            if (!available) {
                skipped << displayNameQ(entry.id);
                continue;
            }
            // A top-level entry lands at "Encoding/<name>"; a grouped one such as Windows1251
            // lands at "Encoding/Character sets/Cyrillic/<name>".
            const std::string path = *entry.group == '\0' ? "Encoding/" + label(entry.id)
                                                          : "Encoding/Character sets/" + std::string(entry.group) + "/"
                                                                + label(entry.id);
            const EncodingId id = entry.id;
            const std::uint64_t item = addCommandAt(
                commands, *menuRegistry, std::string("encoding.interpretAs.") + entry.key,
                "Interpret as " + label(entry.id), path, "", {}, [this, id] { interpretAs(id); });
            // Only registered items are recorded, so sync never touches an item that was skipped.
            markers.push_back({entry.id, item});
        }
        if (!skipped.isEmpty() && logger)
            logger->log(LogLevel::Info, toStd(QStringLiteral("Encoding: skipped %1 menu entry(ies) for codecs "
                                                             "unavailable in this Qt build: %2.")
                                                  .arg(skipped.size())
                                                  .arg(skipped.join(QStringLiteral(", ")))));
        // Separates the "Interpret as" items from the "Convert to" items.
        addSeparator(*menuRegistry);
        // "Convert to" is offered only for the five top-level entries, with no codec check, and
        // these items are not recorded in markers, so they never get a check mark.
        for (const Entry& entry : kEncodings) {
            if (*entry.group != '\0')
                continue;
            const std::string title = "Convert to " + label(entry.id);
            const EncodingId id = entry.id;
            addCommandAt(commands, *menuRegistry, std::string("encoding.convertTo.") + entry.key, title,
                         "Encoding/" + title, "", {}, [this, id] { convertTo(id); });
        }
        IEventBus& bus = context.eventBus();
        // activeChanged and syncIfActive keep the check marks and status message in step with the
        // active document and with encoding changes published on the bus.
        followActiveDocument<events::DocumentEncodingChanged>(
            bus, [this](std::uint64_t doc) { activeChanged(doc); }, [this](std::uint64_t doc) { syncIfActive(doc); });
        // With no editor the document is 0, so the UTF-8 item starts checked.
        sync(editor ? editor->activeDocument() : 0);
        logInitialised("Encoding plugin initialised.");
        return true;
    }

    void shutdown() override
    {
        // Markers are cleared and the registries dropped, so a sync arriving after shutdown
        // returns at once.
        markers.clear();
        EditingCommandPlugin::shutdown();
        menuRegistry = nullptr;
        prompts = nullptr;
    }

private:
    struct Marker {
        EncodingId encoding;
        std::uint64_t menuItemId;
    };

    // The log line carries an "Encoding: " prefix; the status bar shows the bare message.
    void warnAndLog(QString const& message) const
    {
        if (logger)
            logger->log(LogLevel::Warning, "Encoding: " + toStd(message));
        if (statusBar)
            statusBar->showMessage(toStd(message), 0, StatusLevel::Warning);
    }

    void inform(QString const& message) const
    {
        if (logger)
            logger->log(LogLevel::Info, "Encoding: " + toStd(message));
        if (statusBar)
            statusBar->showMessage(toStd(message), 0, StatusLevel::Info);
    }

    // No editor, no document, or an id whose name is "unknown" all fall back to UTF-8.
    EncodingId effectiveEncoding(std::uint64_t doc) const
    {
        if (!editor || doc == 0)
            return EncodingId::Utf8;
        const auto id = static_cast<EncodingId>(editor->documentEncoding(doc));
        // The cast relies on DocumentEncoding and EncodingId sharing numeric values;
        // setDocumentEncoding calls cast the other way.
        return ZOQ::encoding::toString(id) == "unknown" ? EncodingId::Utf8 : id;
    }

    // Checks the item whose encoding is current and unchecks all others; if that encoding's item
    // was skipped, none is checked.
    void sync(std::uint64_t doc)
    {
        if (!menuRegistry)
            return;
        const EncodingId current = effectiveEncoding(doc);
        for (const Marker& marker : markers)
            menuRegistry->setItemChecked(marker.menuItemId, marker.encoding == current);
    }

    void syncIfActive(std::uint64_t doc)
    {
        // Changes to background documents are ignored, so the marks always describe the active
        // document.
        if (editor && menuRegistry && doc == editor->activeDocument())
            sync(doc);
    }

    void activeChanged(std::uint64_t doc)
    {
        // A grouped encoding reads "Encoding: <group> / <name>", shown for 4000 ms; ids missing
        // from the table show nothing.
        if (doc != 0 && statusBar) {
            const EncodingId id = effectiveEncoding(doc);
            if (const Entry* entry = findEntry(id)) {
                const QString text = *entry->group == '\0'
                                         ? tr("Encoding: %1").arg(displayNameQ(id))
                                         : tr("Encoding: %1 / %2")
                                               .arg(QCoreApplication::translate("PluginMenus", entry->group),
                                                    displayNameQ(id));
                statusBar->showMessage(toStd(text), 4000, StatusLevel::Info);
            }
        }
        // Runs for document 0 too, which leaves the UTF-8 item checked.
        sync(doc);
    }

    // Re-reading the file replaces the text and clears the undo history, so
    // unsaved changes are given up only when the user says so.
    bool mayDiscardChanges(std::uint64_t doc, std::string const& path, EncodingId id) const
    {
        // An unmodified document is read again without asking.
        if (!editor->isModified(doc))
            return true;
        // Without a prompt service there is no way to ask, so the changes are kept.
        if (!prompts)
            return false;
        QuestionRequest question;
        question.id = "encoding.interpretModified";
        question.caption = toStd(tr(kAskTitle).arg(displayNameQ(id)));
        question.text = toStd(tr(kAskText).arg(QString::fromStdString(path), displayNameQ(id)));
        // No is the default, so confirming by reflex keeps the unsaved changes.
        question.defaultYes = false;
        return prompts->askYesNo(question);
    }

    // Choosing a checkable entry toggles its mark by itself; the marks are
    // put back to the document's encoding whatever the command did.
    void interpretAs(EncodingId id)
    {
        // The resync below runs however this returns, including when the user declined.
        interpretActiveAs(id);
        if (editor)
            sync(editor->activeDocument());
    }

    void interpretActiveAs(EncodingId id)
    {
        if (!editor)
            return;
        const std::uint64_t doc = editor->activeDocument();
        if (doc == 0) {
            warnAndLog(tr(kNoDocument));
            return;
        }
        // Checked before the prompt: an untitled document has no file to read again.
        const std::optional<std::string> path = editor->filePath(doc);
        if (!path || path->empty()) {
            warnAndLog(tr(kUntitled));
            return;
        }
        // An id missing from the table is ignored before any question or file access.
        if (!findEntry(id))
            return;
        const QString file = QString::fromStdString(*path);
        // Asking before opening the file means declining leaves both file and document untouched.
        if (!mayDiscardChanges(doc, *path, id))
            return;
        QFile input(file);
        if (!input.open(QIODevice::ReadOnly)) {
            warnAndLog(tr(kUnreadable).arg(file));
            return;
        }
        // The whole file is read into memory and the handle released before decoding.
        const QByteArray bytes = input.readAll();
        input.close();
        const std::optional<QString> text = decode(id, bytes);
        if (!text) {
            warnAndLog(tr(kFailed).arg(displayNameQ(id)));
            return;
        }
        // The text is replaced as a reload and then the encoding recorded, so the next save writes
        // the bytes in the chosen encoding.
        editor->replaceTextAsReload(doc, toStd(*text));
        editor->setDocumentEncoding(doc, static_cast<DocumentEncoding>(id));
        sync(doc);
        inform(tr(kInterpreted).arg(displayNameQ(id)));
    }

    void convertTo(EncodingId id)
    {
        if (!editor)
            return;
        const std::uint64_t doc = editor->activeDocument();
        if (doc == 0) {
            warnAndLog(tr(kNoDocument));
            return;
        }
        if (!findEntry(id))
            return;
        // Choosing the current encoding only reports it and leaves the modified flag alone.
        if (effectiveEncoding(doc) == id) {
            inform(tr(kAlready).arg(displayNameQ(id)));
            return;
        }
        editor->setDocumentEncoding(doc, static_cast<DocumentEncoding>(id));
        // The document is marked changed because only the next save writes the new encoding.
        editor->setModified(doc, true);
        sync(doc);
        inform(tr(kWillSave).arg(displayNameQ(id)));
    }

    IMenuRegistry* menuRegistry = nullptr;
    IPromptService* prompts = nullptr;
    // Menu items of the "Interpret as" entries paired with their encodings, in table order.
    std::vector<Marker> markers;
};

} // namespace

class EncodingFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "plugin.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)
public:
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override { return std::make_unique<Sallowmere>(); }
};

#include "Sallowmere.moc"
