#pragma once

#include <array>
#include <cstdint>

#include <QDialog>

class QCheckBox;

// "Repeats": which passes an alternative ending is played on. Boxes "1" to "8" show bits 0 to 7 of the ending mask;
// bits above them are kept as they came.
class CAltEndRepDlg : public QDialog {
public:
    enum : int { kDialogId = 215, kFirstBox = 1040 };
    static constexpr int kBoxes = 8;

    explicit CAltEndRepDlg(std::int32_t mask, QWidget* parent = nullptr);

    // The mask with the boxes' states in its low eight bits.
    std::int32_t GetMask() const;
    QCheckBox* Box(int n) const { return m_boxes.at(static_cast<std::size_t>(n)); }

private:
    std::int32_t m_mask;
    std::array<QCheckBox*, kBoxes> m_boxes{};
};
