#include "FindTargetBrowser.h"

#include "DesktopWindows.h"
#include "Reporter.h"

#include <QFileInfo>

namespace {

// The executables table: index = browser kind, with the program file names of each kind.
const QList<QStringList> kExecutables = {
    {QStringLiteral("chromium")},
    {QStringLiteral("chrome")},
    {QStringLiteral("msedge")},
    {QStringLiteral("firefox"), QStringLiteral("firefox-esr"), QStringLiteral("firefox-bin")}};
// What each kind's window titles end with. Firefox puts an em dash before its name.
const QList<QStringList> kTitleEndings = {{QStringLiteral(" - Chromium")},
                                          {QStringLiteral(" - Google Chrome")},
                                          {QStringLiteral(" - Microsoft Edge")},
                                          {QStringLiteral(" \u2014 Mozilla Firefox"),
                                           QStringLiteral(" - Mozilla Firefox"),
                                           QStringLiteral(" \u2014 Mozilla Firefox Private Browsing"),
                                           QStringLiteral(" - Mozilla Firefox Private Browsing")}};
// The order in which the window table is searched, by kind, and the name looked for in the path.
const int kSearchOrder[] = {0, 2, 1, 3};
const char* const kSearchedNames[] = {"CHROMIUM", "CHROME", "MSEDGE", "FIREFOX"};
constexpr int kKinds = 4;

// The kind a window's WM_CLASS names, or -1. Only Firefox is told by it: its windows keep their
// class ("firefox-esr", instance "Navigator") where the process cannot be looked at.
int browserKindOfWindowClass(const DesktopWindow& window) {
    for (const char* name : {"firefox", "firefox-esr"}) {
        if (window.className.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            return int(BrowserKind::Firefox);
        }
    }
    return window.instanceName == QLatin1String("Navigator") ? int(BrowserKind::Firefox) : -1;
}

QString notFoundText(BrowserPurpose purpose) {
    return QStringLiteral("To %1 web form, you should open necessary page in your browser.\n"
                          "%2 supports Chromium, Google Chrome, Microsoft Edge and Firefox")
        .arg(purpose == BrowserPurpose::Save ? QStringLiteral("save") : QStringLiteral("fill"),
             QString::fromLatin1(kDisplayName));
}

void reportNotFound(BrowserPurpose purpose, Reporter& reporter) {
    reporter.message(QString::fromLatin1(kDisplayName), QString(), notFoundText(purpose));
}

// The window table: visible windows with a title and a known program, each title once, top first.
QList<DesktopWindow> windowTable(DesktopWindows& windows) {
    QList<DesktopWindow> table;
    QList<QString> titles;
    for (const DesktopWindow& window : windows.windowsTopFirst()) {
        const QString upper = QString::fromUtf8(window.title).toUpper();
        if (!window.visible || upper.isEmpty() || window.desktop || titles.contains(upper) ||
            window.executable.isEmpty()) {
            continue;
        }
        titles.append(upper);
        table.append(window);
    }
    return table;
}

// Where no window was chosen: the tab the user is in, else the one the user was in last. Of the tabs
// with the focus now (more than one when several browsers each believe their window has it) the one
// that gained it last; without any, the one whose page lost the focus last. Null when no page knows.
TabPtr mostRecentlyFocusedTab(const QList<TabPtr>& tabs) {
    QList<TabPtr> focused;
    for (const TabPtr& tab : tabs) {
        if (tab->hasFocus()) {
            focused.append(tab);
        }
    }
    if (focused.size() == 1) {
        return focused.first();
    }
    TabPtr latest = focused.value(0);
    double latestAt = 0;
    for (const TabPtr& tab : focused.isEmpty() ? tabs : focused) {
        const double at = tab->lastFocusedAt();
        if (at > latestAt) {
            latest = tab;
            latestAt = at;
        }
    }
    return latest;
}

} // namespace

int BrowserKindOfExecutable(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    for (int kind = 0; kind < kKinds; ++kind) {
        for (const QString& executable : kExecutables[kind]) {
            if (name.compare(executable, Qt::CaseInsensitive) == 0) {
                return kind;
            }
        }
    }
    return -1;
}

int BrowserKindOfTitle(const QByteArray& title) {
    const QString text = QString::fromUtf8(title);
    for (int kind = 0; kind < kKinds; ++kind) {
        for (const QString& ending : kTitleEndings[kind]) {
            if (text.endsWith(ending, Qt::CaseInsensitive)) {
                return kind;
            }
        }
    }
    return -1;
}

bool FindTargetBrowser(BrowserPurpose purpose, BrowserSet& browsers, DesktopWindows* windows,
                       const FillTarget& fillTarget, Reporter& reporter, BrowserTarget* target) {
    const bool seeWindows = windows && windows->available();
    // Under Wayland the table holds only XWayland windows: the window in front may be missing.
    const bool seeFront = seeWindows && windows->showsEveryWindow();
    const quint32 fillTargetWindow = fillTarget.window;
    if (purpose == BrowserPurpose::Fill && fillTarget.tab) {
        // Go and the batch know the very tab they opened.
        bool alive = false;
        fillTarget.tab->isBusy(&alive);
        if (alive) {
            if (seeWindows && fillTargetWindow != 0) {
                windows->activate(fillTargetWindow);
            }
            target->tab = fillTarget.tab;
            target->window = fillTargetWindow;
            return true;
        }
    }
    DesktopWindow chosen;
    if (seeWindows && purpose == BrowserPurpose::Fill && fillTargetWindow != 0) {
        // 1. The window given for this fill.
        if (!windows->describe(fillTargetWindow, &chosen)) {
            chosen = DesktopWindow();
            chosen.handle = fillTargetWindow;
        }
    } else if (seeFront) {
        // 1. Else the window in front when it is a browser's.
        DesktopWindow front;
        const quint32 foreground = windows->foregroundWindow();
        if (foreground != 0 && windows->describe(foreground, &front) && front.visible && !front.title.isEmpty() &&
            !front.desktop &&
            (BrowserKindOfExecutable(front.executable) >= 0 || BrowserKindOfTitle(front.title) >= 0 ||
             browserKindOfWindowClass(front) >= 0)) {
            chosen = front;
        }
        // 2. Else the topmost browser window, Chromium first, then Edge, then Chrome, then Firefox.
        if (chosen.handle == 0) {
            for (int kind : kSearchOrder) {
                const QString name = QLatin1String(kSearchedNames[kind]);
                for (const DesktopWindow& row : windowTable(*windows)) {
                    if (row.executable.toUpper().contains(name) || browserKindOfWindowClass(row) == kind) {
                        chosen = row;
                        break;
                    }
                }
                if (chosen.handle != 0) {
                    break;
                }
            }
        }
        if (chosen.handle == 0) {
            reportNotFound(purpose, reporter);
            return false;
        }
    }

    // 3. Every tab the program can reach.
    QString error;
    if (!browsers.reach(&error)) {
        reporter.error(QStringLiteral(
            "No browser can be reached. Open one from the tray menu, or start it with remote debugging."));
        return false;
    }
    const QList<TabPtr> tabs = browsers.tabs();

    // 4. The tab of that window the user is in; else a visible tab the window's title names.
    // A tab of another browser process than the window's is never taken for it. Without a window,
    // the tab the user is in or was in last, of any browser.
    const bool windowChosen = chosen.handle != 0;
    const auto ofWindow = [&chosen](Tab& tab) {
        return chosen.pid == 0 || tab.browserPid() == 0 || tab.browserPid() == chosen.pid;
    };
    // Where a backend can, every tab is asked at once; the loops below take the answers.
    const auto askEveryTab = [&] {
        for (const TabPtr& tab : tabs) {
            if (ofWindow(*tab)) {
                tab->askState();
            }
        }
    };
    TabPtr taken;
    askEveryTab();
    if (windowChosen) {
        for (const TabPtr& tab : tabs) {
            if (ofWindow(*tab) && tab->hasFocus()) {
                taken = tab;
                break;
            }
        }
    } else {
        taken = mostRecentlyFocusedTab(tabs);
    }
    if (!taken && windowChosen) {
        askEveryTab();
        for (const TabPtr& tab : tabs) {
            const QByteArray title = tab->title();
            if (ofWindow(*tab) && !title.isEmpty() && chosen.title.contains(title) && tab->isVisible()) {
                taken = tab;
                break;
            }
        }
    }
    if (!taken) {
        // Where a page of the window kept its answers back, it is likely the one the user means.
        for (const TabPtr& tab : tabs) {
            if (ofWindow(*tab) && tab->leftUnanswered()) {
                reporter.error(
                    QStringLiteral("The page does not answer. It may be showing a dialog: answer it, then try again."));
                return false;
            }
        }
        // Without a window to go by, this is the only sign that no page is open.
        if (!windowChosen) {
            reportNotFound(purpose, reporter);
        }
        return false;
    }

    // 5. The window comes to the front.
    if (windowChosen) {
        windows->activate(chosen.handle);
    }
    target->tab = taken;
    target->window = chosen.handle;
    return true;
}
