#include "CWindowLeftPanel.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>
#include <numeric>

namespace {

// A form's item owns nothing: its text is the form's name, read from the list when the view asks,
// so that a long list of forms costs no text and no stored values per item. The tree is rebuilt
// whenever forms come or go; until then an index past the end shows nothing.
class FormItem : public QTreeWidgetItem {
public:
    FormItem(const FormList& forms, int index) : QTreeWidgetItem(UserType), m_forms(forms), m_index(index) {}

    QVariant data(int column, int role) const override {
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
            return m_index < m_forms.count() ? QString::fromUtf8(m_forms.at(m_index).name.view()) : QString();
        if (column == 0 && role == Qt::UserRole)
            return int(EditorPage(m_index));
        return QTreeWidgetItem::data(column, role);
    }

private:
    const FormList& m_forms;
    const int m_index;
};

} // namespace

CWindowLeftPanel::CWindowLeftPanel(QWidget* parent, const FormList& forms, std::function<int(PageNumber)> showPage)
    : QWidget(parent), m_forms(forms), m_showPage(std::move(showPage)) {
    setObjectName(QStringLiteral("Bramblequill"));
    m_tree = new QTreeWidget(this);
    m_tree->setAccessibleName(QStringLiteral("Navigation"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every row is one line of text: the view need not measure each of a long list of forms.
    m_tree->setUniformRowHeights(true);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CWindowLeftPanel::onCurrentItemChanged);
}

void CWindowLeftPanel::resizeEvent(QResizeEvent*) {
    m_tree->setGeometry(rect());
}

QTreeWidgetItem* CWindowLeftPanel::addItem(QTreeWidgetItem* parent, const QString& text, PageNumber pageNumber) {
    auto* item = newItem(text, pageNumber);
    if (parent)
        parent->addChild(item);
    else
        m_tree->addTopLevelItem(item);
    return item;
}

QTreeWidgetItem* CWindowLeftPanel::newItem(const QString& text, PageNumber pageNumber) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, Qt::UserRole, pageNumber);
    m_items.insert(pageNumber, item);
    return item;
}

void CWindowLeftPanel::BuildNavigationTree(TreeVariant variant, bool sortFormsByName) {
    m_building = true;
    {
        const QSignalBlocker blocker(m_tree);
        m_tree->clear();
    }
    m_items.clear();
    m_variant = variant;

    QTreeWidgetItem* select = nullptr;
    if (variant == TreeVariant::Help) {
        select = addItem(nullptr, QStringLiteral("About"), PageAbout);
        addItem(nullptr, QStringLiteral("Help"), PageHelp);
        addItem(nullptr, QStringLiteral("Check for updates"), PageCheckUpdates);
    } else {
        QTreeWidgetItem* settings = addItem(nullptr, QStringLiteral("Settings"), PageSettings);
        addItem(nullptr, QStringLiteral("Form filling settings"), PageFillSettings);
        QTreeWidgetItem* list = addItem(nullptr, QStringLiteral("Forms list"), PageFormsList);
        if (variant != TreeVariant::Locked) {
            const int n = m_forms.count();
            QList<int> order(n);
            std::iota(order.begin(), order.end(), 0);
            if (sortFormsByName) {
                // Only the tree is sorted; the forms keep their list order and page numbers.
                QStringList names;
                names.reserve(n);
                for (int i = 0; i < n; ++i)
                    names.append(QString::fromUtf8(m_forms.at(i).name.view()));
                std::stable_sort(order.begin(), order.end(), [&names](int a, int b) {
                    return names.at(a).compare(names.at(b), Qt::CaseInsensitive) < 0;
                });
            }
            // The forms' items go in at once: one insertion for the view to take in, not one a form.
            QList<QTreeWidgetItem*> items;
            items.reserve(n);
            m_items.reserve(n + 3);
            for (int i : order) {
                auto* item = new FormItem(m_forms, i);
                m_items.insert(EditorPage(i), item);
                items.append(item);
            }
            list->addChildren(items);
            list->setChildIndicatorPolicy(m_forms.isEmpty() ? QTreeWidgetItem::DontShowIndicatorWhenChildless
                                                            : QTreeWidgetItem::ShowIndicator);
            if (!m_forms.isEmpty())
                list->setExpanded(true);
        }
        select = variant == TreeVariant::Tools ? settings : list;
    }
    m_building = false;
    // The selection goes through the main window like a click, so that its page is shown.
    m_tree->setCurrentItem(select);
}

void CWindowLeftPanel::SelectPage(PageNumber pageNumber) {
    QTreeWidgetItem* item = m_items.value(pageNumber);
    if (!item || m_tree->currentItem() == item)
        return;
    m_tree->scrollToItem(item);
    m_tree->setCurrentItem(item);
}

PageNumber CWindowLeftPanel::selectedPage() const {
    QTreeWidgetItem* item = m_tree->currentItem();
    return item ? PageNumber(item->data(0, Qt::UserRole).toInt()) : PageNone;
}

void CWindowLeftPanel::selectQuietly(QTreeWidgetItem* item) {
    const QSignalBlocker blocker(m_tree);
    m_tree->setCurrentItem(item);
}

void CWindowLeftPanel::onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (m_building || !current)
        return;
    const auto page = PageNumber(current->data(0, Qt::UserRole).toInt());
    if (m_showPage && m_showPage(page) != 0) {
        // Refused: the old item stays selected (none, right after a rebuild).
        if (previous && m_items.values().contains(previous))
            selectQuietly(previous);
        else {
            const QSignalBlocker blocker(m_tree);
            m_tree->setCurrentItem(nullptr);
        }
    }
}
