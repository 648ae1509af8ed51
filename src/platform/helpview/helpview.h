#pragma once
// The help viewer: help windows over a compiled Qt Help file (.qch), driven through one entry
// point in the manner of the old viewer's API. A window is named by a 32-bit id that is never
// reused; 0 means failure.
//
// The file argument is "path.qch" or "path.qch>Type" (a window type defined in the file's
// windows.ini), and for a text popup "path.qch::/name.txt". There is one window per window
// type, reused by later displays: its topic changes and it stays where it is.
#include <QPoint>
#include <QSize>
#include <QUrl>
#include <QString>
#include <cstdint>
#include <functional>
#include <variant>

class QHelpEngine;
class QWidget;

namespace helpview {

using WindowId = uint32_t;

enum Command : int {
    HH_DISPLAY_TOPIC = 0,
    HH_DISPLAY_TOC = 1,
    HH_DISPLAY_INDEX = 2,
    HH_DISPLAY_SEARCH = 3,
    HH_KEYWORD_LOOKUP = 13,
    HH_DISPLAY_TEXT_POPUP = 14,
    HH_HELP_CONTEXT = 15,
    HH_CLOSE_ALL = 18,
    HH_ALINK_LOOKUP = 19,
};

// HH_DISPLAY_SEARCH: the query to run (empty: the search tab is only shown).
struct SearchQuery {
    QString text;
    bool execute = true;
};

// HH_KEYWORD_LOOKUP and HH_ALINK_LOOKUP. Keywords (or link ids) separated by ";". When nothing
// matches: defaultUrl is shown when given, else msgText in a box titled msgTitle.
struct Lookup {
    QString keywords;
    QString defaultUrl;
    QString msgText;
    QString msgTitle;
    QString window;  // window type; "" the file's default window
};

// HH_DISPLAY_TEXT_POPUP: text (or topic number in the file argument's .txt), where, how.
// Colours are 0x00BBGGRR; -1, or text and background equal, mean the tooltip palette.
struct Popup {
    int topic = 0;       // ".topic N" block of the popup file; used when text is empty
    QString text;
    QPoint position;     // screen position (the mouse cursor)
    int32_t textColor = -1;
    int32_t backColor = -1;
    QString font;        // "Face, size, charset, Bold Italic Underline"
};

using Data = std::variant<std::monostate, QString, uint32_t, SearchQuery, Lookup, Popup>;

// Shows, drives or closes help windows. `owner` becomes the transient parent of the window when
// given. Returns the window's id, or 0 when nothing could be shown.
WindowId HtmlHelp(QWidget* owner, const QString& fileArgument, int command, const Data& data);
// Whether the id names a help window that still exists.
bool IsWindow(WindowId id);
// The window of that id, or nullptr.
QWidget* Window(WindowId id);

// A window type read from windows.ini in the help file.
struct WindowType {
    QString name;
    QString title;
    QSize size;           // default size
    bool navigation = false;
};

// The boxes of a lookup that found nothing; by default a plain information box.
using MessageHandler = std::function<void(const QString& text, const QString& title)>;
void SetMessageHandler(MessageHandler handler);

// The engine of a help file (registered in the per-user collection, again when the file
// changed); nullptr when the file cannot be registered. Owned by the viewer.
QHelpEngine* Engine(const QString& qchPath);
// Runs events until no help file's full-text index is being built (search indexes on first
// use, on a thread of its own), or the time is up. For callers that remove the cache after.
void WaitForIndexing(int limitMs = 20000);
// The URL a topic name resolves to ("name.htm#anchor", blanks allowed), or an invalid URL.
QUrl ResolveTopic(const QString& qchPath, const QString& topic);
// The window types the file defines.
QList<WindowType> WindowTypes(const QString& qchPath);
// The text shown by the window's page (for tests and checks), and its current URL.
QString WindowText(WindowId id);
QUrl WindowUrl(WindowId id);
// The navigation tab a window shows: "contents", "index", "search", or "" without navigation.
QString WindowTab(WindowId id);
// The text of the popup shown last, "" when none is open.
QString PopupText();
QWidget* PopupWindow();

// Parses a popup font text into its parts (face "" when absent).
struct PopupFont {
    QString face;
    int pointSize = 0;
    bool bold = false, italic = false, underline = false;
};
PopupFont ParsePopupFont(const QString& text);
// The ".topic N" block of a popup text file, trimmed; "" when missing.
QString PopupTopicText(const QString& fileText, int topic);

}  // namespace helpview
