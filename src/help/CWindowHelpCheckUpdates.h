#pragma once

#include "UpdateChecker.h"

#include <QWidget>

class QProgressBar;
class QPushButton;
class QTextBrowser;
class Reporter;

// The "Check for updates" page: starts the check, shows its log as the worker writes it, and
// aborts it on Cancel or Escape after asking.
class CWindowHelpCheckUpdates : public QWidget {
    Q_OBJECT
public:
    // iniPath: bramblequill.ini, read again at every check for the server and the web address.
    CWindowHelpCheckUpdates(QString iniPath, QString displayName, Reporter& reporter, QWidget* parent = nullptr);

    void StartCheck();
    void AbortCheck();

    UpdateChecker& checker() { return m_checker; }
    QTextBrowser* logView() const { return m_log; }
    QPushButton* checkButton() const { return m_check; }
    QPushButton* cancelButton() const { return m_cancel; }

    // The log as the page shows it: HTML-escaped, addresses made into links.
    static QString LogToHtml(const QString& log);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onPosted(bool ended);
    void onLinkClicked(const QUrl& url);

    QString m_iniPath;
    Reporter& m_reporter;
    UpdateChecker m_checker;
    QTextBrowser* m_log = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_check = nullptr;
    QPushButton* m_cancel = nullptr;
};
