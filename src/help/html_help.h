#pragma once
// The help-file class both programs use: help file, window type, topic and owner choice, the
// display commands, the help window's id and open state, closing, text popups, registration of
// help files in the registry stand-in, and the version checks of the help and browser
// libraries. Properties keep their old names: an overload without argument reads, one with an
// argument writes.
#include "platform/helpview/helpview.h"

#include <QRect>
#include <QString>
#include <cstdint>

class QWidget;

namespace help {

using WindowHandle = helpview::WindowId;

// The viewer behind the class; tests put a recording one in its place.
class Viewer {
public:
    virtual ~Viewer() = default;
    virtual WindowHandle HtmlHelp(QWidget* owner, const QString& fileArgument, int command,
                                  const helpview::Data& data) = 0;
    virtual bool IsWindow(WindowHandle handle) = 0;
    // The window of a handle, for placing it; nullptr when there is none.
    virtual QWidget* Window(WindowHandle handle) = 0;
};
Viewer& RealViewer();

class HTMLHelp {
public:
    HTMLHelp();
    // nullptr restores the real viewer.
    void SetViewer(Viewer* viewer) { viewer_ = viewer ? viewer : &RealViewer(); }

    // ---- window operations ----
    QString CHMFile() const { return chmFile_; }
    void CHMFile(const QString& value) { chmFile_ = value; }
    QString HHWindow() const { return window_; }
    void HHWindow(const QString& value) { window_ = value; }
    QString HHTopicURL() const { return topicUrl_; }
    void HHTopicURL(const QString& value) { topicUrl_ = value; }
    bool HHShowOnTop() const { return showOnTop_; }
    void HHShowOnTop(bool value) { showOnTop_ = value; }

    void HHDisplayTopicURL(QWidget* hWnd);
    // The handle of the last display; warns and answers 0 when there is none.
    WindowHandle HHWndHandle();
    bool HHWndOpen();
    void HHClose();
    // Whether a handle read earlier still names an open help window, and that window. A caller
    // that keeps the handle of one particular window (the tutorial pane) asks with these, since
    // HHWndOpen follows whichever window was displayed last.
    bool IsHelpWindow(WindowHandle handle) { return handle != 0 && viewer_->IsWindow(handle); }
    QWidget* HelpWindow(WindowHandle handle) { return handle ? viewer_->Window(handle) : nullptr; }
    // Completes a bare name (registered folder, else the program folder), then checks the file.
    bool EnsureFileExists(QString& file);

    // ---- further displays ----
    int32_t HHTopicID() const { return topicId_; }
    void HHTopicID(int32_t value) { topicId_ = value; }
    QString HHKeyword() const { return keyword_; }
    void HHKeyword(const QString& value) { keyword_ = value; }
    QString HHALink() const { return aLink_; }
    void HHALink(const QString& value) { aLink_ = value; }
    QString HHDefaultURL() const { return defaultUrl_; }
    void HHDefaultURL(const QString& value) { defaultUrl_ = value; }
    QString HHMsgText() const { return msgText_; }
    void HHMsgText(const QString& value) { msgText_ = value; }
    QString HHMsgTitle() const { return msgTitle_; }
    void HHMsgTitle(const QString& value) { msgTitle_ = value; }

    void HHDisplayTopicID(QWidget* hWnd);
    void HHDisplayContents(QWidget* hWnd);
    void HHDisplayIndex(QWidget* hWnd);
    void HHDisplaySearch(QWidget* hWnd);
    void HHDisplayKeyword(QWidget* hWnd);
    void HHDisplayALink(QWidget* hWnd);

    // ---- popups ----
    void HHPopupType(int32_t value) { popupType_ = value; }
    void HHPopupFile(const QString& value) { popupFile_ = value; }
    void HHPopupID(int32_t value) { popupId_ = value; }
    void HHPopupText(const QString& value) { popupText_ = value; }
    void HHPopupTextColor(int32_t value) { textColor_ = value; }
    void HHPopupBackColor(int32_t value) { backColor_ = value; }
    void HHPopupCustomTextColor(int32_t value) { customTextColor_ = value; }
    void HHPopupCustomBackColor(int32_t value) { customBackColor_ = value; }
    bool HHPopupCustomColors() const { return customColors_; }
    void HHPopupCustomColors(bool value) { customColors_ = value; }
    void HHPopupTextFont(const QString& value) { fontFace_ = value; }
    void HHPopupTextSize(const QString& value) { fontSize_ = value; }
    void HHPopupTextBold(bool value) { bold_ = value; }
    void HHPopupTextItalic(bool value) { italic_ = value; }
    void HHPopupTextUnderline(bool value) { underline_ = value; }
    void HHDisplayPopup(QWidget* owner);

    void HHInvokeWhatsThisHelp(QWidget* window);
    // Our help windows have no jump-to-address item: nothing to remove.
    void HHDeleteJumpURLSysMenu(QWidget* window);

    // ---- registration ----
    QString HHRegFileName() const { return regFileName_; }
    QString HHRegFilePath() const { return regFilePath_; }
    bool HHRegFileExists() const { return regFileExists_; }
    void HHRegister(QString& file);
    void HHUnRegister(QString& file);
    void HHCheckRegistry(QString& file);

    // ---- versions ----
    bool HHVerifyMinConfig(int32_t& helpCode, int32_t& browserCode);
    QString HHSetHelpFile(int16_t kind) const;
    bool HHInstalled() const;
    QString HHVersion();
    QString IEVersion();
    QString HHFriendlyName();
    QString IEFriendlyName();

    // The class's own boxes (title "HTML Help Class", OK only, no owner); each returns the
    // button pressed.
    static int CriticalBox(const QString& text);
    static int WarningBox(const QString& text);
    static int InformationBox(const QString& text);

private:
    // Name check and existence check shared by every display; false: stop.
    bool CheckHelpFile();
    QString FileArgumentWithWindow() const;
    QWidget* Owner(QWidget* hWnd) const;
    // Checks the help file, then shows it with `command` in the class's window.
    void Display(QWidget* hWnd, int command, const helpview::Data& data);
    helpview::Lookup LookupRecord(const QString& keywords) const;
    void ReadHelpVersion();
    void ReadBrowserVersion();

    Viewer* viewer_;
    QString chmFile_, window_, topicUrl_;
    bool showOnTop_ = false;
    WindowHandle wndHandle_ = 0;

    int32_t topicId_ = 0;
    QString keyword_, aLink_, defaultUrl_, msgText_, msgTitle_;

    int32_t popupType_ = 0, popupId_ = 0;
    QString popupFile_, popupText_;
    int32_t textColor_ = 0, backColor_ = 0, customTextColor_ = 0, customBackColor_ = 0;
    bool customColors_ = false;
    QString fontFace_, fontSize_;
    bool bold_ = false, italic_ = false, underline_ = false;

    QString regFileName_, regFilePath_;
    bool regFileExists_ = false;

    QString hhVersion_, ieVersion_;
};

// Helpers of the class, public for their tests.
// "chm" of the old name test is "qch" here: true when the last three characters are "qch" in
// any case.
bool IsHelpFileName(const QString& name);
// The text after the last "/" (all of it when there is none).
QString BareName(const QString& path);
// Version texts compared field by field as numbers (missing fields count as 0); a text that is
// not made of numbers is below everything.
int CompareVersions(const QString& a, const QString& b);
// The friendly name of a help-library or browser version text; "unknown" when not listed.
QString HelpFriendlyName(const QString& version);
QString BrowserFriendlyName(const QString& version);
// The minimum versions the codes select; "" for a code outside the table.
QString HelpMinimum(int code);
QString BrowserMinimum(int code);
// The popup's font text: face, size, "ascii" and the styles.
QString PopupFontText(const QString& face, const QString& size, bool bold, bool italic,
                      bool underline);

// Where the tutorial pane is docked: from the right edge of the main window's frame to the
// right edge of the screen, at the main window's top and height. A width under 1 pixel (a main
// window reaching the screen's edge) takes `defaultWidth`, the window type's own.
QRect DockedPaneRect(const QRect& mainFrame, const QRect& screen, int defaultWidth);
// Places a top-level window so that its frame (title bar and borders included) covers `frame`.
void SetFrameGeometry(QWidget* window, const QRect& frame);

// The tutorial pane beside a program's main window: the help object's "Tutorial" window, docked
// once per opening and known by its own window id, so that another help window shown meanwhile
// (a topic, a dialog's help) never takes its place in the watch or the docking.
class TutorialPane {
public:
    // Shows `topic` of `helpFile` in the pane. An open pane only changes its topic. A new one is
    // docked: `main` goes to its screen's left edge (its place before kept in `left` and `top`)
    // and the pane takes the rest of the screen's width at the window's top and height.
    void Show(HTMLHelp& help, QWidget* main, const QString& helpFile, const QString& topic, int& left,
              int& top);
    // Whether the pane is still open (the user may have closed it).
    bool IsOpen(HTMLHelp* help) const { return help && help->IsHelpWindow(window_); }
    // Closes the help object's windows and puts `main` back at (left, top) when it was moved for
    // the pane; a window that was not moved stays where it is.
    void Close(HTMLHelp* help, QWidget* main, int left, int top);

private:
    WindowHandle window_ = 0;
    bool moved_ = false;
};

// The registry key of registered help files.
inline const char* const kHtmlHelpKey = "Software\\Microsoft\\Windows\\HTML Help";

}  // namespace help
