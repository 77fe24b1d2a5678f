/*
 * Holds the association page's logic as plain functions the widgets call. A backend status becomes
 * a tick and a line of text. An apply is planned as two lists and its two results are merged into
 * one report. The user's own extensions are kept as one ';'-separated settings string, read and
 * written through the same parser.
 */
#include "plugins/Lanternby/assoc/AssociationLists.h"

#include <algorithm>
#include <iterator>

#include <QCoreApplication>

#include "plugin/ISettings.h"
#include "plugins/Lanternby/assoc/Catalog.h"

namespace ZOQ::fileassoc {

namespace {

constexpr const char* kCustomExtensions = "customExtensions";

QString tr(char const* text)
{
    return QCoreApplication::translate("ZOQ::fileassoc::FileAssociationPage", text);
}

} // namespace

// A type is ticked when the program is listed or is the default; the default row drops the handler
// name because that handler is this program.
RowDisplay rowDisplayFor(AssociationStatus const& status)
{
    switch (status.state) {
    case AssociationState::NotRegistered:
        return {false, AssociationState::NotRegistered, status.defaultHandlerName};
    case AssociationState::Listed:
        return {true, AssociationState::Listed, status.defaultHandlerName};
    case AssociationState::Default:
        return {true, AssociationState::Default, {}};
    }
    // Reached only for a value outside the enum, which shows as an unticked, unregistered row with
    // no name.
    return {};
}

QString statusText(RowDisplay const& row)
{
    const QString name = QString::fromStdString(row.defaultName);
    switch (row.state) {
    case AssociationState::Listed:
        return name.isEmpty() ? tr("Listed in \"Open with\"")
                              : tr("Listed in \"Open with\" \u2014 default: %1").arg(name);
    case AssociationState::Default:
        return tr("Default");
    case AssociationState::NotRegistered:
        break;
    }
    return name.isEmpty() ? tr("Not registered") : tr("Not registered \u2014 default: %1").arg(name);
}

// Two failure messages are joined with a space, e.g. "a" and "b" give "a b"; a failure that
// carries no message still yields "no details reported".
BackendResult applyReport(BackendResult const& registered, BackendResult const& unregistered)
{
    if (registered.ok && unregistered.ok)
        return {true, {}};
    std::string message;
    if (!registered.ok)
        message = registered.message;
    if (!unregistered.ok && !unregistered.message.empty()) {
        if (!message.empty())
            message += ' ';
        message += unregistered.message;
    }
    if (message.empty())
        message = "no details reported";
    return {false, message};
}

// Both inputs are sorted sets, as std::set_difference needs; e.g. current {.c, .h} and desired
// {.h, .py} give toRegister {.py} and toUnregister {.c}.
AssociationDiff diff(std::set<std::string> const& current, std::set<std::string> const& desired)
{
    AssociationDiff result;
    std::set_difference(desired.begin(), desired.end(), current.begin(), current.end(),
                        std::back_inserter(result.toRegister));
    std::set_difference(current.begin(), current.end(), desired.begin(), desired.end(),
                        std::back_inserter(result.toUnregister));
    return result;
}

std::vector<std::string> parseList(std::string const& text)
{
    std::vector<std::string> list;
    std::size_t start = 0;
    // The <= lets the piece after the last ';' be read, even an empty one; e.g. " .C;;c;.py" gives
    // {.c, .py}, with the empty piece and the repeat dropped.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::optional<std::string> extension = normalizeExtension(
            std::string_view(text).substr(start, end - start));
        if (extension && std::find(list.begin(), list.end(), *extension) == list.end())
            list.push_back(*extension);
        start = end + 1;
    }
    return list;
}

std::string joinStrings(std::vector<std::string> const& list, std::string const& separator)
{
    std::string joined;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            joined += separator;
        joined += list[i];
    }
    return joined;
}

std::string joinList(std::vector<std::string> const& list)
{
    return joinStrings(list, ";");
}

std::vector<std::string> loadCustom(plugin::ISettings const& settings)
{
    return parseList(settings.getString(kCustomExtensions, ""));
}

void saveCustom(plugin::ISettings& settings, std::vector<std::string> const& list)
{
    settings.setString(kCustomExtensions, joinList(list));
}

// Passing custom through joinList and parseList normalises and de-duplicates it, in its given
// order, before built-in extensions are removed.
std::vector<std::string> mergeCustomExtensions(std::vector<std::string> const& custom,
                                               std::set<std::string> const& builtIn)
{
    std::vector<std::string> merged;
    for (std::string const& extension : parseList(joinList(custom))) {
        if (!builtIn.count(extension))
            merged.push_back(extension);
    }
    return merged;
}

} // namespace ZOQ::fileassoc
