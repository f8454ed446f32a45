#pragma once

#include "HelpContents.h"

#include <QHash>
#include <QUrl>
#include <QWidget>

class QPushButton;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

// The Help page: the contents tree beside the page chosen in it. Links between the help pages
// stay in the page; links to anywhere else open in the user's browser. Without a help folder the
// page stays empty.
class CWindowHelp : public QWidget {
    Q_OBJECT
public:
    explicit CWindowHelp(const QString& helpFolder, QWidget* parent = nullptr);

    QTreeWidget* contents() const { return m_tree; }
    QTextBrowser* viewer() const { return m_viewer; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* homeButton() const { return m_home; }
    const QList<HelpTopic>& topics() const { return m_topics; }
    // The help page on show (its file name), empty when none.
    QString pageOnShow() const;
    // Shows a page of the help folder by its file name; false when it is not one.
    bool showTopic(const QString& file);

private:
    void onLinkClicked(const QUrl& url);
    void onSourceChanged(const QUrl& url);
    bool isHelpPage(const QUrl& url) const;

    QString m_folder;
    QList<HelpTopic> m_topics;
    QHash<QString, QTreeWidgetItem*> m_items;
    QTreeWidget* m_tree = nullptr;
    QTextBrowser* m_viewer = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_home = nullptr;
};
