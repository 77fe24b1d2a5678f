/*
 * Wraps a Scintilla editing component in a Qt view and sets it up for this editor. The constructor
 * configures code page, margins, markers, indicators, selection and auto-completion through send.
 * It also installs a filter for keys and context menus and connects the component's signals. Each
 * message and Qt event sent into the component runs inside a Call scope, and each signal handler
 * runs inside a Notification scope. Work that leaves the view or changes text, the selection or
 * pop-ups is posted with afterNotification and runs once the component has returned. The
 * destructor notifies onDestroyed, releases the paragraph marker, cuts off the signals and drops
 * any posted work.
 */
#include "editor/ScintillaEditorView.h"

#include <algorithm>

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>

#include "ScintillaEditBase.h"
#include "editor/AfterNotification.h"
#include "editor/KeyPressFilter.h"
#include "editor/ScintillaViewConstants.h"

namespace ZOQ {

using namespace editor::view;
using editor::ComponentScope;

namespace {

// The component's widget with every event and message it is handed counted as
// a call into it, so that work its notifications post runs when it returns.
class ComponentWidget final : public ScintillaEditBase {
public:
    ComponentWidget()
        : ScintillaEditBase(nullptr)
    {
    }

    sptr_t send(unsigned int message, uptr_t wParam, sptr_t lParam) const override
    {
        const ComponentScope call(ComponentScope::Kind::Call);
        return ScintillaEditBase::send(message, wParam, lParam);
    }
    sptr_t sends(unsigned int message, uptr_t wParam, const char* s) const override
    {
        const ComponentScope call(ComponentScope::Kind::Call);
        return ScintillaEditBase::sends(message, wParam, s);
    }

protected:
    // Qt events reaching the widget and its viewport count as calls too, so notifications raised
    // while handling input fall inside a Call scope.
    bool event(QEvent* event) override
    {
        const ComponentScope call(ComponentScope::Kind::Call);
        return ScintillaEditBase::event(event);
    }
    bool viewportEvent(QEvent* event) override
    {
        const ComponentScope call(ComponentScope::Kind::Call);
        return ScintillaEditBase::viewportEvent(event);
    }
};

// A handler of one of the component's signals, run as inside its notification.
template <typename Handler>
auto notified(Handler handler)
{
    // The handler is moved into the wrapper, and the wrapper forwards any argument list, so one
    // helper fits every signal; the scope ends when the handler returns.
    return [handler = std::move(handler)](auto&&... arguments) {
        const ComponentScope notification(ComponentScope::Kind::Notification);
        handler(std::forward<decltype(arguments)>(arguments)...);
    };
}

} // namespace

ScintillaEditorView::ScintillaEditorView()
{
    // Every send goes through edit, so the widget must exist before the first message below.
    edit = std::make_unique<ComponentWidget>();

    // With the UTF-8 code page, every position the component reports is a byte offset into UTF-8
    // text.
    send(SCI_SETCODEPAGE, SC_CP_UTF8);
    send(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
    // A long line is measured on several threads (the component uses them only
    // for lines of some hundred kilobytes).
    send(SCI_SETLAYOUTTHREADS, static_cast<std::uintptr_t>(std::max(1, QThread::idealThreadCount())));
    send(SCI_SETIDLESTYLING, SC_IDLESTYLING_ALL);
    // With tracking, the horizontal scroll width grows from one pixel to the widest line drawn so
    // far.
    send(SCI_SETSCROLLWIDTHTRACKING, 1);
    send(SCI_SETSCROLLWIDTH, 1);
    // Shift+Delete would cut; the application gives the combination no meaning.
    send(SCI_CLEARCMDKEY, SCK_DELETE | (SCMOD_SHIFT << 16));
    send(SCI_SETUNDOCOLLECTION, 1);
    // The view reads only these of the component's reports of changes; the
    // others (before every change, after every styling pass) would cross the
    // widget's signals for nothing, twice for each edit of a large command.
    send(SCI_SETMODEVENTMASK, SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT | SC_MOD_CHANGEMARKER);
    // The line-number margin ignores clicks; its width follows the line count from here on.
    send(SCI_SETMARGINTYPEN, kLineNumberMargin, SC_MARGIN_NUMBER);
    send(SCI_SETMARGINSENSITIVEN, kLineNumberMargin, 0);
    updateLineNumberMarginWidth();

    connectSignals();

    // Only this view's own paragraph marker number is defined as a background; all other numbers
    // stay empty.
    applyParagraphMarkerDefinitions();
    send(SCI_SETSELBACK, 1, toComponentColour(kDefaultSelectionBack));

    // Typing and pasting go to every selection, Alt-drag makes a rectangular selection, and
    // rectangular selections may reach into virtual space.
    send(SCI_SETMULTIPLESELECTION, 1);
    send(SCI_SETADDITIONALSELECTIONTYPING, 1);
    send(SCI_SETMULTIPASTE, SC_MULTIPASTE_EACH);
    send(SCI_SETMOUSESELECTIONRECTANGULARSWITCH, 1);
    send(SCI_SETVIRTUALSPACEOPTIONS, SCVS_RECTANGULARSELECTION);

    setIndentationStyle(useTabs, indentWidthValue);
    send(SCI_SETWRAPINDENTMODE, SC_WRAPINDENT_SAME);

    // Range indicators are drawn under the text with their own fill and outline alpha.
    for (const auto& indicator : kRangeIndicators) {
        send(SCI_INDICSETSTYLE, indicator.number, indicator.style);
        send(SCI_INDICSETALPHA, indicator.number, indicator.fillAlpha);
        send(SCI_INDICSETOUTLINEALPHA, indicator.number, indicator.outlineAlpha);
        send(SCI_INDICSETUNDER, indicator.number, 1);
    }
    // The diagnostic indicators form the contiguous range kIndicatorError to kIndicatorHint, drawn
    // as squiggles over the text.
    for (int indicator = kIndicatorError; indicator <= kIndicatorHint; ++indicator) {
        send(SCI_INDICSETSTYLE, indicator, INDIC_SQUIGGLE);
        send(SCI_INDICSETUNDER, indicator, 0);
    }

    applyBraceStyles();
    applyUrlStyle();

    // The symbol margin takes clicks, which go to onMarginClicked. Its mask starts at the base
    // mask and is widened later by applyPluginMarkerDefinitions.
    send(SCI_SETMARGINTYPEN, kSymbolMargin, SC_MARGIN_SYMBOL);
    send(SCI_SETMARGINWIDTHN, kSymbolMargin, kSymbolMarginWidth);
    send(SCI_SETMARGINMASKN, kSymbolMargin, kSymbolMarginBaseMask);
    send(SCI_SETMARGINSENSITIVEN, kSymbolMargin, 1);
    send(SCI_MARKERDEFINE, kBookmarkMarker, SC_MARK_CIRCLE);

    applyIndicatorColors();
    applyPluginMarkerDefinitions();

    // There are four compare kinds, in the order added, removed, changed and moved that
    // applyIndicatorColors colours: an opaque line background and a left bar for each.
    for (int kind = 0; kind < 4; ++kind) {
        send(SCI_MARKERDEFINE, kCompareBackMarker + kind, SC_MARK_BACKGROUND);
        send(SCI_MARKERSETALPHA, kCompareBackMarker + kind, SC_ALPHA_NOALPHA);
        send(SCI_MARKERDEFINE, kCompareBarMarker + kind, SC_MARK_LEFTRECT);
    }

    send(SCI_SETMARGINTYPEN, kFoldMargin, SC_MARGIN_SYMBOL);
    send(SCI_SETMARGINMASKN, kFoldMargin, SC_MASK_FOLDERS);
    send(SCI_SETMARGINSENSITIVEN, kFoldMargin, 1);
    // The fold margin starts at zero width, which hides it.
    send(SCI_SETMARGINWIDTHN, kFoldMargin, 0);
    for (const auto& folder : kFolderMarkers)
        send(SCI_MARKERDEFINE, folder.number, folder.symbol);
    // updateMarginTheme colours the folder markers, so it follows their definitions.
    updateMarginTheme();
    send(SCI_SETAUTOMATICFOLD, SC_AUTOMATICFOLD_SHOW | SC_AUTOMATICFOLD_CLICK | SC_AUTOMATICFOLD_CHANGE);
    send(SCI_SETFOLDFLAGS, SC_FOLDFLAG_LINEAFTER_CONTRACTED);

    send(SCI_SETMOUSEDWELLTIME, kDwellMilliseconds);

    // The filter is parented to the widget, so Qt deletes it with the widget. It is installed on
    // the widget and on its viewport, so keys and context menus reaching either one pass through
    // handleKey and handleContextMenu.
    auto* filter = new editor::KeyPressFilter([this](QKeyEvent* event) { return handleKey(event); },
                                              [this](QContextMenuEvent* event) { return handleContextMenu(event); },
                                              edit.get());
    edit->installEventFilter(filter);
    if (QWidget* viewport = edit->viewport())
        viewport->installEventFilter(filter);

    // Candidates are separated by line feeds and keep the caller's order. Case is ignored and the
    // list hides when nothing matches. A single candidate is never chosen automatically. At most 9
    // rows show, and the list neither closes at the word's start nor removes the rest of the word.
    send(SCI_AUTOCSETSEPARATOR, '\n');
    // A candidate may contain any character of text, "?" included: the type
    // separator is a byte that never occurs in UTF-8.
    send(SCI_AUTOCSETTYPESEPARATOR, kCompletionTypeSeparator);
    send(SCI_AUTOCSETORDER, SC_ORDER_CUSTOM);
    send(SCI_AUTOCSETIGNORECASE, 1);
    send(SCI_AUTOCSETAUTOHIDE, 1);
    send(SCI_AUTOCSETCHOOSESINGLE, 0);
    send(SCI_AUTOCSETMAXHEIGHT, 9);
    send(SCI_AUTOCSETCANCELATSTART, 0);
    send(SCI_AUTOCSETDROPRESTOFWORD, 0);
}

ScintillaEditorView::~ScintillaEditorView()
{
    // The callback is moved out and the member cleared before the call, so it runs at most once,
    // even if it reaches the view again.
    auto destroyed = std::move(onDestroyed);
    onDestroyed = nullptr;
    if (destroyed)
        destroyed();
    releaseParagraphMarker();
    // The widget's signals must not reach a half-destroyed view, nor work it posted run.
    QObject::disconnect(edit.get(), nullptr, nullptr, nullptr);
    editor::forgetPendingWork(this);
    // A pending scroll-width timer would otherwise fire into a destroyed view.
    if (scrollWidthTimer)
        scrollWidthTimer->stop();
}

std::intptr_t ScintillaEditorView::send(unsigned int message, std::uintptr_t wParam, std::intptr_t lParam) const
{
    // Going through ComponentWidget::send puts every message inside a Call scope.
    return edit->send(message, wParam, lParam);
}

std::intptr_t ScintillaEditorView::sendText(unsigned int message, std::uintptr_t wParam, std::string_view text) const
{
    // Only the view's data pointer is passed as lParam; its size is not passed.
    return edit->send(message, wParam, reinterpret_cast<std::intptr_t>(text.data()));
}

QWidget* ScintillaEditorView::nativeHost()
{
    return edit.get();
}

// Every handler runs as inside the component's notification. What reaches
// outside the view (callbacks, URLs, margin actions) or changes text, selection
// or pop-ups is posted to run after the component has returned; the in-view
// upkeep Scintilla expects during a notification (styling, brace and guide
// highlight, margin width) stays where it is.
void ScintillaEditorView::connectSignals()
{
    // A new digit in the line count needs a wider margin, so the width is measured again whenever
    // lines are added.
    QObject::connect(edit.get(), &ScintillaEditBase::linesAdded, edit.get(),
                     notified([this](Scintilla::Position) { updateLineNumberMarginWidth(); }));
    QObject::connect(edit.get(), &ScintillaEditBase::savePointChanged, edit.get(), notified([this](bool dirty) {
                         // While forcedModified is set, the component's save-point changes are not
                         // reported.
                         if (forcedModified)
                             return;
                         afterNotification([this, dirty] {
                             if (onModifiedChanged)
                                 onModifiedChanged(dirty);
                         });
                     }));
    QObject::connect(edit.get(), &ScintillaEditBase::styleNeeded, edit.get(),
                     notified([this](Scintilla::Position position) {
                         // The component asks for styling up to position. The gap from the styled
                         // end is set to style 0, so the component stops asking; for example,
                         // endStyled 100 and position 250 style 150 bytes from 100.
                         const auto endStyled = send(SCI_GETENDSTYLED);
                         if (endStyled < position) {
                             // When stylesClear() holds, the text is already all style 0, so only
                             // the styled end is moved.
                             if (stylesClear()) {
                                 send(SCI_STARTSTYLING, static_cast<std::uintptr_t>(position)); // already 0
                                 return;
                             }
                             send(SCI_STARTSTYLING, static_cast<std::uintptr_t>(endStyled));
                             send(SCI_SETSTYLING, static_cast<std::uintptr_t>(position - endStyled), 0);
                         }
                     }));
    QObject::connect(edit.get(), &ScintillaEditBase::marginClicked, edit.get(),
                     notified([this](Scintilla::Position position, Scintilla::KeyMod, int margin) {
                         // Only the margin and position are kept; onMarginClicked reads the
                         // keyboard's modifiers itself when the posted work runs.
                         afterNotification([this, position, margin] { onMarginClicked(position, margin); });
                     }));
    QObject::connect(edit.get(), &ScintillaEditBase::updateUi, edit.get(),
                     notified([this](Scintilla::Update) { onUpdateUi(); }));
    QObject::connect(edit.get(), &ScintillaEditBase::zoom, edit.get(), notified([this](int) {
                         afterNotification([this] {
                             if (onZoomChanged)
                                 onZoomChanged();
                         });
                     }));
    QObject::connect(edit.get(), &ScintillaEditBase::uriDropped, edit.get(), notified([this](const QString& uri) {
                         // The URI is converted when the signal arrives, so the posted work owns
                         // its copy.
                         afterNotification([this, uri = uri.toStdString()] {
                             if (onUriDropped)
                                 onUriDropped(uri);
                         });
                     }));
    // The hover tip is the view's own widget, not one of the component's pop-ups.
    QObject::connect(edit.get(), &ScintillaEditBase::dwellStart, edit.get(), notified([this](int x, int y) {
                         // The minimap shows no hover. The point is kept in dwellX and dwellY, and
                         // onHover gets the text position under it.
                         if (minimapMode || !onHover)
                             return;
                         dwellX = x;
                         dwellY = y;
                         onHover(send(SCI_POSITIONFROMPOINT, static_cast<std::uintptr_t>(x), y));
                     }));
    QObject::connect(edit.get(), &ScintillaEditBase::dwellEnd, edit.get(), notified([this](int, int) {
                         // The view's hover tip is hidden directly, because it is not a pop-up of
                         // the component.
                         if (hoverTip)
                             hoverTip->hide();
                         if (onHoverEnd)
                             onHoverEnd();
                     }));
    QObject::connect(edit.get(), &ScintillaEditBase::hotSpotClick, edit.get(),
                     notified([this](Scintilla::Position position, Scintilla::KeyMod modifiers) {
                         // A single click opens a URL only with Ctrl held; a double click opens it
                         // with any modifiers.
                         if ((static_cast<int>(modifiers) & SCMOD_CTRL) != 0)
                             afterNotification([this, position] { openUrlRange(urlRangeAt(position)); });
                     }));
    QObject::connect(edit.get(), &ScintillaEditBase::hotSpotDoubleClick, edit.get(),
                     notified([this](Scintilla::Position position, Scintilla::KeyMod) {
                         afterNotification([this, position] { openUrlRange(urlRangeAt(position)); });
                     }));
    QObject::connect(edit.get(), &ScintillaEditBase::charAdded, edit.get(), notified([this](int ch) {
                         // The typing aids and the callback change text, selection and the
                         // completion list, which the component still uses on return.
                         afterNotification([this, ch] { onCharAdded(ch); });
                     }));
    QObject::connect(edit.get(), &ScintillaEditBase::autoCompleteSelection, edit.get(),
                     notified([this](Scintilla::Position, const QString& text) { onAutoCompleteSelection(text); }));
    QObject::connect(
        edit.get(), &ScintillaEditBase::modified, edit.get(),
        notified([this](Scintilla::ModificationFlags type, Scintilla::Position position, Scintilla::Position length,
                        Scintilla::Position linesAdded, const QByteArray&, Scintilla::Position, Scintilla::FoldLevel,
                        Scintilla::FoldLevel) { onModified(static_cast<int>(type), position, length, linesAdded); }));
}

void ScintillaEditorView::afterNotification(std::function<void()> work)
{
    editor::runAfterNotification(this, std::move(work));
}

void ScintillaEditorView::onMarginClicked(std::int64_t position, int margin)
{
    // Only symbol-margin clicks are handled; fold-margin clicks are left to the automatic folding
    // set in the constructor.
    if (margin != kSymbolMargin)
        return;
    const auto line = static_cast<std::int64_t>(send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(position)));
    if (onSymbolMarginClicked) {
        // The modifiers as they are now, not as the component translated them.
        const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
        MarginClick click;
        click.line = line;
        click.shift = modifiers.testFlag(Qt::ShiftModifier);
        click.control = modifiers.testFlag(Qt::ControlModifier);
        click.alt = modifiers.testFlag(Qt::AltModifier);
        click.meta = modifiers.testFlag(Qt::MetaModifier);
        // A true return from the callback means it handled the click; otherwise the line's
        // bookmark toggles.
        if (onSymbolMarginClicked(click))
            return;
    }
    toggleBookmark(line);
}

void ScintillaEditorView::onUpdateUi()
{
    // The minimap skips the paragraph, brace and indentation-guide highlights.
    if (!minimapMode) {
        if (highlightMode != HighlightMode::None)
            updateParagraphHighlight();
        updateBraceMatchHighlight();
        updateIndentGuideHighlight();
    }
    // One call for all the updates of one event.
    if (!onCaretChanged || caretChangePosted)
        return;
    caretChangePosted = true;
    afterNotification([this] {
        // The flag is cleared before the callback, so updates the callback causes can post a new
        // report.
        caretChangePosted = false;
        if (onCaretChanged)
            onCaretChanged();
    });
}

void ScintillaEditorView::onModified(int type, std::int64_t position, std::int64_t length, std::int64_t linesAdded)
{
    const bool inserted = (type & SC_MOD_INSERTTEXT) != 0;
    const bool deleted = (type & SC_MOD_DELETETEXT) != 0;
    if (inserted || deleted) {
        // revision counts every insertion and deletion; the paragraph cache survives only edits
        // that editKeepsParagraph accepts.
        ++revision;
        if (!editKeepsParagraph(position, linesAdded))
            paragraphCache = {};
        if (linesAdded != 0) {
            appliedPlanValid = false;
            // Where the markers can be now: lines after the edit's line move by
            // linesAdded, deleted ones join a line next to it, and the edit's
            // own line may keep its marker or pass it on (at a line start).
            const std::int64_t line = send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(position));
            if (markedFirstLine <= markedLastLine) {
                if (linesAdded > 0) {
                    if (markedFirstLine > line)
                        markedFirstLine += linesAdded;
                    if (markedLastLine >= line)
                        markedLastLine += linesAdded;
                } else {
                    const std::int64_t gone = -linesAdded;
                    if (markedFirstLine >= line)
                        markedFirstLine = markedFirstLine <= line + gone ? std::max<std::int64_t>(line - 1, 0)
                                                                         : markedFirstLine - gone;
                    if (markedLastLine >= line)
                        markedLastLine = markedLastLine <= line + gone ? line : markedLastLine - gone;
                }
            }
        }
        if (urlHighlightEnabled && !urlHighlightPosted) {
            // Restyled once after the edits of one event, not inside each one's notification.
            urlHighlightPosted = true;
            afterNotification([this] {
                urlHighlightPosted = false;
                if (urlHighlightEnabled)
                    updateUrlHighlight();
            });
        }
        // Deleting text or adding lines can leave the scroll width wider than any line, so a
        // shrink is scheduled.
        if (deleted || linesAdded > 0)
            scheduleScrollWidthShrink();
        // The callback gets (position, inserted length, deleted length), with the side that did
        // not happen set to 0.
        if (onTextModified) {
            if (inserted)
                onTextModified(position, length, 0);
            else
                onTextModified(position, 0, length);
        }
    } else if ((type & SC_MOD_CHANGEMARKER) != 0 && !applyingParagraphMarkers) {
        // Marker changes made by the view's own paragraph updates are ignored; any other change
        // marks the paragraph markers for reapplying.
        paragraphMarkersDirty = true;
    }
}

void ScintillaEditorView::onCharAdded(int character)
{
    // This runs as posted work. The undo group opened in handleKey closes only after both aids, so
    // the typed character and what they add undo as one step.
    handleAutoClose(character);
    handleAutoIndent(character);
    if (autoCloseUndoOpen) {
        send(SCI_ENDUNDOACTION);
        autoCloseUndoOpen = false;
    }
    if (onCharAddedCallback)
        onCharAddedCallback(character);
}

void ScintillaEditorView::onAutoCompleteSelection(const QString& text)
{
    if (!onCompletionAccepted)
        return;
    std::string chosen = text.toStdString();
    // The type suffix after the separator byte is cut, so the callback receives only the
    // candidate's text.
    const auto separator = chosen.find(static_cast<char>(kCompletionTypeSeparator));
    if (separator != std::string::npos)
        chosen.erase(separator);
    // Run once the component has inserted the text and closed the list.
    afterNotification([this, chosen = std::move(chosen)]() {
        if (onCompletionAccepted)
            onCompletionAccepted(chosen);
    });
}

bool ScintillaEditorView::handleKey(QKeyEvent* event)
{
    const QString typed = event->text();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // A printable character typed with both Ctrl and Alt held returns true at once, before any
    // typing aid.
    if (!typed.isEmpty() && typed.at(0).isPrint() && modifiers.testFlag(Qt::ControlModifier)
        && modifiers.testFlag(Qt::AltModifier))
        return true;

    // Each key starts fresh: an auto-close undo group still open from an earlier key is closed
    // here.
    autoIndentDone = false;
    if (autoCloseUndoOpen) {
        send(SCI_ENDUNDOACTION);
        autoCloseUndoOpen = false;
    }

    if (event->key() == Qt::Key_Backspace && modifiers == Qt::NoModifier)
        return handleBackspacePair();

    // Auto-close applies only to a single typed character outside the minimap, while no completion
    // list is open.
    if (autoCloseEnabled && !minimapMode && typed.size() == 1 && send(SCI_AUTOCACTIVE) == 0) {
        const QChar c = typed.at(0);
        char close = 0;
        if (c == QLatin1Char('"'))
            close = '"';
        else if (c == QLatin1Char('\''))
            close = '\'';
        else if (c == QLatin1Char('('))
            close = ')';
        else if (c == QLatin1Char('{'))
            close = '}';
        else if (c == QLatin1Char('['))
            close = ']';
        // With text selected, an opener is handed with its closer to wrapSelections and the key is
        // consumed.
        if (close && hasNonEmptySelection()) {
            wrapSelections(static_cast<char>(c.unicode()), close);
            return true;
        }
        // A closer that may be stepped over, like an opener that may get its
        // partner, is one undo step together with what the aid does.
        const bool markup = colorizerIdValue == "html" || colorizerIdValue == "xml";
        const bool stepsOver = c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')
                               || (markup && (c == QLatin1Char('<') || c == QLatin1Char('>')));
        if (close || stepsOver) {
            send(SCI_BEGINUNDOACTION);
            autoCloseUndoOpen = true;
            // Returning false lets the component insert the character; the open group is closed in
            // onCharAdded or at the next key.
            return false;
        }
    }

    if (onEditKeyPressed && !minimapMode) {
        std::optional<EditKey> key;
        const int code = event->key();
        if (code == Qt::Key_Tab && modifiers == Qt::NoModifier)
            key = EditKey::Tab;
        else if (code == Qt::Key_Backtab || (code == Qt::Key_Tab && modifiers == Qt::ShiftModifier))
            key = EditKey::ShiftTab;
        else if (code == Qt::Key_Escape && modifiers == Qt::NoModifier)
            key = EditKey::Escape;
        if (!key)
            return false;
        // While a completion list or call tip is showing, Tab and Escape stay with the component.
        if (send(SCI_AUTOCACTIVE) != 0 || send(SCI_CALLTIPACTIVE) != 0)
            return false;
        return onEditKeyPressed(*key);
    }
    return false;
}

bool ScintillaEditorView::handleContextMenu(QContextMenuEvent* event)
{
    if (!onContextMenuRequested || minimapMode)
        return false;
    ContextMenuTarget target;
    // A keyboard-invoked menu targets the caret; a mouse menu targets the point clicked.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        target.position = send(SCI_GETCURRENTPOS);
        target.line = send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(target.position));
        target.inMargin = false;
    } else {
        const QPoint point = edit->viewport()->mapFromGlobal(event->globalPos());
        // The text starts after the left margin plus the widths of all margins. Clamping x to that
        // start finds a position on the clicked line even when the click is in a margin, and such
        // a click targets the line's start.
        std::intptr_t textStart = send(SCI_GETMARGINLEFT);
        const auto margins = send(SCI_GETMARGINS);
        for (std::intptr_t margin = 0; margin < margins; ++margin)
            textStart += send(SCI_GETMARGINWIDTHN, static_cast<std::uintptr_t>(margin));
        const std::intptr_t x = std::max<std::intptr_t>(point.x(), textStart);
        const auto position = send(SCI_POSITIONFROMPOINT, static_cast<std::uintptr_t>(x), point.y());
        const auto line = send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(position));
        if (point.x() < textStart) {
            target.position = send(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line));
            target.inMargin = true;
        } else {
            target.position = position;
            target.inMargin = false;
        }
        target.line = line;
    }
    return onContextMenuRequested(target);
}

// Colour and style routines

void ScintillaEditorView::applyBraceStyles()
{
    // The bold brace styles take theme colours when given, and otherwise defaults picked by
    // whether the background is dark. Both keep the default background.
    const bool dark = isDarkColour(defaultBack);
    const std::uint32_t match = decorationColorsValue.braceMatchFore.value_or(dark ? 0x00FF00 : 0xCC0000);
    const std::uint32_t bad = decorationColorsValue.braceBadFore.value_or(dark ? 0xFF0000 : 0xCC0000);
    for (const auto& [style, colour] : {std::pair{STYLE_BRACELIGHT, match}, std::pair{STYLE_BRACEBAD, bad}}) {
        send(SCI_STYLESETBOLD, static_cast<std::uintptr_t>(style), 1);
        send(SCI_STYLESETFORE, static_cast<std::uintptr_t>(style), toComponentColour(colour));
        send(SCI_STYLESETBACK, static_cast<std::uintptr_t>(style), toComponentColour(defaultBack));
    }
}

void ScintillaEditorView::applyUrlStyle()
{
    const std::uint32_t colour = decorationColorsValue.urlFore.value_or(kDefaultUrlFore);
    // A theme URL colour gets an active colour halfway to white; without one, both colours are
    // built-in defaults.
    const std::uint32_t active = decorationColorsValue.urlFore ? halfwayToWhite(colour) : kDefaultUrlActiveFore;
    send(SCI_STYLESETFORE, kUrlStyle, toComponentColour(colour));
    send(SCI_STYLESETUNDERLINE, kUrlStyle, 1);
    send(SCI_STYLESETHOTSPOT, kUrlStyle, 1);
    send(SCI_SETHOTSPOTACTIVEFORE, 1, toComponentColour(active));
    send(SCI_SETHOTSPOTACTIVEUNDERLINE, 1);
    send(SCI_SETHOTSPOTSINGLELINE, 1);
}

void ScintillaEditorView::configureFixedStyles(bool withUrlStyle)
{
    applyBraceStyles();
    if (withUrlStyle)
        applyUrlStyle();
}

void ScintillaEditorView::applyIndicatorColors()
{
    const auto& colours = decorationColorsValue;
    // Each indicator takes its theme colour, or the built-in default after value_or.
    const std::pair<int, std::uint32_t> indicators[] = {
        {kIndicatorSmartHighlight, colours.smartHighlightBack.value_or(0x40D040)},
        {kIndicatorMark, colours.markBack.value_or(0xFF8000)},
        {kIndicatorBlockPair, colours.pairMatchBack.value_or(0x9B59B6)},
        {kIndicatorDiff, colours.diffIntraLineBack.value_or(0xE67E22)},
        {kIndicatorError, colours.diagnosticErrorFore.value_or(0xE51400)},
        {kIndicatorWarning, colours.diagnosticWarningFore.value_or(0xE5A000)},
        {kIndicatorInfo, colours.diagnosticInfoFore.value_or(0x1E90FF)},
        {kIndicatorHint, colours.diagnosticHintFore.value_or(0x2FA35C)},
    };
    for (const auto& [indicator, colour] : indicators)
        send(SCI_INDICSETFORE, static_cast<std::uintptr_t>(indicator), toComponentColour(colour));

    const std::optional<std::uint32_t> lineBacks[] = {colours.diffAddedBack, colours.diffRemovedBack,
                                                      colours.diffChangedBack, colours.diffMovedBack};
    for (int kind = 0; kind < 4; ++kind) {
        const auto& defaults = kCompareLineBacks[kind];
        // Line backgrounds follow the theme or a light or dark default, while the bar colours are
        // fixed and already in the component's format.
        const std::uint32_t back = lineBacks[kind].value_or(colours.dark ? defaults.dark : defaults.light);
        send(SCI_MARKERSETBACK, static_cast<std::uintptr_t>(kCompareBackMarker + kind), toComponentColour(back));
        send(SCI_MARKERSETBACK, static_cast<std::uintptr_t>(kCompareBarMarker + kind),
             kCompareBarComponentColours[kind]);
    }
    send(SCI_MARKERSETFORE, kBookmarkMarker, toComponentColour(colours.bookmarkFore.value_or(0x204080)));
    send(SCI_MARKERSETBACK, kBookmarkMarker, toComponentColour(colours.bookmarkBack.value_or(0x4080FF)));
}

void ScintillaEditorView::applyPluginMarkerDefinitions()
{
    std::intptr_t mask = kSymbolMarginBaseMask;
    // A slot with no style, or any slot in the minimap, is defined empty and left out of the mask.
    for (const int slot : kPluginMarkerSlots) {
        const auto found = markerSlotStyles.find(slot);
        const auto number = static_cast<std::uintptr_t>(slot);
        if (found == markerSlotStyles.end() || minimapMode) {
            send(SCI_MARKERDEFINE, number, SC_MARK_EMPTY);
            continue;
        }
        const MarkerSlotStyle& style = found->second;
        const auto colour = toComponentColour(style.colour);
        send(SCI_MARKERSETFORE, number, colour);
        send(SCI_MARKERSETBACK, number, colour);
        switch (style.kind) {
        case 1:
            send(SCI_MARKERDEFINE, number, SC_MARK_CIRCLE);
            break;
        case 2:
            send(SCI_MARKERDEFINE, number, SC_MARK_CIRCLE);
            send(SCI_MARKERSETBACKTRANSLUCENT, number, 0);
            break;
        case 3:
            send(SCI_MARKERDEFINE, number, SC_MARK_CIRCLEMINUS);
            send(SCI_MARKERSETFORE, number, toComponentColour(0xFFFFFF));
            break;
        case 4:
            send(SCI_MARKERDEFINE, number, SC_MARK_SHORTARROW);
            break;
        case 5:
            send(SCI_MARKERDEFINE, number, SC_MARK_LEFTRECT);
            break;
        case 6:
            send(SCI_MARKERDEFINE, number, SC_MARK_BACKGROUND);
            send(SCI_MARKERSETALPHA, number, SC_ALPHA_NOALPHA);
            break;
        default:
            send(SCI_MARKERDEFINE, number, SC_MARK_EMPTY);
            break;
        }
        // Kind 6 paints the line's background, so it stays out of the symbol margin's mask; any
        // other kind adds its bit, so slot 5 adds 32.
        if (style.kind != 6)
            mask |= std::intptr_t{1} << slot;
    }
    send(SCI_SETMARGINMASKN, kSymbolMargin, mask);
}

// The component keeps no caret-line colour while the caret line is hidden:
// showing it again with SCI_SETCARETLINEVISIBLE would draw its default yellow.
// Setting the colour shows it.
void ScintillaEditorView::setCaretLineShown(bool shown)
{
    if (shown)
        send(SCI_SETCARETLINEBACK, toComponentColour(currentLineBack));
    else
        send(SCI_SETCARETLINEVISIBLE, 0);
}

void ScintillaEditorView::applyParagraphMarkerDefinitions()
{
    for (const int number : kParagraphMarkers) {
        const auto marker = static_cast<std::uintptr_t>(number);
        if (number == paragraphMarker && !minimapMode) {
            send(SCI_MARKERDEFINE, marker, SC_MARK_BACKGROUND);
            send(SCI_MARKERSETBACK, marker, toComponentColour(currentLineBack));
            send(SCI_MARKERSETALPHA, marker, SC_ALPHA_NOALPHA);
            // The caret's line alone, drawn like the marker, with or without focus.
            if (send(SCI_GETCARETLINEVISIBLE) != 0)
                send(SCI_SETCARETLINEBACK, toComponentColour(currentLineBack));
            send(SCI_SETCARETLINEVISIBLEALWAYS, 1);
        } else {
            send(SCI_MARKERDEFINE, marker, SC_MARK_EMPTY);
        }
    }
}

// The margins take the theme's text colours: a background a shade off the
// text's, line numbers between text and background, so that they read in a
// light and a dark theme alike. Clearing the styles resets the line-number
// style to the component's light grey, so this follows every such clearing.
void ScintillaEditorView::updateMarginTheme()
{
    // The margin background and the line-number ink are blends of the text and background colours,
    // and the folder markers use the margin background with their midpoint.
    const std::uint32_t marginBack = blendColour(defaultFore, defaultBack, kMarginTint);
    send(SCI_STYLESETBACK, STYLE_LINENUMBER, toComponentColour(marginBack));
    send(SCI_STYLESETFORE, STYLE_LINENUMBER, toComponentColour(blendColour(defaultFore, defaultBack, kLineNumberInk)));
    send(SCI_SETFOLDMARGINCOLOUR, 1, toComponentColour(marginBack));
    send(SCI_SETFOLDMARGINHICOLOUR, 1, toComponentColour(marginBack));
    const std::uint32_t middle = averageColour(defaultFore, defaultBack);
    for (const auto& folder : kFolderMarkers) {
        send(SCI_MARKERSETFORE, static_cast<std::uintptr_t>(folder.number), toComponentColour(marginBack));
        send(SCI_MARKERSETBACK, static_cast<std::uintptr_t>(folder.number), toComponentColour(middle));
    }
}

void ScintillaEditorView::updateLineNumberMarginWidth()
{
    // A line count of 0 is treated as 1, so the margin always fits at least one digit.
    std::int64_t lines = std::max<std::int64_t>(send(SCI_GETLINECOUNT), 1);
    int digits = 1;
    while (lines >= 10) {
        lines /= 10;
        ++digits;
    }
    // One spare digit of width: 1234 lines give 4 digits, so "99999" is measured in the
    // line-number style.
    const std::string nines(static_cast<std::size_t>(digits + 1), '9');
    const auto width = send(SCI_TEXTWIDTH, STYLE_LINENUMBER, reinterpret_cast<std::intptr_t>(nines.c_str()));
    send(SCI_SETMARGINWIDTHN, kLineNumberMargin, width);
}

// Callback setters: each only stores the function.

void ScintillaEditorView::setOnCaretChanged(std::function<void()> callback)
{
    onCaretChanged = std::move(callback);
}
void ScintillaEditorView::setOnModifiedChanged(std::function<void(bool)> callback)
{
    onModifiedChanged = std::move(callback);
}
void ScintillaEditorView::setOnMarkerHandlesReplaced(
    std::function<void(const std::vector<std::pair<std::int64_t, std::int64_t>>&)> callback)
{
    onMarkerHandlesReplaced = std::move(callback);
}
void ScintillaEditorView::setOnDestroyed(std::function<void()> callback)
{
    onDestroyed = std::move(callback);
}
void ScintillaEditorView::setOnSymbolMarginClicked(std::function<bool(const MarginClick&)> callback)
{
    onSymbolMarginClicked = std::move(callback);
}
void ScintillaEditorView::setHoverHandler(std::function<void(std::int64_t)> hover, std::function<void()> hoverEnd)
{
    onHover = std::move(hover);
    onHoverEnd = std::move(hoverEnd);
}
void ScintillaEditorView::setOnCharAdded(std::function<void(std::int32_t)> callback)
{
    onCharAddedCallback = std::move(callback);
}
void ScintillaEditorView::setOnCompletionAccepted(std::function<void(const std::string&)> callback)
{
    onCompletionAccepted = std::move(callback);
}
void ScintillaEditorView::setOnContextMenuRequested(std::function<bool(const ContextMenuTarget&)> callback)
{
    onContextMenuRequested = std::move(callback);
}
void ScintillaEditorView::setOnEditKeyPressed(std::function<bool(EditKey)> callback)
{
    onEditKeyPressed = std::move(callback);
}
void ScintillaEditorView::setOnTextModified(std::function<void(std::int64_t, std::int64_t, std::int64_t)> callback)
{
    onTextModified = std::move(callback);
}
void ScintillaEditorView::setOnZoomChanged(std::function<void()> callback)
{
    onZoomChanged = std::move(callback);
}
void ScintillaEditorView::setOnUriDropped(std::function<void(const std::string&)> callback)
{
    onUriDropped = std::move(callback);
}

} // namespace ZOQ
