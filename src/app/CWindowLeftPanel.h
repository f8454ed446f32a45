#pragma once

#include "AppIds.h"
#include "FormList.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

// The navigation panel: a tree of pages. Selecting an item asks the main window to show the
// item's page; a refusal keeps the old selection.
class CWindowLeftPanel : public QWidget {
    Q_OBJECT
public:
    // showPage: the main window's ShowPage; 0 lets the selection change, anything else keeps it.
    CWindowLeftPanel(QWidget* parent, const FormList& forms, std::function<int(PageNumber)> showPage);

    void BuildNavigationTree(TreeVariant variant, bool sortFormsByName);
    void SelectPage(PageNumber pageNumber);

    TreeVariant variant() const { return m_variant; }
    QTreeWidget* tree() const { return m_tree; }
    QTreeWidgetItem* itemForPage(PageNumber pageNumber) const { return m_items.value(pageNumber); }
    // The page number of the selected item, PageNone when none.
    PageNumber selectedPage() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTreeWidgetItem* addItem(QTreeWidgetItem* parent, const QString& text, PageNumber pageNumber);
    // An item not yet in the tree.
    QTreeWidgetItem* newItem(const QString& text, PageNumber pageNumber);
    void onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    // Selects without asking the main window (after building a variant that shows its own page).
    void selectQuietly(QTreeWidgetItem* item);

    const FormList& m_forms;
    std::function<int(PageNumber)> m_showPage;
    QTreeWidget* m_tree = nullptr;
    QHash<int, QTreeWidgetItem*> m_items;
    TreeVariant m_variant = TreeVariant::None;
    bool m_building = false;
};
