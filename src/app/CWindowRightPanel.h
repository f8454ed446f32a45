#pragma once

#include <QWidget>

// The page host: a plain child window whose children are the pages; one is shown at a time.
class CWindowRightPanel : public QWidget {
    Q_OBJECT
public:
    explicit CWindowRightPanel(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("Bramblequill")); }
};
