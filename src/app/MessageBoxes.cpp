/*
 * Builds the message and question boxes on one base class and offers them as plain functions and
 * as a Reporter. A derived constructor runs in a fixed order: the base creates the frame and
 * label, layOutText measures the text and returns its height h, the buttons are placed below h,
 * and finishSize fixes the window from the same h. Coordinates are fixed pixels, with h the only
 * variable part. The functions run the box modally and return once it is closed.
 */
#include "MessageBoxes.h"

#include "Images.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

QFont boxFont() {
    QFont font(QStringLiteral("Sans Serif"));
    // The size is in pixels, not points, because the layout around the text is in pixels too.
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

// The text parameter has no name because the base does not use it; the derived constructors pass
// the same text to layOutText.
CReportBox::CReportBox(QWidget* owner, const QString& caption, const QString& heading, const QString&, ReportIcon icon)
    : QDialog(owner) {
    setWindowTitle(caption);
    setWindowIcon(QIcon(ReportIconImage(icon)));
    setFont(boxFont());
    setModal(true);
    m_frame = new QGroupBox(heading, this);
    m_frame->setFont(font());
    m_text = new QLabel(this);
    m_text->setFont(font());
    // Page titles, form names and file names end up here: never read them as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setTextInteractionFlags(Qt::NoTextInteraction);
    m_text->setFocusPolicy(Qt::NoFocus);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    m_text->setPalette(palette);
}

int CReportBox::layOutText(const QString& text) {
    m_text->setText(text);
    m_lineHeight = m_text->fontMetrics().lineSpacing();
    // The wrapped height is turned into a line count by adding half a line before dividing, which
    // rounds to the nearest: 36 pixels at a line height of 13 give (36 + 6) / 13 = 3 lines.
    const int textHeight = text.isEmpty() ? m_lineHeight : m_text->heightForWidth(265);
    // An empty text still takes one line, as the text control reports one line for it.
    m_lines = qMax(1, (textHeight + m_lineHeight / 2) / m_lineHeight);
    const int h = m_lines * m_lineHeight;
    if (m_lines == 1) {
        m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_text->setGeometry(15, 20, 265, h);
    } else {
        m_text->setGeometry(15, 20, 265, h);
    }
    // The text starts at 20 and the frame is h + 30 high, which leaves 10 pixels under the last
    // line. Lowering the frame keeps it behind the label.
    m_frame->setGeometry(5, 0, 285, h + 30);
    m_frame->lower();
    return h;
}

void CReportBox::finishSize(int h) {
    // The frame ends at h + 30 and the buttons span h + 35 to h + 55, so 5 pixels remain below
    // them.
    setFixedSize(300, h + 60);
    if (QWidget* owner = parentWidget(); owner && owner->isVisible()) {
        move(owner->frameGeometry().center() - rect().center());
    } else if (QScreen* screen = this->screen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

CMessageBox::CMessageBox(QWidget* owner, const QString& caption, const QString& heading, const QString& text,
                         ReportIcon icon)
    : CReportBox(owner, caption, heading, text, icon) {
    // The layout comes first because the button's position depends on h.
    const int h = layOutText(text);
    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_ok->setFont(font());
    m_ok->setGeometry(100, h + 35, 100, 20);
    m_ok->setDefault(true);
    m_ok->setFocus();
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    finishSize(h);
}

CAnswerBox::CAnswerBox(QWidget* owner, const QString& caption, const QString& heading, const QString& text,
                       ReportIcon icon)
    : CReportBox(owner, caption, heading, text, icon) {
    const int h = layOutText(text);
    m_yes = new QPushButton(QStringLiteral("Yes"), this);
    m_no = new QPushButton(QStringLiteral("No"), this);
    for (QPushButton* b : {m_yes, m_no})
        b->setFont(font());
    m_yes->setGeometry(5, h + 35, 100, 20);
    m_no->setGeometry(190, h + 35, 100, 20);
    // Enter presses the button that has the focus, which is No until the user moves it: a
    // question is never agreed to by a stray key press.
    m_no->setDefault(true);
    m_no->setFocus();
    connect(m_yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
    finishSize(h);
}

void ShowMessageBox(QWidget* owner, const QString& caption, const QString& heading, const QString& text,
                    ReportIcon icon) {
    CMessageBox box(owner, caption, heading, text, icon);
    box.exec();
}

bool AskQuestion(QWidget* owner, const QString& caption, const QString& heading, const QString& text, ReportIcon icon) {
    CAnswerBox box(owner, caption, heading, text, icon);
    // Escape rejects a QDialog, so leaving the question that way counts as No.
    return box.exec() == QDialog::Accepted;
}

void WidgetReporter::message(const QString& caption, const QString& heading, const QString& text, ReportIcon icon) {
    ShowMessageBox(m_owner, caption, heading, text, icon);
}

bool WidgetReporter::question(const QString& caption, const QString& heading, const QString& text, ReportIcon icon) {
    return AskQuestion(m_owner, caption, heading, text, icon);
}
