/*
 * Declares a settings page that works on settings and a host owned elsewhere and keeps one pointer
 * for each of its controls. Load is a private override, so outside code reaches it only through
 * the base class, while Apply is public and can be called directly. The accessors hand out the
 * control pointers, through which a caller can read or change a control's state.
 */
#pragma once

#include "AppSettings.h"
#include "CSettingsPage.h"

// Names alone are enough here, because the header holds only pointers and references to these
// types; code that uses a control needs its full Qt header.
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class SettingsHost;

// The "Form filling settings" page: how pages are recognised, captured, filled and submitted, and
// the defaults of new forms. Nothing takes effect before Apply; Reset discards the changes.
class CWindowFillSettings : public CSettingsPage {
    Q_OBJECT
public:
    CWindowFillSettings(AppSettings& settings, SettingsHost& host, QWidget* parent = nullptr);

    void Apply();

    QComboBox* pageIdentificationList() const { return m_pageIdentification; }
    QCheckBox* fillOnlyEmptyBox() const { return m_fillOnlyEmpty; }
    QCheckBox* useCurrentFormBox() const { return m_useCurrentForm; }
    QSpinBox* delayEdit() const { return m_delay; }
    QCheckBox* fullDropDownBox() const { return m_fullDropDown; }
    QRadioButton* byNumberButton() const { return m_byNumber; }
    QRadioButton* byValueButton() const { return m_byValue; }
    QCheckBox* onClickBox() const { return m_onClick; }
    QCheckBox* idFromNameBox() const { return m_idFromName; }
    QCheckBox* nameFromIdBox() const { return m_nameFromId; }
    QComboBox* afterGoList() const { return m_afterGo; }
    QCheckBox* minimizeBox() const { return m_minimize; }
    QComboBox* linkingList() const { return m_linking; }
    QComboBox* fillActionList() const { return m_fillAction; }

private:
    void Load() override;

    // Held by reference, so both objects have to outlive the page.
    AppSettings& m_settings;
    SettingsHost& m_host;
    QComboBox* m_pageIdentification = nullptr;
    QCheckBox* m_fillOnlyEmpty = nullptr;
    QCheckBox* m_useCurrentForm = nullptr;
    QSpinBox* m_delay = nullptr;
    QCheckBox* m_fullDropDown = nullptr;
    QRadioButton* m_byNumber = nullptr;
    QRadioButton* m_byValue = nullptr;
    QCheckBox* m_onClick = nullptr;
    QCheckBox* m_idFromName = nullptr;
    QCheckBox* m_nameFromId = nullptr;
    QComboBox* m_afterGo = nullptr;
    QCheckBox* m_minimize = nullptr;
    QComboBox* m_linking = nullptr;
    QComboBox* m_fillAction = nullptr;
};
