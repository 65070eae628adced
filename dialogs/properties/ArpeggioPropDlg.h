#pragma once

#include <cstdint>

#include <QDialog>

class QCheckBox;
class QSlider;

// "Arpeggio properties": how an arpeggio plays (not at all, over half or the full duration, in five steps), for
// this arpeggio or all of them, and whether the choice becomes the default of future files (setting 1062).
class CArpeggioPropDlg final : public QDialog {
public:
    static constexpr int kDialogId = 340;
    static constexpr int kSlider = 1156;
    static constexpr int kApplyToAll = 1158;
    static constexpr int kFuture = 1178;
    static constexpr int kBackToDefault = 1164;
    static constexpr int kResetDefaults = 1165;
    static constexpr std::int32_t kDefaultSetting = 1062;
    static constexpr std::int32_t kFactoryFlag = 32;

    // The slider's step of an arpeggio's flag byte: 0, 32, 96 and 128 give 0, 1, 3 and 4; any other value 2.
    static int TypeIndexFromFlag(std::int32_t flag);
    // The flag byte of a step: 0, 32, 64, 96, 128.
    static std::uint8_t FlagFromTypeIndex(int index);

    explicit CArpeggioPropDlg(std::uint8_t flag, QWidget* parent = nullptr);

    std::uint8_t GetFlag() const;
    bool ApplyToAll() const;
    bool Future() const;

private:
    QSlider* m_slider;
    QCheckBox* m_applyToAll;
    QCheckBox* m_future;
};
