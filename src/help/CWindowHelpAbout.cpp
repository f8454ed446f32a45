/*
 * Places a read-only name line, a clickable web address and a picture at fixed positions. The text
 * and the link are child widgets set up once in the constructor, while paintEvent draws the
 * picture on the page itself. webUrl builds the address for both the link's markup and the click,
 * so the two agree.
 */
#include "CWindowHelpAbout.h"

#include "UpdateProtocol.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QUrl>

CWindowHelpAbout::CWindowHelpAbout(const QString& displayName, const QString& webAddress, QPixmap picture,
                                   QWidget* parent)
    : QWidget(parent), m_webAddress(webAddress), m_picture(std::move(picture)) {
    const ProgramVersion version = RunningVersion();
    // The leading blank separates the version from the name it is appended to; the hidden
    // m_version holds it as well.
    const QString versionText = QStringLiteral(" %1.%2").arg(version.major).arg(version.minor);

    m_name = new QLineEdit(displayName + versionText, this);
    m_name->setObjectName(QStringLiteral("aboutName"));
    m_name->setReadOnly(true);
    m_name->setAccessibleName(m_name->text());
    m_name->setGeometry(20, 20, 410, m_name->sizeHint().height());

    m_version = new QLineEdit(versionText, this);
    m_version->setReadOnly(true);
    m_version->hide();

    m_link = new QLabel(this);
    m_link->setObjectName(QStringLiteral("aboutLink"));
    // webUrl reads m_webAddress, which the initializer list has set by now. Both parts are
    // escaped, since a quote or "&" in the address could otherwise upset the markup.
    m_link->setText(QStringLiteral("<a href=\"%1\" style=\"color: #0000ff\">%2</a>")
                        .arg(QString::fromUtf8(webUrl().toEncoded()).toHtmlEscaped(), webAddress.toHtmlEscaped()));
    m_link->setTextFormat(Qt::RichText);
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_link->setFocusPolicy(Qt::StrongFocus);
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->setAccessibleName(webAddress);
    m_link->setGeometry(20, 70, 410, m_link->sizeHint().height() + 4);
    connect(m_link, &QLabel::linkActivated, this, [this] { QDesktopServices::openUrl(webUrl()); });
    setTabOrder(m_name, m_link);
}

QUrl CWindowHelpAbout::webUrl() const {
    if (m_webAddress.contains(QLatin1String("://")))
        return QUrl(m_webAddress);
    return QUrl(QStringLiteral("https://") + m_webAddress);
}

void CWindowHelpAbout::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.drawPixmap(150, 150, m_picture);
}
