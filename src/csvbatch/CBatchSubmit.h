#pragma once

#include "BatchSubmitRun.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// "Batch Submit": the action and the delay between forms.
class CBatchSubmit : public QDialog {
    Q_OBJECT
public:
    CBatchSubmit(int delaySeconds, QWidget* owner = nullptr);

    // 0 fill, 1 fill and submit.
    int mode() const;
    int delaySeconds() const;

    QComboBox* actionList() const { return m_action; }
    QSpinBox* delayBox() const { return m_delay; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QComboBox* m_action = nullptr;
    QSpinBox* m_delay = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The window a batch submit shows while it runs: which form of how many, the countdown of the
// delay, what failed, and Stop.
class BatchSubmitProgressDialog : public QDialog, public BatchSubmitProgress {
    Q_OBJECT
public:
    explicit BatchSubmitProgressDialog(QWidget* owner = nullptr);

    void formStarted(int k, int n, const QByteArray& name) override;
    void countdown(int secondsLeft) override;
    void formFailed(const QByteArray& name, const QString& why) override;
    bool stopRequested() override { return m_stop; }
    // The run has ended: Stop becomes Close.
    void finished();

    QLabel* formLabel() const { return m_form; }
    QLabel* countdownLabel() const { return m_countdown; }
    QPlainTextEdit* failures() const { return m_failures; }
    QPushButton* stopButton() const { return m_stopButton; }

protected:
    void reject() override;

private:
    bool m_stop = false;
    bool m_finished = false;
    QLabel* m_form = nullptr;
    QLabel* m_countdown = nullptr;
    QPlainTextEdit* m_failures = nullptr;
    QPushButton* m_stopButton = nullptr;
};
