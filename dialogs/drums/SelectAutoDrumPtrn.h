#pragma once

#include <string>
#include <vector>

#include <QDialog>
#include <QStringList>

#include "core/drums/DrumPatternList.h"

class CPart;
class CScore;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
namespace platform {
class CArrowSpin;
}

// The names of the drum pattern files "Style/*.pvd" of the user's data folder and of the program folder (the
// user's copy wins on equal names), sorted.
std::vector<std::string> ListDrumPatternNames();

// "Automatic Drum Track" (dialog 275): edits a copy of a score's drum track: lays the patterns of the pattern
// files and silences over measure ranges, moves and swaps ranges, and chooses the part that plays the drums. The
// score is the caller's and is not changed here; the caller records the copy and the part after OK.
class CSelectAutoDrumPtrn : public QDialog {
public:
    enum : int {
        kDialogId = 275,
        kPatterns = 1173,
        kFrom = 2022,
        kFromSpin = 2026,
        kInsert = 2012,
        kInsertSilence = 2015,
        kTrack = 2019,
        kBegin = 2027,
        kEnd = 2028,
        kBeginSpin = 2029,
        kEndSpin = 2030,
        kSwapPrev = 2016,
        kSwapNext = 2017,
        kClear = 3,
        kDeleteAll = 1306,
        kPart = 2076,
        kPartLabel = 2077
    };
    // Measures are shown from 1 and reach 999.
    static constexpr int kLastShownMeasure = 999;

    explicit CSelectAutoDrumPtrn(CScore& score, QWidget* parent = nullptr);

    void SetTrack(const CDrumPatternList& track) { m_track = track; }
    const CDrumPatternList& GetTrack() const { return m_track; }
    CPart* GetDrumPart() const { return m_part; }

    void OnInitDialog();
    int DoModal();

    // The drum track's lines as the list shows them.
    QStringList TrackLines() const;

    // The handlers of the controls.
    void OnTrackSelection(int row);
    // The track list gaining the focus: its current line becomes the selected entry; the controls stay.
    void OnTrackFocus();
    void OnInsert();
    void OnInsertSilence();
    void OnClear();
    void OnDeleteAll();
    void OnSwapPrev();
    void OnSwapNext();
    void OnBeginChanged();
    void OnEndChanged();
    void OnPartChanged(int line);
    void SortPatterns(int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillPatterns();
    void Insert(const std::string& name);
    // Fills the track list again and selects the remembered line moved by `step`.
    void Refresh(int step);
    void UpdateControls();
    int ReadNumber(const QLineEdit* edit) const;
    void WriteNumber(QLineEdit* edit, int value);

    CScore& m_score;  // not owned
    CDrumPatternList m_track;
    CPart* m_part = nullptr;  // not owned: a part of the score
    std::vector<CPart*> m_partOfLine;
    bool m_initialised = false;
    bool m_writing = false;  // set while the dialog writes its own values into the edits

    QTreeWidget* m_patterns = nullptr;
    QLineEdit* m_from = nullptr;
    QListWidget* m_list = nullptr;
    QLineEdit* m_begin = nullptr;
    QLineEdit* m_end = nullptr;
    platform::CArrowSpin* m_beginSpin = nullptr;  // up arrow toward the low end, as is m_endSpin
    platform::CArrowSpin* m_endSpin = nullptr;
    QPushButton* m_swapPrev = nullptr;
    QPushButton* m_swapNext = nullptr;
    QComboBox* m_partCombo = nullptr;
    QLabel* m_partLabel = nullptr;
};
