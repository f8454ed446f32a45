/*
 * Drives the main window through commands, tree clicks, mouse events and hot keys, then checks the
 * page on show, the tree, the questions asked and what is stored. Shell supplies the stored data,
 * the live settings, the forms list and a scripted reporter. Stored values are changed before
 * start(), which builds the window from them, and answers are queued before the action that asks.
 * The reporter's lines add up until clear(). Hot keys go through a scripted registrar and end in a
 * counting set of web commands, so those tests need no system-wide keys and no browser.
 */
#include "CWindowProxySettings.h"
#include "CWindowRightPanel.h"
#include "GlobalHotKeys.h"
#include "HotKeyEdit.h"
#include "ShellFixture.h"
#include "SplitterBar.h"
#include "TrayMenu.h"
#include "WebFormCommands.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolBar>

namespace {
// The question as the reporter records it, prefix included. One line is recorded for each page
// asked about, so two of these in a list mean two pages.
const QString kReset = "Warning: You didn't apply any changes. Do you want to reset them?";

// Takes every key it is not told to refuse; a refused one gets the result the test gives it.
class ScriptedHotKeys : public GlobalHotKeys {
public:
    // Results by hot key id. An id that is missing here is registered normally.
    QHash<int, HotKeyRegistration> refusals;
    // The ids held at the moment, each with its stored key value. Tests read it to see which key
    // an id ended up with.
    QHash<int, quint32> registered;

    // The id's earlier key is dropped before anything else, so a key that is refused or set to
    // none leaves the id without a key instead of still holding the old one.
    HotKeyRegistration registerStoredHotKey(quint32 stored, int id) override {
        registered.remove(id);
        // Tested before the refusals: a key set to none gives NoKey even for an id the test
        // refuses.
        if (HotKeyCode(stored) == 0)
            return HotKeyRegistration::NoKey;
        const HotKeyRegistration result = refusals.value(id, HotKeyRegistration::Registered);
        if (result == HotKeyRegistration::Registered)
            registered.insert(id, stored);
        return result;
    }
    void unregisterHotKey(int id) override { registered.remove(id); }
    void unregisterAll() override { registered.clear(); }
    bool isRegistered(int id) const override { return registered.contains(id); }
};

// Counts the commands the hot keys reach.
class CountingWebCommands : public WebFormCommands {
public:
    int captures = 0;
    // The modes in order of arrival, so a test can check both how many fills ran and which came
    // first.
    QList<FillMode> fills;
    void CaptureWebForm() override { ++captures; }
    void FillWebForm(FillMode mode, int) override { fills << mode; }
    void OpenFormPage(int) override {}
};
} // namespace

TEST(MainWindow, StartsOnTheSettingsPageWithTheToolsTreeAndEveryPageRegistered) {
    Shell shell({"bank", "mail"});
    CMainWindow& w = shell.start();
    EXPECT_EQ(w.currentPage(), PageSettings);
    EXPECT_EQ(shell.window->leftPanel()->selectedPage(), PageSettings);
    EXPECT_TRUE(w.isPressed(CmdTools));
    EXPECT_EQ(shell.treeTexts(), QStringList({"Settings", "Form filling settings", "Forms list", "  bank", "  mail"}));
    EXPECT_EQ(w.windowTitle(), "Bramble Quill");
    EXPECT_EQ(shell.tree()->accessibleName(), "Navigation") << "a screen reader names the tree";
    // Each page on show sets the window's limits from its own minimum size: the splitter keeps
    // that much width for the page, and the window cannot shrink below the page, the tree and a
    // margin.
    QSet<QSize> sizes;
    // PageSettings comes again at the end, after pages with other minimum sizes, to show that its
    // limits are set anew on a return visit.
    for (PageNumber n : {PageSettings, PageFillSettings, PageHelp, PageAbout, PageCheckUpdates, PageFormsList,
                         EditorPage(0), EditorPage(1), PageSettings}) {
        ASSERT_NE(w.page(n), nullptr) << n;
        ASSERT_EQ(w.ShowPage(n), 0);
        const QSize minimum = w.page(n)->minimumPageSize();
        sizes.insert(minimum);
        EXPECT_EQ(w.pageMinimumSize(), minimum) << n;
        EXPECT_EQ(w.minimumSize(), minimum + QSize(w.leftPanel()->width() + 12, w.toolBar()->sizeHint().height())) << n;
        EXPECT_EQ(w.splitter()->maximum(), CMainWindow::splitterMaximumFor(w.width(), minimum.width())) << n;
    }
    EXPECT_GE(sizes.size(), 3); // the pages differ, so a limit left over from another page shows
    // Two forms give editor pages 0 and 1. A number past the last form yields null, not a blank
    // page.
    EXPECT_EQ(w.page(EditorPage(2)), nullptr);
}

TEST(MainWindow, WithEncryptionOnNoFormsAreLoadedAndTheLockButtonSaysUnlock) {
    Shell shell({"bank"});
    // Set in the storage, before start(): the window decides while starting whether the forms are
    // loaded.
    shell.storage.storedSettings.formsEncryption = true;
    CMainWindow& w = shell.start();
    EXPECT_TRUE(w.formsLocked());
    EXPECT_EQ(shell.forms.count(), 0);
    EXPECT_EQ(w.toolButton(CmdLock)->text(), "Unlock");
    // The cache key identifies the icon's contents, so an equal key after unlocking shows that the
    // picture was not replaced.
    const qint64 picture = w.toolButton(CmdLock)->icon().cacheKey();
    EXPECT_EQ(shell.treeTexts(), QStringList({"Settings", "Form filling settings", "Forms list"}));
    w.setFormsLocked(false);
    EXPECT_EQ(w.toolButton(CmdLock)->text(), "Lock");
    EXPECT_EQ(w.toolButton(CmdLock)->icon().cacheKey(), picture); // only the label changes
}

TEST(MainWindow, TreeVariantsAndSortingTouchOnlyTheTree) {
    Shell shell({"mail", "Bank", "zoo"});
    shell.storage.storedSettings.sortFormsByName = true;
    CMainWindow& w = shell.start();
    EXPECT_EQ(shell.treeTexts(),
              QStringList({"Settings", "Form filling settings", "Forms list", "  Bank", "  mail", "  zoo"}));
    // The sorted tree still leads to each form's own page number.
    EXPECT_EQ(w.leftPanel()->itemForPage(EditorPage(1))->text(0), "Bank");
    // Sorting leaves the forms list alone because a form's index also picks its editor page.
    // "mail" keeps index 0 though it is second in the tree, and "Bank", first in the tree, still
    // opens page 1.
    EXPECT_EQ(shell.forms.name(0), "mail");

    w.runCommand(CmdHelpPages);
    EXPECT_EQ(shell.treeTexts(), QStringList({"About", "Help", "Check for updates"}));
    EXPECT_EQ(w.currentPage(), PageAbout);
    EXPECT_TRUE(w.isPressed(CmdHelpPages));
    EXPECT_FALSE(w.isPressed(CmdTools));

    // Building this variant directly does more than fill the tree: it also moves to the forms list
    // page and opens its branch.
    w.BuildNavigationTree(TreeVariant::Forms);
    EXPECT_EQ(w.currentPage(), PageFormsList);
    EXPECT_TRUE(w.leftPanel()->itemForPage(PageFormsList)->isExpanded());

    w.setFormsLocked(true);
    // The tools tree is built again, now without the form items. The forms list page still has its
    // place in it and stays on show, whereas the change to the help tree above moved to another
    // page.
    w.runCommand(CmdTools);
    EXPECT_EQ(shell.treeTexts(), QStringList({"Settings", "Form filling settings", "Forms list"}));
    EXPECT_EQ(w.currentPage(), PageFormsList);

    w.runCommand(CmdAbout);
    EXPECT_EQ(w.currentPage(), PageAbout);
    w.runCommand(CmdCheckLatestVersion);
    EXPECT_EQ(w.currentPage(), PageCheckUpdates);
}

// A yes resets the page asked about at once, and the first no ends the round with false. Pages
// already reset stay reset even when leaving is refused in the end.
TEST(MainWindow, ConfirmLeavePageAsksForEachChangedPageInTurn) {
    Shell shell({"bank"});
    CMainWindow& w = shell.start();
    shell.click(PageFirstEditor);
    ASSERT_EQ(w.currentPage(), PageFirstEditor);
    w.page(PageSettings)->markChanged();
    w.page(PageFillSettings)->markChanged();
    w.page(PageFirstEditor)->markChanged();

    // Answers are used in the order they are queued. The yes resets Settings and the no stops at
    // the form filling settings, so the editor page is not asked about: two questions for three
    // changed pages.
    shell.reporter.answer(true);
    shell.reporter.answer(false);
    EXPECT_FALSE(w.ConfirmLeavePage());
    EXPECT_EQ(shell.reporter.lines(), QStringList({kReset, kReset}));
    EXPECT_FALSE(w.page(PageSettings)->hasUnappliedChanges());
    EXPECT_TRUE(w.page(PageFillSettings)->hasUnappliedChanges());

    shell.reporter.clear();
    // Settings was reset in the first round, so only two changed pages are left to ask about.
    shell.reporter.answer(true);
    shell.reporter.answer(true);
    EXPECT_TRUE(w.ConfirmLeavePage());
    EXPECT_EQ(shell.reporter.count(), 2);
    EXPECT_FALSE(w.page(PageFillSettings)->hasUnappliedChanges());
    EXPECT_FALSE(w.page(PageFirstEditor)->hasUnappliedChanges());

    shell.reporter.clear();
    // With nothing changed, leaving is allowed without a question, so no answer is queued.
    EXPECT_TRUE(w.ConfirmLeavePage());
    EXPECT_EQ(shell.reporter.count(), 0);
}

TEST(MainWindow, ARefusedPageSwitchKeepsTheTreeSelectionAndThePage) {
    Shell shell({"bank"});
    CMainWindow& w = shell.start();
    w.page(PageSettings)->markChanged();
    // The tree click asks for the switch. After a no, the tree's selection has to match the page
    // that is still on show, or the two would disagree.
    shell.reporter.answer(false);
    shell.click(PageFormsList);
    EXPECT_EQ(shell.reporter.lines(), QStringList({kReset}));
    EXPECT_EQ(w.currentPage(), PageSettings);
    EXPECT_EQ(w.leftPanel()->selectedPage(), PageSettings);
    EXPECT_TRUE(w.page(PageSettings)->isVisible());

    // The refusal kept the page's changes, so the same click asks again and needs an answer of its
    // own.
    shell.reporter.answer(true);
    shell.click(PageFormsList);
    EXPECT_EQ(w.currentPage(), PageFormsList);
    EXPECT_TRUE(w.page(PageFormsList)->isVisible());
    EXPECT_FALSE(w.page(PageSettings)->isVisible());
}

TEST(MainWindow, ClosingHidesOrMinimisesButARefusalKeepsTheWindowOpen) {
    Shell shell;
    CMainWindow& w = shell.start();
    ASSERT_TRUE(w.isVisible());
    w.page(PageSettings)->markChanged();
    // Closing asks the same question as leaving a page. A no cancels the close completely: the
    // window is neither hidden nor minimised.
    shell.reporter.answer(false);
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
    EXPECT_FALSE(w.hasExited());

    shell.reporter.answer(true);
    w.close();
    // No tray on the offscreen platform: the window is minimised instead of hidden.
    EXPECT_TRUE(!w.isVisible() || w.isMinimized());
    // Closing only puts the window away. The program runs on until an exit command ends it.
    EXPECT_FALSE(w.hasExited());
}

TEST(MainWindow, SplitterDragStopsAtItsLimitsAndRelaysOut) {
    Shell shell({}, 1000);
    CMainWindow& w = shell.start();
    SplitterBar* bar = w.splitter();
    ASSERT_EQ(w.width(), 1000);
    // The starting place is not held to the drag limits: the bar begins at 180 although a drag to
    // the left stops at 190.
    EXPECT_EQ(bar->x(), 180);
    EXPECT_EQ(bar->minimum(), 190);
    // The window's width less the page's minimum width of 560 and the 3 pixels between the two
    // panels: 437.
    EXPECT_EQ(bar->maximum(), 1000 - 560 - 3);

    // x = 1 is the middle column of the 3 pixel bar. Tracker positions refer to that column, which
    // is why the checks below compare them with bar->x() + 1.
    const QPoint centre(1, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, centre);
    // Built by hand so that the event reports the left button as held down. A move is caused by no
    // button, hence NoButton first and LeftButton in the set of pressed ones.
    QMouseEvent move(QEvent::MouseMove, QPointF(centre + QPoint(2000, 0)),
                     bar->mapToGlobal(QPointF(centre + QPoint(2000, 0))), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(bar, &move);
    // During the drag only the tracker position is checked; the bar and the panels are compared
    // after the release.
    EXPECT_EQ(bar->trackerPosition(), 437);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, centre + QPoint(2000, 0));
    EXPECT_EQ(bar->x() + 1, 437);
    // QRect::right() is the last column inside the rectangle, so 1 is added to get the edge. With
    // the tracker at 437 the bar starts at 436, the left panel ends there and the right panel
    // begins at 439.
    EXPECT_EQ(w.leftPanel()->geometry().right() + 1, 437 - 1);
    EXPECT_EQ(w.rightPanel()->x(), 436 + 3);
    EXPECT_EQ(w.page(PageSettings)->size(), w.rightPanel()->size());

    // Dragging left stops at 190.
    QTest::mousePress(bar, Qt::LeftButton, {}, centre);
    QMouseEvent left(QEvent::MouseMove, QPointF(-2000, 5), bar->mapToGlobal(QPointF(-2000, 5)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(bar, &left);
    EXPECT_EQ(bar->trackerPosition(), 190);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(-2000, 5));
    EXPECT_EQ(bar->x() + 1, 190);
}

TEST(MainWindow, APageWiderThanTheWindowLeavesASplitterMaximumOfFiveAndGrowsTheMinimumWidth) {
    Shell shell({}, 600);
    CMainWindow& w = shell.start();
    // The maximum is window width - page width - 3, but at least 5. 600 gives 37 and 568 gives
    // exactly 5, while 567 would give 4 and 500 would give -63, so both are raised to 5.
    EXPECT_EQ(CMainWindow::splitterMaximumFor(600, 560), 37);
    EXPECT_EQ(CMainWindow::splitterMaximumFor(568, 560), 5);
    EXPECT_EQ(CMainWindow::splitterMaximumFor(567, 560), 5);
    EXPECT_EQ(CMainWindow::splitterMaximumFor(500, 560), 5);
    // The window cannot be narrower than the page, the tree and a margin.
    EXPECT_GE(w.width(), 560 + w.leftPanel()->width() + 12);
    EXPECT_EQ(w.minimumWidth(), 560 + w.leftPanel()->width() + 12);
    EXPECT_EQ(w.minimumHeight(), 535 + w.toolBar()->sizeHint().height());
}

TEST(MainWindow, SaveAllWritesBothFilesAndSaysSo) {
    Shell shell({"bank"});
    CMainWindow& w = shell.start();
    w.runCommand(CmdSave);
    EXPECT_EQ(shell.storage.settingsSaves, 1);
    EXPECT_EQ(shell.storage.formSaves, 1);
    EXPECT_EQ(shell.reporter.lines(), QStringList({"Bramble Quill: All settings have been saved."}));
    // Save runs once and its button must not stay down, unlike the buttons for the tree variants,
    // which show the tree in use.
    EXPECT_FALSE(w.isPressed(CmdSave));
}

TEST(MainWindow, ExitStoresThePlacementAndAHiddenWindowStaysInTheTrayNextTime) {
    Shell shell({"bank"});
    CMainWindow& w = shell.start();
    w.setGeometry(40, 50, 900, 650);
    // Hidden before the exit, so the size stored below has to be the window's normal one although
    // it is not on screen, and the show state has to record that it was hidden.
    w.hide();
    w.runCommand(CmdTrayExit);
    ASSERT_TRUE(w.hasExited());
    EXPECT_EQ(shell.storage.storedSettings.windowShowState, ShowHidden);
    EXPECT_EQ(shell.storage.storedSettings.windowWidth, 900);
    EXPECT_EQ(shell.storage.storedSettings.windowHeight, 650);
    EXPECT_EQ(shell.storage.storedSettings.splitterPosition, 180);
    EXPECT_EQ(shell.storage.formSaves, 1);

    Shell next({"bank"});
    // Stands in for the next start of the program: the second shell gets what the first one
    // stored, before its window is built.
    next.storage.storedSettings = shell.storage.storedSettings;
    CMainWindow& again = next.start();
    // The offscreen platform has no tray: the window starts minimised rather than out of reach.
    EXPECT_TRUE(!again.isVisible() || again.isMinimized());
    EXPECT_EQ(again.geometry(), QRect(40, 50, 900, 650));
    again.runCommand(CmdOpenMainWindow);
    EXPECT_TRUE(again.isVisible());
    again.runCommand(CmdOpenMainWindow); // opening twice never hides it
    EXPECT_TRUE(again.isVisible());
}

// forcedFormIndex() gives the index of the form whose editor is on show, or -1 when there is none.
// The setting is changed here after start-up, so it has to be read on each call and not remembered
// from the start.
TEST(MainWindow, TheForcedFormIsTheEditorOnShowOnlyWithUseCurrentForm) {
    Shell shell({"a", "b"});
    CMainWindow& w = shell.start();
    EXPECT_EQ(w.forcedFormIndex(), -1); // the Settings page
    shell.click(EditorPage(1));
    EXPECT_EQ(w.forcedFormIndex(), 1); // the last form
    shell.settings.useCurrentForm = false;
    EXPECT_EQ(w.forcedFormIndex(), -1);
    // The page on show names a form past the end of the list (the list shrank under it).
    shell.settings.useCurrentForm = true;
    // Removing the form from the list does not switch pages. Page 1 stays on show with one form
    // left, so the index has to be checked against the list before it is handed out.
    shell.forms.RemoveForm(1);
    ASSERT_EQ(w.currentPage(), EditorPage(1));
    EXPECT_EQ(w.forcedFormIndex(), -1);
}

TEST(MainWindow, TheTrayMenuHasTheProgramsItemsWithOpenBrowserAfterOpenMainWindow) {
    Shell shell;
    CMainWindow& w = shell.start();
    TrayMenu* menu = w.trayMenu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (const TrayMenuItem& item : menu->items())
        texts << (item.separator ? "-" : item.header ? "[" + item.text + "]" : item.text);
    EXPECT_EQ(texts, QStringList({"[Bramble Quill]", "Open Main Window", "Open browser", "-", "Lock/Unlock", "-",
                                  "About", "Help", "Check the latest version", "-", "Exit"}));
    // The header is a disabled action and cannot be chosen, yet it carries the number of the
    // command that opens the main window.
    EXPECT_FALSE(menu->actions().first()->isEnabled());
    EXPECT_EQ(menu->actions().first()->data().toInt(), CmdOpenMainWindow);
    // The menu lays its items out at their measured sizes, one under the other, as wide as the
    // widest of them.
    menu->adjustSize();
    const QList<QAction*> actions = menu->actions();
    // Items and actions are matched by position from here on, so both lists need the same length,
    // headers and separators included.
    ASSERT_EQ(actions.size(), menu->items().size());
    // The expected top of the next item: it begins at the first action's top and grows by each
    // height, so a gap or an overlap shows at the item where it starts.
    int top = actions.isEmpty() ? 0 : menu->actionGeometry(actions.first()).top();
    for (int k = 0; k < actions.size(); ++k) {
        const QRect r = menu->actionGeometry(actions.at(k));
        const QSize measured = menu->itemSize(menu->items().at(k));
        EXPECT_EQ(r.top(), top) << k;
        EXPECT_EQ(r.height(), measured.height()) << k;
        EXPECT_GE(r.width(), measured.width()) << k;
        top += r.height();
    }
    // Header, item and separator each have a height of their own; short texts share one least width,
    // and a long one widens its item.
    const auto height = [&](int k) { return menu->actionGeometry(actions.at(k)).height(); };
    EXPECT_GT(height(0), height(1)); // the header
    EXPECT_GT(height(1), height(3)); // a separator
    const auto measuredWidth = [&](int k) { return menu->itemSize(menu->items().at(k)).width(); };
    EXPECT_EQ(measuredWidth(7), measuredWidth(2));     // "Help", "Open browser"
    EXPECT_GT(measuredWidth(8), measuredWidth(7) + 5); // "Check the latest version"

    int opened = 0;
    w.setOpenBrowser([&] { ++opened; });
    w.runCommand(CmdOpenBrowser);
    EXPECT_EQ(opened, 1);
}

TEST(MainWindow, TheTrayMenuPaintsItsBandHeaderAndSelection) {
    Shell shell;
    CMainWindow& w = shell.start();
    TrayMenu* menu = w.trayMenu();
    menu->adjustSize();
    // Selects Help without a mouse. It has to come before the grab, or no item would be painted as
    // selected.
    menu->setActiveAction(menu->actionForCommand(CmdHelp));
    const QImage image = menu->grab().toImage();
    // 25 + 140 + 18 = 183 pixels. The header takes 25, each item 20 and each separator 6.
    ASSERT_EQ(image.height(), 25 + 7 * 20 + 3 * 6); // header, seven items, three separators
    // The band: dark blue at its top, light blue near its bottom.
    const QColor top = image.pixelColor(3, 26), bottom = image.pixelColor(3, image.height() - 2);
    // The sum of the distances in red, green and blue has to stay under 30. An exact match would
    // be too strict, since the gradient has already moved on a little in this row.
    EXPECT_LT(qAbs(top.red() - 30) + qAbs(top.green() - 30) + qAbs(top.blue() - 136), 30);
    EXPECT_GT(bottom.blue(), 220);
    EXPECT_GT(bottom.red(), 100);
    // The header's gradient starts dark at its left, past its frame.
    const QColor header = image.pixelColor(3, 12);
    EXPECT_LT(header.red(), 60);
    // The selected item's text area takes the highlight colour.
    const QRect help = menu->actionGeometry(menu->actionForCommand(CmdHelp));
    // Read near the right edge, away from the short text, so that the plain background can be
    // compared exactly.
    EXPECT_EQ(image.pixelColor(help.right() - 4, help.center().y()), menu->palette().color(QPalette::Highlight));
    const QRect about = menu->actionGeometry(menu->actionForCommand(CmdAbout));
    EXPECT_NE(image.pixelColor(about.right() - 4, about.center().y()), menu->palette().color(QPalette::Highlight));
}

TEST(MainWindow, APlacementOffEveryScreenComesBackOntoTheMainScreen) {
    Shell shell;
    shell.storage.storedSettings.windowLeft = 30000;
    shell.storage.storedSettings.windowTop = -30000;
    shell.storage.storedSettings.splitterPosition = -50;
    CMainWindow& w = shell.start();
    // screenAt() returns null for a point on no screen, so the window's centre has to be back on a
    // real one.
    EXPECT_NE(QGuiApplication::screenAt(w.geometry().center()), nullptr);
    EXPECT_GE(w.splitter()->x(), 0);
}

TEST(MainWindow, HotKeysThatCannotBeRegisteredAreNamedAndTheProgramRunsOnWithTheOthers) {
    // All failures share one message: the heading, then a line for each key. Two refused keys
    // therefore still make a single entry in the reporter.
    const QString heading = "Bramble Quill: These hot keys could not be registered and will not work:\n";
    const struct {
        QHash<int, HotKeyRegistration> refusals;
        // The key code is in the high half and the modifiers in the low one: 0x00700003 is F1
        // (0x70) with Ctrl + Shift (3). 0x00000006 has the bits for Ctrl + Alt but no key code,
        // which counts as no key.
        quint32 fillSubmitKey;
        QStringList reports;
    } cases[] = {
        {{}, 0x005A0006, {}},
        {{}, 0x00000006, {}}, // a key set to none is no failure
        {{{HotKeyFillId, HotKeyRegistration::Refused}, {HotKeyFillSubmitId, HotKeyRegistration::UnknownKey}},
         0x00700003, // Ctrl+Shift+F1
         {heading + "\"Fill web form\" (Ctrl + Alt + F): another program already uses it\n"
                    "\"Fill and submit\" (Ctrl + Shift + F1): the keyboard has no such key"}},
        {{{HotKeySaveId, HotKeyRegistration::Unavailable}},
         0x005A0006,
         {heading + "\"Save web form\" (Ctrl + Alt + W): this desktop lets no program take system-wide keys (an X11 "
                    "display, or XWayland under Wayland, is needed)"}},
    };
    for (const auto& c : cases) {
        Shell shell({"bank"});
        ScriptedHotKeys keys;
        keys.refusals = c.refusals;
        // Handed over before start(), because the hot keys are registered while the window starts.
        shell.hotKeys = &keys;
        shell.storage.storedSettings.hotKeyFillSubmit = c.fillSubmitKey;
        CMainWindow& w = shell.start();
        EXPECT_EQ(shell.reporter.lines(), c.reports);
        EXPECT_EQ(w.currentPage(), PageSettings);

        // The keys that were had still lead to their commands.
        CountingWebCommands web;
        w.setWebFormCommands(&web);
        // Only keys that were registered are activated, as a refused key would never arrive.
        for (int id : {HotKeySaveId, HotKeyFillId, HotKeyFillSubmitId})
            if (keys.isRegistered(id))
                emit keys.activated(id);
        // The expected counts follow from the keys held. With no refusals there are one capture
        // and two fills; with the submit key set to none, one of each; with both fill keys
        // refused, one capture and no fill; with the save key refused, no capture and two fills.
        EXPECT_EQ(web.captures, keys.isRegistered(HotKeySaveId) ? 1 : 0);
        EXPECT_EQ(web.fills.size(), int(keys.isRegistered(HotKeyFillId)) + int(keys.isRegistered(HotKeyFillSubmitId)));
        w.runCommand(CmdExit);
        EXPECT_TRUE(keys.registered.isEmpty()); // exit gives every key back
    }
}

TEST(MainWindow, AKeyAnotherProgramHoldsIsNamedBesideItsControlOnTheSettingsPage) {
    ScriptedHotKeys keys;
    keys.refusals.insert(HotKeyFillId, HotKeyRegistration::Refused);
    Shell shell;
    shell.hotKeys = &keys;
    CMainWindow& w = shell.start();
    auto* page = qobject_cast<CWindowProxySettings*>(w.page(PageSettings));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->hotKeyNote(HotKeyFillId)->text(), "Already held by another program.");
    // The note is repeated as the control's accessible description, so a screen reader gives the
    // reason together with the field.
    EXPECT_EQ(page->hotKeyControl(HotKeyFillId)->accessibleDescription(), "Already held by another program.");
    EXPECT_TRUE(page->hotKeyNote(HotKeySaveId)->text().isEmpty());

    // Another key for it: Apply withdraws the old one, takes the new one and the note goes.
    keys.refusals.clear();
    // Ctrl + Alt + G is stored as 0x00470006: 0x47 is the code of G and 6 stands for Ctrl + Alt.
    QTest::keyClick(page->hotKeyControl(HotKeyFillId), Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
    page->applyButton()->click();
    EXPECT_TRUE(page->hotKeyNote(HotKeyFillId)->text().isEmpty());
    // Apply has to bring the new key to three places: the registration, the settings in use and
    // the stored settings. If one were missed, the key would work only now or only after the next
    // start.
    EXPECT_EQ(keys.registered.value(HotKeyFillId), 0x00470006u);
    EXPECT_EQ(shell.settings.hotKeyFill, 0x00470006u);
    EXPECT_EQ(shell.storage.storedSettings.hotKeyFill, 0x00470006u);
}

// The commands handed over by a later start (and the portal's shortcuts) run what the hot keys run;
// one that comes while the window is still being built waits until it is complete.
TEST(MainWindow, HotKeyCommandsRunTheWebCommandsOnceTheWindowIsComplete) {
    Shell shell({"bank"});
    // Built without Shell::start(), so that the test can act between the constructor and
    // InitMainWindow(), while the window is still incomplete.
    shell.window = std::make_unique<CMainWindow>(shell.settings, shell.forms, shell.storage, shell.reporter,
                                                 shell.dialogs, shell.hotKeys);
    CMainWindow& w = *shell.window;
    CountingWebCommands web;
    w.setWebFormCommands(&web);
    w.runHotKeyCommand(HotKeyCommand::FillAndSubmit);
    w.runHotKeyCommand(HotKeyCommand::SaveForm); // one waits at a time, as a key pressed twice
    // Events are run before the window is complete to show that the command really waits for
    // InitMainWindow() and not merely for the next turn of the event loop.
    QCoreApplication::processEvents();
    EXPECT_TRUE(web.fills.isEmpty());
    w.InitMainWindow();
    EXPECT_TRUE(web.fills.isEmpty()) << "run from the event loop, after start-up";
    QCoreApplication::processEvents();
    EXPECT_EQ(web.fills, QList<FillMode>{FillModeFillSubmit});
    // The first command is the one kept. SaveForm came while FillAndSubmit was waiting and is
    // dropped, not run later.
    EXPECT_EQ(web.captures, 0);

    // With the window complete, commands run inside the call itself: the counts are checked
    // without processing events, and two in a row both take effect.
    w.runHotKeyCommand(HotKeyCommand::SaveForm);
    w.runHotKeyCommand(HotKeyCommand::FillForm);
    EXPECT_EQ(web.captures, 1);
    EXPECT_EQ(web.fills, (QList<FillMode>{FillModeFillSubmit, FillModeFill}));
}
