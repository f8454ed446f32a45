#pragma once

#include <QtGlobal>

// Page numbers of the page host. Form i's editor page is PageFirstEditor + i.
enum PageNumber : int {
    PageNone = 0,
    PageSettings = 353,
    PageFillSettings = 354,
    PageHelp = 385,
    PageAbout = 388,
    PageCheckUpdates = 390,
    PageFormsList = 10100,
    PageFirstEditor = 10101,
};

// Form i's editor page.
constexpr PageNumber EditorPage(int formIndex) {
    return PageNumber(PageFirstEditor + formIndex);
}

// Command ids of the toolbar, the tray menu and the pages.
enum CommandId : int {
    CmdLockUnlock = 64,
    CmdCheckLatestVersion = 80,
    CmdAbout = 300,
    CmdHelp = 301,
    CmdTrayExit = 303,
    CmdNothing = 304,
    CmdOpenMainWindow = 306,
    CmdDeleteWithoutAsking = 311,
    CmdReloadEditor = 312,
    CmdRebuildForms = 389,
    CmdTools = 2000,
    CmdHelpPages = 2001,
    CmdGap = 2002,
    CmdNew = 2003,
    CmdDuplicate = 2004,
    CmdDelete = 2005,
    CmdLock = 2007,
    CmdSave = 2009,
    CmdExit = 2010,
    CmdDiscardLockedForms = 2020,
    CmdImportedForms = 2022,
    // The tray's "Open browser": starts the program's own browser.
    CmdOpenBrowser = 3001,
};

// Global hot keys.
enum HotKeyId : int { HotKeySaveId = 162, HotKeyFillId = 164, HotKeyFillSubmitId = 166 };

// How the main window is shown: windowShowState in settings.dat holds these values (the show
// commands of the window placement the file format was made with).
enum WindowShowState : qint32 {
    ShowHidden = 0,
    ShowNormal = 1,
    ShowMinimized = 2,
    ShowMaximized = 3,
    ShowMinimize = 6,
    ShowMinNoActive = 7,
};

// Variants of the navigation tree.
enum class TreeVariant { None = -1, Tools, Help, Forms, FormsShown, Locked };
