#pragma once

#include "Browser.h"
#include "OpenFormPage.h"

class DesktopWindows;
class Reporter;

enum class BrowserPurpose { Save, Fill };

// The tab the user is looking at, and the browser window that shows it (0 when unknown).
struct BrowserTarget {
    TabPtr tab;
    quint32 window = 0;
};

// The program's display name, the caption of its notices.
inline constexpr const char* kDisplayName = "Bramble Quill";

// Decides which browser window the user means and which of its tabs shows the page: for a fill
// with fillTarget set, that tab (or that window); otherwise the window in front when it is a browser's,
// else the topmost browser window of the desktop; then its tab that has the focus, else a visible
// tab whose title the window's title contains. windows may be null (no desktop to look at). Where
// the windows cannot tell which one is in front (none to look at, or a Wayland session), the tab of
// any browser that has the focus, else the one that had it last.
// False after having told the user why, except when no tab fits (then silently).
bool FindTargetBrowser(BrowserPurpose purpose, BrowserSet& browsers, DesktopWindows* windows,
                       const FillTarget& fillTarget, Reporter& reporter, BrowserTarget* target);

// The browser kind of a program file (its name compared ignoring case), or -1.
int BrowserKindOfExecutable(const QString& path);
// The browser kind of a window title ("… - Chromium"), or -1.
int BrowserKindOfTitle(const QByteArray& title);
