#pragma once

#include <array>
#include <vector>

#include <QDialog>
#include <QString>

#include "dialogs/transpose/TransposeSettings.h"

class CThumbKey;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QTabWidget;

// What the Limits page offers: the measures of the current part, the selection's columns, the staves.
struct TTransposeLimitsInput {
    int measureCount = 1;
    bool hasSelection = false;
    int selectionFirst = 1;  // measure numbers from 1
    int selectionLast = 1;
    std::vector<QString> staffNames;
    int currentStaff = -1;  // -1 without a current staff
};

// The Limits page: the range (entire score, selected area, measures from .. through) and the part and voice.
class CTransposeRangePage : public QWidget {
public:
    enum : int {
        kPageId = 155,
        kEntire = 1056,
        kSelected = 1057,
        kMeasures = 1058,
        kFrom = 1152,
        kThrough = 1153,
        kFromSpin = 1168,
        kThroughSpin = 1169,
        kPart = 1136,
        kVoice = 1137
    };
    enum Range : int { kEntireScore = 0, kSelectedArea = 1, kMeasureRange = 2 };

    explicit CTransposeRangePage(const TTransposeLimitsInput& input, QWidget* parent = nullptr);

    // The part choice of the current staff (its index + 1; 1 without one), chosen and answered.
    int SelectCurrentStaff();
    void SetPartChoice(int choice);
    int GetPartChoice() const;
    int GetVoiceChoice() const;
    int GetRange() const;
    // The first and last measure numbers, held within 1 .. the measure count, the last not before the first.
    int GetFirst() const;
    int GetLast() const;
    // Whether the type page asks for a pitch change (the voice can be chosen only then).
    void SetPitchChange(bool pitch);
    void UpdateEnabling();

private:
    TTransposeLimitsInput m_input;
    bool m_pitchChange = false;
    QButtonGroup* m_range = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_through = nullptr;
    QSpinBox* m_fromSpin = nullptr;
    QSpinBox* m_throughSpin = nullptr;
    QComboBox* m_part = nullptr;
    QComboBox* m_voice = nullptr;
};

// The Type page: clef, key or pitch change with the staff picture, the key bar, the direction of the notes, the
// semitones and octaves and the options.
class CTransposeTypePage : public QWidget {
public:
    enum : int {
        kPageId = 156,
        kClefRadio = 1056,
        kKeyRadio = 1057,
        kPitchRadio = 1058,
        kMajorName = 1089,
        kMinorName = 1090,
        kBar = 1168,
        kThumb = 1088,
        kMoveNotes = 1040,
        kUp = 1059,
        kDown = 1060,
        kClosest = 1061,
        kSemitones = 1152,
        kSemitonesSpin = 1169,
        kEnharmonic = 1041,
        kOctaves = 1153,
        kOctavesSpin = 1170,
        kAdjustStems = 1042,
        kTransposeSymbols = 1043,
        kAskNewChord = 1044,
        kMoveRests = 1045,
        kStrategy = 1136
    };

    CTransposeTypePage(CTransposeRangePage& limits, QWidget* parent = nullptr);

    void ToPage(const CTransposeSettings& settings);
    void FromPage(CTransposeSettings& settings) const;
    // The key and clef found where the transposition starts.
    void InitFromStart(int key, int clef);
    int GetType() const { return m_type; }
    int GetDirectionChoice() const;
    int GetKey() const { return m_key; }
    int GetClef() const { return m_clef; }
    void SetKey(int key);
    void SetClef(int clef);
    QString GetMajorName() const;
    QString GetMinorName() const;
    // The key bar's paging: to the middle, then to the end.
    void PageBar(bool up);

private:
    void OnTypeChosen(int type);
    void SetupBar();
    void OnBarMoved(int position);
    void ShowKeyNames();
    void UpdateEnabling();

    CTransposeRangePage& m_limits;
    int m_type = 1;
    int m_key = 0;
    int m_clef = 1;
    int m_startKey = 0;
    int m_startClef = 1;
    int m_keptKey = 0;
    int m_keptClef = 1;
    std::array<int, 3> m_partChoice{1, 0, 0};
    QButtonGroup* m_types = nullptr;
    QLabel* m_major = nullptr;
    QLabel* m_minor = nullptr;
    QScrollBar* m_bar = nullptr;
    CThumbKey* m_thumb = nullptr;
    QCheckBox* m_moveNotes = nullptr;
    QRadioButton* m_up = nullptr;
    QRadioButton* m_down = nullptr;
    QRadioButton* m_closest = nullptr;
    QLineEdit* m_semitones = nullptr;
    QSpinBox* m_semitonesSpin = nullptr;
    QCheckBox* m_enharmonic = nullptr;
    QLineEdit* m_octaves = nullptr;
    QSpinBox* m_octavesSpin = nullptr;
    QCheckBox* m_adjustStems = nullptr;
    QCheckBox* m_transposeSymbols = nullptr;
    QCheckBox* m_askNewChord = nullptr;
    QCheckBox* m_moveRests = nullptr;
    QComboBox* m_strategy = nullptr;
};

// "Transpose": the Type and Limits pages, OK and Cancel.
class CTransposeDialog : public QDialog {
public:
    static constexpr int kDialogId = 156;

    explicit CTransposeDialog(const TTransposeLimitsInput& limits, QWidget* parent = nullptr);

    CTransposeTypePage& TypePage() { return *m_type; }
    CTransposeRangePage& RangePage() { return *m_range; }

private:
    CTransposeRangePage* m_range = nullptr;
    CTransposeTypePage* m_type = nullptr;
};
