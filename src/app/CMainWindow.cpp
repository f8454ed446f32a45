/*
 * Builds and runs the main window: a toolbar, a navigation tree on the left, one page at a time on
 * the right, and a tray icon. InitMainWindow has to come first, because the settings it loads
 * decide the lock state, the hot keys and the window's place. Toolbar and tray commands meet in
 * runCommand, and hot keys in runHotKeyCommand; both refuse work while a browser command runs.
 * Pages are looked up by number, and ConfirmLeavePage is asked before steps that would drop
 * unapplied edits. ExitProgram stores the window's place and writes both files.
 */
#include "CMainWindow.h"

#include "CPage.h"
#include "CWindowFillSettings.h"
#include "CWindowLeftPanel.h"
#include "CWindowProxySettings.h"
#include "CWindowRightPanel.h"
#include "CWindowSaved.h"
#include "CWindowSavedNewItem.h"
#include "EditorPageHost.h"
#include "FormsListWiring.h"
#include "GlobalHotKeys.h"
#include "HelpPages.h"
#include "HotKeyEdit.h"
#include "Images.h"
#include "SettingsWiring.h"
#include "SplitterBar.h"
#include "TrayMenu.h"
#include "WebFormCommands.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

namespace {

const QString kResetQuestion = QStringLiteral("You didn't apply any changes. Do you want to reset them?");

// The buttons that pressing one releases.
constexpr int kPressable[] = {CmdTools, CmdHelpPages, CmdNew, CmdDuplicate, CmdDelete, CmdLock, CmdSave, CmdExit};

// The title and minimum size matter only for pages built as a plain CPage; the settings pages and
// the forms list use classes of their own and are passed neither.
struct FixedPage {
    int number;
    const char* title;
    QSize minimum;
};
// In the order the pages are created.
const FixedPage kFixedPages[] = {
    {PageAbout, "About", {450, 400}},
    {PageSettings, "Settings", {560, 535}},
    {PageFillSettings, "Form filling settings", {560, 535}},
    {PageCheckUpdates, "Check for updates", {470, 420}},
    {PageHelp, "Help", {450, 450}},
    {PageFormsList, "Forms list", {450, 450}},
};

// The toolbar looks sunken: a 3-D frame just inside its rectangle.
class SunkenToolBar : public QToolBar {
public:
    using QToolBar::QToolBar;

protected:
    // The edge is drawn after the base class has painted, which would otherwise cover it.
    void paintEvent(QPaintEvent* event) override {
        QToolBar::paintEvent(event);
        QPainter p(this);
        drawSunkenEdge(p, *this);
    }
};

// Why a hot key does not work; empty when it does or when none was set.
QString hotKeyFailureText(HotKeyRegistration result) {
    switch (result) {
    case HotKeyRegistration::Registered:
    case HotKeyRegistration::NoKey:
        return {};
    case HotKeyRegistration::Unavailable:
        return QStringLiteral("this desktop lets no program take system-wide keys (an X11 display, or XWayland "
                              "under Wayland, is needed)");
    case HotKeyRegistration::UnknownKey:
        return QStringLiteral("the keyboard has no such key");
    case HotKeyRegistration::Refused:
        return QStringLiteral("another program already uses it");
    }
    return {};
}

} // namespace

// Keeps references to the settings, forms, storage, reporter and dialogs, so they must outlive the
// window. hotKeys may be null, and the window then works without global keys. The toolbar, panels
// and pages are not made until InitMainWindow.
CMainWindow::CMainWindow(AppSettings& settings, FormList& forms, AppStorage& storage, Reporter& reporter,
                         FormDialogs& dialogs, GlobalHotKeys* hotKeys)
    : QWidget(nullptr), m_settings(settings), m_forms(forms), m_storage(storage), m_reporter(reporter),
      m_dialogs(dialogs), m_hotKeys(hotKeys), m_editorHost(std::make_unique<EditorPageHost>(*this)) {
    setObjectName(QStringLiteral("Bramblequill"));
    setWindowTitle(displayName());
    setWindowIcon(ProgramIcon());
    if (m_hotKeys)
        connect(m_hotKeys, &GlobalHotKeys::activated, this, &CMainWindow::onHotKey);
}

// Defaulted here, where the types held by the unique_ptr members are complete.
CMainWindow::~CMainWindow() = default;

// ---- start-up and shutdown -------------------------------------------------------------------

void CMainWindow::InitMainWindow() {
    // Must come before everything below, which reads the loaded settings. A missing file leaves
    // the defaults, so the result needs no test.
    m_storage.LoadSettings(m_settings, m_reporter);
    m_storage.setEncryptionState(m_settings.formsEncryption ? EncryptionState::Encrypted
                                                            : EncryptionState::NotEncrypted);
    // Encrypted forms start out locked, and while they are locked SaveFormsFile writes nothing.
    // Leaving the program before an unlock therefore cannot replace the enciphered file with the
    // empty list in memory.
    m_storage.setFormsLockState(m_settings.formsEncryption ? FormsLockState::Locked : FormsLockState::Unlocked);

    buildToolBar();
    // The pages are made as children of this panel, so it has to exist before buildPages.
    m_rightPanel = new CWindowRightPanel(this);
    buildPages();
    if (m_storage.encryptionState() == EncryptionState::NotEncrypted) {
        // An enciphered file waits on disk until the user unlocks it.
        m_storage.LoadForms(m_forms, m_reporter);
        // One empty slot for each form; editorPage creates the page when it is first asked for. 3
        // forms give 3 null slots here and no editor page yet.
        m_editorPages.resize(m_forms.count(), nullptr);
    }
    m_leftPanel = new CWindowLeftPanel(this, m_forms, [this](PageNumber page) { return ShowPage(page); });
    m_splitter = new SplitterBar(this);
    connect(m_splitter, &SplitterBar::moved, this, &CMainWindow::onSplitterMoved);
    const int top = m_toolBar->sizeHint().height();
    // This is how the stored position enters the layout, since layOut takes x from the splitter. A
    // negative stored value is raised to 0.
    m_splitter->setGeometry(qMax(0, m_settings.splitterPosition), top, 3, qMax(10, height() - top));
    // Until this is set layOut returns at once, because a resize can arrive while the panels are
    // still missing.
    m_initialised = true;
    BuildNavigationTree(TreeVariant::Tools);

    ShowPage(PageSettings);
    m_leftPanel->tree()->setFocus();
    registerHotKeys();
    buildTray();
    placeWindow();
    // A count of 0 means the window is still being built, and onSecondStart and runHotKeyCommand
    // only note their request then. From here on they act, so the requests noted so far are taken
    // up next.
    m_showCount = 1;
    if (m_secondStartPending) {
        m_secondStartPending = false;
        QMetaObject::invokeMethod(this, &CMainWindow::onSecondStart, Qt::QueuedConnection);
    }
    // The exchange empties the pending command, so that it runs once; the queued call starts it
    // from the event loop, after this method has returned.
    if (const auto command = std::exchange(m_pendingCommand, std::nullopt))
        QMetaObject::invokeMethod(
            this, [this, command] { runHotKeyCommand(*command); }, Qt::QueuedConnection);
}

void CMainWindow::placeWindow() {
    QRect placement(m_settings.windowLeft, m_settings.windowTop, qMax(1, m_settings.windowWidth),
                    qMax(1, m_settings.windowHeight));
    // A place on a screen that is gone (a monitor unplugged since) would leave the window out of
    // sight: it comes back onto the main screen instead.
    if (!QGuiApplication::screenAt(placement.center())) {
        // The centre decides, and the size is kept. An 800 by 600 window stored at 3000,100 has
        // its centre near 3399,399; with a single 1920 by 1080 screen that is off it, so the
        // window moves to 20,20 from the corner of the available area.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            placement.moveTopLeft(screen->availableGeometry().topLeft() + QPoint(20, 20));
    }
    setGeometry(placement);
    // Qt holds back the resize event of a hidden window until it is shown, so the parts are placed
    // here without waiting for it.
    layOut();
    if (WindowShowState(m_settings.windowShowState) == ShowHidden) {
        // Stays in the tray; without a tray it must stay reachable, so it starts minimised.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            hide();
        else
            showMinimized();
        return;
    }
    showAs(WindowShowState(m_settings.windowShowState));
}

// Stored values not named here, ShowHidden among them, end in showNormal. Callers that want the
// window hidden must do that themselves.
void CMainWindow::showAs(WindowShowState state) {
    switch (state) {
    case ShowMinimized:
    case ShowMinimize:
    case ShowMinNoActive:
        showMinimized();
        break;
    case ShowMaximized:
        showMaximized();
        break;
    default:
        showNormal();
        break;
    }
}

// Can be reached from the Exit command, the end of the session and a termination signal, so a
// second call returns at once. It asks the user nothing about unapplied changes; runCommand does
// that before calling it.
void CMainWindow::ExitProgram() {
    if (m_exited)
        return;
    if (m_trayIcon)
        m_trayIcon->hide();
    delete m_trayMenu;
    m_trayMenu = nullptr;

    // A maximised or minimised window has its restored rectangle stored instead of its present
    // one, so that the next start has a sensible size to return to.
    const QRect normal = (isMaximized() || isMinimized()) ? normalGeometry() : geometry();
    if (normal.isValid()) {
        m_settings.windowLeft = normal.x();
        m_settings.windowTop = normal.y();
        m_settings.windowWidth = normal.width();
        m_settings.windowHeight = normal.height();
    }
    // Visibility is tested first because a hidden window can still count as minimised or
    // maximised; it is stored as hidden all the same.
    m_settings.windowShowState = !isVisible()    ? ShowHidden
                                 : isMinimized() ? ShowMinimized
                                 : isMaximized() ? ShowMaximized
                                                 : ShowNormal;
    if (m_splitter)
        m_settings.splitterPosition = m_splitter->x();

    if (m_hotKeys)
        m_hotKeys->unregisterAll();
    // This map also holds the editor pages deleted below. With it and m_editorPages emptied, a
    // late layOut finds no page instead of a deleted one.
    m_pages.clear();
    m_storage.SaveSettings(m_settings, m_reporter);
    m_storage.SaveFormsFile(m_forms, m_reporter);
    qDeleteAll(m_editorPages);
    m_editorPages.clear();
    m_exited = true;
    hide();
    emit exited();
}

void CMainWindow::closeEvent(QCloseEvent* event) {
    if (m_exited) {
        event->accept();
        return;
    }
    // Refused before the question is asked, so that answering no leaves the window open. Only
    // after ExitProgram is a close accepted.
    event->ignore();
    if (!ConfirmLeavePage())
        return;
    // Closing only puts the program back in the tray; without a tray it must stay reachable.
    if (m_trayIcon && QSystemTrayIcon::isSystemTrayAvailable())
        hide();
    else
        showMinimized();
}

// ---- toolbar -----------------------------------------------------------------------------------

void CMainWindow::buildToolBar() {
    m_toolBar = new SunkenToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolbar152"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(40, 32));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const struct {
        int command;
        const char* label;
        int image;
    } buttons[] = {
        {CmdTools, "Tools", 98},         {CmdHelpPages, "Help", 24}, {CmdGap, nullptr, 31}, {CmdNew, "New", 96},
        {CmdDuplicate, "Duplicate", 97}, {CmdDelete, "Delete", 67},  {CmdGap, nullptr, 31}, {CmdLock, "Lock", 94},
        {CmdGap, nullptr, 31},           {CmdSave, "Save", 26},      {CmdExit, "Exit", 25},
    };
    for (const auto& b : buttons) {
        if (b.command == CmdGap) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = m_toolBar->addAction(QIcon(ToolbarImage(b.image)), QString::fromLatin1(b.label));
        action->setCheckable(true);
        action->setData(b.command);
        m_buttons.insert(b.command, action);
        // Every way of pressing a button toggles its action first (a click, a shortcut, an
        // assistive tool's "Toggle"): the toggle runs the command, and the button shows as pressed
        // only when the command presses it.
        connect(action, &QAction::toggled, this, [this, action](bool checked) {
            if (m_settingButtons)
                return;
            {
                // setChecked emits toggled again, and the guard keeps that from running the
                // command a second time. The block ends the guard before runCommand, so the
                // command starts with the button back in its former state.
                const QScopedValueRollback guard(m_settingButtons, true);
                action->setChecked(!checked);
            }
            runCommand(action->data().toInt());
        });
        // Reachable from the keyboard (F6, then Tab and Space) like any other control.
        if (QWidget* button = m_toolBar->widgetForAction(action))
            button->setFocusPolicy(Qt::TabFocus);
    }
    auto* intoToolBar = new QShortcut(QKeySequence(Qt::Key_F6), this);
    connect(intoToolBar, &QShortcut::activated, this, [this] {
        if (QWidget* first = m_toolBar->widgetForAction(m_buttons.value(CmdTools)))
            first->setFocus(Qt::ShortcutFocusReason);
    });
    setLockButtonLocked(formsLocked());
    pressButton(CmdTools);
}

bool CMainWindow::isPressed(int command) const {
    QAction* action = m_buttons.value(command);
    return action && action->isChecked();
}

// Makes the buttons exclusive: the listed ones are released, then the one asked for is pressed.
// The guard keeps these changes from running commands, and it restores its former value, so calls
// may nest.
void CMainWindow::pressButton(int command) {
    const QScopedValueRollback guard(m_settingButtons, true);
    for (int c : kPressable)
        if (QAction* a = m_buttons.value(c))
            a->setChecked(false);
    if (QAction* a = m_buttons.value(command))
        a->setChecked(true);
}

void CMainWindow::releaseButton(int command) {
    const QScopedValueRollback guard(m_settingButtons, true);
    if (QAction* a = m_buttons.value(command))
        a->setChecked(false);
}

// The label names what pressing the button will do, not the present state: locked forms show
// "Unlock".
void CMainWindow::setLockButtonLocked(bool locked) {
    if (QAction* a = m_buttons.value(CmdLock))
        a->setText(locked ? QStringLiteral("Unlock") : QStringLiteral("Lock"));
}

bool CMainWindow::formsLocked() const {
    return m_storage.formsLockState() == FormsLockState::Locked;
}

// Changes the state and the button's label together. The forms and the tree are left to the
// caller.
void CMainWindow::setFormsLocked(bool locked) {
    m_storage.setFormsLockState(locked ? FormsLockState::Locked : FormsLockState::Unlocked);
    setLockButtonLocked(locked);
}

// ---- tray --------------------------------------------------------------------------------------

void CMainWindow::buildTray() {
    m_trayMenu = new TrayMenu(displayName(), this); // owned by the window too, should Exit never run
    m_trayMenu->addItem(CmdOpenMainWindow, QStringLiteral("Open Main Window"), 90);
    m_trayMenu->addItem(CmdOpenBrowser, QStringLiteral("Open browser"), 95);
    m_trayMenu->addSeparatorItem();
    m_trayMenu->addItem(CmdLockUnlock, QStringLiteral("Lock/Unlock"), 92);
    m_trayMenu->addSeparatorItem();
    m_trayMenu->addItem(CmdAbout, QStringLiteral("About"), 87);
    m_trayMenu->addItem(CmdHelp, QStringLiteral("Help"), 89);
    m_trayMenu->addItem(CmdCheckLatestVersion, QStringLiteral("Check the latest version"), 93);
    m_trayMenu->addSeparatorItem();
    m_trayMenu->addItem(CmdTrayExit, QStringLiteral("Exit"), 88);
    connect(m_trayMenu, &QMenu::triggered, this, [this](QAction* action) {
        // Run after the menu has closed, so that a dialog the command opens gets the input.
        const int command = action->data().toInt();
        QMetaObject::invokeMethod(
            this, [this, command] { runCommand(command); }, Qt::QueuedConnection);
    });

    m_trayIcon = new QSystemTrayIcon(ProgramIcon(), this);
    m_trayIcon->setToolTip(displayName() + QStringLiteral(" \n"));
    // No context menu is set on the icon, so the right-click is answered here. A single click does
    // nothing.
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick) {
            activateWindow();
            OpenMainWindow();
        } else if (reason == QSystemTrayIcon::Context) {
            m_trayMenu->popup(QCursor::pos());
        }
    });
    m_trayIcon->show();
}

// ---- commands ----------------------------------------------------------------------------------

void CMainWindow::runCommand(int command) {
    // A browser command waiting for the page lets events through; the commands of the toolbar and
    // the tray would change the forms under its feet, so they wait for it to end.
    if (m_browserCommandRunning && command != CmdNothing) {
        QApplication::beep();
        return;
    }
    // Toolbar buttons, tray items and pages share one set of numbers, which is why some actions
    // have two cases. A number without a case is ignored.
    switch (command) {
    case CmdLockUnlock:
    case CmdLock:
        ToggleLock();
        break;
    case CmdDiscardLockedForms:
        DiscardLockedForms();
        break;
    case CmdCheckLatestVersion:
        showHelpPage(PageCheckUpdates);
        break;
    case CmdAbout:
        showHelpPage(PageAbout);
        break;
    case CmdHelp:
        showHelpPage(PageHelp);
        break;
    case CmdTrayExit:
    case CmdExit:
        if (ConfirmLeavePage())
            ExitProgram();
        break;
    case CmdOpenMainWindow:
        OpenMainWindow();
        break;
    case CmdDeleteWithoutAsking:
        DeleteForm(false);
        break;
    case CmdReloadEditor:
        if (ConfirmLeavePage()) {
            // The offset from the first editor page is the form's index: page 10103 gives 2. Other
            // pages give a negative number, which the test below rejects.
            const int i = m_requestedPage - PageFirstEditor;
            if (i >= 0 && i < m_editorPages.size() && m_editorPages.at(i))
                m_editorPages.at(i)->ReloadFromForms();
        }
        break;
    case CmdRebuildForms: {
        // Noted before the rebuild, because a page shown by the tree in the meantime would go
        // through ShowPage and overwrite m_requestedPage.
        const PageNumber asked = m_requestedPage;
        BuildNavigationTree(TreeVariant::Forms);
        SelectPage(asked);
        break;
    }
    case CmdTools:
        toolsCommand();
        break;
    case CmdHelpPages:
        helpCommand();
        break;
    case CmdNew:
        CreateNewForm();
        break;
    case CmdDuplicate:
        DuplicateForm();
        break;
    case CmdDelete:
        DeleteForm(true);
        break;
    case CmdSave:
        SaveAll();
        break;
    case CmdImportedForms:
        // The new forms need their slots before the tree offers them, since editorPage returns
        // null for an index beyond the list.
        m_editorPages.resize(m_forms.count(), nullptr);
        BuildNavigationTree(TreeVariant::Forms);
        m_storage.SaveFormsFile(m_forms, m_reporter);
        break;
    case CmdOpenBrowser:
        if (m_openBrowser)
            m_openBrowser();
        break;
    default:
        break;
    }
}

void CMainWindow::toolsCommand() {
    // Asked before anything changes: after a no, the pressed button and the tree still match the
    // page on show.
    if (!ConfirmLeavePage())
        return;
    pressButton(CmdTools);
    BuildNavigationTree(formsLocked() ? TreeVariant::Locked : TreeVariant::Tools);
}

void CMainWindow::helpCommand() {
    if (!ConfirmLeavePage())
        return;
    pressButton(CmdHelpPages);
    BuildNavigationTree(TreeVariant::Help);
}

void CMainWindow::showHelpPage(PageNumber pageNumber) {
    if (!ConfirmLeavePage())
        return;
    OpenMainWindow();
    pressButton(CmdHelpPages);
    BuildNavigationTree(TreeVariant::Help);
    SelectPage(pageNumber);
}

bool CMainWindow::ConfirmLeavePage() {
    // The two settings pages, then the editor page on show while its form exists. An editor page
    // resets by reloading its form.
    const int i = m_currentPage - PageFirstEditor;
    // Read straight from the list, not through page, which would create a missing editor page just
    // to ask whether it has changes. The check against the form count skips a page whose form is
    // gone.
    CPage* editor = i >= 0 && i < m_forms.count() && i < m_editorPages.size() ? m_editorPages.at(i) : nullptr;
    for (CPage* p : {page(PageSettings), page(PageFillSettings), editor}) {
        if (!p || !p->hasUnappliedChanges())
            continue;
        // Each page with changes gets its own question. A no stops there, but pages already
        // answered with yes have been reset by then.
        if (!m_reporter.question(QStringLiteral("Warning"), QString(), kResetQuestion, ReportIcon::Question))
            return false;
        p->resetChanges();
    }
    return true;
}

void CMainWindow::OpenMainWindow() {
    ++m_showCount;
    if (m_settings.protectWithPassword && !isVisible()) {
        if (!checkProtectPassword()) {
            // A refused password leaves the window hidden and records that as its stored state.
            m_settings.windowShowState = ShowHidden;
            return;
        }
        if (m_settings.windowShowState == ShowHidden)
            m_settings.windowShowState = ShowNormal;
    }
    WindowShowState command = ShowNormal;
    // The stored state is used for a window already in view or one under a protect password. One
    // that is minimised or hidden without a password opens as normal, even if the stored state is
    // maximised.
    if (m_showCount == 1 || (!isMinimized() && isVisible()) || m_settings.protectWithPassword)
        command = WindowShowState(m_settings.windowShowState);
    // Opening the window never hides it, even when the stored state is "hidden".
    showAs(command);
    raise();
    activateWindow();
}

void CMainWindow::onSecondStart() {
    // A window still being built (a start-up message is open) is shown once it is complete.
    if (m_showCount == 0) {
        m_secondStartPending = true;
        return;
    }
    // Restored when minimised, shown normally otherwise; a hidden window under a protect password
    // only after the password.
    const bool mayShow = !m_settings.protectWithPassword || isVisible() || checkProtectPassword();
    if (mayShow)
        showNormal();
    raise();
    activateWindow();
}

void CMainWindow::requestFill(int formIndex, FillMode mode) {
    if (m_webCommands)
        m_webCommands->FillWebForm(mode, formIndex);
}

void CMainWindow::bringForward() {
    // A window already in view is only raised, so a maximised one keeps its size.
    if (isMinimized() || !isVisible())
        showNormal();
    raise();
    activateWindow();
}

void CMainWindow::setBrowserCommandRunning(bool running) {
    m_browserCommandRunning = running;
}

void CMainWindow::SaveAll() {
    if (!ConfirmLeavePage())
        return;
    pressButton(CmdSave);
    // Both files are written before either result is looked at, so a failure with the settings
    // does not keep the forms from being saved.
    const bool settingsSaved = m_storage.SaveSettings(m_settings, m_reporter);
    const bool formsSaved = m_storage.SaveFormsFile(m_forms, m_reporter);
    // The file's own error has been shown; success is claimed only when both were written.
    if (settingsSaved && formsSaved)
        m_reporter.message(displayName(), QString(), QStringLiteral("All settings have been saved."),
                           ReportIcon::Message);
    else
        m_reporter.message(displayName(), QString(), QStringLiteral("The settings could not all be saved."),
                           ReportIcon::Message);
    releaseButton(CmdSave);
}

// ---- pages -------------------------------------------------------------------------------------

void CMainWindow::buildPages() {
    m_settingsHost = std::make_unique<MainWindowSettingsHost>(*this);
    for (const FixedPage& fixed : kFixedPages) {
        if (fixed.number == PageSettings || fixed.number == PageFillSettings) {
            CPage* page = fixed.number == PageSettings
                              ? static_cast<CPage*>(
                                    new CWindowProxySettings(m_settings, *m_settingsHost, m_reporter, m_rightPanel))
                              : new CWindowFillSettings(m_settings, *m_settingsHost, m_rightPanel);
            // Hidden explicitly, because Qt shows a child together with its parent unless it was
            // hidden. ShowPage then brings up one page at a time.
            page->hide();
            m_pages.insert(fixed.number, page);
            continue;
        }
        if (fixed.number == PageFormsList) {
            // CMainApp finds this object with findChild once InitMainWindow is done, and gives it
            // the browsers and the waiter.
            auto* host = new MainWindowFormsList(*this);
            auto* page = new CWindowSaved(m_settings, m_forms, m_reporter, *host, m_rightPanel);
            page->hide();
            m_pages.insert(fixed.number, page);
            continue;
        }
        auto* page = new CPage(fixed.number, fixed.minimum, m_rightPanel);
        auto* layout = new QVBoxLayout(page);
        // A page number without help content gets null here and falls through to a page with only
        // its title.
        if (QWidget* content = CreateHelpPageContent(fixed.number, m_reporter, page)) {
            layout->addWidget(content);
            page->hide();
            m_pages.insert(fixed.number, page);
            continue;
        }
        auto* title = new QLabel(QString::fromLatin1(fixed.title), page);
        QFont font = title->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.3);
        title->setFont(font);
        layout->addWidget(title);
        layout->addStretch();
        page->hide();
        m_pages.insert(fixed.number, page);
    }
}

// Call it once for a form just added at the end of the list. With 3 forms before, the new index is
// 3 and the appended slot is number 3; for a form placed elsewhere the slots and the forms would
// no longer line up.
CWindowSavedNewItem* CMainWindow::registerEditorPage(int index) {
    m_editorPages.append(nullptr);
    return editorPage(index);
}

CWindowSavedNewItem* CMainWindow::editorPage(int index) {
    if (index < 0 || index >= m_editorPages.size())
        return nullptr;
    // A reference to the slot, so the assignment below stores the new page in the list. The right
    // panel is its parent, and m_pages gets it under its page number as well.
    CWindowSavedNewItem*& page = m_editorPages[index];
    if (!page) {
        page = new CWindowSavedNewItem(*m_editorHost, index, m_rightPanel);
        page->hide();
        m_pages.insert(EditorPage(index), page);
    }
    return page;
}

// May create a page when given an editor number. It returns null for an unknown number or an
// editor index without a slot, so callers test the result.
CPage* CMainWindow::page(PageNumber pageNumber) {
    if (pageNumber >= PageFirstEditor)
        return editorPage(pageNumber - PageFirstEditor);
    return m_pages.value(pageNumber);
}

void CMainWindow::BuildNavigationTree(TreeVariant variant) {
    if (m_leftPanel)
        m_leftPanel->BuildNavigationTree(variant, m_settings.sortFormsByName);
}

void CMainWindow::SelectPage(PageNumber pageNumber) {
    if (m_leftPanel)
        m_leftPanel->SelectPage(pageNumber);
}

// Returns 0 when the page was changed and 1 when it was not, either because no page was named or
// because the user kept unapplied changes.
int CMainWindow::ShowPage(PageNumber n) {
    if (n == PageNone)
        return 1;
    // Set before the question, so it names the page asked for even when the user stays on the old
    // one. m_currentPage changes only at the end, and ConfirmLeavePage goes by that.
    m_requestedPage = n;
    if (!ConfirmLeavePage())
        return 1;
    if (CPage* shown = page(m_currentPage))
        shown->hide();
    if (CPage* next = page(n)) {
        const bool editor = n >= PageFirstEditor;
        // While the forms are locked an editor page becomes the current one but stays hidden, and
        // the minimum size of the page before it remains in force.
        if (!editor || !formsLocked()) {
            next->show();
            next->raise();
            m_pageMinWidth = next->minimumPageSize().width();
            m_pageMinHeight = next->minimumPageSize().height();
            if (editor)
                static_cast<CWindowSavedNewItem*>(next)->UpdateFieldButtons();
        }
    }
    m_currentPage = n;
    layOut();
    return 0;
}

// Goes by the page last asked for and gives -1 when that is no editor page or its form no longer
// exists.
int CMainWindow::formOnShow() const {
    const int i = m_requestedPage - PageFirstEditor;
    return i >= 0 && i < m_forms.count() ? i : -1;
}

// ---- layout ------------------------------------------------------------------------------------

void CMainWindow::resizeEvent(QResizeEvent*) {
    layOut();
}

void CMainWindow::layOut() {
    if (!m_initialised || !m_toolBar || !m_splitter || !m_leftPanel || !m_rightPanel)
        return;
    const int cx = width();
    const int toolbarHeight = m_toolBar->sizeHint().height();
    m_toolBar->setGeometry(0, 0, cx, toolbarHeight);
    const QRect work(0, toolbarHeight, cx, qMax(0, height() - toolbarHeight));
    int x = m_splitter->x();
    // Leaves room for the 3-pixel bar and 3 pixels of the right panel: in a window 800 wide, a
    // splitter at 900 is moved to 794.
    if (x > cx - 6)
        x = cx - 6;
    m_leftPanel->setGeometry(work.left(), work.top(), qMax(0, x - work.left()), work.height());
    m_splitter->setGeometry(x, work.top(), 3, work.height());
    m_rightPanel->setGeometry(x + 3, work.top(), qMax(0, cx - x - 3), work.height());
    // Comes after the right panel has its new size, which the page takes over. The minimum size
    // further down likewise reads the left panel's new width.
    sizePageOnShow();
    m_splitter->setRange(190, splitterMaximumFor(cx, m_pageMinWidth));
    updateMinimumSize();
    update();
}

// The furthest place at which the page keeps its minimum width beside the 3-pixel bar. A width of
// 1000 and a page of 450 give 547, and 1000 - 547 - 3 is 450 again. The result does not go below
// 5.
int CMainWindow::splitterMaximumFor(int clientWidth, int pageMinWidth) {
    const int d = clientWidth - pageMinWidth;
    return d < 8 ? 5 : d - 3;
}

void CMainWindow::sizePageOnShow() {
    if (CPage* shown = page(m_currentPage))
        shown->setGeometry(m_rightPanel->rect());
}

// Follows the left panel's present width, so moving the splitter changes the limit: a panel of 200
// and a page of 450 give a minimum width of 662.
void CMainWindow::updateMinimumSize() {
    const int toolbarHeight = m_toolBar ? m_toolBar->sizeHint().height() : 0;
    const int panel = m_leftPanel ? m_leftPanel->width() : 0;
    setMinimumSize(m_pageMinWidth + panel + 12, m_pageMinHeight + toolbarHeight);
}

// Moves the edge between the two panels by delta, so that one gains what the other loses. The
// range of the splitter depends on the window's width, which has not changed, so a full layOut is
// not needed.
void CMainWindow::onSplitterMoved(int delta) {
    QRect left = m_leftPanel->geometry();
    left.setRight(left.right() + delta);
    m_leftPanel->setGeometry(left);
    QRect host = m_rightPanel->geometry();
    host.setLeft(host.left() + delta);
    m_rightPanel->setGeometry(host);
    sizePageOnShow();
    updateMinimumSize();
}

// ---- hot keys ----------------------------------------------------------------------------------

void CMainWindow::registerHotKeys() {
    if (!m_hotKeys)
        return;
    const struct {
        quint32 stored;
        int id;
        const char* name;
    } keys[] = {
        {m_settings.hotKeySave, HotKeySaveId, "Save web form"},
        {m_settings.hotKeyFill, HotKeyFillId, "Fill web form"},
        {m_settings.hotKeyFillSubmit, HotKeyFillSubmitId, "Fill and submit"},
    };
    QStringList failed;
    auto* settingsPage = qobject_cast<CWindowProxySettings*>(page(PageSettings));
    for (const auto& key : keys) {
        // A key that fails does not stop the others. The settings page is told the result for each
        // key, while only real failures are gathered for the single message at the end; a key that
        // was not set is not one.
        const HotKeyRegistration result = m_hotKeys->registerStoredHotKey(key.stored, key.id);
        if (settingsPage)
            settingsPage->showHotKeyResult(key.id, result);
        const QString why = hotKeyFailureText(result);
        if (!why.isEmpty())
            failed
                << QStringLiteral("\"%1\" (%2): %3").arg(QLatin1String(key.name), HotKeyEdit::keyText(key.stored), why);
    }
    // The program works on without them (Go and the batch commands still fill), so it says which
    // keys are missing and carries on.
    if (!failed.isEmpty())
        m_reporter.message(displayName(), QString(),
                           QStringLiteral("These hot keys could not be registered and will not work:\n") +
                               failed.join(QLatin1Char('\n')),
                           ReportIcon::Message);
}

int CMainWindow::forcedFormIndex() const {
    // The last editor page is PageFormsList plus the form count, as editors start one above the
    // list: 3 forms have pages 10101 to 10103, and 10100 + 3 is 10103. With the setting off or
    // another page on show, -1 forces no form.
    if (m_settings.useCurrentForm && m_currentPage >= PageFirstEditor &&
        m_currentPage <= PageFormsList + m_forms.count())
        return m_currentPage - PageFirstEditor;
    return -1;
}

// Turns the key's id into the same command a second start hands over, so that both pass the checks
// in runHotKeyCommand.
void CMainWindow::onHotKey(int id) {
    switch (id) {
    case HotKeySaveId:
        runHotKeyCommand(HotKeyCommand::SaveForm);
        break;
    case HotKeyFillId:
        runHotKeyCommand(HotKeyCommand::FillForm);
        break;
    case HotKeyFillSubmitId:
        runHotKeyCommand(HotKeyCommand::FillAndSubmit);
        break;
    default:
        break;
    }
}

void CMainWindow::runHotKeyCommand(HotKeyCommand command) {
    // A command handed over while the window is still being built (a start-up message is open)
    // waits until it is complete, as the hot keys do, which are registered only then.
    if (m_showCount == 0) {
        // Only the first command given during start-up is kept; later ones are dropped.
        if (!m_pendingCommand)
            m_pendingCommand = command;
        return;
    }
    if (!m_webCommands)
        return;
    // Refused like the toolbar's and the tray's commands while a browser command or a batch submit
    // runs: the batch fills the forms one by one between its waits.
    if (m_browserCommandRunning) {
        QApplication::beep();
        return;
    }
    switch (command) {
    case HotKeyCommand::SaveForm:
        m_webCommands->CaptureWebForm();
        break;
    case HotKeyCommand::FillForm:
        m_webCommands->FillWebForm(FillModeFill, forcedFormIndex());
        break;
    case HotKeyCommand::FillAndSubmit:
        m_webCommands->FillWebForm(FillModeFillSubmit, forcedFormIndex());
        break;
    }
}
