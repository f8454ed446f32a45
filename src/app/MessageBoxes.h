#pragma once

#include "Reporter.h"

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QPushButton;

// The program's own message box ("Ok") and question box ("Yes"/"No"). Both size themselves to
// the text: one line is centred, more lines are left-aligned and the box grows by a line each.
class CReportBox : public QDialog {
    Q_OBJECT
public:
    QLabel* textControl() const { return m_text; }
    QGroupBox* frame() const { return m_frame; }
    int lineCount() const { return m_lines; }
    int lineHeight() const { return m_lineHeight; }

protected:
    CReportBox(QWidget* owner, const QString& caption, const QString& heading, const QString& text, ReportIcon icon);
    // Lays the text and the frame out; returns h, the height the text takes.
    int layOutText(const QString& text);
    void finishSize(int h);

private:
    QLabel* m_text = nullptr;
    QGroupBox* m_frame = nullptr;
    int m_lines = 1;
    int m_lineHeight = 0;
};

class CMessageBox : public CReportBox {
    Q_OBJECT
public:
    CMessageBox(QWidget* owner, const QString& caption, const QString& heading, const QString& text,
                ReportIcon icon = ReportIcon::Message);
    QPushButton* okButton() const { return m_ok; }

private:
    QPushButton* m_ok = nullptr;
};

class CAnswerBox : public CReportBox {
    Q_OBJECT
public:
    CAnswerBox(QWidget* owner, const QString& caption, const QString& heading, const QString& text,
               ReportIcon icon = ReportIcon::Question);
    QPushButton* yesButton() const { return m_yes; }
    QPushButton* noButton() const { return m_no; }

private:
    QPushButton* m_yes = nullptr;
    QPushButton* m_no = nullptr;
};

void ShowMessageBox(QWidget* owner, const QString& caption, const QString& heading, const QString& text,
                    ReportIcon icon = ReportIcon::Message);
// True only when the user chose Yes.
bool AskQuestion(QWidget* owner, const QString& caption, const QString& heading, const QString& text,
                 ReportIcon icon = ReportIcon::Question);

// The Reporter of the desktop program: the boxes above, owned by one window.
class WidgetReporter : public Reporter {
public:
    explicit WidgetReporter(QWidget* owner = nullptr) : m_owner(owner) {}
    void setOwner(QWidget* owner) { m_owner = owner; }
    void message(const QString& caption, const QString& heading, const QString& text, ReportIcon icon) override;
    bool question(const QString& caption, const QString& heading, const QString& text, ReportIcon icon) override;

private:
    QWidget* m_owner;
};
