#pragma once

#include "CPage.h"

#include <QBoxLayout>
#include <QPushButton>

// What the two settings pages share: a user change enables Apply and Reset, and Reset reloads the
// stored settings into the controls and disables both again.
class CSettingsPage : public CPage {
    Q_OBJECT
public:
    using CPage::CPage;

    void resetChanges() override { Reset(); }
    void Reset() {
        Load();
        setApplyEnabled(false);
        CPage::resetChanges();
    }

    QPushButton* applyButton() const { return m_apply; }
    QPushButton* resetButton() const { return m_reset; }

protected:
    // The controls take the stored settings; no change is marked.
    virtual void Load() = 0;
    void userChanged() {
        markChanged();
        setApplyEnabled(true);
    }
    // Apply and Reset, at the right of a row of their own below the page's controls.
    void addApplyAndReset(QBoxLayout* layout) {
        m_apply = new QPushButton(QStringLiteral("&Apply"), this);
        m_apply->setObjectName(QStringLiteral("button683"));
        m_reset = new QPushButton(QStringLiteral("&Reset"), this);
        m_reset->setObjectName(QStringLiteral("button695"));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(m_apply);
        buttons->addWidget(m_reset);
        layout->addLayout(buttons);
    }
    void setApplyEnabled(bool enabled) {
        m_apply->setEnabled(enabled);
        m_reset->setEnabled(enabled);
    }

    QPushButton* m_apply = nullptr;
    QPushButton* m_reset = nullptr;
};
