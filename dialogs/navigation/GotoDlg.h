#pragma once

#include <array>

#include <QDialog>

#include "editor/ScoreEditorView.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// "Go To ...": a page or a measure number (the score-part choice is kept but hidden), within the bounds the editor
// gives, and whether the target opens in a new view. The kind shown first is the one chosen last in this run, or
// the one a click on the status bar's panes asked for.
class CGotoDlg : public QDialog {
public:
    enum : int {
        kDialogId = 158,
        kNewView = 1040,
        kPartRadio = 1056,
        kPageRadio = 1057,
        kMeasureRadio = 1058,
        kNumberLabel = 1088,
        kRangeText = 1089,
        kNumberEdit = 1152,
        kSpin = 1168
    };

    explicit CGotoDlg(const TGoToRequest& request, QWidget* parent = nullptr);

    // The new-view choice is offered only when `allowed`; its box starts ticked.
    void SetNewViewAllowed(bool allowed) { m_newViewAllowed = allowed; }

    void OnInitDialog();
    int DoModal();
    void accept() override;

    int GetKind() const { return m_kind; }
    // The kind's value as last taken from the edit, within its bounds.
    int GetValue(int kind) const { return m_current.at(static_cast<std::size_t>(kind)); }
    TGoToChoice GetChoice() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void TakeValue();
    void ShowKind();
    void OnKindChosen(int kind);
    QRadioButton* Radio(int kind) const { return m_radios.at(static_cast<std::size_t>(kind)); }

    TGoToRequest m_request;
    int m_kind = 1;
    std::array<int, 3> m_current{};
    bool m_newViewAllowed = true;
    bool m_newView = true;
    std::array<QRadioButton*, 3> m_radios{};
    QLabel* m_numberLabel = nullptr;
    QLabel* m_range = nullptr;
    QLineEdit* m_edit = nullptr;
    QSpinBox* m_spin = nullptr;
    QCheckBox* m_newViewBox = nullptr;
};
