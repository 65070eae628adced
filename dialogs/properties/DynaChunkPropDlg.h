#pragma once

#include <QDialog>

#include "dialogs/properties/DynaChunkPropValues.h"

class QCheckBox;
class QLineEdit;
class QSlider;

// The two-value property dialog: two sliders with their numbers, a "None" switch, "Back to default", the apply-to-
// all and keep-for-future-files switches, "Reset Defaults" and an optional name field, over the values that the
// editor filled (CDynaChunkPropValues holds the rules). OK writes the shown state back into the values.
class CDynaChunkPropDlg final : public QDialog {
public:
    static constexpr int kDialogId = 270;
    static constexpr int kSlider1 = 1156;
    static constexpr int kSlider2 = 1157;
    static constexpr int kNumber1 = 1162;
    static constexpr int kNumber2 = 1163;
    static constexpr int kNone = 1197;
    static constexpr int kBackToDefault = 1164;
    static constexpr int kApplyToAll = 1158;
    static constexpr int kFuture = 1178;
    static constexpr int kResetDefaults = 1165;
    static constexpr int kName = 1185;

    CDynaChunkPropDlg(CDynaChunkPropValues& values, QWidget* parent = nullptr);

    void accept() override;

private:
    // The sliders, numbers and "None" show the values.
    void ShowValues();

    CDynaChunkPropValues& m_values;
    QSlider* m_slider1;
    QSlider* m_slider2;
    QLineEdit* m_number1;
    QLineEdit* m_number2;
    QCheckBox* m_none;
    QCheckBox* m_applyToAll;
    QCheckBox* m_future;
    QLineEdit* m_name;
};
