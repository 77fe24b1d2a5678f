#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

class QWidget;

namespace ZOQ::prompt {

// The icon of a message box.
enum class Kind : std::int32_t { Question = 0, Warning = 1, Information = 2 };

// A message box button, and the answer of `ask`. None answers a box closed
// without a click on a listed button.
enum class Button : std::int32_t {
    None = 0,
    Ok = 1,
    Yes = 2,
    No = 3,
    Save = 4,
    Discard = 5,
    Cancel = 6,
    Custom1 = 7,
    Custom2 = 8, // destructive
    Custom3 = 9, // an action
    Custom4 = 10,
};

struct ButtonSpec {
    Button button = Button::None;
    QString label; // empty: the standard look
};

struct Request {
    std::string id;
    Kind kind = Kind::Question;
    QString title;
    QString text;
    QString informativeText; // shown only when not empty
    std::vector<ButtonSpec> buttons;
    Button defaultButton = Button::None;
};

struct SaveAsRequest {
    QString caption;
    QString initialPath;
    QString filter;
    QString defaultSuffix;
    std::string id;
};

struct OpenRequest {
    std::string id;
    QString caption;
    QString directory;
    QString filter;
    bool allowMultiple = false;
};

struct DirectoryRequest {
    std::string id;
    QString caption;
    QString directory;
};

struct TextRequest {
    std::string id;
    QString caption;
    QString label;
    QString initialText;
};

struct ItemRequest {
    std::string id;
    QString caption;
    QString label;
    QStringList items;
    std::int32_t currentIndex = 0;
};

struct ReviewRequest {
    std::string id;
    QString title;
    QString acceptLabel;
    QString rejectLabel;
    QStringList hunkTitles;
    QStringList lightBodies;
    QStringList darkBodies;
};

struct TextResult {
    bool accepted = false;
    QString text;
};

struct ItemResult {
    bool accepted = false;
    std::int32_t index = -1;
};

struct ReviewResult {
    bool accepted = false;
    std::vector<bool> selected; // one per change; empty when not accepted
};

// The application's modal questions and file dialogs, described as records so
// that another provider (a test's, a headless run's) can answer them.
class IProvider {
public:
    virtual ~IProvider() = default;
    virtual Button ask(QWidget* parent, Request const& request) = 0;
    virtual QString askSaveAsPath(QWidget* parent, SaveAsRequest const& request) = 0;
    virtual QStringList askOpenPaths(QWidget* parent, OpenRequest const& request) = 0;
    virtual QString askDirectory(QWidget* parent, DirectoryRequest const& request) = 0;
    virtual TextResult askText(QWidget* parent, TextRequest const& request) = 0;
    virtual ItemResult askItem(QWidget* parent, ItemRequest const& request) = 0;
    virtual ReviewResult reviewChanges(QWidget* parent, ReviewRequest const& request) = 0;
};

} // namespace ZOQ::prompt
