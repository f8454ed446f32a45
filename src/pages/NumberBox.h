#pragma once

#include <QSpinBox>
#include <functional>

// A digits-only number edit with its spin arrows. What the user types is taken as it stands and
// corrected by the box's rule only when the edit loses the focus (or Enter is pressed), so that a
// rule may keep numbers beyond the arrows' range or map an out-of-range number to any value.
class NumberBox : public QSpinBox {
public:
    NumberBox(int arrowsMinimum, int arrowsMaximum, int typedMaximum, std::function<int(qint64)> correct,
              QWidget* parent = nullptr)
        : QSpinBox(parent), m_arrowsMinimum(arrowsMinimum), m_arrowsMaximum(arrowsMaximum),
          m_correct(std::move(correct)) {
        setRange(arrowsMinimum, typedMaximum);
        setKeyboardTracking(false);
        setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    }

protected:
    QValidator::State validate(QString& input, int&) const override {
        if (input.isEmpty())
            return QValidator::Intermediate;
        for (QChar c : std::as_const(input))
            if (!c.isDigit())
                return QValidator::Invalid;
        return QValidator::Acceptable;
    }
    int valueFromText(const QString& text) const override {
        bool ok = false;
        qint64 typed = text.toLongLong(&ok);
        if (!ok)
            typed = text.isEmpty() ? 0 : std::numeric_limits<qint64>::max(); // more digits than a number holds
        return m_correct(typed);
    }
    void fixup(QString& input) const override { input = textFromValue(valueFromText(input)); }
    void stepBy(int steps) override { setValue(qBound(m_arrowsMinimum, value() + steps, m_arrowsMaximum)); }
    StepEnabled stepEnabled() const override {
        StepEnabled enabled = StepNone;
        if (value() > m_arrowsMinimum)
            enabled |= StepDownEnabled;
        if (value() < m_arrowsMaximum)
            enabled |= StepUpEnabled;
        return enabled;
    }

private:
    int m_arrowsMinimum;
    int m_arrowsMaximum;
    std::function<int(qint64)> m_correct;
};
