#pragma once

#include <string>

#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

// What the play-range dialog edits: the measures allowed (1-based, first to last), the range chosen (from, to),
// whether the whole piece plays instead, and whether the range loops.
struct CMidiPlayRange {
    int first = 1;
    int last = 1;
    int from = 1;
    int to = 1;
    bool playAll = true;
    bool loop = false;

    // A range as the dialog opens it: a current start below the first measure means no range is set, and the whole
    // piece is offered with the full measure range; otherwise the current range is offered as the choice.
    static CMidiPlayRange Open(int first, int last, int currentFrom, int currentTo);
    // Empty when the range may be taken; else the message that says which numbers are allowed: from must lie
    // between first and last, to between from and last.
    std::string Check() const;
};

// "Set MIDI Play Range": Play Range or Play All, the first and last measure with buttons to the ends of the piece,
// and Loop. OK with a range whose numbers lie outside what is allowed shows the range message and stays open.
class CMidiPlayRangeDialog final : public QDialog {
public:
    CMidiPlayRangeDialog(const CMidiPlayRange& range, QWidget* parent = nullptr);

    // The choice as it stands (read from the controls).
    CMidiPlayRange GetRange() const;

    void accept() override;

private:
    // The range controls are enabled only while Play Range is chosen.
    void UpdateRangeControls();

    CMidiPlayRange m_range;
    QRadioButton* m_playRange = nullptr;
    QRadioButton* m_playAll = nullptr;
    QSpinBox* m_from = nullptr;
    QSpinBox* m_to = nullptr;
    QPushButton* m_toFirst = nullptr;
    QPushButton* m_toLast = nullptr;
    QCheckBox* m_loop = nullptr;
};
