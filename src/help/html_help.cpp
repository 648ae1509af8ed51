/*
 * Wraps a help viewer behind one class whose members (help file, window, topic, keyword, popup
 * settings) are set first and read when a display method runs. Each display goes through
 * CheckHelpFile, which resolves a bare file name through the registration HHCheckRegistry reads,
 * then calls the viewer with "file>window" and keeps the handle it answers for HHWndOpen and the
 * tutorial pane. Registration keeps, under one HKLM key, a value named by the bare file name whose
 * data is its folder. Version checks read a library's path from its registration and compare its
 * version, field by field, against a minimum picked by code.
 */
#include "help/html_help.h"

#include "common/message_box.h"
#include "core/paths.h"
#include "platform/system/registry.h"

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QStringList>
#include <QWhatsThis>
#include <QWidget>
#include <utility>
#include <vector>

namespace help {

namespace {

// The title of every box ClassBox shows unless a caller passes its own, as the lookup message
// handler does.
const QString kTitle = QStringLiteral("HTML Help Class");
// Registry keys under HKCR whose text gives a library's path, read by ReadLibraryVersion;
// kTypeLibKey below, under HKLM, is only tested for existence.
const char* const kHelpControlKey = "CLSID\\{4662DAB0-D393-11D0-9A56-00C04FB68B66}\\InprocServer32";
const char* const kBrowserControlKey = "CLSID\\{0A89A860-D7B1-11CE-8350-444553540000}\\InProcServer32";
const char* const kTypeLibKey = "SOFTWARE\\Classes\\TypeLib\\{ADB880A2-D8FF-11CF-9377-00AA003B7A11}";
// The program's text resources for popups of type 2, in ".topic N" blocks.
const char* const kStringTable = ":/help/strings.txt";

// Forwards each call unchanged to the helpview functions; RealViewer holds the program's one
// instance, and a new HTMLHelp points viewer_ at it.
class HelpViewerImpl : public Viewer {
public:
    WindowHandle HtmlHelp(QWidget* owner, const QString& fileArgument, int command,
                          const helpview::Data& data) override {
        return helpview::HtmlHelp(owner, fileArgument, command, data);
    }
    bool IsWindow(WindowHandle handle) override { return helpview::IsWindow(handle); }
    QWidget* Window(WindowHandle handle) override { return helpview::Window(handle); }
};

// An unpositioned box with no owner; answers whatever Show answers for the button pressed.
int ClassBox(const QString& text, int style, const QString& title = kTitle) {
    common::MessageRequest request;
    request.prompt = text;
    request.style = style;
    request.title = title;
    request.positioned = false;
    request.positionMode = -1;
    request.owner = nullptr;
    return common::Messages().Show(request);
}

void NotValidHelpFile(const QString& name) {
    HTMLHelp::WarningBox(name + " is not a valid HTML Help file.");
}

// Version numbers of a text, or nothing when a field is not a number.
std::vector<long long> VersionFields(const QString& text) {
    std::vector<long long> out;
    // Each dot-separated field is trimmed and read as a number; one field that is not, an empty
    // one included, empties the whole answer: "4.72.7290.00" gives {4, 72, 7290, 0}, "4..7" gives
    // {}.
    for (const QString& part : text.trimmed().split('.')) {
        bool ok = false;
        const long long v = part.trimmed().toLongLong(&ok);
        if (!ok) return {};
        out.push_back(v);
    }
    return out;
}

// Texts Friendly matches whole and without regard to case: "4.72.7290" does not match the
// "4.72.7290.00" row.
const std::pair<const char*, const char*> kHelpNames[] = {
    {"4.72.7290.00", "1.0"}, {"4.72.7323.00", "1.1"}, {"4.72.7325.00", "1.1a"},
    {"4.72.8164.00", "1.1b"}, {"4.73.8252.00", "1.2"}, {"4.73.8412.00", "1.21"},
    {"4.73.8474.00", "1.21a"}, {"4.73.8561.00", "1.22"},
    {"4.74.8566.00", "1.3 Windows 2000 Beta"}, {"4.74.8637.00", "1.3 IE 5.5 Platform Preview Beta"},
    {"4.74.8702.00", "1.3"},
};
// The first seven rows have four-digit fields that a version text never has; they are kept as
// the table always listed them.
const std::pair<const char*, const char*> kBrowserNames[] = {
    {"4.70.1155.0000", "3.0"}, {"4.70.1158.0000", "3.0 OSR2"}, {"4.70.1215.0000", "3.02"},
    {"4.70.1300.0000", "3.02"}, {"4.72.3110.0300", "4.0 SP1"}, {"5.00.0518.5000", "5.0 beta 1"},
    {"5.00.0910.1308", "5.0 beta 2"},
    {"4.71.1008.3000", "4.0 PP2"}, {"4.71.1712.5000", "4.0"}, {"4.72.2106.7000", "4.01"},
    {"4.72.3612.1707", "4.0 SP2"}, {"5.00.2014.2130", "5.0"}, {"5.00.2314.1000", "5.0a (Office 2000)"},
    {"5.00.2614.3500", "5.0b (Windows 98 SE)"}, {"5.00.2717.2000", "5.0c (Icon Security Issue Update)"},
    {"5.00.2721.1400", "5.0d (ImportExport Favorites Issue Update)"},
    {"5.00.2919.800", "5.x (Windows 2000 RC1, build 5.00.2072)"},
    {"5.00.2919.3800", "5.x (Windows 2000 RC2, build 5.00.2128)"}, {"5.00.2919.6307", "5.01"},
    {"5.50.3825.1300", "5.5 Platform Preview"},
};

// Scans in order and answers the name of the first row whose text matches; a version in no row
// gets "unknown".
template <size_t N>
QString Friendly(const std::pair<const char*, const char*> (&table)[N], const QString& version) {
    for (const auto& [text, name] : table)
        if (version.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(name);
    return QStringLiteral("unknown");
}

// Indexed by code − 16, so codes 16 to 26 map to these eleven texts; compared numerically,
// "4.72.8164.0" stands for the same version as "4.72.8164".
const char* const kHelpMinimums[] = {"4.72.7290", "4.72.7323", "4.72.7325", "4.72.8164.0",
                                     "4.73.8252", "4.73.8412", "4.73.8474", "4.73.8561",
                                     "4.74.8566", "4.74.8637", "4.74.8702"};
// Indexed by code − 256 for codes 256 to 273, eighteen texts; "5.0.2717.2000" compares equal to
// "5.00.2717.2000".
const char* const kBrowserMinimums[] = {
    "4.70.1155", "4.70.1158", "4.70.1215", "4.70.1300", "4.71.1008.3", "4.71.1712.5",
    "4.72.2106.7", "4.72.3110.03", "4.72.3612.1707", "5.00.0518.5", "5.00.0910.1308",
    "5.00.2014.213", "5.00.2314.1000", "5.00.2614.3500", "5.0.2717.2000", "5.00.2721.1400",
    "5.00.2919.800", "5.00.2919.3800"};

// Reads a library's version text through its registration; the boxes name the old components
// as the class always did. Keeps `version` when the library cannot be read.
void ReadLibraryVersion(const char* key, const QString& notRegistered, const QString& notFound,
                        QString& version) {
    // A missing value shows the not-registered box and leaves `version` as it was.
    const auto value = platform::RegReadText("HKCR", QString::fromLatin1(key), QString());
    if (!value) {
        HTMLHelp::CriticalBox(notRegistered);
        return;
    }
    QString path = value->data;
    // The registry text may end in a NUL and more; everything from the first NUL on is dropped.
    const qsizetype nul = path.indexOf(QChar(0));
    if (nul >= 0) path.truncate(nul);
    // Long-path conversion is the identity here: no short names to expand.
    if (!QFileInfo::exists(path)) {
        HTMLHelp::CriticalBox(notFound);
        return;
    }
    // The canonical path follows links to the library itself; when no version text comes back,
    // `version` stays as it was.
    if (const auto text = platform::LibraryVersionText(QFileInfo(path).canonicalFilePath()))
        version = *text;
}

// The table is read again on each call; when it cannot be opened the answer is empty and the popup
// shows no text.
QString StringResource(int number) {
    QFile file(QString::fromLatin1(kStringTable));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return helpview::PopupTopicText(QString::fromUtf8(file.readAll()), number);
}

}  // namespace

// A function-local static: made on the first call and kept for the rest of the program.
Viewer& RealViewer() {
    static HelpViewerImpl viewer;
    return viewer;
}

// ------------------------------------------------------------------ helpers

bool IsHelpFileName(const QString& name) {
    // Only the last three characters count, in any case: "Manual.QCH" passes, and so does a bare
    // "qch".
    return name.right(3).compare(QLatin1String("qch"), Qt::CaseInsensitive) == 0;
}

// Only '/' parts a folder from a name; a path with no '/' comes back whole.
QString BareName(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

int CompareVersions(const QString& a, const QString& b) {
    const auto fa = VersionFields(a);
    const auto fb = VersionFields(b);
    if (fa.empty() || fb.empty()) return fa.empty() == fb.empty() ? 0 : (fa.empty() ? -1 : 1);
    for (size_t i = 0; i < std::max(fa.size(), fb.size()); ++i) {
        const long long x = i < fa.size() ? fa[i] : 0;
        const long long y = i < fb.size() ? fb[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

QString HelpFriendlyName(const QString& version) { return Friendly(kHelpNames, version); }
QString BrowserFriendlyName(const QString& version) { return Friendly(kBrowserNames, version); }

QString HelpMinimum(int code) {
    // Outside 16 to 26 the answer is empty, which HHVerifyMinConfig takes as an unknown minimum
    // and a failed check.
    if (code < 16 || code > 26) return {};
    return QString::fromLatin1(kHelpMinimums[code - 16]);
}

QString BrowserMinimum(int code) {
    if (code < 256 || code > 273) return {};
    return QString::fromLatin1(kBrowserMinimums[code - 256]);
}

QString PopupFontText(const QString& face, const QString& size, bool bold, bool italic,
                      bool underline) {
    // Each style word keeps a trailing space: "Arial", "10" and bold give "Arial, 10, ascii, Bold
    // ".
    QString text = face + ", " + size + ", ascii, ";
    if (bold) text += "Bold ";
    if (italic) text += "Italic ";
    if (underline) text += "Underline";
    return text;
}

QRect DockedPaneRect(const QRect& mainFrame, const QRect& screen, int defaultWidth) {
    // The pane starts at the main frame's right edge with its top and height, as wide as the
    // screen's room to its right. With frame x 0, width 800 on a screen from 0 to 1920, the pane
    // is at 800, 1120 wide; with no room left, defaultWidth is used.
    const int right = mainFrame.x() + mainFrame.width();
    int width = screen.x() + screen.width() - right;
    if (width < 1) width = defaultWidth;
    return QRect(right, mainFrame.y(), width, mainFrame.height());
}

void TutorialPane::Show(HTMLHelp& h, QWidget* main, const QString& helpFile, const QString& topic,
                        int& left, int& top) {
    // Asked before the display below, which opens the pane and would make it look open already.
    const bool open = IsOpen(&h);
    h.HHShowOnTop(false);
    h.CHMFile(helpFile);
    h.HHTopicURL(topic);
    h.HHWindow(QStringLiteral("Tutorial"));
    h.HHDisplayTopicURL(main);
    if (open) return;  // an open pane only changes its topic and stays where it is

    // The main window goes to the screen's left edge at its own height, leaving the right side to
    // the pane.
    const QRect before = main->frameGeometry();
    // A pane closed by the user and docked again before the watch noticed: the window's place
    // before the first docking is still the one to go back to.
    if (!moved_) {
        left = before.x();
        top = before.y();
    }
    // With no screen the rectangle is empty: the window goes to x 0, and the pane's width falls
    // back to its own.
    const QRect screen = main->screen() ? main->screen()->geometry() : QRect(0, 0, 0, 0);
    main->move(screen.x(), before.y());
    main->raise();
    moved_ = true;
    // HHWndHandle shows a warning box and answers 0 when no display gave a handle.
    window_ = h.HHWndHandle();
    QWidget* pane = h.HelpWindow(window_);
    if (!pane) return;
    SetFrameGeometry(pane, DockedPaneRect(main->frameGeometry(), screen, pane->frameGeometry().width()));
    pane->raise();
    pane->show();
}

void TutorialPane::Close(HTMLHelp* h, QWidget* main, int left, int top) {
    // With no HTMLHelp only the main window goes back; left and top are the ones Show stored.
    if (h && (h->HHWndOpen() || h->IsHelpWindow(window_))) h->HHClose();
    if (moved_) {
        main->move(left, top);
        main->raise();
    }
    moved_ = false;
    window_ = 0;
}

void SetFrameGeometry(QWidget* window, const QRect& frame) {
    // move takes the frame's corner while resize takes the inner size, so the frame's decoration
    // is taken off the size first.
    const QSize decoration = window->frameGeometry().size() - window->geometry().size();
    window->resize(frame.size() - decoration);
    window->move(frame.topLeft());
}

// ------------------------------------------------------------------ boxes

int HTMLHelp::CriticalBox(const QString& text) { return ClassBox(text, common::vbCritical); }
int HTMLHelp::WarningBox(const QString& text) { return ClassBox(text, common::vbExclamation); }
int HTMLHelp::InformationBox(const QString& text) { return ClassBox(text, common::vbInformation); }

// ------------------------------------------------------------------ window operations

HTMLHelp::HTMLHelp() : viewer_(&RealViewer()) {
    // A lookup that finds nothing shows its message as one of the class's plain boxes.
    helpview::SetMessageHandler(
        [](const QString& text, const QString& title) { ClassBox(text, common::vbInformation, title); });
}

bool HTMLHelp::CheckHelpFile() {
    if (!IsHelpFileName(chmFile_)) {
        NotValidHelpFile(chmFile_);
        return false;
    }
    return EnsureFileExists(chmFile_);
}

QString HTMLHelp::FileArgumentWithWindow() const {
    // A window name is appended only when it is not blank: "Library.qch>Tutorial".
    if (window_.trimmed().isEmpty()) return chmFile_;
    return chmFile_ + ">" + window_;
}

// The display is owned by hWnd only with showOnTop_ set; otherwise it has no owner.
QWidget* HTMLHelp::Owner(QWidget* hWnd) const { return showOnTop_ ? hWnd : nullptr; }

void HTMLHelp::Display(QWidget* hWnd, int command, const helpview::Data& data) {
    if (!CheckHelpFile()) return;
    // Each display's handle replaces the last one, which HHWndOpen and HHWndHandle then use.
    wndHandle_ = viewer_->HtmlHelp(Owner(hWnd), FileArgumentWithWindow(), command, data);
}

void HTMLHelp::HHDisplayTopicURL(QWidget* hWnd) { Display(hWnd, helpview::HH_DISPLAY_TOPIC, topicUrl_); }

WindowHandle HTMLHelp::HHWndHandle() {
    if (wndHandle_ == 0) {
        WarningBox(QStringLiteral("No HTML Help window handle to retrieve."));
        return 0;
    }
    return wndHandle_;
}

bool HTMLHelp::HHWndOpen() { return wndHandle_ != 0 && viewer_->IsWindow(wndHandle_); }

void HTMLHelp::HHClose() {
    // Synchronous: once this returns no help window of the program is open any more.
    viewer_->HtmlHelp(nullptr, QString(), helpview::HH_CLOSE_ALL, std::monostate{});
}

bool HTMLHelp::EnsureFileExists(QString& file) {
    // A name with no '/' becomes the registered folder plus name when HHCheckRegistry finds a
    // registration, else a name in the program folder; the caller's string is changed in place, so
    // chmFile_ keeps the resolved path.
    if (!file.contains('/')) {
        QString name = file;
        HHCheckRegistry(name);
        if (!regFileName_.isEmpty()) file = regFilePath_ + regFileName_;
        else file = core::ProgramFolder() + file;
    }
    // The path HHCheckRegistry passes always holds '/', so that call never comes back to the
    // registry lookup above.
    if (QFileInfo::exists(file)) return true;
    WarningBox("The file " + file + " does not exist." + "\n" +
               "Please make sure the correct path and file name have been specified.");
    return false;
}

// ------------------------------------------------------------------ further displays

helpview::Lookup HTMLHelp::LookupRecord(const QString& keywords) const {
    helpview::Lookup record;
    record.keywords = keywords;
    record.defaultUrl = defaultUrl_;
    record.msgText = msgText_;
    record.msgTitle = msgTitle_;
    // A blank window name is sent as empty text.
    record.window = window_.trimmed().isEmpty() ? QString() : window_;
    return record;
}

void HTMLHelp::HHDisplayTopicID(QWidget* hWnd) {
    Display(hWnd, helpview::HH_HELP_CONTEXT, uint32_t(topicId_));
}

void HTMLHelp::HHDisplayContents(QWidget* hWnd) { Display(hWnd, helpview::HH_DISPLAY_TOC, std::monostate{}); }

void HTMLHelp::HHDisplayIndex(QWidget* hWnd) { Display(hWnd, helpview::HH_DISPLAY_INDEX, std::monostate{}); }

void HTMLHelp::HHDisplaySearch(QWidget* hWnd) {
    Display(hWnd, helpview::HH_DISPLAY_SEARCH, helpview::SearchQuery{});
}

void HTMLHelp::HHDisplayKeyword(QWidget* hWnd) {
    if (!CheckHelpFile()) return;
    // The topic display runs first, then the keyword lookup; the handle kept is the lookup's, and
    // both use the file without the window name.
    wndHandle_ = viewer_->HtmlHelp(Owner(hWnd), chmFile_, helpview::HH_DISPLAY_TOPIC,
                                   std::monostate{});
    wndHandle_ = viewer_->HtmlHelp(Owner(hWnd), chmFile_, helpview::HH_KEYWORD_LOOKUP,
                                   LookupRecord(keyword_));
}

void HTMLHelp::HHDisplayALink(QWidget* hWnd) {
    if (!CheckHelpFile()) return;
    wndHandle_ = viewer_->HtmlHelp(Owner(hWnd), chmFile_, helpview::HH_ALINK_LOOKUP,
                                   LookupRecord(aLink_));
}

// ------------------------------------------------------------------ popups

void HTMLHelp::HHDisplayPopup(QWidget* owner) {
    // Type 0 shows nothing; only type 1 needs the help file checked, since types 2 and 4 carry
    // their own text.
    if (popupType_ == 0) return;
    if (popupType_ == 1 && !CheckHelpFile()) return;

    helpview::Popup record;
    record.position = QCursor::pos();
    record.topic = popupId_;
    if (popupType_ == 2) {
        record.text = StringResource(popupId_);
        record.topic = 0;
    } else if (popupType_ == 4) {
        // A type 4 popup with no text is not shown and keeps its settings.
        if (popupText_.isEmpty()) return;
        record.text = popupText_;
        record.topic = 0;
    }
    record.textColor = customColors_ ? customTextColor_ : textColor_;
    record.backColor = customColors_ ? customBackColor_ : backColor_;
    // The defaults are written into the members, so they stay set after this call.
    if (fontFace_.isEmpty()) fontFace_ = QStringLiteral("Arial");
    if (fontSize_.isEmpty()) fontSize_ = QStringLiteral("10");
    record.font = PopupFontText(fontFace_, fontSize_, bold_, italic_, underline_);

    if (popupType_ == 1) {
        if (popupFile_.right(3).compare(QLatin1String("txt"), Qt::CaseInsensitive) != 0) {
            WarningBox("The file specified as the text popup source, '" + popupFile_ +
                       "', is not a valid popup file.");
            return;
        }
        // "::/" addresses the text file stored inside the help file.
        viewer_->HtmlHelp(owner, chmFile_ + "::/" + popupFile_, helpview::HH_DISPLAY_TEXT_POPUP,
                          record);
    } else if (popupType_ == 2 || popupType_ == 4) {
        viewer_->HtmlHelp(owner, QString(), helpview::HH_DISPLAY_TEXT_POPUP, record);
    } else {
        return;
    }
    // Only after a popup was shown do colours and font go back to their defaults, so each popup
    // needs its settings set again.
    textColor_ = backColor_ = customTextColor_ = customBackColor_ = 0;
    fontFace_ = QStringLiteral("Arial");
    fontSize_ = QStringLiteral("10");
    bold_ = italic_ = underline_ = false;
}

void HTMLHelp::HHInvokeWhatsThisHelp(QWidget*) { QWhatsThis::enterWhatsThisMode(); }

// Does nothing; the widget is not used.
void HTMLHelp::HHDeleteJumpURLSysMenu(QWidget*) {}

// ------------------------------------------------------------------ registration

void HTMLHelp::HHCheckRegistry(QString& file) {
    // An empty name leaves every registration member, regFileExists_ too, as it was.
    if (file.isEmpty()) return;
    regFileExists_ = false;
    if (!IsHelpFileName(file)) {
        NotValidHelpFile(file);
        return;
    }
    // The caller's string becomes the bare name.
    file = BareName(file);
    // The value is looked up by the bare name; its data is the folder the file was registered
    // from.
    const auto value =
        platform::RegReadText("HKLM", QString::fromLatin1(kHtmlHelpKey), file);
    if (!value) {
        // Both are cleared, which EnsureFileExists and the register methods read as no
        // registration.
        regFileName_.clear();
        regFilePath_.clear();
        return;
    }
    regFileName_ = value->name;
    regFilePath_ = value->data;
    QString path = regFilePath_.endsWith('/') ? regFilePath_ + regFileName_
                                              : regFilePath_ + "/" + regFileName_;
    // EnsureFileExists shows a warning box when the registered file is gone.
    regFileExists_ = EnsureFileExists(path);
}

void HTMLHelp::HHRegister(QString& file) {
    if (file.isEmpty()) return;
    if (!IsHelpFileName(file)) {
        NotValidHelpFile(file);
        return;
    }
    // Checked on a copy: HHCheckRegistry would cut the caller's path down to its bare name.
    QString check = file;
    HHCheckRegistry(check);
    if (!regFileName_.isEmpty()) {
        InformationBox("The file " + file + " is already registered.  " +
                       "HHRegister will not be run as no action need be taken.");
        return;
    }
    if (!file.contains('/')) {
        WarningBox("Cannot register " + file + " without having a supplied path.\"");
        return;
    }
    if (!EnsureFileExists(file)) return;
    const QString bare = BareName(file);
    // The folder keeps its trailing '/': "/opt/docs/Library.qch" gives "/opt/docs/" and
    // "Library.qch".
    const QString folder = file.left(file.size() - bare.size());
    file = bare;
    if (!platform::RegWriteText("HKLM", QString::fromLatin1(kHtmlHelpKey), bare, folder)) {
        WarningBox(QStringLiteral("HTML Help Class: HHRegister Error"));
        return;
    }
    // Read again so the registration members reflect the value just written.
    QString again = bare;
    HHCheckRegistry(again);
}

void HTMLHelp::HHUnRegister(QString& file) {
    if (file.isEmpty()) return;
    if (!IsHelpFileName(file)) {
        NotValidHelpFile(file);
        return;
    }
    QString check = file;
    HHCheckRegistry(check);
    if (regFileName_.isEmpty()) {
        InformationBox("The file " + file + " is not registered.  " +
                       "HHUnRegister will not be run as no action need be taken.");
        return;
    }
    file = BareName(file);
    // Its result is not checked; the reread below shows whether the registration is gone.
    platform::RegDeleteValue("HKLM", QString::fromLatin1(kHtmlHelpKey), file);
    QString again = file;
    HHCheckRegistry(again);
}

// ------------------------------------------------------------------ versions

void HTMLHelp::ReadHelpVersion() {
    ReadLibraryVersion(kHelpControlKey,
                       QStringLiteral("Hhctrl.ocx is not registered.  Please install HTML Help."),
                       QStringLiteral("Hhctrl.ocx is not in its registered location.  "
                                      "Please reinstall HTML Help."),
                       hhVersion_);
}

void HTMLHelp::ReadBrowserVersion() {
    ReadLibraryVersion(
        kBrowserControlKey,
        QStringLiteral("Shdocvw.dll is not registered.  Please install Internet Explorer."),
        QStringLiteral("Internet Explorer is not in its registered location.  "
                       "Please reinstall Internet Explorer."),
        ieVersion_);
}

QString HTMLHelp::HHVersion() {
    // Read on every call, unlike HHFriendlyName, which reads only while the version is still
    // empty.
    ReadHelpVersion();
    return hhVersion_;
}

QString HTMLHelp::IEVersion() {
    ReadBrowserVersion();
    return ieVersion_;
}

QString HTMLHelp::HHFriendlyName() {
    if (hhVersion_.isEmpty()) ReadHelpVersion();
    return HelpFriendlyName(hhVersion_);
}

QString HTMLHelp::IEFriendlyName() {
    if (ieVersion_.isEmpty()) ReadBrowserVersion();
    return BrowserFriendlyName(ieVersion_);
}

bool HTMLHelp::HHVerifyMinConfig(int32_t& helpCode, int32_t& browserCode) {
    // Both are read first; a read that fails keeps the old text, which when empty compares below
    // any minimum.
    ReadHelpVersion();
    ReadBrowserVersion();
    bool helpOk = false, browserOk = false;
    const QString helpMin = HelpMinimum(helpCode);
    // A code with no minimum makes the version "unknown" and the check false, whatever the other
    // result.
    if (helpMin.isEmpty()) hhVersion_ = QStringLiteral("unknown");
    else helpOk = CompareVersions(hhVersion_, helpMin) >= 0;
    const QString browserMin = BrowserMinimum(browserCode);
    if (browserMin.isEmpty()) ieVersion_ = QStringLiteral("unknown");
    else browserOk = CompareVersions(ieVersion_, browserMin) >= 0;
    return helpOk && browserOk;
}

QString HTMLHelp::HHSetHelpFile(int16_t kind) const {
    // Kind 1 gives a full path in the program folder, kind 2 a bare name, any other kind empty
    // text.
    if (kind == 1) return core::ProgramFolder() + "Library.qch";
    if (kind == 2) return QStringLiteral("Library.txt");
    return {};
}

bool HTMLHelp::HHInstalled() const {
    // Only whether the key exists counts; nothing under it is read.
    return platform::RegKeyExists("HKLM", QString::fromLatin1(kTypeLibKey));
}

}  // namespace help
