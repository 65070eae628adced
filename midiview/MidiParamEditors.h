#pragma once

#include <functional>

#include <QComboBox>
#include <QLineEdit>

#include "midiview/ColorCombo.h"

class CMidiParam;

// Told that an in-place editor's value was accepted by its parameter and may be applied (and the editor closed).
using TMidiParamReady = std::function<void(CMidiParam&)>;

// The in-place editors of one MIDI event's cells. Each edits one parameter (not owned; none makes every key and
// notification do only the control's own handling) and never changes the model itself: the parameter takes the
// editor's content, and the owner hears that the value is ready. Enter takes the value, Escape reverts to the
// event's value; a printable character outside the parameter's valid characters beeps and is dropped. Keys an
// editor handles itself never reach the window's shortcuts.

// A single-line edit for free values. Enter takes the value and tells the owner whatever the result; the page and
// up/down keys go to the parent (the list of cells); a value refused on losing the focus beeps and keeps it.
class CMidiParamEdit : public QLineEdit {
public:
    CMidiParamEdit(CMidiParam* param, TMidiParamReady ready, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool TakeValue();

    CMidiParam* m_param;
    TMidiParamReady m_ready;
};

// What both list editors share over their combo class: Enter and a new selection take the value and tell the
// owner only when it is accepted; a value refused on losing the focus beeps and keeps it.
template <class Combo>
class CMidiListEditor : public Combo {
public:
    CMidiListEditor(CMidiParam* param, TMidiParamReady ready, QWidget* parent);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Shows the parameter's value without reporting it.
    void ShowValue();

    CMidiParam* m_param;
    TMidiParamReady m_ready;
};

// A drop-down list of the parameter's choices.
class CMidiParamCombo : public CMidiListEditor<QComboBox> {
public:
    CMidiParamCombo(CMidiParam* param, TMidiParamReady ready, QWidget* parent = nullptr);
};

// The channel (or, on a staff's track, voice) list: each entry " %2u" in the channel's display colour or the
// voice's colour setting.
class CMidiColorParamCombo : public CMidiListEditor<CColorCombo> {
public:
    CMidiColorParamCombo(CMidiParam* param, TMidiParamReady ready, QWidget* parent = nullptr);
};

// The editor a parameter asks for: the colour list for a channel, a list for a parameter with choices, else an
// edit holding the formatted value.
QWidget* CreateMidiParamEditor(CMidiParam& param, TMidiParamReady ready, QWidget* parent = nullptr);
