// The built help file through the real viewer: every topic the programs name resolves and
// renders, every link and anchor inside it resolves, the window types, the lookups and search.
#include "platform/helpview/helpview.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHelpEngine>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLineEdit>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <gtest/gtest.h>
#include <functional>

namespace {

// Tests the help viewer against the built help file named by PW_HELP_FILE. Most calls go through
// helpview::HtmlHelp, where a file argument of "file>type" picks a window type and "file::/name"
// picks a popup source; the call returns a window id, and 0 when it fails. The HelpFile fixture
// requires the file to exist. On tear down it closes every help window and waits for indexing to
// finish. Some tests read the help sources under PW_SOURCE_DIR directly and compare them with the
// rendered documents or with the program sources. The last test compiles a one-page file with
// qhelpgenerator to check that a rebuilt file is loaded again.
const QString kHelpFile = QStringLiteral(PW_HELP_FILE);

// Every topic named by the programs: the tutorial pages of both, the blank page, the help
// topics the wizard opens, the MP3 options dialog's topic and the start page.
QStringList NamedTopics() {
    QStringList topics;
    // Page1.htm through Page16.htm, then five more topics: 21 in all. The troubleshooting topic
    // keeps its fragment, so resolution must handle a "#" part.
    for (int n = 1; n <= 16; ++n) topics << QString("Page%1.htm").arg(n);
    topics << "Blank.htm" << "Connecting your player.htm"
           << "connection troubleshooting.htm#noDetect" << "mp3 encoding options.htm"
           << "index.htm";
    return topics;
}

class HelpFile : public ::testing::Test {
protected:
    // An assertion failure in SetUp stops the test body from running, so no test runs against a
    // missing file.
    void SetUp() override { ASSERT_TRUE(QFile::exists(kHelpFile)) << kHelpFile.toStdString(); }
    void TearDown() override {
        // HH_CLOSE_ALL takes no file, and std::monostate serves as its empty data.
        helpview::HtmlHelp(nullptr, QString(), helpview::HH_CLOSE_ALL, std::monostate{});
        // The index is written in the private cache, which goes with the test.
        helpview::WaitForIndexing();
        QApplication::processEvents();
    }
    testsupport::TempHome home;
};

TEST_F(HelpFile, EveryNamedTopicResolvesAndRendersText) {
    // Every topic in every window type: 21 topics times 3 types, each call reusing that type's
    // window.
    for (const QString& window : {QString("Main"), QString("Tutorial"), QString("Dialog")}) {
        for (const QString& topic : NamedTopics()) {
            SCOPED_TRACE((window + " " + topic).toStdString());
            const auto id = helpview::HtmlHelp(nullptr, kHelpFile + ">" + window,
                                               helpview::HH_DISPLAY_TOPIC, topic);
            ASSERT_NE(id, 0u);
            EXPECT_FALSE(helpview::WindowText(id).trimmed().isEmpty());
            // Strips the fragment, because the URL path carries none. For example, "connection
            // troubleshooting.htm#noDetect" becomes "connection troubleshooting.htm".
            const QString file = topic.section('#', 0, 0);
            EXPECT_TRUE(helpview::WindowUrl(id).path().endsWith("/" + file));
        }
    }
    // The blank page holds the product name only.
    const auto id = helpview::HtmlHelp(nullptr, kHelpFile + ">Tutorial", helpview::HH_DISPLAY_TOPIC,
                                       QString("Blank.htm"));
    // This call reuses the Tutorial window that the loop left open, now showing the blank page.
    EXPECT_EQ(helpview::WindowText(id).trimmed(), "Media Platterwise");
}

TEST_F(HelpFile, EveryLinkAndAnchorInsideResolves) {
    QHelpEngine* engine = helpview::Engine(kHelpFile);
    ASSERT_NE(engine, nullptr);
    // Pages come from the source folder rather than from the engine, so a page left out of the
    // built file fails ResolveTopic.
    const QStringList pages =
        QDir(QStringLiteral(PW_SOURCE_DIR "/assets/help")).entryList({"*.htm"}, QDir::Files);
    ASSERT_GE(pages.size(), 20);
    // Only double-quoted href attributes are captured.
    const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
    // Any script tag, http or https text, or javascript: anywhere in a page's raw text fails that
    // page.
    const QRegularExpression script(QStringLiteral("<script|https?:|javascript:"),
                                    QRegularExpression::CaseInsensitiveOption);
    int links = 0;
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        const QUrl pageUrl = helpview::ResolveTopic(kHelpFile, page);
        ASSERT_TRUE(pageUrl.isValid());
        const QString text = QString::fromUtf8(engine->fileData(pageUrl));
        ASSERT_FALSE(text.isEmpty());
        EXPECT_FALSE(script.match(text).hasMatch()) << "no scripts and no remote links";
        for (auto it = href.globalMatch(text); it.hasNext();) {
            const QString link = it.next().captured(1);
            SCOPED_TRACE(link.toStdString());
            ++links;
            // Resolved against the page's own URL, so relative and fragment-only links work.
            // "#top" on a.htm becomes a.htm with fragment top.
            const QUrl target = pageUrl.resolved(QUrl(link));
            // The file is looked up by path alone; the fragment is checked separately below.
            const QUrl found = engine->findFile(target.adjusted(QUrl::RemoveFragment));
            ASSERT_TRUE(found.isValid());
            if (!target.fragment().isEmpty()) {
                const QString targetText = QString::fromUtf8(engine->fileData(found));
                // The anchor counts as present if name="x" or id="x" appears anywhere in the
                // target's text.
                EXPECT_TRUE(targetText.contains("name=\"" + target.fragment() + "\"") ||
                            targetText.contains("id=\"" + target.fragment() + "\""));
            }
        }
    }
    // Together with the floor of 20 pages, this makes a glob or pattern that silently matches
    // nothing fail.
    EXPECT_GT(links, 30);
}

TEST_F(HelpFile, WindowTypesComeFromTheFile) {
    const auto types = helpview::WindowTypes(kHelpFile);
    QStringList names;
    // "+nav" marks a type with navigation. The expected list also fixes the order in which the
    // file defines the types.
    for (const auto& t : types) names << t.name + (t.navigation ? "+nav" : "");
    EXPECT_EQ(names, QStringList({"Main+nav", "Tutorial", "Dialog"}));

    // Main shows contents, index and search; the others the topic only.
    for (const auto& [command, tab] : {std::pair{helpview::HH_DISPLAY_TOC, "contents"},
                                       std::pair{helpview::HH_DISPLAY_INDEX, "index"},
                                       std::pair{helpview::HH_DISPLAY_SEARCH, "search"}}) {
        SCOPED_TRACE(tab);
        const auto id = helpview::HtmlHelp(nullptr, kHelpFile + ">Main", command,
                                           helpview::SearchQuery{});
        // The tab shown follows the command: contents, index or search.
        EXPECT_EQ(helpview::WindowTab(id), QString(tab));
        // Without a topic of its own the window shows the start page.
        EXPECT_TRUE(helpview::WindowUrl(id).path().endsWith("/index.htm"));
    }
    const auto tutorial = helpview::HtmlHelp(nullptr, kHelpFile + ">Tutorial",
                                             helpview::HH_DISPLAY_TOPIC, QString("Page1.htm"));
    // A type without navigation has no tab, so WindowTab gives an empty string.
    EXPECT_EQ(helpview::WindowTab(tutorial), "");
    EXPECT_EQ(helpview::Window(tutorial)->windowTitle(), "Media Platterwise Tutorial");
}

TEST_F(HelpFile, OneWindowPerTypeKeptUntilClosedAndIdsNeverReused) {
    const QString tutorial = kHelpFile + ">Tutorial";
    const auto first = helpview::HtmlHelp(nullptr, tutorial, helpview::HH_DISPLAY_TOPIC, QString("Page1.htm"));
    helpview::Window(first)->move(40, 50);
    // Compared against the position read back after the move, not against (40, 50), so the check
    // is about keeping the place.
    const QPoint placed = helpview::Window(first)->pos();
    const auto again = helpview::HtmlHelp(nullptr, tutorial, helpview::HH_DISPLAY_TOPIC, QString("Page2.htm"));
    // The same type gives back the same window and id.
    EXPECT_EQ(again, first);
    EXPECT_EQ(helpview::Window(first)->pos(), placed) << "a topic change keeps the place";
    EXPECT_TRUE(helpview::WindowUrl(first).path().endsWith("/Page2.htm"));
    const auto main = helpview::HtmlHelp(nullptr, kHelpFile + ">Main", helpview::HH_DISPLAY_TOPIC, QString("Page3.htm"));
    // A different type gets a window and id of its own.
    EXPECT_NE(main, first);

    // The user closes the pane: its id is gone at once, the other window stays.
    helpview::Window(first)->close();
    // The id stops being a window right after close, with no event processing in between.
    EXPECT_FALSE(helpview::IsWindow(first));
    EXPECT_TRUE(helpview::IsWindow(main));
    const auto reopened = helpview::HtmlHelp(nullptr, tutorial, helpview::HH_DISPLAY_TOPIC, QString("Page1.htm"));
    // The new id differs from both earlier ones, so a freed id is not handed out again.
    EXPECT_NE(reopened, first);
    EXPECT_NE(reopened, main);

    // Close all is synchronous.
    helpview::HtmlHelp(nullptr, QString(), helpview::HH_CLOSE_ALL, std::monostate{});
    EXPECT_FALSE(helpview::IsWindow(main));
    EXPECT_FALSE(helpview::IsWindow(reopened));
}

TEST_F(HelpFile, FailuresGiveZero) {
    struct Case { const char* name; QString file; QString topic; };
    const Case cases[] = {
        {"missing file", QDir::temp().filePath("no-such-help.qch"), "Page1.htm"},
        {"missing topic", kHelpFile, "Page99.htm"},
        {"type the file does not define", kHelpFile + ">Sidebar", "Page1.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(helpview::HtmlHelp(nullptr, c.file, helpview::HH_DISPLAY_TOPIC, c.topic), 0u);
    }
    // 0 is never a window id.
    EXPECT_FALSE(helpview::IsWindow(0));
}

TEST_F(HelpFile, ContextNumbersKeywordsAndLinks) {
    struct Case { const char* name; int command; helpview::Data data; const char* page; };
    // Context numbers map to topics through the file: 105 to Page5.htm and 201 to a topic whose
    // name has blanks. A keyword string is a ";"-separated list, and when the first entry finds
    // nothing the second is tried. With no match, the second Lookup field names the topic shown.
    const Case cases[] = {
        {"context number", helpview::HH_HELP_CONTEXT, uint32_t(105), "Page5.htm"},
        {"context number of a topic with blanks", helpview::HH_HELP_CONTEXT, uint32_t(201), "Connecting your player.htm"},
        {"keyword", helpview::HH_KEYWORD_LOOKUP, helpview::Lookup{"flip", {}, {}, {}, "Main"}, "Page5.htm"},
        {"second keyword found", helpview::HH_KEYWORD_LOOKUP, helpview::Lookup{"nothing such; ID3 tag", {}, {}, {}, "Main"}, "mp3 encoding options.htm"},
        {"associative link", helpview::HH_ALINK_LOOKUP, helpview::Lookup{"troubleshooting", {}, {}, {}, "Main"}, "connection troubleshooting.htm"},
        {"no match shows the default", helpview::HH_KEYWORD_LOOKUP, helpview::Lookup{"zzz", "Page8.htm", "not shown", "t", "Main"}, "Page8.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto id = helpview::HtmlHelp(nullptr, kHelpFile + ">Main", c.command, c.data);
        ASSERT_NE(id, 0u);
        EXPECT_TRUE(helpview::WindowUrl(id).path().endsWith("/" + QString(c.page)));
    }

    QStringList boxes;
    // The handler records each message box as "title: text" instead of showing it.
    helpview::SetMessageHandler([&](const QString& text, const QString& title) { boxes << title + ": " + text; });
    EXPECT_EQ(helpview::HtmlHelp(nullptr, kHelpFile, helpview::HH_ALINK_LOOKUP,
                                 helpview::Lookup{"zzz", {}, "Nothing found.", "Lookup", {}}), 0u);
    // This lookup has no message text, so it shows no box; only the first lookup adds one. Both
    // return 0.
    EXPECT_EQ(helpview::HtmlHelp(nullptr, kHelpFile, helpview::HH_KEYWORD_LOOKUP,
                                 helpview::Lookup{"zzz", {}, {}, {}, {}}), 0u);
    // Reset before the check, so no later test reports into this test's local list.
    helpview::SetMessageHandler(nullptr);
    EXPECT_EQ(boxes, QStringList{"Lookup: Nothing found."});
}

TEST_F(HelpFile, SearchFindsFlip) {
    QHelpEngine* engine = helpview::Engine(kHelpFile);
    ASSERT_NE(engine, nullptr);
    QHelpSearchEngine* search = engine->searchEngine();
    // The spy exists before reindexing starts, so the finished signal cannot be missed.
    QSignalSpy indexed(search, &QHelpSearchEngine::indexingFinished);
    search->reindexDocumentation();
    ASSERT_TRUE(indexed.wait(20000));
    QSignalSpy searched(search, &QHelpSearchEngine::searchingFinished);
    search->search("flip");
    ASSERT_TRUE(searched.wait(20000));
    QStringList found;
    // Every result, from 0 to the full count, reduced to file names.
    for (const auto& r : search->searchResults(0, search->searchResultCount())) found << r.url().fileName();
    EXPECT_TRUE(found.contains("Page5.htm")) << found.join(", ").toStdString();
    EXPECT_TRUE(found.contains("Recording your music.htm")) << found.join(", ").toStdString();
}

// The search widgets belong to the engine and outlive each window: closed the normal way, the
// first window must not leave the next one's Search tab empty.
TEST_F(HelpFile, SearchWorksInEveryLaterWindow) {
    QHelpSearchEngine* search = helpview::Engine(kHelpFile)->searchEngine();
    // The index first: a window schedules its indexing for later, and a search before it ends
    // finds nothing, whatever the window shows.
    QSignalSpy indexed(search, &QHelpSearchEngine::indexingFinished);
    search->reindexDocumentation();
    ASSERT_TRUE(indexed.wait(20000));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const auto id = helpview::HtmlHelp(nullptr, kHelpFile + ">Main", helpview::HH_DISPLAY_SEARCH,
                                           helpview::SearchQuery{});
        QWidget* window = helpview::Window(id);
        ASSERT_NE(window, nullptr);
        window->show();
        QApplication::processEvents();
        ASSERT_EQ(helpview::WindowTab(id), "search");
        EXPECT_TRUE(search->queryWidget()->isVisible());
        EXPECT_TRUE(search->resultWidget()->isVisible());
        // The engine's query widget now sits inside this window. It moves into each new window,
        // which is what the second round tests.
        EXPECT_TRUE(window->isAncestorOf(search->queryWidget()));
        // The query waits while the index is built.
        QElapsedTimer t;
        t.start();
        while (!search->queryWidget()->isEnabled() && t.elapsed() < 20000) QTest::qWait(20);
        ASSERT_TRUE(search->queryWidget()->isEnabled());
        auto* input = search->queryWidget()->findChild<QLineEdit*>();
        ASSERT_NE(input, nullptr);
        input->setText("flip");
        QSignalSpy searched(search, &QHelpSearchEngine::searchingFinished);
        QTest::keyClick(input, Qt::Key_Return);
        ASSERT_TRUE(searched.wait(20000));
        EXPECT_GE(search->searchResultCount(), 2);
        window->close();  // the close box, as the user closes it
        // Deferred deletes are delivered so the first window is really destroyed before round two
        // opens another.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

// Opening the Search tab, by the search command or by the tab itself, leaves the keyboard in the
// query box, also when the box waited for the index first.
TEST_F(HelpFile, TheSearchTabPutsTheKeyboardInTheQueryBox) {
    QHelpSearchEngine* search = helpview::Engine(kHelpFile)->searchEngine();
    for (const bool byCommand : {true, false}) {
        SCOPED_TRACE(byCommand ? "search command" : "tab clicked");
        const auto id = helpview::HtmlHelp(nullptr, kHelpFile + ">Main",
                                           byCommand ? helpview::HH_DISPLAY_SEARCH : helpview::HH_DISPLAY_TOC,
                                           byCommand ? helpview::Data(helpview::SearchQuery{}) : helpview::Data());
        QWidget* window = helpview::Window(id);
        ASSERT_NE(window, nullptr);
        window->show();
        window->activateWindow();
        QApplication::processEvents();
        auto* tabs = window->findChild<QTabWidget*>("helpTabs");
        ASSERT_NE(tabs, nullptr);
        if (!byCommand) {
            // Tab 2 is the third tab, search. The focus starts on the tab bar, so the check below
            // shows that focus moves into the box.
            tabs->tabBar()->setFocus();
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier,
                              tabs->tabBar()->tabRect(2).center());
        }
        ASSERT_EQ(helpview::WindowTab(id), "search");
        // The box waits, disabled, while the index is built on first use.
        QTest::qWait(50);
        helpview::WaitForIndexing();
        QApplication::processEvents();
        ASSERT_TRUE(search->queryWidget()->isEnabled());
        auto* input = search->queryWidget()->findChild<QLineEdit*>();
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(window->focusWidget(), input)
            << (window->focusWidget() ? window->focusWidget()->metaObject()->className() : "none");
        // Typed at once, the words go into the box.
        QTest::keyClicks(window->focusWidget(), "flip");
        EXPECT_EQ(input->text(), "flip");
        input->clear();
        // Closed and deleted between rounds, so the second round gets a new window.
        helpview::HtmlHelp(nullptr, QString(), helpview::HH_CLOSE_ALL, std::monostate{});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

// A message a topic quotes is the program's own text, word for word: the sources hold it (string
// literals joined as the compiler joins them).
TEST(HelpTopics, EveryQuotedMessageIsTheProgramsExactText) {
    QString sources;
    // Removes a closing quote, whitespace, an optional ")", an optional "+" and an optional
    // "QStringLiteral(" up to the next opening quote. "\"ab\" \"cd\"" becomes "\"abcd\"", and
    // QStringLiteral("a") + QStringLiteral("b") becomes QStringLiteral("ab"). Escaped quotes are
    // then unescaped.
    const QRegularExpression joint(QStringLiteral("\"\\s*(?:\\)\\s*)?(?:\\+\\s*)?(?:QStringLiteral\\(\\s*)?\""));
    for (const char* folder : {"src", "tools"}) {
        QDirIterator it(QStringLiteral(PW_SOURCE_DIR "/") + folder, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            sources += QString::fromUtf8(f.readAll()).replace(joint, QString()).replace("\\\"", "\"");
        }
    }
    const QRegularExpression message(QStringLiteral("<span class=\"message\">(.*?)</span>"),
                                     QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    int quoted = 0;
    const QStringList topics = QDir(QStringLiteral(PW_SOURCE_DIR "/assets/help")).entryList({"*.htm"}, QDir::Files);
    for (const QString& topic : topics) {
        QFile f(QStringLiteral(PW_SOURCE_DIR "/assets/help/") + topic);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = message.globalMatch(text); it.hasNext();) {
            QString quote = it.next().captured(1);
            quote.remove(tag);
            quote.replace("&quot;", "\"").replace("&#39;", "'").replace("&lt;", "<").replace("&gt;", ">");
            // "&amp;" is decoded last, so "&amp;lt;" ends as "&lt;" and not as "<". The quote is
            // then simplified, collapsing its line breaks and runs of spaces into single spaces.
            quote.replace("&amp;", "&");
            quote = quote.simplified();
            ++quoted;
            EXPECT_TRUE(sources.contains(quote)) << topic.toStdString() << ": " << quote.toStdString();
        }
    }
    // The floor makes a pattern that matches nothing fail.
    EXPECT_GT(quoted, 60);
}

// The rendered document of a help window.
QTextDocument* Rendered(helpview::WindowId id) {
    QWidget* w = helpview::Window(id);
    auto* browser = w ? w->findChild<QTextBrowser*>("helpBrowser") : nullptr;
    // Null when the window is gone or has no child named helpBrowser.
    return browser ? browser->document() : nullptr;
}

// Each text in turn, in document order, drawn throughout as `styled` says: the first such place
// after the one found for the text before. The words may also show plainly in between (a control
// named in a sentence), so a place that is not styled is passed over; false when none is.
bool StyledInOrder(QTextDocument* doc, const QStringList& texts,
                   const std::function<bool(const QTextCharFormat&)>& styled, QString* missing) {
    // The search starts at the document start. After each match it resumes from that match's
    // cursor, so the next text is found after it.
    QTextCursor from(doc);
    for (const QString& text : texts) {
        bool found = false;
        for (QTextCursor at = doc->find(text, from); !at.isNull(); at = doc->find(text, at)) {
            bool all = true;
            QTextCursor c(doc);
            // charFormat gives the format of the character before the cursor, so positions start+1
            // through end cover each character of the match. A match over 10..12 checks 11 and 12,
            // that is, the characters at 10 and 11.
            for (int pos = at.selectionStart() + 1; pos <= at.selectionEnd() && all; ++pos) {
                c.setPosition(pos);
                all = styled(c.charFormat());
            }
            if (all) {
                from = at;
                found = true;
                break;
            }
        }
        if (!found) {
            *missing = text;
            return false;
        }
    }
    return true;
}

// The plain texts of every element of that class in a topic's source.
QStringList ClassTexts(const QString& source, const QString& element, const QString& cls) {
    // element and cls go into the pattern unescaped, and callers pass plain words. Each match's
    // inner HTML is turned into simplified plain text so it can be searched for in the rendered
    // document.
    const QRegularExpression pattern(
        QStringLiteral("<%1 class=\"%2\">(.*?)</%1>").arg(element, cls),
        QRegularExpression::DotMatchesEverythingOption);
    QStringList out;
    for (auto it = pattern.globalMatch(source); it.hasNext();)
        out << QTextDocumentFragment::fromHtml(it.next().captured(1)).toPlainText().simplified();
    return out;
}

// Every topic shows in the help's own style in the help window and in the tutorial pane: the
// headings, the body text, the controls, the messages and the notes as the sheet draws them.
TEST_F(HelpFile, EveryTopicIsDrawnWithTheHelpStyleSheet) {
    struct Heading { int level; std::string color; qreal points; };
    const Heading headings[] = {{1, "#1f3f74", 14}, {2, "#1f3f74", 11}, {3, "#1f3f74", 10}};
    const QString folder = QStringLiteral(PW_SOURCE_DIR "/assets/help/");
    const QStringList topics = QDir(folder).entryList({"*.htm"}, QDir::Files);
    int notes = 0;
    for (const QString& window : {QString("Main"), QString("Tutorial")}) {
        for (const QString& topic : topics) {
            SCOPED_TRACE((window + " " + topic).toStdString());
            QFile f(folder + topic);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(f.readAll());
            const auto id = helpview::HtmlHelp(nullptr, kHelpFile + ">" + window,
                                               helpview::HH_DISPLAY_TOPIC, topic);
            QTextDocument* doc = Rendered(id);
            ASSERT_NE(doc, nullptr);

            // Paragraphs of class "next" are known by their simplified text and are expected in
            // green.
            const QStringList nexts = ClassTexts(source, "p", "next");
            bool titled = false;
            for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
                if (block.text().trimmed().isEmpty()) continue;
                const int level = block.blockFormat().headingLevel();
                SCOPED_TRACE(block.text().toStdString());
                if (level == 0) {
                    // Plain body text in the sheet's ink; the way on in its green.
                    const std::string ink = nexts.contains(block.text().simplified()) ? "#1f5f1f" : "#1a1a1a";
                    for (auto it = block.begin(); !it.atEnd(); ++it) {
                        const QTextCharFormat f = it.fragment().charFormat();
                        // Whitespace, links, italic and bold fragments are skipped, since those
                        // carry their own styles and are checked below.
                        if (it.fragment().text().trimmed().isEmpty() || f.isAnchor() || f.fontItalic() ||
                            f.fontWeight() == QFont::Bold)
                            continue;
                        EXPECT_EQ(f.foreground().color().name().toStdString(), ink) << it.fragment().text().toStdString();
                    }
                    continue;
                }
                titled |= level == 1;
                // A heading's words in its colour and size (a message quoted in it keeps its own ink).
                for (const Heading& h : headings)
                    for (auto it = block.begin(); h.level == level && !it.atEnd(); ++it) {
                        const QTextCharFormat f = it.fragment().charFormat();
                        if (it.fragment().text().trimmed().isEmpty()) continue;
                        EXPECT_EQ(f.fontPointSize(), h.points);
                        EXPECT_EQ(f.fontWeight(), QFont::Bold);
                        // An italic fragment in a heading is a quoted message. It keeps its own
                        // ink but still has the heading's size and weight.
                        if (!f.fontItalic()) {
                            EXPECT_EQ(f.foreground().color().name().toStdString(), h.color);
                        }
                    }
            }
            EXPECT_TRUE(titled) << "a topic opens with its title";

            QString missing;
            EXPECT_TRUE(StyledInOrder(doc, ClassTexts(source, "span", "control"),
                                      [](const QTextCharFormat& f) { return f.fontWeight() == QFont::Bold; },
                                      &missing))
                << "control not bold: " << missing.toStdString();
            EXPECT_TRUE(StyledInOrder(doc, ClassTexts(source, "span", "message"),
                                      [](const QTextCharFormat& f) {
                                          return f.fontItalic() && f.foreground().color().name() == "#5a2a00";
                                      },
                                      &missing))
                << "message not in its style: " << missing.toStdString();
            // A note sits in a framed, tinted box.
            for (const QString& note : ClassTexts(source, "td", "note")) {
                ++notes;
                // Found by the note's first 30 characters, or all of it if the note is shorter.
                const QTextCursor found = doc->find(note.left(30));
                ASSERT_FALSE(found.isNull()) << note.toStdString();
                QTextTable* box = found.currentTable();
                ASSERT_NE(box, nullptr) << "a note is drawn in a box";
                // The format of the table cell holding the found text.
                const QTextTableCellFormat cell = box->cellAt(found).format().toTableCellFormat();
                EXPECT_EQ(cell.background().color().name().toStdString(), "#eef3fb");
                EXPECT_EQ(cell.topBorder(), 1);
                EXPECT_EQ(cell.leftBorderBrush().color().name().toStdString(), "#b8c9e6");
                EXPECT_EQ(cell.leftBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
            }
        }
    }
    // Notes are counted over both window types together.
    EXPECT_GT(notes, 0);
}

TEST_F(HelpFile, TextPopupFromTheFileAndLiteral) {
    helpview::Popup p;
    p.topic = 2;
    p.position = QPoint(100, 120);
    // Face, size, character set, then style words. This one asks for bold and italic, and the
    // trailing blank is allowed.
    p.font = "Arial, 10, ascii, Bold Italic ";
    const auto id = helpview::HtmlHelp(nullptr, kHelpFile + "::/popups.txt",
                                       helpview::HH_DISPLAY_TEXT_POPUP, p);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(helpview::PopupText(), "Click Help on any page to read about that page.");
    QWidget* popup = helpview::PopupWindow();
    EXPECT_TRUE(popup->font().bold());
    EXPECT_TRUE(popup->font().italic());
    EXPECT_FALSE(popup->font().underline());
    EXPECT_EQ(popup->pos(), QPoint(100, 120));
    // A key closes it.
    QTest::keyClick(popup, Qt::Key_A);
    // After the events run, the popup's text is empty and its id no longer names a window.
    QApplication::processEvents();
    EXPECT_EQ(helpview::PopupText(), "");
    EXPECT_FALSE(helpview::IsWindow(id));

    // Colours 0x00BBGGRR; equal colours mean the tooltip palette.
    p = {};
    p.text = "literal";
    p.textColor = 0x000000FF;  // red
    p.backColor = 0x00FF0000;  // blue
    helpview::HtmlHelp(nullptr, QString(), helpview::HH_DISPLAY_TEXT_POPUP, p);
    EXPECT_EQ(helpview::PopupWindow()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(helpview::PopupWindow()->palette().color(QPalette::Window), QColor(0, 0, 255));
    p.textColor = p.backColor = 0;
    helpview::HtmlHelp(nullptr, QString(), helpview::HH_DISPLAY_TEXT_POPUP, p);
    // Equal colours, both 0, do not give a black background.
    EXPECT_NE(helpview::PopupWindow()->palette().color(QPalette::Window), QColor(0, 0, 0));
    // A missing topic shows nothing.
    p = {};
    // Topic 9 is not in popups.txt.
    p.topic = 9;
    EXPECT_EQ(helpview::HtmlHelp(nullptr, kHelpFile + "::/popups.txt",
                                 helpview::HH_DISPLAY_TEXT_POPUP, p), 0u);
}

TEST(PopupText, TopicBlocksAndFontText) {
    // Lines after ".topic N" up to the next ".topic", joined with "\n", with the CRLF endings and
    // the trailing break dropped. Topic 2 is not matched by ".topic 20".
    const QString file = ".topic 1\r\nfirst line\r\nsecond line\r\n.topic 20\r\ntwenty\r\n";
    EXPECT_EQ(helpview::PopupTopicText(file, 1), "first line\nsecond line");
    EXPECT_EQ(helpview::PopupTopicText(file, 20), "twenty");
    EXPECT_EQ(helpview::PopupTopicText(file, 2), "");

    const auto f = helpview::ParsePopupFont("Verdana, 12, ascii, Bold Underline");
    EXPECT_EQ(f.face, "Verdana");
    EXPECT_EQ(f.pointSize, 12);
    EXPECT_TRUE(f.bold);
    EXPECT_FALSE(f.italic);
    EXPECT_TRUE(f.underline);
}

}  // namespace

namespace {

// A help file of one topic whose text is `word`, compiled into `qch`.
bool BuildHelpFile(const QString& folder, const QString& qch, const QString& word) {
    // Writes one page and a project file naming a namespace, a virtual folder, one contents entry
    // and the page, then runs qhelpgenerator on them. False if a file cannot be opened, if the run
    // takes longer than 30 seconds, or if it exits non-zero.
    QFile page(folder + "/a.htm");
    if (!page.open(QIODevice::WriteOnly)) return false;
    page.write(("<html><body><p>" + word + "</p></body></html>").toUtf8());
    page.close();
    QFile project(folder + "/a.qhp");
    if (!project.open(QIODevice::WriteOnly)) return false;
    project.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><QtHelpProject version=\"1.0\">"
                  "<namespace>example.rebuilt</namespace><virtualFolder>doc</virtualFolder>"
                  "<filterSection><toc><section title=\"A\" ref=\"a.htm\"/></toc>"
                  "<files><file>a.htm</file></files></filterSection></QtHelpProject>");
    project.close();
    QProcess generator;
    generator.start(QStringLiteral(PW_QHELPGENERATOR), {folder + "/a.qhp", "-o", qch, "-s"});
    return generator.waitForFinished(30000) && generator.exitCode() == 0;
}

TEST_F(HelpFile, ARebuiltFileIsRegisteredAgain) {
    const QString qch = home.File("a.qch");
    ASSERT_TRUE(BuildHelpFile(home.Path(), qch, "first"));
    auto id = helpview::HtmlHelp(nullptr, qch, helpview::HH_DISPLAY_TOPIC, QString("a.htm"));
    ASSERT_NE(id, 0u);
    EXPECT_EQ(helpview::WindowText(id).trimmed(), "first");

    // The same path and namespace are reused with a new text, so the second display must show the
    // rebuilt file's text, not what was registered from the first.
    QFile::remove(qch);
    ASSERT_TRUE(BuildHelpFile(home.Path(), qch, "second, longer"));
    id = helpview::HtmlHelp(nullptr, qch, helpview::HH_DISPLAY_TOPIC, QString("a.htm"));
    ASSERT_NE(id, 0u);
    EXPECT_EQ(helpview::WindowText(id).trimmed(), "second, longer");
}

}  // namespace
