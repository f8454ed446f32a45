#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;
class QLineEdit;

// The About page: the program's name and version, the product picture and the vendor's web
// address, which opens in the user's browser when clicked.
class CWindowHelpAbout : public QWidget {
    Q_OBJECT
public:
    CWindowHelpAbout(const QString& displayName, const QString& webAddress, QPixmap picture, QWidget* parent = nullptr);

    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* versionEdit() const { return m_version; }
    QLabel* webLink() const { return m_link; }
    // What the link opens: the web address, as https when it names no scheme.
    QUrl webUrl() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_webAddress;
    QPixmap m_picture;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_version = nullptr;
    QLabel* m_link = nullptr;
};
