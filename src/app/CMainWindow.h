#pragma once

#include "AppIds.h"
#include "AppSettings.h"
#include "AppStorage.h"
#include "CCheckPassword.h"
#include "FillContext.h"
#include "FormDialogs.h"
#include "FormList.h"
#include "GlobalHotKeys.h"
#include "HotKeyCommand.h"
#include "Reporter.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class CPage;
class CWindowLeftPanel;
class CWindowRightPanel;
class CWindowSavedNewItem;
class EditorHost;
class GlobalHotKeys;
class MainWindowSettingsHost;
class QAction;
class QSystemTrayIcon;
class QToolBar;
class SplitterBar;
class TrayMenu;
class WebFormCommands;

// The program's only top-level window: toolbar, navigation tree, page host and splitter, the
// tray icon and its menu, the global hot keys, and the dispatch of every command.
class CMainWindow : public QWidget {
    Q_OBJECT
public:
    static QString displayName() { return QStringLiteral("Bramble Quill"); }

    CMainWindow(AppSettings& settings, FormList& forms, AppStorage& storage, Reporter& reporter, FormDialogs& dialogs,
                GlobalHotKeys* hotKeys = nullptr);
    ~CMainWindow() override;

    void InitMainWindow();
    void ExitProgram();
    bool hasExited() const { return m_exited; }

    // Commands of the toolbar, the tray menu and the pages.
    void runCommand(int command);
    bool ConfirmLeavePage();
    void OpenMainWindow();
    void SaveAll();
    // A later start of the program asked this copy to come forward.
    void onSecondStart();

    // Pages and navigation.
    int ShowPage(PageNumber pageNumber);
    void SelectPage(PageNumber pageNumber);
    void BuildNavigationTree(TreeVariant variant);
    // The page of a number; an editor page is made the first time it is asked for.
    CPage* page(PageNumber pageNumber);
    PageNumber currentPage() const { return m_currentPage; }
    PageNumber requestedPage() const { return m_requestedPage; }
    // Commands 311 and 312 act on the form of the page number set here (the batch mode sets it).
    void setRequestedPage(PageNumber pageNumber) { m_requestedPage = pageNumber; }
    QSize pageMinimumSize() const { return {m_pageMinWidth, m_pageMinHeight}; }
    const QList<CWindowSavedNewItem*>& editorPages() const { return m_editorPages; }
    CWindowLeftPanel* leftPanel() const { return m_leftPanel; }
    CWindowRightPanel* rightPanel() const { return m_rightPanel; }
    SplitterBar* splitter() const { return m_splitter; }
    QToolBar* toolBar() const { return m_toolBar; }
    // The splitter's right limit for a client width and the minimum width of the page on show.
    static int splitterMaximumFor(int clientWidth, int pageMinWidth);
    // Message 10002: the divider moved by delta pixels.
    void onSplitterMoved(int delta);

    // Toolbar state.
    QAction* toolButton(int command) const { return m_buttons.value(command); }
    bool isPressed(int command) const;
    void pressButton(int command);
    void releaseButton(int command);
    void setLockButtonLocked(bool locked);

    // Form commands.
    void CreateNewForm();
    void DuplicateForm();
    void DeleteForm(bool ask);
    // The form whose editor page is on show, or -1.
    int formOnShow() const;

    // Hot keys: 162 save, 164 fill, 166 fill and submit. Registers the stored three and says which
    // of them could not be had.
    void registerHotKeys();
    void onHotKey(int id);
    // What a hot key does, whichever way it came: a grab, the desktop's shortcut portal or a command
    // handed over by a later start. The target is the browser tab in front.
    void runHotKeyCommand(HotKeyCommand command);
    int forcedFormIndex() const;
    // Message 10003 of Go and the batch submit: fill with that form.
    void requestFill(int formIndex, FillMode mode);

    // The storage's lock state, set at start-up from the settings and later by locking and unlocking.
    bool formsLocked() const;
    void setFormsLocked(bool locked);
    // Lock/Unlock (tray 64, toolbar 2007) and command 2020.
    void ToggleLock();
    void DiscardLockedForms();
    // Withdraws the hot key of id and registers the stored value again.
    HotKeyRegistration reregisterHotKey(quint32 stored, int id);

    // Shows the window normally and in front, as a captured page's naming needs it.
    void bringForward();
    // While a browser command runs, the toolbar's and the tray's commands are refused.
    void setBrowserCommandRunning(bool running);

    TrayMenu* trayMenu() const { return m_trayMenu; }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    Reporter& reporter() { return m_reporter; }
    FormDialogs& dialogs() { return m_dialogs; }
    AppSettings& settings() { return m_settings; }
    FormList& forms() { return m_forms; }
    AppStorage& storage() { return m_storage; }

    // Registers the editor page of form index (appended to the editor pages) and makes it.
    CWindowSavedNewItem* registerEditorPage(int index);
    // The editor page of form index, made now when it has not been shown before; null when no such form.
    CWindowSavedNewItem* editorPage(int index);
    EditorHost& editorHost() { return *m_editorHost; }
    WebFormCommands* webFormCommands() const { return m_webCommands; }
    // Saving a web form: the browser commands; null until they are set.
    void setWebFormCommands(WebFormCommands* commands) { m_webCommands = commands; }
    // The tray's "Open browser".
    void setOpenBrowser(std::function<void()> openBrowser) { m_openBrowser = std::move(openBrowser); }
    // Where the password dialog plugs in: true when the user may see the window.
    void setProtectPasswordCheck(std::function<bool()> check) { m_checkProtectPassword = std::move(check); }
    // Where the passwords are asked; the "Enter password" dialog when none is set.
    void setPasswordPrompt(PasswordPrompt* prompt) { m_passwordPrompt = prompt; }
    // Asks the password of mode; true when the right one was typed.
    bool askPassword(PasswordCheckMode mode);

signals:
    void exited();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildToolBar();
    void buildPages();
    void buildTray();
    void layOut();
    void updateMinimumSize();
    void sizePageOnShow();
    void showHelpPage(PageNumber pageNumber);
    void toolsCommand();
    void helpCommand();
    bool nameLoopForNewForm(QByteArray* name, bool trimFirst);
    void placeWindow();
    // Shows the window in a stored state other than hidden (normal where the state is unknown).
    void showAs(WindowShowState state);
    bool checkProtectPassword();
    void dropEditorPages();
    void updateLockControls();

    AppSettings& m_settings;
    FormList& m_forms;
    AppStorage& m_storage;
    Reporter& m_reporter;
    FormDialogs& m_dialogs;
    GlobalHotKeys* m_hotKeys;
    WebFormCommands* m_webCommands = nullptr;
    std::function<void()> m_openBrowser;
    std::function<bool()> m_checkProtectPassword;
    PasswordPrompt* m_passwordPrompt = nullptr;
    std::unique_ptr<MainWindowSettingsHost> m_settingsHost;

    QToolBar* m_toolBar = nullptr;
    QHash<int, QAction*> m_buttons;
    CWindowLeftPanel* m_leftPanel = nullptr;
    CWindowRightPanel* m_rightPanel = nullptr;
    SplitterBar* m_splitter = nullptr;
    QHash<int, CPage*> m_pages;
    // One entry per form; null until the page is first needed, so that a large forms file opens
    // at once.
    QList<CWindowSavedNewItem*> m_editorPages;
    std::unique_ptr<EditorHost> m_editorHost;
    QSystemTrayIcon* m_trayIcon = nullptr;
    TrayMenu* m_trayMenu = nullptr;

    PageNumber m_currentPage = PageNone;
    PageNumber m_requestedPage = PageNone;
    int m_pageMinWidth = 450;
    int m_pageMinHeight = 450;
    int m_showCount = 0;
    bool m_initialised = false;
    bool m_exited = false;
    bool m_browserCommandRunning = false;
    // A later start that came while this copy was still starting up.
    bool m_secondStartPending = false;
    std::optional<HotKeyCommand> m_pendingCommand;
    // The program itself pressing or releasing toolbar buttons (not a user's press).
    bool m_settingButtons = false;
};
