#pragma once

#include <memory>
#include <string>

#include "plugin/BasicToken.h"

class QWidget;

namespace ZOQ::plugin {

// A page of the preferences dialog.
class ISettingsPage {
public:
    virtual ~ISettingsPage() = default;
    virtual std::string category() const = 0;
    virtual std::string title() const = 0;
    // The widget is owned by the parent.
    virtual QWidget* createWidget(QWidget* parent) = 0;
    virtual void apply() = 0;
    virtual void reset() = 0;
    // Published in SettingsChanged when the page is applied; may be empty.
    virtual std::string scope() const = 0;
};

struct SettingsPageTokenTag {};
using SettingsPageToken = BasicToken<SettingsPageTokenTag>;

class ISettingsRegistry {
public:
    virtual ~ISettingsRegistry() = default;
    virtual SettingsPageToken registerPage(std::unique_ptr<ISettingsPage> page) = 0;
};

} // namespace ZOQ::plugin
