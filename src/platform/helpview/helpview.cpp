/*
 * Keeps one Qt help engine per .qch file, keyed by canonical path, and builds help windows (one
 * per window type) plus a single text popup, all driven through HtmlHelp. HtmlHelp splits the file
 * argument and gets or builds the engine entry through Entry. Entry registers the file in a
 * per-user collection under the cache folder and reads windows.ini. ShowWindow and ShowTopic then
 * show a window, and HtmlHelp returns its id. Windows and popups take ids from one shared counter,
 * and windows live in a static map of guarded pointers that each window erases itself from.
 * Windows hold a reference to their engine entry, so an entry is dropped only after its windows
 * are deleted and its model threads are waited for; Cleanup does this for all entries when the
 * application object goes.
 */
#include "platform/helpview/helpview.h"

#include <QApplication>
#include <QColor>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QHelpContentModel>
#include <QHelpIndexModel>
#include <QDir>
#include <QFileInfo>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSplitter>
#include <QStandardPaths>
#include <QStringList>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>
#include <map>
#include <memory>

namespace helpview {

namespace {

// The folder the help project files its topics under (virtualFolder of the .qhp).
const QString kVirtualFolder = QStringLiteral("doc");
// Name of the window-type file, looked up inside the help file's topic folder by ReadWindowTypes.
const QString kWindowsIni = QStringLiteral("windows.ini");

// When set, receives a failed lookup's message instead of a message box; empty by default.
MessageHandler messageHandler;

// ------------------------------------------------------------------ engines

struct EngineEntry {
    // Owned here; HelpBrowser keeps a raw pointer to it, so the entry must outlive its windows.
    std::unique_ptr<QHelpEngine> engine;
    // Namespace read from the .qch; it is the host part of every qthelp URL built for this file.
    QString nameSpace;
    // Types in the order their sections first appear in windows.ini; [Defaults] is never among
    // them.
    QList<WindowType> types;
    // From [Defaults] Window= and Home=: the type used when the caller names none, and the topic
    // shown in a window that has no page yet.
    QString defaultType;
    QString home;
    // The full-text index is brought up to date when search is first wanted, not at start-up.
    bool reindex = false;
    // Set by the first PrepareSearch, so indexing is started at most once per entry; a rebuilt
    // file gets a fresh entry and starts again.
    bool indexChecked = false;
    // Shared, so the indexingFinished lambda can hold only a weak reference; WaitForIndexing reads
    // it.
    std::shared_ptr<bool> indexing;  // set while the index is being built
    // Compared by Entry with the file on disk; any difference retires this entry.
    QString stamp;                   // size and time of the file as registered
};

// Starts indexing the help file the first time its search is used (again after it changed).
void PrepareSearch(EngineEntry& entry) {
    if (entry.indexChecked) return;
    entry.indexChecked = true;
    QHelpSearchEngine* search = entry.engine->searchEngine();
    entry.indexing = std::make_shared<bool>(true);
    // The connection lives as long as the search engine, so it holds a weak pointer and clears
    // nothing once the entry's flag is gone.
    std::weak_ptr<bool> flag = entry.indexing;
    QObject::connect(search, &QHelpSearchEngine::indexingFinished, search, [flag] {
        if (auto f = flag.lock()) *f = false;
    });
    // A file registered afresh forces a full reindex, since its old index no longer matches its
    // contents; otherwise indexing is only scheduled.
    if (entry.reindex) search->reindexDocumentation();
    else search->scheduleIndexDocumentation();
}

// Keyed by canonical path, so different spellings of one file share one engine.
std::map<QString, EngineEntry>& Engines() {
    static std::map<QString, EngineEntry> engines;
    return engines;
}

// Size and modification time in ms joined by '/', e.g. a 20480-byte file gives "20480/" followed
// by the time; a change in either marks the file as rebuilt.
QString Stamp(const QFileInfo& info) {
    return QString::number(info.size()) + "/" +
           QString::number(info.lastModified().toMSecsSinceEpoch());
}

// Base name plus the first 12 hex digits of the SHA-1 of the path, so two files with one name in
// different folders get distinct collections.
QString CollectionPath(const QString& qch) {
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/help";
    // mkpath also succeeds on an existing folder, so this runs on every call.
    QDir().mkpath(dir);
    const QByteArray hash =
        QCryptographicHash::hash(qch.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return dir + "/" + QFileInfo(qch).completeBaseName() + "-" + QString::fromLatin1(hash) +
           ".qhc";
}

// A file of the help file's topic folder.
QUrl FileUrl(const EngineEntry& entry, const QString& name) {
    QUrl url;
    url.setScheme("qthelp");
    url.setHost(entry.nameSpace);
    url.setPath("/" + kVirtualFolder + "/" + name);
    return url;
}

// Waits (up to ten seconds) until the engine's contents and index are built: they are built on
// threads of their own that read the collection.
void WaitForModels(QHelpEngine& engine) {
    // Polls every millisecond without running the event loop; after 10 s it returns even if
    // building goes on.
    QElapsedTimer waited;
    waited.start();
    while ((engine.contentModel()->isCreatingContents() || engine.indexModel()->isCreatingIndex()) &&
           waited.elapsed() < 10000)
        QThread::msleep(1);
}

// windows.ini: [Defaults] Window=, Home=; one section per window type with Title, Width,
// Height and Navigation (1/0). A "Tutorial" window shows without taking the focus.
void ReadWindowTypes(EngineEntry& entry) {
    // A missing windows.ini gives empty data, so the entry ends with no types, no default type and
    // no home.
    const QByteArray data = entry.engine->fileData(FileUrl(entry, kWindowsIni));
    QString section;
    std::map<QString, std::map<QString, QString>> sections;
    QStringList order;
    for (QString line : QString::fromUtf8(data).split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            // Section names keep their case; a repeated section merges its keys into the first and
            // keeps its first place.
            section = line.mid(1, line.size() - 2).trimmed();
            if (!order.contains(section)) order << section;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Keys are lowercased so lookups ignore case; a line with no '=' or starting with '=' is
        // skipped, a later duplicate key wins, and keys before any section go under "", which is
        // never in order.
        if (eq > 0) sections[section][line.left(eq).trimmed().toLower()] = line.mid(eq + 1).trimmed();
    }
    for (const QString& name : order) {
        const auto& keys = sections[name];
        auto get = [&](const char* key, const QString& fallback = {}) {
            const auto it = keys.find(QString::fromLatin1(key));
            return it == keys.end() ? fallback : it->second;
        };
        if (name.compare("Defaults", Qt::CaseInsensitive) == 0) {
            entry.defaultType = get("window");
            entry.home = get("home");
            continue;
        }
        WindowType t;
        t.name = name;
        t.title = get("title", name);
        // Missing width or height gives 640 by 480; a non-number reads as 0, and HelpWindow then
        // uses 640 by 480 because the size is empty.
        t.size = QSize(get("width", "640").toInt(), get("height", "480").toInt());
        // Only the exact value "1" turns navigation on.
        t.navigation = get("navigation", "0") == "1";
        entry.types << t;
    }
}

// Declared ahead because Entry needs them, while their bodies need the window classes defined
// below.
void Cleanup();
void DropEngine(EngineEntry& entry);

// An engine goes only once its background work is over: the contents and index are built on
// threads of their own that still read the collection.
void RetireEngine(EngineEntry& entry) {
    QHelpEngine& engine = *entry.engine;
    engine.searchEngine()->cancelIndexing();
    WaitForModels(engine);
}

// Returns the live entry for a file, building it when absent or stale; nullptr when the path is no
// file, has no namespace, or the collection cannot be opened or the file registered. std::map
// nodes do not move, so the pointer lasts until the entry is replaced.
EngineEntry* Entry(const QString& qchPath) {
    static const bool cleanupInstalled = [] {
        // Windows and engines go before the application object does.
        qAddPostRoutine(Cleanup);
        return true;
    }();
    Q_UNUSED(cleanupInstalled);
    const QFileInfo info(qchPath);
    if (!info.isFile()) return nullptr;
    const QString path = info.canonicalFilePath();
    auto& engines = Engines();
    const auto found = engines.find(path);
    if (found != engines.end()) {
        // Reused only while its collection file still exists and the stamp is unchanged.
        if (QFileInfo::exists(found->second.engine->collectionFile()) &&
            found->second.stamp == Stamp(info))
            return &found->second;
        // The file was rebuilt, or the cache cleared under us: the windows on the old engine
        // go, and the file is registered afresh.
        DropEngine(found->second);
        // Windows are deleted before the engine is retired, since they reference the entry and
        // borrow its widgets.
        RetireEngine(found->second);
        engines.erase(found);
    }

    // Empty when the file is not a readable help file.
    const QString nameSpace = QHelpEngineCore::namespaceName(path);
    if (nameSpace.isEmpty()) return nullptr;
    EngineEntry entry;
    entry.nameSpace = nameSpace;
    entry.engine = std::make_unique<QHelpEngine>(CollectionPath(path));
    QHelpEngine& engine = *entry.engine;
    engine.setReadOnly(false);  // the per-user collection is written (registration, index)
    if (!engine.setupData()) {
        qWarning("help: cannot open the collection for %s: %s", qPrintable(path), qPrintable(engine.error()));
        return nullptr;
    }
    // Register the file, and register it again when it was rebuilt since.
    const QString stampKey = "stamp/" + nameSpace;
    // The stamp is also stored in the collection under "stamp/<namespace>", so a rebuild is
    // noticed across runs as well as within one.
    const bool registered = engine.registeredDocumentations().contains(nameSpace);
    // Changed when not registered, registered from another path, or stamped differently; any of
    // these re-registers the file and later forces a full reindex.
    const bool changed = !registered || engine.documentationFileName(nameSpace) != path ||
                         engine.customValue(stampKey).toString() != Stamp(info);
    if (changed) {
        if (registered) engine.unregisterDocumentation(nameSpace);
        if (!engine.registerDocumentation(path)) {
            qWarning("help: cannot register %s: %s", qPrintable(path), qPrintable(engine.error()));
            return nullptr;
        }
        engine.setCustomValue(stampKey, Stamp(info));
    }
    // Runs after registration, so fileData can find windows.ini.
    ReadWindowTypes(entry);
    entry.reindex = changed;
    entry.stamp = Stamp(info);
    // The contents and the index are read on threads of their own; a small file takes
    // milliseconds. Waiting here leaves no thread behind that reads the collection late.
    QCoreApplication::processEvents();
    WaitForModels(engine);
    // Cannot collide: a stale entry for this path was erased above.
    auto [it, inserted] = engines.emplace(path, std::move(entry));
    return &it->second;
}

QUrl TopicUrl(const EngineEntry& entry, const QString& topic) {
    QString name = topic.trimmed();
    if (name.startsWith('/')) name.remove(0, 1);
    QString fragment;
    const qsizetype hash = name.indexOf('#');
    if (hash >= 0) {
        fragment = name.mid(hash + 1);
        name = name.left(hash);
    }
    if (name.isEmpty()) return {};
    QUrl found = entry.engine->findFile(FileUrl(entry, name));
    if (!found.isValid() || entry.engine->fileData(found).isEmpty()) return {};
    if (!fragment.isEmpty()) found.setFragment(fragment);
    return found;
}

// ------------------------------------------------------------------ windows

class HelpBrowser : public QTextBrowser {
public:
    HelpBrowser(QHelpEngine* engine, QWidget* parent) : QTextBrowser(parent), engine_(engine) {
        // openLinks stays on so clicked qthelp links load in place; external links are not handed
        // to the desktop.
        setOpenExternalLinks(false);
        setOpenLinks(true);
    }
    QVariant loadResource(int type, const QUrl& name) override {
        if (name.scheme() == QLatin1String("qthelp")) {
            QUrl file = name;
            // Every resource, pages and images alike, comes from the engine; the stored file has
            // no fragment, so it is dropped.
            file.setFragment(QString());
            return engine_->fileData(file);
        }
        // Nothing outside the help file is ever loaded.
        Q_UNUSED(type);
        return {};
    }

private:
    // Not owned; the engine belongs to the entry.
    QHelpEngine* engine_;
};

class HelpWindow;
// Guarded pointers: a deleted window reads as null here instead of dangling.
std::map<WindowId, QPointer<HelpWindow>>& Windows() {
    static std::map<WindowId, QPointer<HelpWindow>> windows;
    return windows;
}
// Shared by windows and popups; it starts at 1 because 0 means failure.
WindowId nextId = 1;

class HelpWindow : public QWidget {
public:
    // Deleted on close; builds either a browser alone or, for a navigation type, a splitter with
    // tabs holding the engine's contents, index and search widgets.
    HelpWindow(EngineEntry& entry, const WindowType& type, WindowId id)
        : entry_(entry), type_(type), id_(id) {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(type.title);
        setObjectName("helpWindow_" + type.name);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        browser_ = new HelpBrowser(entry.engine.get(), this);
        browser_->setObjectName("helpBrowser");
        QHelpEngine* engine = entry.engine.get();
        if (type.navigation) {
            auto* splitter = new QSplitter(this);
            tabs_ = new QTabWidget(splitter);
            tabs_->setObjectName("helpTabs");
            // The engine hands out the same widgets each time, so a new window takes them over
            // from any earlier one when addTab reparents them.
            QHelpContentWidget* contents = engine->contentWidget();
            QHelpIndexWidget* index = engine->indexWidget();
            auto* search = new QWidget;
            auto* sl = new QVBoxLayout(search);
            QHelpSearchEngine* se = engine->searchEngine();
            sl->addWidget(se->queryWidget());
            sl->addWidget(se->resultWidget(), 1);
            // An earlier window hid them as it closed; a layout shows no widget hidden by hand.
            se->queryWidget()->show();
            se->resultWidget()->show();
            // Kept so the destructor can give them back before this window's children are deleted.
            borrowed_ = {contents, index, se->queryWidget(), se->resultWidget()};
            tabs_->addTab(contents, QStringLiteral("Contents"));
            tabs_->addTab(index, QStringLiteral("Index"));
            tabs_->addTab(search, QStringLiteral("Search"));
            splitter->addWidget(browser_);
            splitter->setStretchFactor(1, 1);
            layout->addWidget(splitter);
            connect(contents, &QHelpContentWidget::linkActivated, this, &HelpWindow::Open);
            connect(index, &QHelpIndexWidget::documentActivated, this,
                    [this](const QHelpLink& link, const QString&) { Open(link.url); });
            connect(index, &QHelpIndexWidget::documentsActivated, this,
                    [this](const QList<QHelpLink>& links, const QString&) {
                        if (!links.isEmpty()) Open(links.first().url);
                    });
            connect(se->queryWidget(), &QHelpSearchQueryWidget::search, this,
                    [se] { se->search(se->queryWidget()->searchInput()); });
            // The query waits while the index is being built.
            connect(se, &QHelpSearchEngine::indexingStarted, this,
                    [se] { se->queryWidget()->setEnabled(false); });
            // Re-enables the query and focuses it if the Search tab is showing.
            connect(se, &QHelpSearchEngine::indexingFinished, this, [this, se] {
                se->queryWidget()->setEnabled(true);
                FocusQuery();
            });
            // Switching to Search (tab 2) starts the first index build for a window opened on
            // another tab.
            connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
                if (tab == 2) {
                    PrepareSearch(entry_);
                    FocusQuery();
                }
            });
            connect(se->resultWidget(), &QHelpSearchResultWidget::requestShowLink, this,
                    &HelpWindow::Open);
        } else {
            layout->addWidget(browser_);
        }
        // An invalid or empty size, e.g. 0 by 480 from a bad width, falls back to 640 by 480.
        resize(type.size.isValid() && !type.size.isEmpty() ? type.size : QSize(640, 480));
    }
    // Hiding and unparenting happen before the QWidget destructor runs; otherwise it would delete
    // the engine's widgets along with the tab pages.
    ~HelpWindow() override {
        // The navigation widgets belong to the engine and outlive this window.
        for (const QPointer<QWidget>& w : borrowed_)
            if (w) {
                w->hide();
                w->setParent(nullptr);
            }
        // Also covers deletion through DropEngine and Cleanup, which skip closeEvent; they copy
        // the map first because of this erase.
        Windows().erase(id_);
    }
    void Open(const QUrl& url) { browser_->setSource(url); }
    // Windows without navigation ignore the call; tabs 0 to 2 are contents, index and search.
    void ShowTab(int tab) {
        if (!tabs_) return;
        tabs_->setCurrentIndex(tab);
        if (tab == 2) FocusQuery();
    }
    // On the Search tab the keyboard goes to the query box, once the box takes it (it waits,
    // disabled, while the index is built).
    void FocusQuery() {
        if (!tabs_ || tabs_->currentIndex() != 2) return;
        QHelpSearchQueryWidget* query = entry_.engine->searchEngine()->queryWidget();
        // Returns while the query is disabled during indexing or still sits in another window; the
        // indexingFinished handler calls this again.
        if (!query->isEnabled() || !isAncestorOf(query)) return;
        // The line edit is reached as a child, since only the query widget itself is exposed.
        if (auto* input = query->findChild<QLineEdit*>()) input->setFocus(Qt::TabFocusReason);
    }
    QString Tab() const {
        if (!tabs_) return {};
        static const char* names[] = {"contents", "index", "search"};
        // Follows the tab order set in the constructor.
        return QString::fromLatin1(names[tabs_->currentIndex()]);
    }
    WindowId Id() const { return id_; }
    // Compared by address; entries do not move inside the map.
    bool Uses(const EngineEntry& entry) const { return &entry_ == &entry; }
    const WindowType& Type() const { return type_; }
    HelpBrowser* Browser() const { return browser_; }
    QHelpSearchEngine* Search() const { return entry_.engine->searchEngine(); }
    // Forgets the id at once; the object goes with the event loop.
    void Dismiss() {
        Windows().erase(id_);
        hide();
        deleteLater();
    }

protected:
    // Drops the id as soon as the window closes; WA_DeleteOnClose then deletes it.
    void closeEvent(QCloseEvent* event) override {
        Windows().erase(id_);
        QWidget::closeEvent(event);
    }

private:
    // Refers into the engines map and stays valid because an entry is dropped only after its
    // windows.
    EngineEntry& entry_;
    WindowType type_;
    WindowId id_;
    HelpBrowser* browser_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    // Guarded, since these widgets may already be gone by the time the destructor runs.
    QList<QPointer<QWidget>> borrowed_;
};

// The open window of that id, or nullptr.
HelpWindow* FindWindow(WindowId id) {
    const auto it = Windows().find(id);
    // A window already deleted leaves a null guarded pointer, which also yields nullptr.
    return it == Windows().end() ? nullptr : it->second.data();
}

// Ignores case; when two sections differ only in case, the first type wins.
const WindowType* FindType(const EngineEntry& entry, const QString& name) {
    for (const WindowType& t : entry.types)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

// Matches by type name alone, across every open window.
HelpWindow* WindowOfType(const QString& typeName) {
    for (auto& [id, w] : Windows())
        if (w && w->Type().name.compare(typeName, Qt::CaseInsensitive) == 0) return w;
    return nullptr;
}

// The window of the type named in the file argument (or the file's default type), created when
// there is none; its owner follows the latest caller.
HelpWindow* ShowWindow(EngineEntry& entry, const QString& typeName, QWidget* owner) {
    QString name = typeName.trimmed();
    if (name.isEmpty()) name = entry.defaultType;
    const WindowType* type = FindType(entry, name);
    WindowType fallback;
    if (!type) {
        if (!typeName.trimmed().isEmpty()) return nullptr;  // a type the file does not define
        fallback.name = name.isEmpty() ? QStringLiteral("Default") : name;
        fallback.title = fallback.name;
        fallback.size = QSize(640, 480);
        fallback.navigation = true;
        type = &fallback;
    }
    HelpWindow* w = WindowOfType(type->name);
    const bool created = !w;
    if (created) {
        const WindowId id = nextId++;
        w = new HelpWindow(entry, *type, id);
        Windows()[id] = w;
    }
    // winId creates the native window, so windowHandle is not null before the first show.
    w->winId();
    if (QWindow* handle = w->windowHandle()) {
        QWindow* parent = owner && owner->window() ? owner->window()->windowHandle() : nullptr;
        handle->setTransientParent(parent);
    }
    // The tutorial pane shows without taking the keyboard from the window it helps.
    const bool activate = type->navigation || type->name.compare("Tutorial", Qt::CaseInsensitive) != 0;
    w->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    if (w->isHidden()) w->show();
    if (activate) {
        w->raise();
        w->activateWindow();
    }
    return w;
}

// E.g. "a.qch::/pop.txt>Main" gives file "a.qch", inner "pop.txt" and type "Main": the part after
// the first '>' is cut first, then the part after "::", and leading slashes are dropped. Outputs
// whose marker is absent stay untouched.
void SplitFileArgument(const QString& argument, QString* file, QString* type, QString* inner) {
    QString rest = argument;
    const qsizetype gt = rest.indexOf('>');
    if (gt >= 0) {
        *type = rest.mid(gt + 1);
        rest = rest.left(gt);
    }
    const qsizetype sep = rest.indexOf(QLatin1String("::"));
    if (sep >= 0) {
        *inner = rest.mid(sep + 2);
        while (inner->startsWith('/')) inner->remove(0, 1);
        rest = rest.left(sep);
    }
    *file = rest;
}

// An invalid URL opens the home topic only in a window with no page yet, so a reused window keeps
// its page.
WindowId ShowTopic(EngineEntry& entry, const QString& typeName, QWidget* owner, const QUrl& url) {
    HelpWindow* w = ShowWindow(entry, typeName, owner);
    if (!w) return 0;
    if (url.isValid()) w->Open(url);
    else if (w->Browser()->source().isEmpty()) {
        const QUrl home = TopicUrl(entry, entry.home);
        if (home.isValid()) w->Open(home);
    }
    return w->Id();
}

// ------------------------------------------------------------------ popups

class PopupLabel : public QLabel {
public:
    // Closes on any click, key or focus loss and is deleted on close; plain text wrapped to at
    // most 420 pixels.
    PopupLabel() : QLabel(nullptr, Qt::Popup | Qt::FramelessWindowHint) {
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName("helpPopup");
        setWordWrap(true);
        setMargin(6);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setMaximumWidth(420);
        setTextFormat(Qt::PlainText);
    }

protected:
    void mousePressEvent(QMouseEvent*) override { close(); }
    void keyPressEvent(QKeyEvent*) override { close(); }
    void focusOutEvent(QFocusEvent*) override { close(); }
};

// At most one popup exists at a time; the guarded pointer turns null once the popup deletes
// itself.
QPointer<PopupLabel> popup;
// Id of the latest popup; IsWindow and Window compare against it.
WindowId popupId = 0;

// In the header's 0x00BBGGRR form, e.g. 0x000080FF gives red 0xFF, green 0x80 and blue 0x00.
QColor FromColorRef(int32_t value) {
    const uint32_t v = uint32_t(value);
    return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}

// Each call closes the previous popup and takes a new id, even for the same text.
WindowId ShowPopup(QWidget* owner, const QString& text, const Popup& p) {
    if (popup) popup->close();
    popup = new PopupLabel;
    popup->setText(text);
    QPalette pal = QToolTip::palette();
    // Both colours must be given and differ; e.g. black on black keeps the tooltip palette, so the
    // text stays readable.
    if (p.textColor != -1 && p.backColor != -1 && p.textColor != p.backColor) {
        pal.setColor(QPalette::WindowText, FromColorRef(p.textColor));
        pal.setColor(QPalette::Window, FromColorRef(p.backColor));
    }
    popup->setPalette(pal);
    popup->setAutoFillBackground(true);
    // An empty face or a size of 0 keeps the label's own value, but the style flags are always
    // applied, so a font text without styles clears them.
    const PopupFont f = ParsePopupFont(p.font);
    QFont font = popup->font();
    if (!f.face.isEmpty()) font.setFamily(f.face);
    if (f.pointSize > 0) font.setPointSize(f.pointSize);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    popup->setFont(font);
    // Sized before moving, so the popup opens at full size with its top-left corner at the given
    // position.
    popup->adjustSize();
    if (owner && owner->window()) {
        popup->winId();
        popup->windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
    popup->move(p.position);
    popup->show();
    // Without the focus, the focus-out close would not fire.
    popup->setFocus();
    popupId = nextId++;
    return popupId;
}

void DropEngine(EngineEntry& entry) {
    // Collects matching windows first because each destructor erases its own id from the map being
    // walked.
    std::vector<QPointer<HelpWindow>> open;
    for (auto& [id, w] : Windows())
        if (w && w->Uses(entry)) open.push_back(w);
    for (auto& w : open) delete w.data();
}

// Runs as a post routine: the popup and windows go first, then each engine once its background
// work is waited for.
void Cleanup() {
    if (popup) delete popup.data();
    std::vector<QPointer<HelpWindow>> open;
    for (auto& [id, w] : Windows()) open.push_back(w);
    for (auto& w : open) delete w.data();
    Windows().clear();
    for (auto& [path, entry] : Engines()) RetireEngine(entry);
    Engines().clear();
}

}  // namespace

// ------------------------------------------------------------------ entry point

WindowId HtmlHelp(QWidget* owner, const QString& fileArgument, int command, const Data& data) {
    // Closes every window and the popup but keeps the engines, so later calls reuse them.
    if (command == HH_CLOSE_ALL) {
        std::vector<QPointer<HelpWindow>> open;
        for (auto& [id, w] : Windows()) open.push_back(w);
        for (auto& w : open)
            if (w) w->Dismiss();
        // Also removes ids whose windows were already deleted.
        Windows().clear();
        if (popup) popup->close();
        return 0;
    }

    QString file, type, inner;
    SplitFileArgument(fileArgument, &file, &type, &inner);

    if (command == HH_DISPLAY_TEXT_POPUP) {
        const Popup* p = std::get_if<Popup>(&data);
        if (!p) return 0;
        QString text = p->text;
        // Given text needs no engine; otherwise the text comes from the ".topic N" block of the
        // inner file, e.g. "a.qch::pop.txt" with topic 3.
        if (text.isEmpty() && !file.isEmpty()) {
            EngineEntry* entry = Entry(file);
            if (!entry || inner.isEmpty()) return 0;
            const QByteArray bytes = entry->engine->fileData(FileUrl(*entry, inner));
            // An unmatched topic yields "", which ends in no popup and an id of 0.
            text = PopupTopicText(QString::fromUtf8(bytes), p->topic);
        }
        if (text.isEmpty()) return 0;
        return ShowPopup(owner, text, *p);
    }

    EngineEntry* entry = Entry(file);
    if (!entry) return 0;

    // When several documents match, the first link wins.
    auto showFirst = [&](const QList<QHelpLink>& links, const QString& window) -> WindowId {
        if (links.isEmpty()) return 0;
        return ShowTopic(*entry, window, owner, links.first().url);
    };
    // A default URL that does not resolve falls through to the message; with neither, nothing is
    // shown and 0 is returned.
    auto lookupFailed = [&](const Lookup& l) -> WindowId {
        if (!l.defaultUrl.isEmpty()) {
            const QUrl url = TopicUrl(*entry, l.defaultUrl);
            if (url.isValid()) return ShowTopic(*entry, l.window, owner, url);
        }
        if (!l.msgText.isEmpty()) {
            if (messageHandler) messageHandler(l.msgText, l.msgTitle);
            else QMessageBox::information(nullptr, l.msgTitle, l.msgText);
        }
        return 0;
    };

    switch (command) {
    case HH_DISPLAY_TOPIC: {
        const QString* topic = std::get_if<QString>(&data);
        // An empty or missing topic shows the home topic, but a named topic that does not resolve
        // shows nothing.
        if (topic && !topic->isEmpty()) {
            const QUrl url = TopicUrl(*entry, *topic);
            if (!url.isValid()) return 0;
            return ShowTopic(*entry, type, owner, url);
        }
        return ShowTopic(*entry, type, owner, TopicUrl(*entry, entry->home));
    }
    case HH_DISPLAY_TOC:
    case HH_DISPLAY_INDEX:
    case HH_DISPLAY_SEARCH: {
        const WindowId id = ShowTopic(*entry, type, owner, QUrl());
        HelpWindow* w = FindWindow(id);
        if (!w) return id;
        // TOC, INDEX and SEARCH are 1, 2 and 3, so subtracting HH_DISPLAY_TOC gives tabs 0, 1 and
        // 2.
        w->ShowTab(command - HH_DISPLAY_TOC);
        if (command == HH_DISPLAY_SEARCH) {
            // Also called here because setCurrentIndex does not emit currentChanged when Search is
            // already the current tab.
            PrepareSearch(*entry);
            const SearchQuery* q = std::get_if<SearchQuery>(&data);
            if (q && q->execute && !q->text.isEmpty()) w->Search()->search(q->text);
        }
        return id;
    }
    case HH_HELP_CONTEXT: {
        const uint32_t* number = std::get_if<uint32_t>(&data);
        if (!number) return 0;
        // Context numbers are looked up as identifiers in decimal form, e.g. 1001 as "1001".
        return showFirst(entry->engine->documentsForIdentifier(QString::number(*number)), type);
    }
    case HH_KEYWORD_LOOKUP:
    case HH_ALINK_LOOKUP: {
        const Lookup* l = std::get_if<Lookup>(&data);
        if (!l) return 0;
        // Keywords are tried in order, and the first one with any match is shown; empty pieces
        // such as ";;" are skipped.
        for (const QString& word : l->keywords.split(';', Qt::SkipEmptyParts)) {
            const QString k = word.trimmed();
            // A keyword lookup uses index keywords, and a link lookup uses identifiers.
            const QList<QHelpLink> links = command == HH_KEYWORD_LOOKUP
                                               ? entry->engine->documentsForKeyword(k)
                                               : entry->engine->documentsForIdentifier(k);
            if (!links.isEmpty()) return showFirst(links, l->window);
        }
        return lookupFailed(*l);
    }
    default:
        return 0;
    }
}

// Unlike WaitForModels, it runs events, which delivers indexingFinished and clears the flags; it
// works in 10 ms event slices with short sleeps.
void WaitForIndexing(int limitMs) {
    QElapsedTimer waited;
    waited.start();
    auto busy = [] {
        for (auto& [path, entry] : Engines())
            if (entry.indexing && *entry.indexing) return true;
        return false;
    };
    while (busy() && waited.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

bool IsWindow(WindowId id) {
    if (id == 0) return false;
    // The popup id counts only while the popup is visible; a hidden or deleted popup reads as
    // gone.
    if (id == popupId) return !popup.isNull() && popup->isVisible();
    return FindWindow(id) != nullptr;
}

QWidget* Window(WindowId id) {
    // Returns the popup even when hidden, and nullptr once it has been deleted.
    if (id != 0 && id == popupId) return popup.data();
    return FindWindow(id);
}

void SetMessageHandler(MessageHandler handler) { messageHandler = std::move(handler); }

QHelpEngine* Engine(const QString& qchPath) {
    // Like the other lookups below, this builds or refreshes the file's entry through Entry as a
    // side effect.
    EngineEntry* entry = Entry(qchPath);
    return entry ? entry->engine.get() : nullptr;
}

QUrl ResolveTopic(const QString& qchPath, const QString& topic) {
    EngineEntry* entry = Entry(qchPath);
    return entry ? TopicUrl(*entry, topic) : QUrl();
}

QList<WindowType> WindowTypes(const QString& qchPath) {
    EngineEntry* entry = Entry(qchPath);
    return entry ? entry->types : QList<WindowType>();
}

QString WindowText(WindowId id) {
    HelpWindow* w = FindWindow(id);
    if (!w) return {};
    return w->Browser()->toPlainText();
}

QUrl WindowUrl(WindowId id) {
    HelpWindow* w = FindWindow(id);
    if (!w) return {};
    return w->Browser()->source();
}

QString WindowTab(WindowId id) {
    HelpWindow* w = FindWindow(id);
    if (!w) return {};
    return w->Tab();
}

QString PopupText() { return popup && popup->isVisible() ? popup->text() : QString(); }
QWidget* PopupWindow() { return popup.data(); }

// E.g. "Sans, 10, 0, Bold Italic" gives face Sans, size 10, bold and italic; the third part is
// ignored, and a size that is not a number reads 0.
PopupFont ParsePopupFont(const QString& text) {
    PopupFont f;
    const QStringList parts = text.split(',');
    if (!parts.isEmpty()) f.face = parts[0].trimmed();
    if (parts.size() > 1) f.pointSize = parts[1].trimmed().toInt();
    if (parts.size() > 3) {
        const QStringList styles = parts[3].split(' ', Qt::SkipEmptyParts);
        f.bold = styles.contains("Bold", Qt::CaseInsensitive);
        f.italic = styles.contains("Italic", Qt::CaseInsensitive);
        f.underline = styles.contains("Underline", Qt::CaseInsensitive);
    }
    return f;
}

// E.g. topic 2 in ".topic 1\nA\n.topic 2 x\nB" gives "B": the number is the first word after
// ".topic", and the block ends at the next ".topic" line.
QString PopupTopicText(const QString& fileText, int topic) {
    QStringList block;
    bool inside = false;
    // Carriage returns are removed so CRLF files split cleanly.
    for (const QString& raw : QString(fileText).remove('\r').split('\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String(".topic"), Qt::CaseInsensitive)) {
            if (inside) break;
            bool ok = false;
            const int n = line.mid(6).trimmed().section(' ', 0, 0).toInt(&ok);
            inside = ok && n == topic;
            continue;
        }
        // Raw lines are kept so indentation inside the block survives; only the joined block is
        // trimmed.
        if (inside) block << raw;
    }
    return block.join('\n').trimmed();
}

}  // namespace helpview
