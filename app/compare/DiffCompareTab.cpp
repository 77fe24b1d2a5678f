/*
 * Builds comparison tabs and wraps each DiffCompareView as a document tab. The factory reads its
 * string open parameters and, when no texts were passed, reads both files again. It then creates
 * two editor views, passes them to a new view, and returns a tab that remembers only the paths.
 * The tab takes its modified state from the view's unsaved copies, asks before discarding them on
 * close, and turns the paths back into open parameters for the session.
 */
#include "compare/DiffCompareTab.h"

#include <utility>

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

#include "compare/DiffCompareView.h"
#include "editor/EditorViewFactory.h"
#include "editor/IEditorView.h"
#include "fileio/EncodedRead.h"
#include "prompts/PromptProvider.h"

namespace ZOQ {

namespace {

// These free functions have no tr(), so they translate under the tab class's context.
QString tabTr(const char* text)
{
    return QCoreApplication::translate("ZOQ::DiffCompareTab", text);
}

// A missing key gives the fallback, but a key that is present with an empty value gives the empty
// value.
std::string valueOr(plugin::DocumentTabOpenParams const& params, const char* key, const std::string& fallback)
{
    const auto it = params.values.find(key);
    return it == params.values.end() ? fallback : it->second;
}

// Reduces a path-like title to its file name, for example "/src/a.cpp" to "a.cpp". An empty title
// gives the fallback, and a title whose file name is empty, such as one ending in a slash, is kept
// whole.
QString shortTitle(const QString& title, const QString& fallback)
{
    if (title.isEmpty())
        return fallback;
    const QString name = QFileInfo(title).fileName();
    return name.isEmpty() ? title : name;
}

} // namespace

DiffCompareTab::DiffCompareTab(DiffCompareView* view, std::string title, std::string tooltip, SessionState session)
    : view_(view)
    , title_(std::move(title))
    , tooltip_(std::move(tooltip))
    , session_(std::move(session))
{
}

DiffCompareTab::~DiffCompareTab()
{
    // A view the window placed in its tab widget belongs to it.
    if (view_ && !view_->parentWidget())
        delete view_.data();
}

QWidget* DiffCompareTab::nativeWidget()
{
    return view_.data();
}

plugin::TabModifiedState DiffCompareTab::modifiedState() const
{
    return view_ && view_->hasUnsavedCopies() ? plugin::TabModifiedState::Modified
                                              : plugin::TabModifiedState::Unmodified;
}

// Closing is allowed without a question when the view is gone or has no unsaved copies; otherwise
// only an explicit Discard allows it, and Cancel is the default.
bool DiffCompareTab::canClose()
{
    if (!view_ || !view_->hasUnsavedCopies())
        return true;
    prompt::Request question;
    question.id = "compareDiscardCopies";
    question.kind = prompt::Kind::Question;
    question.title = tabTr("Compare");
    question.text = tabTr("The comparison has copied changes that were not saved.\nDiscard them?");
    question.buttons = {{prompt::Button::Discard, QString()}, {prompt::Button::Cancel, QString()}};
    question.defaultButton = prompt::Button::Cancel;
    return view_->prompts()->ask(view_, question) == prompt::Button::Discard;
}

// Returns empty parameters unless both paths are known, so comparisons of passed-in text are not
// restored. Texts are never stored; create reads the files again instead.
plugin::DocumentTabOpenParams DiffCompareTab::sessionParams() const
{
    plugin::DocumentTabOpenParams params;
    if (session_.leftPath.empty() || session_.rightPath.empty())
        return params;
    params.values["leftPath"] = session_.leftPath;
    params.values["rightPath"] = session_.rightPath;
    if (!session_.syntaxPath.empty())
        params.values["syntaxPath"] = session_.syntaxPath;
    return params;
}

DiffCompareTabFactory::DiffCompareTabFactory(ViewPairCallback onViewPair, ShortcutRegistry* shortcuts,
                                             PromptSource prompts)
    : onViewPair_(std::move(onViewPair))
    , shortcuts_(shortcuts)
    , prompts_(std::move(prompts))
{
}

// Builds a tab from open parameters. The syntax path defaults to the left path, and an ignore
// option is on only when its value is exactly "1".
std::unique_ptr<plugin::IDocumentTab> DiffCompareTabFactory::create(plugin::DocumentTabOpenParams const& params)
{
    const std::string leftPath = valueOr(params, "leftPath", {});
    const std::string rightPath = valueOr(params, "rightPath", {});
    const std::string syntaxPath = valueOr(params, "syntaxPath", leftPath);
    QString leftTitle = QString::fromStdString(valueOr(params, "leftTitle", {}));
    QString rightTitle = QString::fromStdString(valueOr(params, "rightTitle", {}));
    std::string leftText = valueOr(params, "leftText", {});
    std::string rightText = valueOr(params, "rightText", {});
    const bool ignoreWhitespace = valueOr(params, "ignoreWhitespace", {}) == "1";
    const bool ignoreCase = valueOr(params, "ignoreCase", {}) == "1";
    const QString leftFile = QString::fromStdString(leftPath);
    const QString rightFile = QString::fromStdString(rightPath);

    // Files are read only when neither text was passed and both paths are set; if either read
    // fails, no tab is created.
    if (leftText.empty() && rightText.empty() && !leftPath.empty() && !rightPath.empty()) {
        // A tab restored from its session reads its files again.
        if (!encread::readFileAsUtf8(leftFile, leftText, nullptr)
            || !encread::readFileAsUtf8(rightFile, rightText, nullptr))
            return nullptr;
        // Titles left empty fall back to the full paths, and shortTitle later cuts these down to
        // file names.
        if (leftTitle.isEmpty())
            leftTitle = leftFile;
        if (rightTitle.isEmpty())
            rightTitle = rightFile;
    }

    std::string tooltip = tabTr("Compare:\n%1\n%2").arg(leftTitle, rightTitle).toStdString();
    // A tooltip passed in the parameters replaces the generated two-line one.
    if (const auto it = params.values.find("tooltip"); it != params.values.end())
        tooltip = it->second;

    std::unique_ptr<IEditorView> left = createEditorView();
    std::unique_ptr<IEditorView> right = createEditorView();
    // Raw pointers are taken before the views move into the compare view, so the callback can
    // still reach both editors.
    IEditorView* leftView = left.get();
    IEditorView* rightView = right.get();
    // The view is created without a parent; the tab deletes it unless a window has placed it in
    // its own widget tree.
    auto* view = new DiffCompareView(std::move(left), std::move(right), leftTitle, rightTitle, std::move(leftText),
                                     std::move(rightText), ignoreWhitespace, ignoreCase, leftFile, rightFile,
                                     shortcuts_, nullptr);
    if (prompts_)
        view->setPromptSource(prompts_);
    if (onViewPair_)
        onViewPair_(leftView, rightView, syntaxPath);

    // Example: left title "/x/a.cpp" and an empty right title give "Compare: a.cpp ↔ Right".
    const std::string title = tabTr("Compare: %1 ↔ %2")
                                  .arg(shortTitle(leftTitle, tabTr("Left")), shortTitle(rightTitle, tabTr("Right")))
                                  .toStdString();
    return std::make_unique<DiffCompareTab>(view, title, tooltip,
                                            DiffCompareTab::SessionState{leftPath, rightPath, syntaxPath});
}

} // namespace ZOQ
