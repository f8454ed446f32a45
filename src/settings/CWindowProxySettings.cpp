/*
 * Builds and runs the page for start at login, two passwords and three hot keys. Load copies the
 * settings into the controls; Apply checks the controls and writes them back. The password edits
 * can hold the start of a hash instead of a password, and two edited flags tell the cases apart.
 * The result of each hot key is kept, because the text beside it also depends on the state of the
 * portal, which can change later. Whether forms are locked is asked of the host each time and
 * decides which encryption controls can be used.
 */
#include "CWindowProxySettings.h"

#include "Autostart.h"
#include "EncryptionSecrets.h"
#include "GnomeCustomShortcuts.h"
#include "HotKeyEdit.h"
#include "HotKeysForSession.h"
#include "PortalGlobalHotKeys.h"
#include "SettingsHost.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The position in this array ties everything about a hot key together: 162 is the save key, 164
// the fill key and 166 fill and submit. The labels, m_hotKeys, m_hotKeyResults, Load and the
// fields array in Apply rely on the same order, so a change here has to be made there too.
constexpr int kHotKeyIds[3] = {162, 164, 166};

// The parent owns the new edit. The accessible name is set directly, so a screen reader has a name
// even for an edit without a label as its buddy.
QLineEdit* passwordEdit(const QString& accessibleName, const char* objectName, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setAccessibleName(accessibleName);
    edit->setObjectName(QString::fromLatin1(objectName));
    return edit;
}

// Overwrites the bytes before dropping them; after clear() there would be nothing left to
// overwrite. Taken by reference, so that the caller's own array is the one emptied.
void wipe(QByteArray& secret) {
    secret.fill('\0');
    secret.clear();
}

// An empty text means there is nothing to say, and showHotKeyNote then hides the label. Registered
// is silent only without a portal; with one, showHotKeyNote replaces the text.
QString hotKeyNoteText(HotKeyRegistration result) {
    switch (result) {
    case HotKeyRegistration::Registered:
    case HotKeyRegistration::NoKey:
        return {};
    case HotKeyRegistration::Unavailable:
        return QStringLiteral("This desktop lets no program take system-wide keys.");
    case HotKeyRegistration::UnknownKey:
        return QStringLiteral("The keyboard has no such key.");
    case HotKeyRegistration::Refused:
        return QStringLiteral("Already held by another program.");
    }
    return {};
}

// The explanations of the hot keys under each kind of session; none under X11.
QString desktopNoteText(HotKeyDesktop desktop) {
    // An empty text makes setHotKeysForSession hide the note.
    switch (desktop) {
    case HotKeyDesktop::X11:
        return {};
    case HotKeyDesktop::Portal:
        return QStringLiteral("The desktop assigns these keys through its global shortcuts service. The keys above are "
                              "the ones the program asks for; the desktop may ask you to confirm them, and its own "
                              "keyboard settings can change them. Beside each key you see what the desktop assigned.");
    case HotKeyDesktop::GnomeWayland:
        return QStringLiteral("GNOME on Wayland lets no program take system-wide keys, so the keys above only work "
                              "while a window of the program's own browser has the focus. GNOME itself can run the "
                              "three commands instead: the button below adds them to your GNOME keyboard settings as "
                              "custom shortcuts, with the keys above. You can change or remove them there later "
                              "(Settings, Keyboard, Custom Shortcuts).");
    case HotKeyDesktop::OtherWayland:
        // The path quoted as a shell would need it, so that it can be copied as it stands.
        return QStringLiteral("Under Wayland these keys only work while a window of the program's own browser has the "
                              "focus. To use them everywhere, bind the commands \"%1 --save-form\", \"--fill-form\" "
                              "and \"--fill-and-submit\" in your desktop's keyboard settings.")
            .arg(GnomeCustomShortcuts::commandLine({QCoreApplication::applicationFilePath()}));
    }
    return {};
}

// The ordinary colour comes from the application's palette, not the label's own, since the label
// may still carry the dark red of an earlier warning.
void setNoteColour(QLabel* note, bool warning) {
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText,
                     warning ? QColor(Qt::darkRed) : QGuiApplication::palette().color(QPalette::WindowText));
    // The changes above went into a copy, so the label shows them only once it is set back.
    note->setPalette(palette);
}

} // namespace

// Creates the controls first, then connects them, and loads the settings last, since Load and
// UpdateLockControls use nearly every control made here.
CWindowProxySettings::CWindowProxySettings(AppSettings& settings, SettingsHost& host, Reporter& reporter,
                                           QWidget* parent)
    : CSettingsPage(353, QSize(560, 535), parent), m_settings(settings), m_host(host), m_reporter(reporter) {
    setObjectName(QStringLiteral("CWindowProxySettings"));
    auto* layout = new QVBoxLayout(this);

    m_startAtLogin = new QCheckBox(QStringLiteral("&Start at login"), this);
    m_startAtLogin->setObjectName(QStringLiteral("check694"));
    layout->addWidget(m_startAtLogin);

    auto* protectGroup = new QGroupBox(this);
    auto* protectGrid = new QGridLayout(protectGroup);
    m_protect = new QCheckBox(QStringLiteral("&Protect with password"), protectGroup);
    m_protect->setObjectName(QStringLiteral("check697"));
    m_protectEdit = passwordEdit(QStringLiteral("Protect with password"), "edit698", protectGroup);
    m_protectConfirm = passwordEdit(QStringLiteral("(re-enter password)"), "edit699", protectGroup);
    auto* reenter = new QLabel(QStringLiteral("(re-enter password)"), protectGroup);
    reenter->setBuddy(m_protectConfirm);
    protectGrid->addWidget(m_protect, 0, 0);
    protectGrid->addWidget(m_protectEdit, 0, 1);
    protectGrid->addWidget(reenter, 1, 0, Qt::AlignRight);
    protectGrid->addWidget(m_protectConfirm, 1, 1);
    layout->addWidget(protectGroup);

    auto* encryptionGroup = new QGroupBox(this);
    auto* encryptionGrid = new QGridLayout(encryptionGroup);
    m_lockNote = new QLabel(
        QStringLiteral("To change or disable password for Forms encryption you need to unlock forms"), encryptionGroup);
    m_lockNote->setObjectName(QStringLiteral("note1095"));
    m_lockNote->setWordWrap(true);
    // A label normally leaves its background unpainted; without this the Window colour set below
    // would not show.
    m_lockNote->setAutoFillBackground(true);
    QPalette notePalette = m_lockNote->palette();
    notePalette.setColor(QPalette::Window, notePalette.color(QPalette::Button));
    notePalette.setColor(QPalette::WindowText, Qt::blue);
    m_lockNote->setPalette(notePalette);
    m_unlock = new QPushButton(QStringLiteral("Un&lock"), encryptionGroup);
    m_unlock->setObjectName(QStringLiteral("button1094"));
    m_encryption =
        new QCheckBox(QStringLiteral("Forms &Encryption (AES/Rijndael 256-bit key encryption)"), encryptionGroup);
    m_encryption->setObjectName(QStringLiteral("check681"));
    m_encryptionEdit = passwordEdit(QStringLiteral("password"), "edit701", encryptionGroup);
    m_encryptionConfirm = passwordEdit(QStringLiteral("confirmation"), "edit702", encryptionGroup);
    auto* passwordLabel = new QLabel(QStringLiteral("password"), encryptionGroup);
    passwordLabel->setBuddy(m_encryptionEdit);
    auto* confirmationLabel = new QLabel(QStringLiteral("confirmation"), encryptionGroup);
    confirmationLabel->setBuddy(m_encryptionConfirm);
    encryptionGrid->addWidget(m_lockNote, 0, 0, 1, 2);
    encryptionGrid->addWidget(m_unlock, 0, 2);
    encryptionGrid->addWidget(m_encryption, 1, 0, 1, 3);
    encryptionGrid->addWidget(passwordLabel, 2, 0, Qt::AlignRight);
    encryptionGrid->addWidget(m_encryptionEdit, 2, 1);
    encryptionGrid->addWidget(confirmationLabel, 3, 0, Qt::AlignRight);
    encryptionGrid->addWidget(m_encryptionConfirm, 3, 1);
    layout->addWidget(encryptionGroup);

    auto* hotKeyGroup = new QGroupBox(QStringLiteral("Hot keys"), this);
    auto* hotKeyGrid = new QGridLayout(hotKeyGroup);
    const QString names[3] = {QStringLiteral("Save web form"), QStringLiteral("Fill web form"),
                              QStringLiteral("Fill and submit")};
    // The visible labels carry an ampersand for the Alt key, which a screen reader should not get,
    // so the accessible names above are kept apart.
    const QString mnemonics[3] = {QStringLiteral("Save &web form"), QStringLiteral("&Fill web form"),
                                  QStringLiteral("Fill and s&ubmit")};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(mnemonics[i], hotKeyGroup);
        m_hotKeys[i] = new HotKeyEdit(hotKeyGroup);
        m_hotKeys[i]->setObjectName(QStringLiteral("hotkey%1").arg(kHotKeyIds[i]));
        m_hotKeys[i]->setAccessibleName(names[i]);
        // The mnemonic of a label moves the focus to its buddy: Alt+W goes to the first hot key
        // control.
        label->setBuddy(m_hotKeys[i]);
        m_hotKeyNotes[i] = new QLabel(hotKeyGroup);
        m_hotKeyNotes[i]->setObjectName(QStringLiteral("hotkeynote%1").arg(kHotKeyIds[i]));
        // Stays hidden until showHotKeyNote has a text for it; an explicit hide() also holds when
        // the page itself is shown.
        m_hotKeyNotes[i]->hide();
        setNoteColour(m_hotKeyNotes[i], true);
        hotKeyGrid->addWidget(label, i, 0);
        hotKeyGrid->addWidget(m_hotKeys[i], i, 1);
        hotKeyGrid->addWidget(m_hotKeyNotes[i], i, 2);
        // Sent for key presses that change the key, not for setHotKey, so filling the controls in
        // Load does not count as a change by the user.
        connect(m_hotKeys[i], &HotKeyEdit::hotKeyChanged, this, &CWindowProxySettings::userChanged);
    }
    // Spare width goes to the notes in the third column, while labels and key controls keep their
    // size.
    hotKeyGrid->setColumnStretch(2, 1);
    m_desktopNote = new QLabel(hotKeyGroup);
    m_desktopNote->setObjectName(QStringLiteral("hotkeydesktopnote"));
    m_desktopNote->setWordWrap(true);
    m_desktopNote->hide();
    m_addGnomeShortcuts = new QPushButton(QStringLiteral("Add to &GNOME shortcuts"), hotKeyGroup);
    m_addGnomeShortcuts->setObjectName(QStringLiteral("buttongnomeshortcuts"));
    m_addGnomeShortcuts->hide();
    m_gnomeResult = new QLabel(hotKeyGroup);
    m_gnomeResult->setObjectName(QStringLiteral("gnomeshortcutsresult"));
    m_gnomeResult->setWordWrap(true);
    m_gnomeResult->hide();
    hotKeyGrid->addWidget(m_desktopNote, 3, 0, 1, 3);
    hotKeyGrid->addWidget(m_addGnomeShortcuts, 4, 0, 1, 3, Qt::AlignLeft);
    hotKeyGrid->addWidget(m_gnomeResult, 5, 0, 1, 3);
    connect(m_addGnomeShortcuts, &QPushButton::clicked, this, &CWindowProxySettings::addGnomeShortcuts);
    layout->addWidget(hotKeyGroup);
    layout->addStretch();

    addApplyAndReset(layout);

    // Each call places one widget after another, so the calls form a chain: each starts with the
    // widget the previous one ended with. A new control has to be linked in on both sides.
    setTabOrder(m_startAtLogin, m_protect);
    setTabOrder(m_protect, m_protectEdit);
    setTabOrder(m_protectEdit, m_protectConfirm);
    setTabOrder(m_protectConfirm, m_unlock);
    setTabOrder(m_unlock, m_encryption);
    setTabOrder(m_encryption, m_encryptionEdit);
    setTabOrder(m_encryptionEdit, m_encryptionConfirm);
    setTabOrder(m_encryptionConfirm, m_hotKeys[0]);
    setTabOrder(m_hotKeys[0], m_hotKeys[1]);
    setTabOrder(m_hotKeys[1], m_hotKeys[2]);
    setTabOrder(m_hotKeys[2], m_addGnomeShortcuts);
    setTabOrder(m_addGnomeShortcuts, m_apply);
    setTabOrder(m_apply, m_reset);

    connect(m_startAtLogin, &QCheckBox::clicked, this, &CWindowProxySettings::userChanged);
    // clicked comes from the user and not from setChecked, so Load can set the boxes without
    // marking the page as changed. For the same reason Load has to call enableEdits itself.
    connect(m_protect, &QCheckBox::clicked, this, [this] {
        enableEdits();
        userChanged();
    });
    connect(m_encryption, &QCheckBox::clicked, this, [this] {
        enableEdits();
        userChanged();
    });
    // textEdited is sent for typing but not for setText, so the placeholders do not set the flag.
    // One flag serves both edits of a pair: a change in either one makes the pair count as a typed
    // password.
    for (QLineEdit* edit : {m_protectEdit, m_protectConfirm})
        connect(edit, &QLineEdit::textEdited, this, [this] {
            m_protectEdited = true;
            userChanged();
        });
    for (QLineEdit* edit : {m_encryptionEdit, m_encryptionConfirm})
        connect(edit, &QLineEdit::textEdited, this, [this] {
            m_encryptionEdited = true;
            userChanged();
        });
    // Only passes the request on; the controls here follow when UpdateLockControls is called.
    connect(m_unlock, &QPushButton::clicked, this, [this] { m_host.requestToggleLock(); });
    connect(m_apply, &QPushButton::clicked, this, &CWindowProxySettings::Apply);
    connect(m_reset, &QPushButton::clicked, this, &CWindowProxySettings::Reset);

    // Inside the constructor this virtual call runs the Load of this class, not one of a derived
    // class.
    Load();
    setApplyEnabled(false);
    UpdateLockControls();
}

// Looks the id up in kHotKeyIds: 164 gives the second control, and an id that is not in the list,
// such as 163, gives null, which the caller has to expect.
HotKeyEdit* CWindowProxySettings::hotKeyControl(int id) const {
    for (int i = 0; i < 3; ++i)
        if (kHotKeyIds[i] == id)
            return m_hotKeys[i];
    return nullptr;
}

QLabel* CWindowProxySettings::hotKeyNote(int id) const {
    for (int i = 0; i < 3; ++i)
        if (kHotKeyIds[i] == id)
            return m_hotKeyNotes[i];
    return nullptr;
}

// Keeps the result as well as showing it, so that the note can be worked out again when the portal
// changes state. An unknown id is ignored.
void CWindowProxySettings::showHotKeyResult(int id, HotKeyRegistration result) {
    for (int i = 0; i < 3; ++i)
        if (kHotKeyIds[i] == id) {
            m_hotKeyResults[i] = result;
            showHotKeyNote(i);
        }
}

// Starts from the text for the stored result and lets the portal override it only for a key that
// was registered. A key that is not set or was refused keeps its own text, whatever the portal
// says.
void CWindowProxySettings::showHotKeyNote(int i) {
    QString text = hotKeyNoteText(m_hotKeyResults[i]);
    bool warning = true;
    PortalGlobalHotKeys* portal = m_session ? m_session->portal() : nullptr;
    if (portal && m_hotKeyResults[i] == HotKeyRegistration::Registered) {
        // Handed to the desktop: what it made of the key is what counts.
        switch (portal->state()) {
        case PortalGlobalHotKeys::State::Idle:
        case PortalGlobalHotKeys::State::Waiting:
            text = QStringLiteral("Waiting for the desktop to assign it.");
            warning = false;
            break;
        // The braces give the constant its own scope; without them the jump to the next case would
        // cross its initialisation, which C++ forbids.
        case PortalGlobalHotKeys::State::Bound: {
            const QString assigned = portal->assignedTrigger(kHotKeyIds[i]);
            // The portal can be bound and still have given this action no key. That counts as a
            // warning, in red, while an assigned key is shown in the ordinary colour.
            warning = assigned.isEmpty();
            text = warning ? QStringLiteral("The desktop assigned no key: set one in its keyboard settings.")
                           : QStringLiteral("The desktop assigned %1.").arg(assigned);
            break;
        }
        case PortalGlobalHotKeys::State::Failed:
            text = QStringLiteral("Not taken: %1.").arg(portal->failure());
            break;
        }
    }
    QLabel* note = m_hotKeyNotes[i];
    note->setText(text);
    setNoteColour(note, warning);
    note->setVisible(!text.isEmpty());
    // Says the same to a screen reader on the control itself, and clears the description when the
    // note is empty.
    m_hotKeys[i]->setAccessibleDescription(text);
}

// May be called again with another session or with null. The old session is still used here to
// find its portal, so it has to be alive until this call returns.
void CWindowProxySettings::setHotKeysForSession(HotKeysForSession* session) {
    // Without this, the old portal would go on refreshing the notes, and setting the same session
    // twice would connect the handler twice.
    if (PortalGlobalHotKeys* old = m_session ? m_session->portal() : nullptr)
        disconnect(old, nullptr, this, nullptr);
    m_session = session;
    if (PortalGlobalHotKeys* portal = m_session ? m_session->portal() : nullptr)
        connect(portal, &PortalGlobalHotKeys::stateChanged, this, [this] {
            for (int i = 0; i < 3; ++i)
                showHotKeyNote(i);
        });
    // No session is treated like X11: no desktop note and no GNOME button.
    const HotKeyDesktop desktop = m_session ? m_session->desktop() : HotKeyDesktop::X11;
    const QString note = desktopNoteText(desktop);
    m_desktopNote->setText(note);
    m_desktopNote->setVisible(!note.isEmpty());
    m_addGnomeShortcuts->setVisible(desktop == HotKeyDesktop::GnomeWayland);
    m_addGnomeShortcuts->setAccessibleDescription(desktop == HotKeyDesktop::GnomeWayland ? note : QString());
    // The result of an earlier click may belong to another session, so it does not stay.
    m_gnomeResult->clear();
    m_gnomeResult->hide();
    for (int i = 0; i < 3; ++i)
        showHotKeyNote(i);
}

// Works with the keys now in the controls, even if they have not been applied yet, and changes
// neither the settings nor the edited state of the page.
void CWindowProxySettings::addGnomeShortcuts() {
    if (!m_session)
        return;
    // The keys as the controls show them: what the user sees is what GNOME gets.
    QHash<int, quint32> keys;
    for (int i = 0; i < 3; ++i)
        keys.insert(kHotKeyIds[i], m_hotKeys[i]->hotKey());
    // Override cursors are stacked, so this needs exactly one restore; a return added in between
    // would leave the wait cursor on.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const GnomeCustomShortcuts::Result result = GnomeCustomShortcuts().add(GnomeCustomShortcuts::forActions(
        m_session->actions(), keys, QCoreApplication::applicationFilePath(), QStringLiteral("Bramble Quill")));
    QGuiApplication::restoreOverrideCursor();
    m_gnomeResult->setText(result.ok ? QStringLiteral("Done: GNOME now runs the three commands with the keys above. "
                                                      "You find them in GNOME's keyboard settings under Custom "
                                                      "Shortcuts.")
                                     : QStringLiteral("The commands were not added: %1.").arg(result.error));
    setNoteColour(m_gnomeResult, !result.ok);
    m_gnomeResult->show();
}

void CWindowProxySettings::syncStartEntry(bool on) {
    // The session starts the executable of this run; a failure leaves the box showing the truth.
    SetAutostart(on, QCoreApplication::applicationFilePath());
}

// Does more than read: it first brings the login entry in line with the setting, then ticks the
// box from what the system reports. If the entry could not be written, the box therefore differs
// from the setting.
void CWindowProxySettings::Load() {
    syncStartEntry(m_settings.startWithWindows);
    m_startAtLogin->setChecked(IsAutostartOn());
    m_encryption->setChecked(m_settings.formsEncryption);
    // The edits are about to get placeholders again, so nothing in them counts as typed any more.
    // Flags left set would make Apply take a placeholder for a new password.
    m_protectEdited = false;
    m_encryptionEdited = false;
    m_protect->setChecked(m_settings.protectWithPassword);
    showPlaceholders();
    m_hotKeys[0]->setHotKey(m_settings.hotKeySave);
    m_hotKeys[1]->setHotKey(m_settings.hotKeyFill);
    m_hotKeys[2]->setHotKey(m_settings.hotKeyFillSubmit);
    enableEdits();
    UpdateLockControls();
}

// Both edits of a pair get the same text, so an untouched pair passes the checks for an empty
// password and a wrong confirmation in Apply. With no hash stored the edits stay empty, and
// switching the option on then demands a real password.
void CWindowProxySettings::showPlaceholders() {
    // Never the password: the first characters of its hash, so that the edits are not empty.
    const QString protect = QString::fromLatin1(m_settings.protectPasswordHash.left(8));
    const QString verifier = QString::fromLatin1(m_settings.passwordVerifier.left(8));
    m_protectEdit->setText(protect);
    m_protectConfirm->setText(protect);
    m_encryptionEdit->setText(verifier);
    m_encryptionConfirm->setText(verifier);
}

// The protect edits follow their box alone; the encryption edits also need unlocked forms. It only
// reads the current state, so it can be called at any time and as often as needed.
void CWindowProxySettings::enableEdits() {
    m_protectEdit->setEnabled(m_protect->isChecked());
    m_protectConfirm->setEnabled(m_protect->isChecked());
    const bool encryptionEditable = m_encryption->isChecked() && !m_host.formsLocked();
    m_encryptionEdit->setEnabled(encryptionEditable);
    m_encryptionConfirm->setEnabled(encryptionEditable);
}

// To be called whenever the lock changes. While forms are locked the encryption box and its edits
// are disabled and the note and button appear; what was already ticked or typed stays in the
// controls.
void CWindowProxySettings::UpdateLockControls() {
    const bool locked = m_host.formsLocked();
    m_encryption->setEnabled(!locked);
    enableEdits();
    m_lockNote->setVisible(locked);
    m_lockNote->setEnabled(locked);
    m_unlock->setVisible(locked);
    m_unlock->setEnabled(locked);
}

bool CWindowProxySettings::warn(const QString& text) {
    m_reporter.message(QStringLiteral("Warning"), QString(), text);
    return false;
}

// Runs in a fixed order: check everything, store the login entry, deal with the two passwords,
// refresh the page, register the hot keys and save. The comparisons with the old settings have to
// come before those settings are overwritten.
void CWindowProxySettings::Apply() {
    const bool protect = m_protect->isChecked();
    const bool encryption = m_encryption->isChecked();
    // Read once at the start, so that the checks, the hash and the encryption secrets all work on
    // the same bytes.
    QByteArray protectPassword = m_protectEdit->text().toUtf8();
    QByteArray protectConfirm = m_protectConfirm->text().toUtf8();
    QByteArray encryptionPassword = m_encryptionEdit->text().toUtf8();
    QByteArray encryptionConfirm = m_encryptionConfirm->text().toUtf8();
    // Captures by reference to reach the local arrays. Every return below calls it first, and a
    // new one has to do the same.
    auto wipeAll = [&] {
        wipe(protectPassword);
        wipe(protectConfirm);
        wipe(encryptionPassword);
        wipe(encryptionConfirm);
    };

    // The order decides which message appears, since only the first failure is reported: an empty
    // password with the confirmation "abc" is called empty, not wrong. An option that is not
    // ticked is not checked.
    const struct {
        bool failed;
        const char* text;
    } checks[] = {
        {protect && protectPassword.isEmpty(),
         "Password for 'Protect with password' option is empty. Please try again."},
        {encryption && encryptionPassword.isEmpty(),
         "Password for 'Forms Encryption' option is empty. Please try again."},
        {protect && protectPassword != protectConfirm,
         "Confirmation password for 'Protect with password' option is wrong. Please try again."},
        {encryption && encryptionPassword != encryptionConfirm,
         "Confirmation password for 'Forms Encryption' option is wrong. Please try again."},
    };
    for (const auto& check : checks)
        if (check.failed) {
            wipeAll();
            warn(QString::fromLatin1(check.text));
            return;
        }
    // Only a recommendation, so Apply goes on. Characters are counted, not bytes: "pässwör" has 7
    // characters but 9 bytes in UTF-8 and still gets the warning. A placeholder of 8 characters
    // does not.
    if (encryption && QString::fromUtf8(encryptionPassword).size() < 8)
        warn(QStringLiteral("For safe encryption recommended password length is 8 characters or more."));

    m_settings.startWithWindows = m_startAtLogin->isChecked();
    syncStartEntry(m_settings.startWithWindows);

    // Hashes only when protection is being switched on or something was typed. Otherwise the edit
    // holds the placeholder, and hashing it would replace the user's password with the first 8
    // characters of its own hash.
    if ((protect && !m_settings.protectWithPassword) || m_protectEdited) {
        m_settings.protectPasswordHash = Sha256Hex(protectPassword);
        m_protectEdited = false;
    }
    m_settings.protectWithPassword = protect;

    // As with the protect password, new secrets are made only for a newly enabled option or a
    // typed password, never from the placeholder.
    if (encryption && (!m_settings.formsEncryption || m_encryptionEdited)) {
        // The controls are disabled while forms are locked, but a change made before the lock is
        // still in them, so the lock is asked for again here.
        if (m_host.formsLocked()) {
            if (!m_reporter.question(QStringLiteral("Warning"), QString(),
                                     QStringLiteral("All forms data will be lost. Do you want to change password?"))) {
                wipeAll();
                Reset();
                return;
            }
            m_host.DiscardLockedForms();
        }
        // Needs the password, so the arrays can be wiped only after this.
        m_host.MakeEncryptionSecrets(encryptionPassword);
        m_encryptionEdited = false;
    }
    // Only for a change from on to off; if encryption was off already there is nothing to undo.
    if (!encryption && m_settings.formsEncryption) {
        if (m_host.formsLocked()) {
            if (!m_reporter.question(QStringLiteral("Warning"), QString(),
                                     QStringLiteral("All forms data will be lost. Are you sure?"))) {
                wipeAll();
                Reset();
                return;
            }
            m_host.DiscardLockedForms();
        }
        m_settings.saltVerifier.clear();
        m_settings.saltKey.clear();
        m_settings.saltIv.clear();
        m_host.setNotEncrypted();
    }
    wipeAll();
    // Stored only now, because both blocks above compare the box with the old value.
    m_settings.formsEncryption = encryption;

    // With the hash gone the placeholder becomes empty, so switching protection on again requires
    // a new password. The same goes for the verifier below.
    if (!protect)
        m_settings.protectPasswordHash.clear();
    if (!encryption)
        m_settings.passwordVerifier.clear();
    // Has to follow the changes to the hashes: it replaces what was typed with the start of the
    // new hash, or with nothing for an option that is off.
    showPlaceholders();
    // Asks the system again, so the box shows whether the login entry was really changed.
    m_startAtLogin->setChecked(IsAutostartOn());
    enableEdits();
    CPage::resetChanges();
    setApplyEnabled(false);

    // In the order of kHotKeyIds, so that each control ends up in its own setting.
    quint32* fields[3] = {&m_settings.hotKeySave, &m_settings.hotKeyFill, &m_settings.hotKeyFillSubmit};
    for (int i = 0; i < 3; ++i) {
        const quint32 stored = m_hotKeys[i]->hotKey();
        // The key is stored whatever the registration came to; a refused key stays in the setting
        // and the note tells the user why it does not work.
        showHotKeyResult(kHotKeyIds[i], m_host.reregisterHotKey(stored, kHotKeyIds[i]));
        *fields[i] = stored;
    }

    // Last, so that the hot keys stored in the loop are saved too.
    m_host.saveSettingsAndForms();
}
