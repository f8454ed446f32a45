/*
 * Shows the help pages of one folder beside a tree of their titles. The tree, Home and the first
 * display go through showTopic, links go through onLinkClicked, and both let a local file into the
 * viewer only if isHelpPage accepts it. After a page change, Back included, the viewer's
 * sourceChanged signal makes onSourceChanged select the matching entry, so the tree follows the
 * viewer.
 */
#include "CWindowHelp.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

CWindowHelp::CWindowHelp(const QString& helpFolder, QWidget* parent) : QWidget(parent) {
    // The canonical path has symbolic links and ".." resolved, the form isHelpPage compares with.
    // If there is no such folder, m_folder stays empty and every page is refused.
    if (!helpFolder.isEmpty() && QFileInfo(helpFolder).isDir())
        m_folder = QDir(helpFolder).canonicalPath();

    m_back = new QPushButton(QStringLiteral("&Back"), this);
    m_back->setAccessibleName(QStringLiteral("Back"));
    m_back->setEnabled(false);
    m_home = new QPushButton(QStringLiteral("H&ome"), this);
    m_home->setAccessibleName(QStringLiteral("Home"));

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("helpContents"));
    m_tree->setAccessibleName(QStringLiteral("Contents"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);

    m_viewer = new QTextBrowser(this);
    m_viewer->setObjectName(QStringLiteral("helpViewer"));
    m_viewer->setAccessibleName(QStringLiteral("Help page"));
    // Every link goes through onLinkClicked, which decides where it opens.
    m_viewer->setOpenLinks(false);
    m_viewer->setOpenExternalLinks(false);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_viewer);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({250, 400});
    splitter->setChildrenCollapsible(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_home);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(splitter, 1);
    setTabOrder(m_back, m_home);
    setTabOrder(m_home, m_tree);
    setTabOrder(m_tree, m_viewer);

    if (!m_folder.isEmpty()) {
        QFile file(QDir(m_folder).filePath(QStringLiteral("contents.txt")));
        if (file.open(QIODevice::ReadOnly))
            m_topics = ReadHelpContents(QString::fromUtf8(file.readAll()));
    }
    QList<QTreeWidgetItem*> parents;
    for (const HelpTopic& topic : m_topics) {
        // Cutting the chain to the topic's depth leaves its parent last: after depths 0, 1, 2 a
        // topic of depth 1 keeps one item and hangs under the root entry. ReadHelpContents never
        // lets the depth grow by more than one, so resize adds no null items.
        parents.resize(topic.depth);
        auto* item = parents.isEmpty() ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(parents.last());
        item->setText(0, topic.title);
        item->setData(0, Qt::UserRole, topic.file);
        parents.append(item);
        // For a page listed twice, the first entry is the one selected when the page shows.
        if (!m_items.contains(topic.file))
            m_items.insert(topic.file, item);
    }
    m_tree->expandAll();

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            showTopic(item->data(0, Qt::UserRole).toString());
    });
    connect(m_viewer, &QTextBrowser::anchorClicked, this, &CWindowHelp::onLinkClicked);
    connect(m_viewer, &QTextBrowser::sourceChanged, this, &CWindowHelp::onSourceChanged);
    connect(m_viewer, &QTextBrowser::backwardAvailable, m_back, &QPushButton::setEnabled);
    connect(m_back, &QPushButton::clicked, m_viewer, &QTextBrowser::backward);
    connect(m_home, &QPushButton::clicked, this, [this] {
        if (!m_topics.isEmpty())
            showTopic(m_topics.first().file);
    });

    // Comes after the connections, so that this first page is also selected in the tree.
    if (!m_topics.isEmpty())
        showTopic(m_topics.first().file);
}

QString CWindowHelp::pageOnShow() const {
    const QUrl source = m_viewer->source();
    return source.isLocalFile() ? QFileInfo(source.toLocalFile()).fileName() : QString();
}

bool CWindowHelp::showTopic(const QString& file) {
    if (m_folder.isEmpty())
        return false;
    const QUrl url = QUrl::fromLocalFile(QDir(m_folder).filePath(file));
    if (!isHelpPage(url))
        return false;
    // A page already on show is not loaded again, which keeps the reader's place and adds no step
    // to Back.
    if (m_viewer->source().adjusted(QUrl::RemoveFragment) != url)
        m_viewer->setSource(url);
    return true;
}

bool CWindowHelp::isHelpPage(const QUrl& url) const {
    if (m_folder.isEmpty() || !url.isLocalFile())
        return false;
    const QFileInfo info(url.toLocalFile());
    // The path is empty for a missing file, which fails the prefix test. The added slash keeps a
    // sibling folder such as "help2" from passing as "help".
    const QString path = info.canonicalFilePath();
    return info.isFile() && path.startsWith(m_folder + QLatin1Char('/'));
}

void CWindowHelp::onLinkClicked(const QUrl& link) {
    // Links are relative to the page on show: "#top" becomes this page's URL with a fragment,
    // which is taken off for the file test but kept for the jump.
    const QUrl url = m_viewer->source().resolved(link);
    if (url.isLocalFile()) {
        // Another help page (or a place in this one); nothing outside the help folder opens.
        if (isHelpPage(url.adjusted(QUrl::RemoveFragment)))
            m_viewer->setSource(url);
        return;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        QDesktopServices::openUrl(url);
}

void CWindowHelp::onSourceChanged(const QUrl& url) {
    QTreeWidgetItem* item = m_items.value(QFileInfo(url.toLocalFile()).fileName());
    if (item && m_tree->currentItem() != item) {
        // Without the block, selecting the entry would emit currentItemChanged and call showTopic
        // from within the page change.
        const QSignalBlocker block(m_tree);
        m_tree->setCurrentItem(item);
    }
}
