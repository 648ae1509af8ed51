// The help-file class against a recording viewer (what it asks the viewer for) and against the
// real one (whether windows are open), with the registry stand-in in a private config folder.
#include "core/paths.h"
#include "help/html_help.h"
#include "platform/system/registry.h"
#include "support/fake_messages.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWhatsThis>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QString kHelpFile = QStringLiteral(PW_HELP_FILE);
const QString kTitle = QStringLiteral("HTML Help Class");

// Records every HtmlHelp request and acts as a viewer whose open windows are the handles it has
// returned. IsWindow looks only at `open`, so a handle counts as open until an HH_CLOSE_ALL
// request empties that list.
class RecordingViewer : public help::Viewer {
public:
    struct Call {
        QWidget* owner;
        QString file;
        int command;
        helpview::Data data;
    };
    // Each request is appended to `calls` first, so tests can read the owner, file, command and
    // data of each request in order. The return value is whatever `answer` holds at that moment,
    // so setting it to 0 makes every later display look refused.
    help::WindowHandle HtmlHelp(QWidget* owner, const QString& file, int command,
                                const helpview::Data& data) override {
        calls.push_back({owner, file, command, data});
        // Close-all empties the list, which is how HHWndOpen can report false right after HHClose.
        // A nonzero answer from any other command is appended, so repeated displays with the same
        // answer add duplicates, which contains() does not mind.
        if (command == helpview::HH_CLOSE_ALL) open.clear();
        else if (answer) open << answer;
        return answer;
    }
    bool IsWindow(help::WindowHandle handle) override { return open.contains(handle); }
    // No widget is ever returned, so nothing under test gets a real window from this viewer.
    QWidget* Window(help::WindowHandle) override { return nullptr; }

    // Starts at 7, which FileArgumentOwnerAndStoredHandle expects as the stored handle;
    // DisplayFamilyCommandsAndFileArguments raises it once per case so each stored handle can be
    // told apart.
    help::WindowHandle answer = 7;
    QList<help::WindowHandle> open;
    std::vector<Call> calls;
};

// A private home with its own config folder (the registry file lives there) and a help file.
class HelpClass : public ::testing::Test {
protected:
    // oldConfig_ is read in the initializer, before XDG_CONFIG_HOME is pointed at the private
    // config folder, so the destructor can put the caller's value back. The machine registry layer
    // stays off for the test and is turned back on in the destructor.
    HelpClass() : oldConfig_(qgetenv("XDG_CONFIG_HOME")) {
        QDir(home.Path()).mkpath("config");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.File("config")));
        platform::SetMachineRegistryEnabled(false);
        // Handed over before any help call, so no real help window opens unless a test passes
        // nullptr to SetViewer.
        help.SetViewer(&viewer);
        QDir(home.Path()).mkpath("docs");
        helpFile = home.File("docs/Guide.qch");
        // An empty Guide.qch is enough, because the recording viewer never reads it; the QFile
        // closes it when f goes out of scope.
        QFile f(helpFile);
        f.open(QIODevice::WriteOnly);
    }
    // Undoes the constructor's global changes, so the next test sees the machine layer on and the
    // original config folder.
    ~HelpClass() override {
        platform::SetMachineRegistryEnabled(true);
        qputenv("XDG_CONFIG_HOME", oldConfig_);
    }
    // Flattens each shown box into "style prompt" so a test can compare one list, for example
    // style 48 with prompt "No HTML Help window handle to retrieve." becomes "48 No HTML Help
    // window handle to retrieve.". Along the way it fails the test for any box without the class
    // title, or with a position or an owner.
    QStringList Boxes() const {
        QStringList out;
        for (const auto& r : messages.shown) {
            EXPECT_EQ(r.title, kTitle);
            EXPECT_FALSE(r.positioned);
            EXPECT_EQ(r.owner, nullptr);
            out << QString::number(r.style) + " " + r.prompt;
        }
        return out;
    }

    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    // Declared before help, so it is destroyed after it; help is given &viewer in the constructor
    // and never outlives it.
    RecordingViewer viewer;
    help::HTMLHelp help;
    QString helpFile;
    QByteArray oldConfig_;
};

// Each case sets the window name and the on-top flag, then displays a topic. Empty or blank names
// leave the file argument bare, and any other name is appended after ">" exactly as stored. The
// owner is passed only when on-top is set.
TEST_F(HelpClass, FileArgumentOwnerAndStoredHandle) {
    QWidget caller;
    struct Case { const char* window; bool onTop; QString file; QWidget* owner; };
    const Case cases[] = {
        {"", false, helpFile, nullptr},
        {"Tutorial", false, helpFile + ">Tutorial", nullptr},
        {"   ", false, helpFile, nullptr},
        {" Main", true, helpFile + "> Main", &caller},  // the stored name, untrimmed
    };
    // calls is cleared and CHMFile is set again on each pass, so calls[0] is always this case's
    // one display.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        viewer.calls.clear();
        help.CHMFile(helpFile);
        help.HHWindow(c.window);
        help.HHShowOnTop(c.onTop);
        help.HHTopicURL("connection troubleshooting.htm#noDetect");
        help.HHDisplayTopicURL(&caller);
        ASSERT_EQ(viewer.calls.size(), 1u);
        EXPECT_EQ(viewer.calls[0].file, c.file);
        EXPECT_EQ(viewer.calls[0].owner, c.owner);
        EXPECT_EQ(viewer.calls[0].command, helpview::HH_DISPLAY_TOPIC);
        // The data travels as a variant; std::get throws if the topic arrived as another
        // alternative, which fails the test.
        EXPECT_EQ(std::get<QString>(viewer.calls[0].data), "connection troubleshooting.htm#noDetect");
    }
    // After the loop the stored handle is the viewer's answer of 7, and none of the four displays
    // showed a box.
    EXPECT_EQ(help.HHWndHandle(), 7u);
    EXPECT_TRUE(messages.shown.isEmpty());

    // A display the viewer refuses stores 0, and reading it warns.
    viewer.answer = 0;
    // With the viewer answering 0 the stored handle is overwritten with 0, not kept at 7, so
    // reading it gives 0 and exactly one warning.
    help.HHDisplayTopicURL(&caller);
    EXPECT_EQ(help.HHWndHandle(), 0u);
    EXPECT_EQ(Boxes(), QStringList{"48 No HTML Help window handle to retrieve."});
}

// A fresh object has no handle: HHWndHandle returns 0 with one warning, and HHWndOpen returns
// false without adding a second box.
TEST_F(HelpClass, HandleBeforeAnyDisplayWarns) {
    EXPECT_EQ(help.HHWndHandle(), 0u);
    EXPECT_FALSE(help.HHWndOpen());
    EXPECT_EQ(Boxes(), QStringList{"48 No HTML Help window handle to retrieve."});
}

TEST_F(HelpClass, NameTestAndExistence) {
    // An upper-case copy shows that the extension test ignores case.
    QFile(helpFile).copy(home.File("docs/UPPER.QCH"));
    struct Case { QString file; QString box; };
    // The three outcomes: an upper-case .QCH passes, a .htm name is refused before existence is
    // checked, and a missing .qch is refused by the existence check. Each refusal shows one box.
    const Case cases[] = {
        {home.File("docs/UPPER.QCH"), ""},
        {home.File("docs/Guide.htm"), "48 " + home.File("docs/Guide.htm") + " is not a valid HTML Help file."},
        {home.File("docs/Other.qch"), "48 The file " + home.File("docs/Other.qch") +
                                          " does not exist.\nPlease make sure the correct path and file name have been specified."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        messages.shown.clear();
        viewer.calls.clear();
        help.CHMFile(c.file);
        help.HHDisplayTopicURL(nullptr);
        EXPECT_EQ(Boxes(), c.box.isEmpty() ? QStringList() : QStringList{c.box});
        // A request reaches the viewer only when no box was shown.
        EXPECT_EQ(viewer.calls.size(), c.box.isEmpty() ? 1u : 0u);
    }
}

// A bare unregistered name is completed with the program folder, and CHMFile() returns the
// completed path afterwards, so the completion is stored, not redone for each call.
TEST_F(HelpClass, BareNamesAreCompletedAndStayCompleted) {
    // Not registered: the program folder.
    help.CHMFile("Absent.qch");
    help.HHDisplayTopicURL(nullptr);
    EXPECT_EQ(help.CHMFile(), core::ProgramFolder() + "Absent.qch");
    EXPECT_TRUE(Boxes().last().startsWith("48 The file " + core::ProgramFolder() + "Absent.qch does not exist."));

    // Registered (asked for in another case): the registered folder and name.
    ASSERT_TRUE(platform::RegWriteText("HKLM", help::kHtmlHelpKey, "Guide.qch", home.File("docs/")));
    // The lookup ignores case: "GUIDE.QCH" matches the value named "Guide.qch", and the argument
    // is rewritten as the registered folder plus the registered spelling, without any box.
    messages.shown.clear();
    QString bare = "GUIDE.QCH";
    EXPECT_TRUE(help.EnsureFileExists(bare));
    EXPECT_EQ(bare, home.File("docs/") + "Guide.qch");
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(HelpClass, OpenAfterCloseIsFalseAtOnceWithTheRealViewer) {
    // nullptr switches back to the real viewer, which must open kHelpFile itself.
    help.SetViewer(nullptr);
    help.CHMFile(kHelpFile);
    help.HHWindow("Main");
    help.HHTopicURL("Page1.htm");
    help.HHDisplayTopicURL(nullptr);
    const auto handle = help.HHWndHandle();
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(help.HHWndOpen());
    // HHWndOpen is false right after HHClose returns, with no event processing in between, while
    // HHWndHandle still returns the old handle and no box appears.
    help.HHClose();
    EXPECT_FALSE(help.HHWndOpen());
    EXPECT_EQ(help.HHWndHandle(), handle);
    EXPECT_TRUE(messages.shown.isEmpty());
}

// The four window-based displays send the file with ">Main" appended. Keyword and link lookups
// send the bare file, and the keyword display makes two requests: a topic display, then a keyword
// lookup.
TEST_F(HelpClass, DisplayFamilyCommandsAndFileArguments) {
    QWidget caller;
    help.CHMFile(helpFile);
    help.HHWindow("Main");
    help.HHTopicID(105);
    help.HHKeyword("flip");
    help.HHALink("troubleshooting");
    using Member = void (help::HTMLHelp::*)(QWidget*);
    struct Case { const char* name; Member member; std::vector<int> commands; QString file; };
    const Case cases[] = {
        {"topic id", &help::HTMLHelp::HHDisplayTopicID, {helpview::HH_HELP_CONTEXT}, helpFile + ">Main"},
        {"contents", &help::HTMLHelp::HHDisplayContents, {helpview::HH_DISPLAY_TOC}, helpFile + ">Main"},
        {"index", &help::HTMLHelp::HHDisplayIndex, {helpview::HH_DISPLAY_INDEX}, helpFile + ">Main"},
        {"search", &help::HTMLHelp::HHDisplaySearch, {helpview::HH_DISPLAY_SEARCH}, helpFile + ">Main"},
        {"keyword", &help::HTMLHelp::HHDisplayKeyword, {helpview::HH_DISPLAY_TOPIC, helpview::HH_KEYWORD_LOOKUP}, helpFile},
        {"link", &help::HTMLHelp::HHDisplayALink, {helpview::HH_ALINK_LOOKUP}, helpFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewer.calls.clear();
        // A new answer for each case shows that each display stores the handle of its own request.
        viewer.answer += 1;
        (help.*c.member)(&caller);
        std::vector<int> commands;
        for (const auto& call : viewer.calls) {
            commands.push_back(call.command);
            EXPECT_EQ(call.file, c.file);
        }
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(help.HHWndHandle(), viewer.answer);
    }
    viewer.calls.clear();
    // The topic ID reaches the viewer as a uint32_t holding the 105 set earlier.
    help.HHDisplayTopicID(&caller);
    EXPECT_EQ(std::get<uint32_t>(viewer.calls[0].data), 105u);
    // The lookup record: the window in the record, and empty texts stay empty.
    viewer.calls.clear();
    // The ALink lookup carries the window name inside the record rather than in the file argument.
    // Texts never set arrive as null QStrings, and HHDefaultURL reads back empty.
    help.HHDisplayALink(&caller);
    const auto& link = std::get<helpview::Lookup>(viewer.calls[0].data);
    EXPECT_EQ(link.keywords, "troubleshooting");
    EXPECT_EQ(link.window, "Main");
    EXPECT_TRUE(link.defaultUrl.isNull() && link.msgText.isNull() && link.msgTitle.isNull());
    EXPECT_TRUE(help.HHDefaultURL().isEmpty());
}

TEST_F(HelpClass, PopupFontTextAndReset) {
    QWidget owner;
    // Reads the Popup record of the newest request; it is called only after a popup was sent,
    // because back() on an empty vector is undefined.
    auto lastPopup = [&] { return std::get<helpview::Popup>(viewer.calls.back().data); };
    // Type 4 shows the text given to HHPopupText directly, with no help file involved.
    help.HHPopupType(4);
    help.HHPopupText("Hello");
    help.HHPopupTextColor(0x0000FF);
    help.HHPopupBackColor(0xFFFFFF);
    // The popup's file argument is empty and its owner is the widget passed in.
    help.HHDisplayPopup(&owner);
    ASSERT_EQ(viewer.calls.size(), 1u);
    EXPECT_EQ(viewer.calls[0].owner, &owner) << "a popup always has the given owner";
    EXPECT_EQ(viewer.calls[0].file, "");
    EXPECT_EQ(lastPopup().text, "Hello");
    // The default font text is "Arial, 10, ascii, " with an empty style part at the end.
    EXPECT_EQ(lastPopup().font, "Arial, 10, ascii, ");
    EXPECT_EQ(lastPopup().textColor, 0x0000FF);

    // Styles in order, then everything but the source is reset.
    help.HHPopupTextFont("Verdana");
    help.HHPopupTextSize("12");
    help.HHPopupTextBold(true);
    help.HHPopupTextItalic(true);
    help.HHPopupCustomColors(true);
    help.HHPopupCustomTextColor(0x112233);
    help.HHPopupCustomBackColor(0x445566);
    // The font text joins name, size and charset, then "Bold Italic " in that order. With custom
    // colours on, the custom text and back colours replace the ones set earlier.
    help.HHDisplayPopup(&owner);
    EXPECT_EQ(lastPopup().font, "Verdana, 12, ascii, Bold Italic ");
    EXPECT_EQ(lastPopup().textColor, 0x112233);
    EXPECT_EQ(lastPopup().backColor, 0x445566);
    // A second display with nothing set again gets the default font and both colours as 0. The
    // text "Hello" and the custom-colours flag are kept.
    help.HHDisplayPopup(&owner);
    EXPECT_EQ(lastPopup().font, "Arial, 10, ascii, ");
    EXPECT_EQ(lastPopup().textColor, 0);
    EXPECT_EQ(lastPopup().backColor, 0);
    EXPECT_EQ(lastPopup().text, "Hello");
    EXPECT_TRUE(help.HHPopupCustomColors());

    // Type 2: the program's string table.
    help.HHPopupType(2);
    // Type 2 takes its text from the program's string table by ID, and ID 1 gives "Media
    // Platterwise".
    help.HHPopupID(1);
    help.HHDisplayPopup(&owner);
    EXPECT_EQ(lastPopup().text, "Media Platterwise");

    // Type 1: the .txt inside the help file by number.
    help.CHMFile(helpFile);
    help.HHPopupType(1);
    help.HHPopupFile("popups.txt");
    help.HHPopupID(2);
    help.HHDisplayPopup(&owner);
    EXPECT_EQ(viewer.calls.back().file, helpFile + "::/popups.txt");
    EXPECT_EQ(lastPopup().topic, 2);
    EXPECT_TRUE(lastPopup().text.isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty());

    // Nothing shown, nothing reset.
    const size_t before = viewer.calls.size();
    // Bold is set before a row of refused popups to show that a refusal keeps the pending style.
    help.HHPopupTextBold(true);
    help.HHPopupFile("popups.htm");
    help.HHDisplayPopup(&owner);
    EXPECT_EQ(Boxes(), QStringList{"48 The file specified as the text popup source, 'popups.htm', is not a valid popup file."});
    // Types 0 and 3 send no request.
    for (int type : {0, 3}) {
        help.HHPopupType(type);
        help.HHDisplayPopup(&owner);
    }
    // Type 4 with empty text also sends nothing, so the count check below covers all four refusals
    // after the .htm one.
    help.HHPopupType(4);
    help.HHPopupText("");
    help.HHDisplayPopup(&owner);
    EXPECT_EQ(viewer.calls.size(), before);
    help.HHPopupText("again");
    help.HHDisplayPopup(&owner);
    // The first popup accepted after the refusals still carries the Bold set before them.
    EXPECT_EQ(lastPopup().font, "Arial, 10, ascii, Bold ") << "the bold set before the refused popups stayed";
}

// Registering reduces the argument to its bare name and stores the folder under that name. A
// second attempt only informs, a registered bare name is completed to its folder, unregistering
// clears the name and path, and a second unregister only informs. A bare name with no folder
// cannot be registered.
TEST_F(HelpClass, RegisterTwiceUnregisterAndCheck) {
    QString file = helpFile;
    help.HHRegister(file);
    EXPECT_EQ(file, "Guide.qch") << "the argument is reduced to its bare name";
    EXPECT_EQ(help.HHRegFileName(), "Guide.qch");
    EXPECT_EQ(help.HHRegFilePath(), home.File("docs/"));
    EXPECT_TRUE(help.HHRegFileExists());
    // Hive, key and value name are read back in different case, so registry lookups ignore case.
    const auto stored = platform::RegReadText("hklm", "software\\microsoft\\windows\\html help", "GUIDE.qch");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->data, home.File("docs/"));
    EXPECT_TRUE(messages.shown.isEmpty());

    QString again = helpFile;
    help.HHRegister(again);
    EXPECT_EQ(Boxes(), QStringList{"64 The file " + helpFile + " is already registered.  HHRegister will not be run as no action need be taken."});

    // A registered bare name is completed to its folder.
    help.CHMFile("guide.qch");
    // "guide.qch" is completed to the registered folder plus the registered spelling.
    help.HHDisplayTopicURL(nullptr);
    EXPECT_EQ(help.CHMFile(), home.File("docs/") + "Guide.qch");

    messages.shown.clear();
    QString gone = helpFile;
    help.HHUnRegister(gone);
    EXPECT_EQ(gone, "Guide.qch");
    EXPECT_EQ(help.HHRegFileName(), "");
    EXPECT_EQ(help.HHRegFilePath(), "");
    EXPECT_FALSE(help.HHRegFileExists());
    QString twice = helpFile;
    help.HHUnRegister(twice);
    EXPECT_EQ(Boxes(), QStringList{"64 The file " + helpFile + " is not registered.  HHUnRegister will not be run as no action need be taken."});

    messages.shown.clear();
    QString noPath = "Guide.qch";
    help.HHRegister(noPath);
    EXPECT_EQ(Boxes(), QStringList{"48 Cannot register Guide.qch without having a supplied path.\""});
}

// An ExpandSz value is expanded from the environment before use, so "%PW_HELP_TEST_DIR%/" becomes
// the docs folder plus "/". HHCheckRegistry also strips the folder from its argument.
TEST_F(HelpClass, CheckFindsExpandedRegistrationsAndMissingFiles) {
    qputenv("PW_HELP_TEST_DIR", QFile::encodeName(home.File("docs")));
    ASSERT_TRUE(platform::RegWriteText("HKLM", help::kHtmlHelpKey, "Guide.qch", "%PW_HELP_TEST_DIR%/",
                                       platform::RegType::ExpandSz));
    ASSERT_TRUE(platform::RegWriteText("HKLM", help::kHtmlHelpKey, "Lost.qch", home.File("nowhere/")));
    QString file = "/some/where/guide.qch";
    help.HHCheckRegistry(file);
    EXPECT_EQ(file, "guide.qch");
    EXPECT_EQ(help.HHRegFilePath(), home.File("docs") + "/");
    EXPECT_TRUE(help.HHRegFileExists());

    // A registration whose folder lacks the file still records the name, but reports that the file
    // does not exist and shows the registered folder and name in the box.
    QString lost = "Lost.qch";
    help.HHCheckRegistry(lost);
    EXPECT_EQ(help.HHRegFileName(), "Lost.qch");
    EXPECT_FALSE(help.HHRegFileExists());
    EXPECT_EQ(Boxes(), QStringList{"48 The file " + home.File("nowhere/") +
                                   "Lost.qch does not exist.\nPlease make sure the correct path and file name have been specified."});
    qunsetenv("PW_HELP_TEST_DIR");
}

// With the machine layer on, HHVersion is the version text of the Qt Help library this process
// loaded, and a 6.x version passes codes 26 and 273. HHFriendlyName gives "unknown" for a version
// missing from its table.
TEST_F(HelpClass, VersionsOfTheLoadedLibraries) {
    // The machine layer names the Qt Help library this process has loaded.
    platform::SetMachineRegistryEnabled(true);
    EXPECT_TRUE(help.HHInstalled());
    const QString path = platform::LoadedLibraryPath("libQt6Help.so");
    ASSERT_FALSE(path.isEmpty());
    const QString expected = *platform::LibraryVersionText(path);
    EXPECT_EQ(help.HHVersion(), expected);
    EXPECT_TRUE(expected.startsWith("6.")) << expected.toStdString();
    EXPECT_FALSE(help.IEVersion().isEmpty());
    int32_t helpCode = 26, browserCode = 273;
    EXPECT_TRUE(help.HHVerifyMinConfig(helpCode, browserCode)) << "6.x is above 4.x as numbers";
    EXPECT_EQ(help.HHFriendlyName(), "unknown");
    EXPECT_TRUE(messages.shown.isEmpty());

    // The INI overrides the machine layer: a registration pointing nowhere.
    ASSERT_TRUE(platform::RegWriteText("HKCR", "CLSID\\{4662DAB0-D393-11D0-9A56-00C04FB68B66}\\InprocServer32",
                                       "", home.File("gone.so.1.2")));
    // A registration pointing at a missing file does not change the version text already read, but
    // it shows one box.
    EXPECT_EQ(help.HHVersion(), expected) << "the version text keeps its value";
    EXPECT_EQ(Boxes(), QStringList{"16 Hhctrl.ocx is not in its registered location.  Please reinstall HTML Help."});
    platform::SetMachineRegistryEnabled(false);
    messages.shown.clear();
    // A new object built with the machine layer off finds no browser version, so IEVersion is
    // empty and HHInstalled is false. Its three calls show two identical boxes.
    help::HTMLHelp fresh;
    fresh.SetViewer(&viewer);
    EXPECT_EQ(fresh.IEVersion(), "");
    EXPECT_EQ(fresh.IEFriendlyName(), "unknown");
    EXPECT_FALSE(fresh.HHInstalled());
    EXPECT_EQ(Boxes(), QStringList({"16 Shdocvw.dll is not registered.  Please install Internet Explorer.",
                                    "16 Shdocvw.dll is not registered.  Please install Internet Explorer."}));
}

TEST_F(HelpClass, VerifyMinConfigCodes) {
    // A library registered with a version in its file name: "4.74.8702.0" as 4.74.8702.0.
    auto registerVersion = [&](const char* key, const QString& version) {
        // The version is read from the file name, so the empty file is named lib.so.<version> and
        // its path is written as the key's default value; each later call overwrites the same
        // value.
        const QString lib = home.File("lib.so." + version);
        QFile f(lib);
        f.open(QIODevice::WriteOnly);
        ASSERT_TRUE(platform::RegWriteText("HKCR", key, "", lib));
    };
    const char* helpKey = "CLSID\\{4662DAB0-D393-11D0-9A56-00C04FB68B66}\\InprocServer32";
    const char* browserKey = "CLSID\\{0A89A860-D7B1-11CE-8350-444553540000}\\InProcServer32";
    // The browser version stays fixed, so only the help version and the codes change between
    // cases.
    registerVersion(browserKey, "5.0.2919.3800");
    struct Case { QString version; int helpCode; int browserCode; bool pass; };
    const Case cases[] = {
        {"4.74.8702.0", 26, 273, true},
        {"4.74.8702.0", 16, 256, true},
        {"4.73.8561.0", 26, 273, false},
        {"10.0.1.0", 26, 273, true},  // numbers, not characters
        {"4.74.8702.0", 27, 273, false},
        {"4.74.8702.0", 26, 274, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.version + " " + QString::number(c.helpCode) + " " + QString::number(c.browserCode)).toStdString());
        registerVersion(helpKey, c.version);
        int32_t h = c.helpCode, b = c.browserCode;
        EXPECT_EQ(help.HHVerifyMinConfig(h, b), c.pass);
    }
    EXPECT_EQ(help.IEFriendlyName(), "unknown") << "code 274 left the browser version unknown";
    registerVersion(helpKey, "4.74.8702.0");
    // Read back as text, 4.74.8702.0 becomes "4.74.8702.00" and the browser's 5.0.2919.3800
    // becomes "5.00.2919.3800".
    EXPECT_EQ(help.HHVersion(), "4.74.8702.00");
    EXPECT_EQ(help.HHFriendlyName(), "1.3");
    EXPECT_EQ(help.IEVersion(), "5.00.2919.3800");
    EXPECT_EQ(help.IEFriendlyName(), "5.x (Windows 2000 RC2, build 5.00.2128)");
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST(HelpVersions, TextCompareAndFriendlyNames) {
    struct V { int a, b, c, d; const char* text; };
    const V versions[] = {
        {4, 74, 8702, 0, "4.74.8702.00"}, {4, 72, 0, 7290, "4.72.7290"}, {6, 4, 2, 0, "6.04.02.00"},
        {5, 0, 2919, 800, "5.00.2919.800"}, {1, 2, 3, 40000, "1.02.03.-25536"}, {1, 2, 32768, 3, "1.02.0003"}, {4, 72, 0, 5, "4.72.0005"},
    };
    for (const V& v : versions) {
        SCOPED_TRACE(v.text);
        EXPECT_EQ(platform::VersionText(v.a, v.b, v.c, v.d), v.text);
    }
    // The version is taken from the suffix after ".so."; a name without a suffix gives no value.
    EXPECT_EQ(*platform::LibraryVersionText("/usr/lib/libQt6Help.so.6.4.2"), "6.04.02.00");
    EXPECT_FALSE(platform::LibraryVersionText("/usr/lib/libQt6Help.so").has_value());

    struct C { const char* a; const char* b; int result; };
    // Parts are compared as numbers, so "4.9" < "4.10" and "4.74.8702.00" equals "4.74.8702".
    // "unknown" and "" compare below a real version.
    const C compares[] = {
        {"4.74.8702.00", "4.74.8702", 0}, {"10.0", "4.74", 1}, {"4.9", "4.10", -1},
        {"5.00.2919.3800", "5.00.2919.800", 1}, {"unknown", "4.72.7290", -1}, {"", "4.72.7290", -1},
    };
    for (const C& c : compares) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(help::CompareVersions(c.a, c.b), c.result);
    }
    // Codes map to minimum version texts, and an unlisted code such as 15 gives an empty text.
    EXPECT_EQ(help::HelpMinimum(19), "4.72.8164.0");
    EXPECT_EQ(help::BrowserMinimum(270), "5.0.2717.2000");
    EXPECT_EQ(help::HelpMinimum(15), "");
    // Friendly names match the exact text, so "4.72.8164.00" is "1.1b" while "4.72.8164.0" is
    // "unknown".
    EXPECT_EQ(help::HelpFriendlyName("4.72.8164.00"), "1.1b");
    EXPECT_EQ(help::HelpFriendlyName("4.72.8164.0"), "unknown");
    EXPECT_EQ(help::BrowserFriendlyName("5.00.2014.2130"), "5.0");
}

TEST(HelpMembers, SetHelpFileWhatsThisAndDocking) {
    help::HTMLHelp h;
    // Code 1 is completed with the program folder, code 2 stays a bare name and code 3 gives
    // nothing.
    EXPECT_EQ(h.HHSetHelpFile(1), core::ProgramFolder() + "Library.qch");
    EXPECT_EQ(h.HHSetHelpFile(2), "Library.txt");
    EXPECT_EQ(h.HHSetHelpFile(3), "");
    QWidget w;
    h.HHInvokeWhatsThisHelp(&w);
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    // Leaving What's This mode keeps the mode from spilling into later tests in the same process;
    // in the second case below the room is 1280 − 1280 = 0, so the given 340 is used.
    QWhatsThis::leaveWhatsThisMode();

    // A 600-pixel window at the left of a 1280 screen: the pane is 680 wide, same top and height.
    EXPECT_EQ(help::DockedPaneRect(QRect(0, 40, 600, 480), QRect(0, 0, 1280, 1024), 340),
              QRect(600, 40, 680, 480));
    // A window reaching the screen's edge leaves no room: the type's own width.
    EXPECT_EQ(help::DockedPaneRect(QRect(0, 0, 1280, 480), QRect(0, 0, 1280, 1024), 340),
              QRect(1280, 0, 340, 480));
}

}  // namespace
