/*
 * Builds the input widgets through which the user changes one MIDI parameter: a line of text, a
 * list or a list with channel colours. CreateMidiParamEditor picks the widget, which shows the
 * parameter's value and hands the user's input back through ReadFromControl; the parameter decides
 * whether to accept it. Input is taken on Enter and when the focus moves elsewhere in the window,
 * and in the lists also when the selection changes. A refused value brings the focus back, and
 * Escape shows the refreshed value again. The ready callback tells the owner that input is
 * finished.
 */
#include "midiview/MidiParamEditors.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTimer>

#include "dialogs/midi/ErrorBeep.h"
#include "midi/MidiParam.h"
#include "midi/MidiParamKinds.h"

namespace {

constexpr int kDropDownRows = 12;

// Qt reports the main Return key and the Enter key of the number pad as different keys.
bool IsEnter(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// A line of text has no use for these keys, so CMidiParamEdit hands them to its parent. The list
// editors do not call this and keep them for moving through their entries.
bool IsPassedToParent(const QKeyEvent& key)
{
    return key.key() == Qt::Key_PageUp || key.key() == Qt::Key_PageDown || key.key() == Qt::Key_Up ||
           key.key() == Qt::Key_Down;
}

// A printable character that the parameter's non-empty set of valid characters does not hold.
bool IsRefusedCharacter(const CMidiParam& param, const QKeyEvent& key)
{
    const QString text = key.text();
    // Control characters, such as those of Backspace and Delete, and keys without text are never
    // refused, so editing and moving the cursor keep working.
    if (text.size() != 1 || text[0].unicode() < 32 || text[0].unicode() == 127)
        return false;
    const std::string valid = param.GetValidChars();
    // With the valid characters "0123456789", a typed 7 passes and an x is refused. An empty set
    // accepts everything.
    return !valid.empty() && valid.find(static_cast<char>(text[0].unicode())) == std::string::npos;
}

// Keys that the editors act on themselves are claimed before the window's shortcuts see them.
bool ClaimsShortcut(const CMidiParam* param, QEvent* event, bool edit)
{
    // Qt sends ShortcutOverride before it looks for a matching shortcut; accepting it makes the
    // key arrive as an ordinary key press.
    if (!param || event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only the line of text claims keys that produce text; in a list, letters stay available as
    // shortcuts of the window.
    return IsEnter(*key) || key->key() == Qt::Key_Escape || (edit && !key->text().isEmpty());
}

// A focus change that the user made inside the window (not a popup of the list, not the window going away).
bool IsUserFocusChange(const QFocusEvent& event)
{
    return event.reason() != Qt::PopupFocusReason && event.reason() != Qt::ActiveWindowFocusReason;
}

// Called while the focus is still moving away, so setFocus waits for the next turn of the event
// loop. The editor is also the timer's context, so the call is dropped if the editor is destroyed
// first.
void KeepFocus(QWidget* editor)
{
    ErrorBeep();
    QTimer::singleShot(0, editor, [editor] { editor->setFocus(); });
}

bool TakeListValue(CMidiParam& param, const QComboBox& combo)
{
    CMidiParamControl control;
    // Both the text and the index are filled in, so the parameter can read whichever it needs.
    control.kind = CMidiParamControl::kList;
    control.text = combo.currentText().toStdString();
    control.selection = combo.currentIndex();
    return param.ReadFromControl(control);
}

}  // namespace

// ---- CMidiParamEdit ----

CMidiParamEdit::CMidiParamEdit(CMidiParam* param, TMidiParamReady ready, QWidget* parent)
    : QLineEdit(parent), m_param(param), m_ready(std::move(ready))
{
    if (m_param)
        setText(QString::fromStdString(m_param->Format()));
}

// Needs a parameter; both callers test m_param first. False means that the parameter refused the
// text.
bool CMidiParamEdit::TakeValue()
{
    CMidiParamControl control;
    control.kind = CMidiParamControl::kEdit;
    control.text = text().toStdString();
    return m_param->ReadFromControl(control);
}

bool CMidiParamEdit::event(QEvent* event)
{
    if (ClaimsShortcut(m_param, event, true)) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void CMidiParamEdit::keyPressEvent(QKeyEvent* event)
{
    if (!m_param) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (IsEnter(*event)) {
        TakeValue();
        if (m_ready)
            m_ready(*m_param);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Refresh has to come before Format, so that the text shows the refreshed value and not
        // what was typed.
        m_param->Refresh();
        setText(QString::fromStdString(m_param->Format()));
        return;
    }
    if (IsPassedToParent(*event)) {
        if (QWidget* parent = parentWidget()) {
            // The parent gets a copy of the event, built on the stack, which sendEvent delivers
            // before it returns.
            QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
            QCoreApplication::sendEvent(parent, &copy);
        }
        return;
    }
    if (IsRefusedCharacter(*m_param, *event)) {
        ErrorBeep();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CMidiParamEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The order of the tests matters: the text is read only after a real change of focus, not when
    // a popup opens or the window loses activation.
    if (m_param && IsUserFocusChange(*event) && !TakeValue())
        KeepFocus(this);
}

// ---- the list editors ----

template <class Combo>
CMidiListEditor<Combo>::CMidiListEditor(CMidiParam* param, TMidiParamReady ready, QWidget* parent)
    : Combo(parent), m_param(param), m_ready(std::move(ready))
{
    this->setMaxVisibleItems(kDropDownRows);
    // This signal also fires when code changes the index, so ShowValue and the filling of the
    // lists block signals; otherwise showing a value would write it back and call m_ready.
    QObject::connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (m_param && TakeListValue(*m_param, *this) && m_ready)
            m_ready(*m_param);
    });
}

template <class Combo>
void CMidiListEditor<Combo>::ShowValue()
{
    const QSignalBlocker quiet(this);
    this->setCurrentIndex(m_param->GetListSelection());
}

template <class Combo>
bool CMidiListEditor<Combo>::event(QEvent* event)
{
    if (ClaimsShortcut(m_param, event, false)) {
        event->accept();
        return true;
    }
    return Combo::event(event);
}

template <class Combo>
void CMidiListEditor<Combo>::keyPressEvent(QKeyEvent* event)
{
    if (!m_param) {
        Combo::keyPressEvent(event);
        return;
    }
    if (IsEnter(*event)) {
        if (TakeListValue(*m_param, *this) && m_ready)
            m_ready(*m_param);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        m_param->Refresh();
        ShowValue();
        return;
    }
    if (IsRefusedCharacter(*m_param, *event)) {
        ErrorBeep();
        return;
    }
    Combo::keyPressEvent(event);
}

template <class Combo>
void CMidiListEditor<Combo>::focusOutEvent(QFocusEvent* event)
{
    Combo::focusOutEvent(event);
    if (!m_param || !IsUserFocusChange(*event))
        return;
    if (!TakeListValue(*m_param, *this))
        KeepFocus(this);
    else if (m_ready)
        m_ready(*m_param);
}

// The member bodies stand in this source file, so the list editor links only for the types
// instantiated here. Another combo type needs a line of its own.
template class CMidiListEditor<QComboBox>;
template class CMidiListEditor<CColorCombo>;

CMidiParamCombo::CMidiParamCombo(CMidiParam* param, TMidiParamReady ready, QWidget* parent)
    : CMidiListEditor<QComboBox>(param, std::move(ready), parent)
{
    if (!m_param)
        return;
    const QSignalBlocker quiet(this);  // filling the list is no choice of the user
    for (const std::string& item : m_param->GetListItems())
        addItem(QString::fromStdString(item));
    ShowValue();
}

CMidiColorParamCombo::CMidiColorParamCombo(CMidiParam* param, TMidiParamReady ready, QWidget* parent)
    : CMidiListEditor<CColorCombo>(param, std::move(ready), parent)
{
    // The cast also gives null for a null parameter; in both cases the list stays empty.
    const auto* channel = dynamic_cast<const CMidiChannelParam*>(m_param);
    if (!channel)
        return;
    const QSignalBlocker quiet(this);  // filling the list is no choice of the user
    const std::vector<std::string> items = channel->GetListItems();
    // The colour follows the channel value, not the position: with a minimum of 1, the entry at
    // index 2 gets the colour of value 3.
    for (std::size_t i = 0; i < items.size(); ++i)
        AddColorItem(ChannelEntryColour(channel->GetMinimum() + static_cast<int>(i), channel->IsVoiceMode()), items[i]);
    ShowValue();
}

// The editor keeps a pointer to the parameter, which must therefore outlive it. The widget belongs
// to the parent, or to the caller when the parent is null.
QWidget* CreateMidiParamEditor(CMidiParam& param, TMidiParamReady ready, QWidget* parent)
{
    // Tested before the list items, because a channel parameter has list items too and would
    // otherwise get the plain list without colours.
    if (dynamic_cast<CMidiChannelParam*>(&param))
        return new CMidiColorParamCombo(&param, std::move(ready), parent);
    if (!param.GetListItems().empty())
        return new CMidiParamCombo(&param, std::move(ready), parent);
    return new CMidiParamEdit(&param, std::move(ready), parent);
}
