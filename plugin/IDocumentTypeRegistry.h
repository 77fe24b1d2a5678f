#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugin/BasicToken.h"

class QWidget;

namespace ZOQ::plugin {

struct DocumentTabTypeDescriptor {
    std::string typeId;     // not empty, unique
    std::string title;      // display name of the type
    std::int32_t flags = 0; // carried to the bridge unchanged; every registration passes 0
};

// Parameters that open (and reopen, in a later session) a tab.
struct DocumentTabOpenParams {
    std::map<std::string, std::string> values;
};

struct OpenDocumentTabState {
    std::string typeId;
    DocumentTabOpenParams params;
};

enum class TabModifiedState : std::int32_t {
    NotTracked = 0,
    Modified = 1,
    Unmodified = 2,
};

enum class TabSaveCapability : std::int32_t {
    None = 0, // the tab cannot be saved
    SaveTo = 1,
};

class IDocumentTab {
public:
    virtual ~IDocumentTab() = default;
    virtual QWidget* nativeWidget() = 0;
    virtual std::string title() const = 0;
    virtual std::string tooltip() const = 0;
    virtual std::string iconId() const { return {}; }
    virtual TabModifiedState modifiedState() const = 0;
    virtual TabSaveCapability saveCapability() const = 0;
    virtual bool saveTo(std::string const& path)
    {
        (void)path;
        return true;
    }
    // False keeps the tab open; a tab may ask the user first.
    virtual bool canClose() = 0;
    virtual DocumentTabOpenParams sessionParams() const = 0;
};

class IDocumentTabFactory {
public:
    virtual ~IDocumentTabFactory() = default;
    // Null when the tab cannot be made.
    virtual std::unique_ptr<IDocumentTab> create(DocumentTabOpenParams const& params) = 0;
};

struct DocumentTypeTokenTag {};
using DocumentTypeToken = BasicToken<DocumentTypeTokenTag>;

class IDocumentTypeRegistry {
public:
    virtual ~IDocumentTypeRegistry() = default;
    virtual DocumentTypeToken registerType(DocumentTabTypeDescriptor descriptor,
                                           std::unique_ptr<IDocumentTabFactory> factory) = 0;
    // The new tab's id; 0 when no tab was opened.
    virtual std::uint64_t openTab(std::string const& typeId, DocumentTabOpenParams params) = 0;
    virtual bool isTabOpen(std::uint64_t tabId) const = 0;
    virtual void activateTab(std::uint64_t tabId) = 0;
    virtual bool closeTab(std::uint64_t tabId) = 0;
    virtual bool isTypeRegistered(std::string const& typeId) const = 0;
    virtual std::vector<OpenDocumentTabState> openTabsSnapshot() const = 0;
};

} // namespace ZOQ::plugin
