/*
 * Declares the abstract interface that the main window's services and bridges use to act on open
 * documents without depending on the class that implements it. Documents are named by 64-bit ids
 * and editor groups by 32-bit indices, and every call is a pure virtual the implementation
 * supplies. Saving and closing have checked variants. The save returns a SaveOutcome, whose status
 * and UTF-8 message a caller can pass on to showSaveFailureMessage.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "documents/SaveOutcome.h"
#include "plugin/DocumentTypes.h"

// Forward declarations are enough here because these Qt types appear only as returned pointers.
class QMainWindow;
class QMenuBar;

namespace ZOQ {

// Only a pointer to this view type is returned, so its definition is not needed in this header.
class IEditorView;

// How the main window's services and bridges reach documents, views and groups.
// Every operation accepts ids that name no open document and then returns
// null, no value, false, 0, -1 or an empty list.
class ITabAccess {
public:
    // The destructor is virtual so that an implementation deleted through an ITabAccess pointer
    // runs its own destructor.
    virtual ~ITabAccess() = default;

    virtual std::uint64_t activeDocumentId() const = 0;
    virtual std::vector<std::uint64_t> openDocumentIds() const = 0;
    virtual void activateDocument(std::uint64_t doc) = 0;
    virtual IEditorView* viewForDocument(std::uint64_t doc) const = 0;
    virtual std::optional<std::string> pathOfDocument(std::uint64_t doc) const = 0;
    virtual std::uint64_t openFileAsDocument(const QString& path) = 0;
    // SaveOutcome's status defaults to Failed, so an implementation must set Saved or Cancelled
    // explicitly.
    virtual SaveOutcome saveDocumentChecked(std::uint64_t doc) = 0;
    virtual bool closeDocumentChecked(std::uint64_t doc) = 0;
    virtual void showSaveFailureMessage(std::uint64_t doc, const std::string& message) = 0;
    virtual plugin::DocumentEncoding documentEncodingOf(std::uint64_t doc) const = 0;
    virtual void setDocumentEncodingFor(std::uint64_t doc, plugin::DocumentEncoding encoding) = 0;
    virtual plugin::LineEnding lineEndingOf(std::uint64_t doc) const = 0;
    virtual void setLineEndingFor(std::uint64_t doc, plugin::LineEnding ending) = 0;
    virtual std::uint64_t createUntitledDocument(std::string_view text, std::string_view title) = 0;
    virtual void setUnsavedChangesPreserved(bool preserved) = 0;
    virtual bool unsavedChangesPreserved() const = 0;
    virtual std::int32_t groupCount() const = 0;
    virtual std::int32_t groupOfDocument(std::uint64_t doc) const = 0;
    virtual std::vector<std::int32_t> groupsOfDocument(std::uint64_t doc) const = 0;
    virtual bool showDocumentInGroup(std::uint64_t doc, std::int32_t group) = 0;
    virtual std::vector<std::int32_t> groupWeights() const = 0;
    virtual void moveDocumentToGroup(std::uint64_t doc, std::int32_t group) = 0;
    virtual void setGroupWeights(const std::vector<std::int32_t>& weights) = 0;
    virtual void setDocumentTabIndex(std::uint64_t doc, std::int32_t index) = 0;
    virtual QMenuBar* menuBar() const = 0;
    virtual QMainWindow* mainWindow() const = 0;
    virtual bool isDocumentModified(std::uint64_t doc) const = 0;
    virtual void reloadDocumentFromDisk(std::uint64_t doc) = 0;
    virtual void promptReloadDocument(std::uint64_t doc) = 0;
    virtual void markDocumentMissing(std::uint64_t doc) = 0;
    virtual std::int64_t appendTailFromDisk(std::uint64_t doc, std::int64_t knownSize) = 0;
    virtual std::int64_t reloadTailFromDisk(std::uint64_t doc) = 0;
    virtual void setDocumentReadOnly(std::uint64_t doc, bool readOnly) = 0;
};

} // namespace ZOQ
