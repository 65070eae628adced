/*
 * Keeps one whole number in step with a line edit and a scroll bar. Typing is merely checked by
 * OnChanged; the value changes through Take, OnAction or SetValue, and each of them ends in Show,
 * which writes it to both controls. While m_showing is set, text changes made by the code itself
 * are not treated as typing.
 */
#include "dialogs/midi/NumberScrollEdit.h"

#include <algorithm>

#include <QEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

#include "dialogs/midi/ErrorBeep.h"

namespace {

constexpr int kPage = 10;

}  // namespace

// "007" passes, while "0", "00" and "1a" do not.
bool IsAcceptableNumberText(const QString& text)
{
    bool nonZero = false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        nonZero = nonZero || c != QLatin1Char('0');
    }
    return text.isEmpty() || nonZero;
}

CNumberScrollEdit::CNumberScrollEdit(QLineEdit* edit, QScrollBar* scroll, int low, int high, int value,
                                     QObject* parent)
    : QObject(parent), m_edit(edit), m_scroll(scroll), m_value(value)
{
    m_scroll->setRange(low, high);
    m_scroll->setSingleStep(1);
    m_scroll->setPageStep(kPage);
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textChanged, this, [this] { OnChanged(); });
    connect(m_scroll, &QScrollBar::actionTriggered, this, [this](int action) { OnAction(action); });
    Show();
}

void CNumberScrollEdit::SetValue(int value)
{
    m_value = value;
    Show();
}

void CNumberScrollEdit::Show()
{
    m_value = std::max(m_value, 1);
    m_showing = true;
    // The range is widened first, since setValue would cut the value to the old bounds: 250 on a
    // bar of 0 to 200 makes the maximum 250. The range is not narrowed again.
    if (m_value < m_scroll->minimum())
        m_scroll->setMinimum(m_value);
    if (m_value > m_scroll->maximum())
        m_scroll->setMaximum(m_value);
    m_scroll->setValue(m_value);
    m_accepted = QString::number(m_value);
    m_edit->setText(m_accepted);
    m_showing = false;
}

void CNumberScrollEdit::OnChanged()
{
    if (m_showing)
        return;
    if (IsAcceptableNumberText(m_edit->text())) {
        m_accepted = m_edit->text();
        return;
    }
    // An "x" typed after "12" gives "12x"; the last accepted text "12" comes back, with the flag
    // set so that this change does not re-enter the check.
    ErrorBeep();
    m_showing = true;
    m_edit->setText(m_accepted);
    m_showing = false;
    m_edit->selectAll();
}

bool CNumberScrollEdit::Take()
{
    const QString text = m_edit->text();
    if (text.isEmpty() || !text.front().isDigit()) {
        ErrorBeep();
        m_edit->selectAll();
        return false;
    }
    qsizetype digits = 0;
    while (digits < text.size() && text[digits].isDigit())
        ++digits;
    bool ok = false;
    const qlonglong number = text.left(digits).toLongLong(&ok);
    // 3000000000 fits the long number and is cut to 2147483647; a text too long even for that
    // fails to convert and ends at the same limit.
    m_value = ok ? static_cast<int>(std::min<qlonglong>(number, 0x7FFFFFFF)) : 0x7FFFFFFF;
    Show();
    return true;
}

void CNumberScrollEdit::OnAction(int action)
{
    int value = m_value;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: value -= 1; break;
    case QAbstractSlider::SliderSingleStepAdd: value += 1; break;
    case QAbstractSlider::SliderPageStepSub: value -= kPage; break;
    case QAbstractSlider::SliderPageStepAdd: value += kPage; break;
    case QAbstractSlider::SliderToMinimum: value = m_scroll->minimum(); break;
    case QAbstractSlider::SliderToMaximum: value = m_scroll->maximum(); break;
    // The signal comes before the bar updates its value, so the new place is read from the slider
    // position.
    case QAbstractSlider::SliderMove: value = m_scroll->sliderPosition(); break;
    default: return;
    }
    m_value = std::clamp(value, m_scroll->minimum(), m_scroll->maximum());
    // The bar applies its own step after this signal; it is put on the value once that is done.
    QTimer::singleShot(0, this, [this] { Show(); });
    // Shown at once as well, so the edit follows a drag without waiting for the timer.
    Show();
}

bool CNumberScrollEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, m_edit, [edit = m_edit] { edit->selectAll(); });
        else if (event->type() == QEvent::FocusOut)
            Take();
    }
    return QObject::eventFilter(watched, event);
}
