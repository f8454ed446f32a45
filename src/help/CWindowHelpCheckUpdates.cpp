/*
 * Runs an update check from a page and shows its log as HTML. StartCheck reads the server settings
 * and starts the checker, whose posted signal makes onPosted redraw the log and, at the end, give
 * the buttons back. AbortCheck asks the checker to stop, and the page is set back once the check
 * has ended. Addresses pass linkTarget twice, when LogToHtml makes the links and again when one is
 * clicked.
 */
#include "CWindowHelpCheckUpdates.h"

#include "Reporter.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kStartText = QStringLiteral("Please click the 'Check for updates' button");

// Only web addresses become links; whatever else the server wrote stays text.
QUrl linkTarget(const QString& text) {
    QUrl url = QUrl::fromUserInput(text);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}

} // namespace

// m_checker is built from m_iniPath, so m_iniPath must stay declared before it in the class.
CWindowHelpCheckUpdates::CWindowHelpCheckUpdates(QString iniPath, QString displayName, Reporter& reporter,
                                                 QWidget* parent)
    : QWidget(parent), m_iniPath(std::move(iniPath)), m_reporter(reporter),
      m_checker(ReadUpdateServer(m_iniPath), std::move(displayName)) {
    m_log = new QTextBrowser(this);
    m_log->setObjectName(QStringLiteral("updateLog"));
    m_log->setAccessibleName(QStringLiteral("Update log"));
    m_log->setReadOnly(true);
    // Nothing the server wrote is opened on its own: a link opens in the browser when clicked.
    m_log->setOpenLinks(false);
    m_log->setOpenExternalLinks(false);
    QPalette palette = m_log->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    palette.setColor(QPalette::Text, Qt::black);
    m_log->setPalette(palette);
    m_log->setPlainText(kStartText);
    connect(m_log, &QTextBrowser::anchorClicked, this, &CWindowHelpCheckUpdates::onLinkClicked);

    m_progress = new QProgressBar(this);
    m_progress->setAccessibleName(QStringLiteral("Progress"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    m_check = new QPushButton(QStringLiteral("&Check for updates"), this);
    m_check->setAccessibleName(QStringLiteral("Check for updates"));
    m_check->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("C&ancel"), this);
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    m_cancel->setEnabled(false);
    connect(m_check, &QPushButton::clicked, this, &CWindowHelpCheckUpdates::StartCheck);
    connect(m_cancel, &QPushButton::clicked, this, &CWindowHelpCheckUpdates::AbortCheck);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_check);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_log, 1);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    setTabOrder(m_check, m_cancel);
    setTabOrder(m_cancel, m_log);

    // A signal emitted on the checker's worker thread is queued by this automatic connection, so
    // onPosted touches the widgets from their own thread.
    connect(&m_checker, &UpdateChecker::posted, this, &CWindowHelpCheckUpdates::onPosted);
}

void CWindowHelpCheckUpdates::StartCheck() {
    if (m_checker.isRunning())
        return;
    // Must come before start, since the worker reads the server settings without a lock.
    m_checker.setServer(ReadUpdateServer(m_iniPath));
    m_check->setEnabled(false);
    m_cancel->setEnabled(true);
    // Cancel has to be enabled first, as a disabled widget cannot take the focus.
    m_cancel->setFocus();
    m_checker.start();
}

void CWindowHelpCheckUpdates::AbortCheck() {
    if (!m_checker.isRunning())
        return;
    if (!m_reporter.question(QStringLiteral("Warning"), QString(), QStringLiteral("Do you want to abort checking?")))
        return;
    // The worker sees the flag within 100 ms and posts its end, which gives "Check for updates"
    // back; the window keeps running meanwhile.
    m_checker.requestAbort();
    m_cancel->setEnabled(false);
    // The check may have ended while the question was open. The buttons are then restored here,
    // and a further call from the signal only sets the same state again.
    if (!m_checker.isRunning())
        onPosted(true);
}

void CWindowHelpCheckUpdates::onPosted(bool ended) {
    // Rebuilds the view from the whole log, so lines the worker has cleared go away as well.
    m_log->setHtml(LogToHtml(m_checker.logText()));
    if (ended) {
        // Read before Cancel is disabled, because disabling takes the focus from it.
        const bool cancelHadFocus = m_cancel->hasFocus();
        m_cancel->setEnabled(false);
        m_check->setEnabled(true);
        if (cancelHadFocus)
            m_check->setFocus();
    }
}

void CWindowHelpCheckUpdates::onLinkClicked(const QUrl& url) {
    const QUrl target = linkTarget(url.toString());
    if (target.isValid())
        QDesktopServices::openUrl(target);
}

void CWindowHelpCheckUpdates::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        // Returns at once when no check runs; the key is used up either way.
        AbortCheck();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_check->isEnabled())
            StartCheck();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

QString CWindowHelpCheckUpdates::LogToHtml(const QString& log) {
    static const QRegularExpression address(QStringLiteral(R"((?:https?://|www\.)[^\s<>"']+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString text = log;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QString html = QStringLiteral("<div style=\"white-space: pre-wrap\">");
    qsizetype at = 0;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString found = m.captured();
        // Sentence punctuation after an address is not part of it.
        while (!found.isEmpty() && QStringLiteral(".,;:!?)").contains(found.back()))
            found.chop(1);
        // The gaps, the link text and the href are escaped one by one after matching on the raw
        // text; escaping first would put "&amp;" into the addresses.
        html += text.mid(at, m.capturedStart() - at).toHtmlEscaped();
        const QUrl target = linkTarget(found);
        if (target.isValid())
            html += QStringLiteral("<a href=\"%1\">%2</a>")
                        .arg(QString::fromUtf8(target.toEncoded()).toHtmlEscaped(), found.toHtmlEscaped());
        else
            html += found.toHtmlEscaped();
        // Continues after the shortened address, so the punctuation cut off is written as plain
        // text: a match at 10 of 20 characters that lost ")." resumes at 28.
        at = m.capturedStart() + found.size();
    }
    html += text.mid(at).toHtmlEscaped();
    html += QStringLiteral("</div>");
    return html;
}
