#pragma once

#include <cstdint>
#include <vector>

#include <QDialog>

class CDurationChunk;
class CNoteChunk;
class CStemChunk;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabBar;

// The "Properties" dialog of a note or a rest: duration and dots, the note's head shape, the stem's default
// half-beam direction, the accidentals of a turn or mordent, and how the marks on it are performed (staccato
// shortens, tenuto lengthens, an accent raises the velocity, a fermata slows the tempo), each with a percentage,
// "Don't use", "Apply to all" and "keep for future files". Bit 7 of every stored mark byte and mark setting is
// "Don't use".
class CStemPropDlg final : public QDialog {
public:
    static constexpr int kDialogId = 298;
    static constexpr int kDuration = 2038;
    static constexpr int kDots = 2039;
    static constexpr int kHalfBeam = 2037;
    static constexpr int kHeadType = 2036;
    static constexpr int kOrnamentGroup = 2095;
    static constexpr int kUp = 2040;
    static constexpr int kDown = 2041;
    static constexpr int kTabs = 2007;
    static constexpr int kSlider = 1156;
    static constexpr int kValueField = 1185;
    static constexpr int kDontUse = 2013;
    static constexpr int kApplyToAll = 2014;
    static constexpr int kFuture = 2015;
    static constexpr int kBackToDefault = 2012;
    static constexpr int kResetDefaults = 2016;
    static constexpr int kDescription = 2017;

    enum EMark { kStaccato, kTenuto, kAccent, kFermata };
    enum EOrnament { kNoOrnament, kUpOnly, kDownOnly, kTurn };
    static constexpr std::uint8_t kDontUseBit = 0x80;

    // One tab: a mark, whether the object carries it, the percentage shown and its options.
    struct TMarkTab {
        EMark mark = kStaccato;
        bool present = false;
        int value = 0;
        bool dontUse = false;
        bool applyToAll = false;
        bool future = false;
    };

    // What the dialog shows and hands back.
    struct TValues {
        bool hasNote = false;
        bool hasStem = false;
        int durationIndex = 0;  // duration code - 1
        int dots = 0;
        int halfBeam = 0;
        bool halfBeamShown = false;
        bool halfBeamEnabled = false;
        int headType = 0;
        EOrnament ornament = kNoOrnament;
        int up = 0;    // 0 none, 1 sharp, 2 flat, 3 natural
        int down = 0;
        std::vector<TMarkTab> tabs;
    };

    // The Up/Down entry 1, 2, 3 as an ornament accidental flag 128, 32, 8 (0 for none); and back.
    static std::uint8_t AccidentalIndexToFlag(int index);
    static int AccidentalFlagToIndex(std::int32_t flag);
    // The range, the setting and its factory value of a mark.
    static int Minimum(EMark mark);
    static int Maximum(EMark mark);
    static std::int32_t Setting(EMark mark);
    static std::int32_t FactoryValue(EMark mark);
    // A tab from the stored byte: the percentage (plus 100 for tenuto and accent) and "Don't use" from bit 7.
    static TMarkTab TabOf(EMark mark, bool present, std::int32_t stored);
    // The byte a tab stores: the percentage (less 100 for tenuto and accent) with bit 7 for "Don't use".
    static std::uint8_t ByteOf(const TMarkTab& tab);
    // The values of a clicked note (its stem) or rest. `note` is kept only when the stem is a half note or shorter.
    static TValues Fill(CDurationChunk& duration, CNoteChunk* note);

    CStemPropDlg(const TValues& values, QWidget* parent = nullptr);

    // The values as the user left them (after OK).
    const TValues& GetValues() const { return m_values; }
    // The tab of a mark, or null when the dialog has none for it.
    const TMarkTab* FindTab(EMark mark) const;
    void accept() override;

private:
    void StoreTab();
    void ShowTab(int index);
    void EnableTabControls();

    TValues m_values;
    int m_tab = -1;
    QComboBox* m_duration;
    QComboBox* m_dots;
    QComboBox* m_halfBeam;
    QComboBox* m_headType;
    QGroupBox* m_ornaments;
    QComboBox* m_up;
    QComboBox* m_down;
    QTabBar* m_tabs;
    QLabel* m_description;
    QSlider* m_slider;
    QLineEdit* m_value;
    QLabel* m_percent;
    QCheckBox* m_dontUse;
    QCheckBox* m_applyToAll;
    QCheckBox* m_future;
    QPushButton* m_back;
    QPushButton* m_reset;
};
