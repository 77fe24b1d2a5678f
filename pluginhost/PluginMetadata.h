#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QJsonObject>

#include "pluginhost/PluginManifest.h"

// Reading the fields of plug-in metadata (a library's embedded MetaData or a
// package's plugin.json) with the same tolerant rules everywhere: a field of
// the wrong JSON type reads as its default.
namespace ZOQ::plugin_host::detail::metadata {

std::string readString(QJsonObject const& object, QString const& key);
// Whole numbers within 32 bits only; anything else gives the fallback.
std::int32_t readInt(QJsonObject const& object, QString const& key, std::int32_t fallback);
// Like readInt with fallback 0, negative values read as 0.
std::int32_t readMinorVersion(QJsonObject const& object);
// Non-array values give an empty list; empty and non-string elements are dropped.
std::vector<std::string> readStringList(QJsonObject const& object, QString const& key);
std::vector<ThirdPartyNotice> readThirdParty(QJsonObject const& object);
std::vector<MenuPlacement> readMenus(QJsonObject const& object);

PluginManifest manifestFrom(QJsonObject const& object);

// Sort key of candidates and plan nodes: order ascending, then id byte-wise.
bool lessByOrderThenId(std::int32_t orderA, std::string const& idA, std::int32_t orderB, std::string const& idB);

} // namespace ZOQ::plugin_host::detail::metadata
