#pragma once

#include <vector>

#include <QDialog>

#include "core/drums/DrumData.h"

class CMidi;
class CMidiPart;
class CMidiTrack;
class QComboBox;
class QLineEdit;
class QSpinBox;

// "Generate Automatic Drumtrack Pattern" (dialog 274): makes a pattern file "Style/<name>.pvd" in the user's data
// folder from the percussion notes of a range of measures of a MIDI model, over one track or all of them. The
// model is the caller's; the only lasting effect is the file, which the Automatic Drum Track dialog lists the next
// time it opens.
class CDrumTrackCreateDialog : public QDialog {
public:
    enum : int {
        kDialogId = 274,
        kName = 1172,
        kStyle = 1171,
        kTrack = 20996,
        kBegin = 1167,
        kBeginSpin = 1168,
        kLength = 1169,
        kLengthSpin = 1170
    };

    explicit CDrumTrackCreateDialog(CMidi& midi, QWidget* parent = nullptr);

    void OnInitDialog();
    int DoModal();

    // The range rule: begin within the measures of the model (or of the chosen track's part), a length of at
    // least 1 that ends there too; the spins follow.
    void OnRangeChanged();
    // "Generate >>>": the pattern of the range written to its file; the dialog stays open on every refusal.
    void accept() override;

    // The percussion notes of `length` measure columns of the part from column `begin` (from 0), over one track
    // or (null) over every track of the model, as events of `pattern`, whose beats become the numerator of the
    // first column. False when the part has no column `begin`.
    static bool CollectPattern(CMidi& midi, CMidiTrack* track, int begin, int length, CDrumData& pattern);
    // The measures a range may use: the model's, or those of the track's part.
    static int CountMeasures(CMidi& midi, CMidiTrack* track);

private:
    CMidiTrack* ChosenTrack() const;

    CMidi& m_midi;  // not owned
    bool m_initialised = false;
    std::vector<CMidiTrack*> m_trackOfLine;  // null for "All"

    QLineEdit* m_name = nullptr;
    QComboBox* m_style = nullptr;
    QComboBox* m_track = nullptr;
    QLineEdit* m_begin = nullptr;
    QLineEdit* m_length = nullptr;
    QSpinBox* m_beginSpin = nullptr;
    QSpinBox* m_lengthSpin = nullptr;
};

// Whether the percussion instruments of the model's instrument list are used by any event (what enables the
// generator).
bool PercussionInUse(CMidi& midi);
