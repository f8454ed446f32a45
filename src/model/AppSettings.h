#pragma once

#include <QByteArray>
#include <QtGlobal>

// The program's one settings record, in the order settings.dat stores it.
struct AppSettings {
    // Window placement, taken over from the main window at exit.
    qint32 windowLeft = 20;
    qint32 windowTop = 20;
    qint32 windowWidth = 750;
    qint32 windowHeight = 560;
    qint32 windowShowState = 1; // 0 hidden, 1 shown normally
    qint32 splitterPosition = 180;

    bool startWithWindows = true;
    bool protectWithPassword = false;
    bool fillOnlyEmptyFields = false;
    bool nameFromIdIfEmpty = true;
    bool idFromNameIfEmpty = true;
    bool useOnClickMethod = true;

    qint32 pageIdentification = 0; // 0 by page url, 1 by page title
    qint32 selectFieldsBy = 1;     // 0 by the stored value number, 1 by the option text
    qint32 defaultFillAction = 1;
    qint32 defaultFieldsLinking = 0;
    qint32 afterGoAction = 1; // 0 same tab, 1 new tab, 2 new window

    bool minimizeAfterGo = true;
    bool sortFormsByName = false;

    QByteArray protectPasswordHash; // Sha256Hex of the protect password, or empty

    bool fullDropDownList = true;
    qint32 reservedA = 0;
    quint32 hotKeySave = 0x00570006;       // Ctrl+Alt+W
    quint32 hotKeyFill = 0x00460006;       // Ctrl+Alt+F
    quint32 hotKeyFillSubmit = 0x005A0006; // Ctrl+Alt+Z
    qint32 fillSubmitDelayMs = 1000;
    qint32 batchDelaySeconds = 15;
    qint32 generatorLength = 9;

    bool generatorLetters = true;
    bool generatorCapitals = true;
    bool generatorDigits = true;

    qint32 reservedB = 0;

    bool formsEncryption = false;
    bool useCurrentForm = true;

    QByteArray saltVerifier;
    QByteArray saltKey;
    QByteArray saltIv;
    QByteArray passwordVerifier;
    qint32 seedVerifier = 0;
    qint32 seedKey = 0;
    qint32 seedIv = 0;

    bool operator==(const AppSettings&) const = default;
};

// A hot key value: the virtual-key code in the high half, the hot-key control's flags in the low.
enum HotKeyFlag : quint32 { HotKeyShift = 1, HotKeyCtrl = 2, HotKeyAlt = 4, HotKeyExtended = 8 };
inline quint32 HotKeyCode(quint32 hotKey) {
    return hotKey >> 16;
}
inline quint32 HotKeyFlags(quint32 hotKey) {
    return hotKey & 0xFFFF;
}
