#pragma once

#include <functional>
#include <string>

#include <QString>

class QPrinter;
class QWidget;

namespace ZOQ::print {

// What a print dialog is asked for. `id` is "printDocument", "printSelection",
// "printPreview" or "pageSetup"; another provider (a test's) may read it.
struct Request {
    std::string id;
    QString title; // empty: the dialog's own title
    bool allowSelection = false;
};

// The dialogs that prepare a printer, so that a headless run or a test can
// answer them.
class IProvider {
public:
    using PaintCallback = std::function<void(QPrinter&)>;

    virtual ~IProvider() = default;
    // The print dialog; true when the user accepted.
    virtual bool configure(QWidget* parent, QPrinter& printer, const Request& request) = 0;
    // The page setup dialog; true when accepted.
    virtual bool pageSetup(QWidget* parent, QPrinter& printer, const Request& request) = 0;
    // The print preview, which calls `paint` whenever it needs the pages.
    virtual void preview(QWidget* parent, QPrinter& printer, const Request& request, PaintCallback paint) = 0;
};

// Qt's print, page setup and print preview dialogs (over CUPS on Linux).
class QtPrintProvider final : public IProvider {
public:
    bool configure(QWidget* parent, QPrinter& printer, const Request& request) override;
    bool pageSetup(QWidget* parent, QPrinter& printer, const Request& request) override;
    void preview(QWidget* parent, QPrinter& printer, const Request& request, PaintCallback paint) override;
};

} // namespace ZOQ::print
