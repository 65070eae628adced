#pragma once

#include <QDialog>

#include "midi/convert/MidiToScoreOptions.h"

class CMidi;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

// The "MIDI To ENF" dialog: the choices of a conversion of MIDI into notation (voices per staff, the split by
// channel, density, and the quantisation grids of note starts and note lengths). It only collects them; the
// document's conversion command reads them after OK. The two grids are kept consistent: both triplet grids or
// neither, the duration grid never coarser than the note-on grid. The MIDI model is not owned.
class CMidi2ScoreDialog : public QDialog {
public:
    CMidi2ScoreDialog(CMidi& midi, QWidget* parent = nullptr);

    // The choices as the conversion reads them (after OK, or at any time in tests).
    CMidiToScoreOptions GetOptions() const;
    std::int32_t GetNoteOnGridTicks() const;
    std::int32_t GetDurationGridTicks() const;
    // One third of the smaller grid, at least 1 tick: how far a note may stand off a grid point.
    std::int32_t GetTolerance() const;
    bool IsTuplets() const { return m_tuplets; }
    int GetNoteOnGrid() const { return m_noteOnGrid; }
    int GetDurationGrid() const { return m_durationGrid; }
    bool IsNoQuantization() const { return m_noQuantization; }

    // The handlings of the controls, as a selection change runs them.
    void OnNoteOnGridChanged(int index);
    void OnDurationGridChanged(int index);
    void OnNoQuantization();
    void OnQuantizeMode();

private:
    void Initialise();
    static bool IsTriplet(int grid) { return grid == 5 || grid == 7 || grid == 9; }
    void ShowGrids();
    // Ticks "None" without its own signal and runs its handling.
    void ChooseNoQuantization();
    // After one grid box chose `index`: the tuplet box follows it, and the other box moves to `other` and runs
    // its handling (nothing moves when `other` is -1).
    void FollowGrid(int index, int other, QComboBox& otherBox, void (CMidi2ScoreDialog::*otherChanged)(int));

    // Counts one level of the two grid handlings calling each other while it lives.
    struct DepthGuard {
        explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
        ~DepthGuard() { --m_depth; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;
        int& m_depth;
    };
    static constexpr int kMaxGridDepth = 8;

    CMidi& m_midi;
    bool m_tuplets = false;
    bool m_noQuantization = false;
    int m_noteOnGrid = 6;
    int m_durationGrid = 6;
    int m_depth = 0;
    QCheckBox* m_smooth = nullptr;
    QCheckBox* m_byChannel = nullptr;
    QCheckBox* m_tupletsBox = nullptr;
    QCheckBox* m_divide = nullptr;
    QCheckBox* m_none = nullptr;
    QComboBox* m_noteOnBox = nullptr;
    QComboBox* m_durationBox = nullptr;
    QComboBox* m_voices = nullptr;
    QComboBox* m_measures = nullptr;
    QComboBox* m_systems = nullptr;
    QRadioButton* m_modes[2] = {};
    QRadioButton* m_lengths[3] = {};
    QLabel* m_noteOnLabel = nullptr;
    QLabel* m_durationLabel = nullptr;
};
