/*
 * Reads the configurePresets of one or more CMake preset JSON texts and resolves each into a
 * ConfigurePreset with its generator, binaryDir and condition. A first pass collects RawPreset
 * entries in text order, dropping unnamed ones and repeats of a name; a table from name to preset
 * then lets each field be looked up through inherits. The condition found that way is evaluated
 * against the given host system name, giving Met, NotMet, or Unknown when the expression cannot be
 * decided here.
 */
#include <map>
#include <optional>
#include <set>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "plugins/Ostrevane/discovery/CompileDb.h"

namespace ZOQ::lsp {

namespace {

// Caps recursion through inherits chains and nested conditions so deep input still ends.
constexpr int kMaxInheritDepth = 32;
constexpr int kMaxConditionDepth = 16;

// A configure preset as its file writes it, before inheritance.
struct RawPreset {
    std::string name;
    std::string displayName;
    bool hidden = false;
    std::vector<std::string> inherits;
    std::optional<std::string> generator;
    std::optional<std::string> binaryDir;
    // Kept as raw JSON because inheritance decides which condition applies before it is evaluated.
    std::optional<QJsonValue> condition;
};

using PresetTable = std::map<std::string, const RawPreset*>;

std::optional<std::string> stringMember(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString().toStdString();
}

// inherits may be one string or an array; non-string elements are skipped and any other type gives
// no parents.
std::vector<std::string> parentsOf(const QJsonValue& value)
{
    std::vector<std::string> parents;
    if (value.isString()) {
        parents.push_back(value.toString().toStdString());
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue& element : array) {
            if (element.isString())
                parents.push_back(element.toString().toStdString());
        }
    }
    return parents;
}

// The field from the preset itself, else depth-first through its parents in order.
template <typename T>
const std::optional<T>* inherited(const RawPreset& preset, std::optional<T> RawPreset::*field, const PresetTable& table,
                                  std::set<std::string>& visited, int depth)
{
    // visited stops cycles: if a inherits b and b inherits a, the second visit to a returns null
    // instead of looping; a preset reached twice by diamond inheritance is searched once.
    if (depth > kMaxInheritDepth || !visited.insert(preset.name).second)
        return nullptr;
    // The preset's own value wins even when a parent also sets the field.
    if ((preset.*field).has_value())
        return &(preset.*field);
    for (const std::string& parentName : preset.inherits) {
        const auto parent = table.find(parentName);
        if (parent == table.end())
            continue;
        // The first parent that yields the field wins: with inherits ["x","y"] both giving a
        // generator, x's is used, including what x itself inherits; unknown parent names are
        // skipped.
        if (const auto* found = inherited(*parent->second, field, table, visited, depth + 1))
            return found;
    }
    return nullptr;
}

template <typename T>
const std::optional<T>* inherited(const RawPreset& preset, std::optional<T> RawPreset::*field, const PresetTable& table)
{
    std::set<std::string> visited;
    return inherited(preset, field, table, visited, 0);
}

// Only ${hostSystemName} is known here; any other macro cannot be evaluated.
std::optional<QString> expandMacros(const QJsonValue& value, const QString& hostSystemName)
{
    // A non-string value turns into an empty string here.
    QString text = value.toString();
    text.replace(QLatin1String("${hostSystemName}"), hostSystemName);
    // Any macro opening left after substitution makes the text undecidable: "${hostSystemName}"
    // with host Linux gives "Linux", but "${sourceDir}/x" gives nullopt.
    if (text.contains(QLatin1String("${")))
        return std::nullopt;
    return text;
}

// Unknown stays Unknown under negation.
PresetCondition inverse(PresetCondition condition)
{
    switch (condition) {
    case PresetCondition::Met:
        return PresetCondition::NotMet;
    case PresetCondition::NotMet:
        return PresetCondition::Met;
    case PresetCondition::Unknown:
        break;
    }
    return PresetCondition::Unknown;
}

PresetCondition evaluateCondition(const QJsonValue& value, const QString& hostSystemName, int depth)
{
    if (depth > kMaxConditionDepth)
        return PresetCondition::Unknown;
    // A bare boolean is its own answer; any other non-object value cannot be decided.
    if (value.isBool())
        return value.toBool() ? PresetCondition::Met : PresetCondition::NotMet;
    if (!value.isObject())
        return PresetCondition::Unknown;

    const QJsonObject object = value.toObject();
    const QString type = object.value(QLatin1String("type")).toString();
    // A missing or non-boolean value reads as false, giving NotMet.
    if (type == QLatin1String("const"))
        return object.value(QLatin1String("value")).toBool() ? PresetCondition::Met : PresetCondition::NotMet;

    if (type == QLatin1String("equals") || type == QLatin1String("notEquals")) {
        const auto lhs = expandMacros(object.value(QLatin1String("lhs")), hostSystemName);
        const auto rhs = expandMacros(object.value(QLatin1String("rhs")), hostSystemName);
        if (!lhs || !rhs)
            return PresetCondition::Unknown;
        const bool equal = *lhs == *rhs;
        // The comparison is matched against the type: notEquals with lhs "Linux" and rhs "Windows"
        // has equal false and a type that is not equals, so false == false gives Met.
        return equal == (type == QLatin1String("equals")) ? PresetCondition::Met : PresetCondition::NotMet;
    }

    if (type == QLatin1String("inList") || type == QLatin1String("notInList")) {
        const auto string = expandMacros(object.value(QLatin1String("string")), hostSystemName);
        if (!string)
            return PresetCondition::Unknown;
        bool matched = false;
        const QJsonArray list = object.value(QLatin1String("list")).toArray();
        for (const QJsonValue& element : list) {
            const auto item = expandMacros(element, hostSystemName);
            // One undecidable list item makes the whole test Unknown, even after another item
            // matched.
            if (!item)
                return PresetCondition::Unknown;
            matched = matched || *item == *string;
        }
        return matched == (type == QLatin1String("inList")) ? PresetCondition::Met : PresetCondition::NotMet;
    }

    if (type == QLatin1String("anyOf") || type == QLatin1String("allOf")) {
        const bool all = type == QLatin1String("allOf");
        // allOf stops at the first unmet condition, anyOf at the first met one.
        const PresetCondition decisive = all ? PresetCondition::NotMet : PresetCondition::Met;
        // Unknown results are remembered, not returned at once: allOf [Unknown, false] is NotMet
        // because false is decisive, while allOf [Unknown, true] is Unknown.
        bool unknown = false;
        const QJsonArray conditions = object.value(QLatin1String("conditions")).toArray();
        for (const QJsonValue& element : conditions) {
            const PresetCondition result = evaluateCondition(element, hostSystemName, depth + 1);
            if (result == decisive)
                return decisive;
            unknown = unknown || result == PresetCondition::Unknown;
        }
        if (unknown)
            return PresetCondition::Unknown;
        // Reached only when every member is known and none is decisive; an empty list therefore
        // gives Met for allOf and NotMet for anyOf.
        return inverse(decisive);
    }

    if (type == QLatin1String("not"))
        return inverse(evaluateCondition(object.value(QLatin1String("condition")), hostSystemName, depth + 1));

    // A missing or unrecognised type cannot be decided.
    return PresetCondition::Unknown;
}

} // namespace

std::vector<ConfigurePreset> parseConfigurePresets(const std::vector<std::string>& texts,
                                                   std::string_view hostSystemName)
{
    std::vector<RawPreset> raw;
    std::set<std::string> names;
    for (std::string_view text : texts) {
        // A text that opens with these three bytes has them dropped so the parser starts at the
        // JSON itself.
        if (text.substr(0, 3) == "\xEF\xBB\xBF")
            text.remove_prefix(3);
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text.data(), qsizetype(text.size())));
        // Text that is not a JSON object is skipped without affecting the other texts.
        if (!document.isObject())
            continue;
        const QJsonArray presets = document.object().value(QLatin1String("configurePresets")).toArray();
        for (const QJsonValue& element : presets) {
            if (!element.isObject())
                continue;
            const QJsonObject object = element.toObject();
            RawPreset preset;
            preset.name = stringMember(object, QLatin1String("name")).value_or(std::string());
            if (preset.name.empty())
                continue;
            // The first preset of a name wins across all texts in order; later ones with that name
            // are dropped entirely.
            if (!names.insert(preset.name).second)
                continue;
            preset.displayName = stringMember(object, QLatin1String("displayName")).value_or(std::string());
            preset.hidden = object.value(QLatin1String("hidden")).toBool(false);
            preset.inherits = parentsOf(object.value(QLatin1String("inherits")));
            preset.generator = stringMember(object, QLatin1String("generator"));
            preset.binaryDir = stringMember(object, QLatin1String("binaryDir"));
            const QJsonValue condition = object.value(QLatin1String("condition"));
            // A null condition counts as absent, so inheritance may supply a parent's.
            if (!condition.isUndefined() && !condition.isNull())
                preset.condition = condition;
            raw.push_back(std::move(preset));
        }
    }

    // The table holds pointers into raw, which is not changed after this point, so they stay valid
    // for the loop below.
    PresetTable table;
    for (const RawPreset& preset : raw)
        table.emplace(preset.name, &preset);

    const QString host = QString::fromUtf8(hostSystemName.data(), qsizetype(hostSystemName.size()));
    std::vector<ConfigurePreset> presets;
    presets.reserve(raw.size());
    for (const RawPreset& preset : raw) {
        ConfigurePreset resolved;
        resolved.name = preset.name;
        resolved.displayName = preset.displayName;
        resolved.hidden = preset.hidden;
        if (const auto* generator = inherited(preset, &RawPreset::generator, table))
            resolved.generator = **generator;
        if (const auto* binaryDir = inherited(preset, &RawPreset::binaryDir, table))
            resolved.binaryDir = **binaryDir;
        // With no condition anywhere in the chain, resolved.condition keeps its default.
        if (const auto* condition = inherited(preset, &RawPreset::condition, table))
            resolved.condition = evaluateCondition(**condition, host, 0);
        presets.push_back(std::move(resolved));
    }
    return presets;
}

} // namespace ZOQ::lsp
