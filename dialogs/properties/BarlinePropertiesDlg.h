#pragma once

#include <cstdint>

#include <QDialog>

class QCheckBox;
class QComboBox;

// "Barline Properties": how the measure before the barline plays (by its time signature or as written), the page
// layout at the barline (default, page break, never break the line), whether it is drawn, the passes of a repeat,
// and a split of the line of music at it.
class CBarlinePropertiesDlg final : public QDialog {
public:
    static constexpr int kDialogId = 342;
    static constexpr int kPlayback = 2036;
    static constexpr int kPageLayout = 2037;
    static constexpr int kInvisible = 1158;
    static constexpr int kRepeat = 2047;
    static constexpr int kSplit = 1182;

    struct TValues {
        int playback = 0;  // 0 "Current Time Signature", 1 "As written"
        int pageLayout = 0;
        bool invisible = false;
        int repeat = 0;  // repeat count - 2
        bool split = false;
        bool playbackEnabled = true;
        bool repeatEnabled = false;
        bool splitEnabled = true;
    };

    // Repeat passes are offered only for the repeat barlines (kinds 4, 6, 7 and 8).
    static bool RepeatEnabled(std::int32_t kind);
    // A barline that begins or ends its row (layout flags 4 or 8) cannot split it.
    static bool SplitEnabled(std::uint32_t rectFlags);
    // With "Play all measures as written" (document option 8321 = 1) the playback choice is the document's.
    static bool PlaybackEnabled(std::int32_t playAsWrittenOption) { return playAsWrittenOption != 1; }

    CBarlinePropertiesDlg(const TValues& values, QWidget* parent = nullptr);

    const TValues& GetValues() const { return m_values; }
    void accept() override;

private:
    TValues m_values;
    QComboBox* m_playback;
    QComboBox* m_pageLayout;
    QCheckBox* m_invisible;
    QComboBox* m_repeat;
    QCheckBox* m_split;
};
