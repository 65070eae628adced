#pragma once

#include <array>
#include <cstdint>

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QSlider;

// "Trill Properties": the permutation level of a trill (how many subnotes it makes), shown with examples for five
// note values, for this trill or all of them, and as the default of future files (setting 1030).
class CTrillPropDlg final : public QDialog {
public:
    static constexpr int kDialogId = 277;
    static constexpr int kSlider = 1156;
    static constexpr int kLevelField = 1185;
    static constexpr int kFirstExample = 2101;  // whole, half, quarter, eighth and 16th note: 2101 to 2105
    static constexpr int kApplyToAll = 1182;
    static constexpr int kFuture = 1178;
    static constexpr int kBackToDefault = 1164;
    static constexpr int kResetDefaults = 1165;
    static constexpr std::int32_t kDefaultSetting = 1030;
    static constexpr std::int32_t kFactoryLevel = 5;
    static constexpr std::int32_t kLevelMask = 0x3F;

    // The subnotes a trill of level `level` makes on a whole, half, quarter, eighth and 16th note.
    static std::array<int, 5> Examples(int level);

    CTrillPropDlg(std::int32_t level, QWidget* parent = nullptr);

    std::int32_t GetLevel() const;
    bool ApplyToAll() const;
    // OK: with "future" checked the level becomes the default of future files.
    void accept() override;

private:
    void ShowLevel(int level);

    QSlider* m_slider;
    QLineEdit* m_level;
    std::array<QLineEdit*, 5> m_examples{};
    QCheckBox* m_applyToAll;
    QCheckBox* m_future;
};
