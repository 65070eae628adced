#pragma once

#include <cstdint>

#include <QDialog>

class CMidi;
class CMidiPart;
class CMidiSystem;
class CNumberScrollEdit;
class QComboBox;
class QRadioButton;

// The values both settings dialogs gather: metre, key signature (sharps positive) with its mode, tempo in beats
// per minute; the file settings add the division (ticks per quarter note) and the instrument-name set (0-5) of the
// score the model is the twin of.
struct TMidiSettings {
    int numerator = 4;
    int denominator = 4;
    int key = 0;
    int mode = 0;
    int bpm = 120;
    std::int32_t division = 0;
    int nameSet = 0;
};

// What the two settings dialogs share: the metre lists (numerators 1 to 32, denominators 1 to 64 in powers of
// two), the fifteen key signatures, the two modes and the tempo typed or scrolled (20 to 300, widened by a larger
// typed value). A metre or key the lists do not hold leaves its list without a selection, and the result keeps
// the value the dialog opened with.
class CMidiSettingsDialog : public QDialog {
public:
    enum : int {
        kDivision = 20948,
        kNumerator = 20949,
        kDenominator = 20950,
        kKey = 20951,
        kMajor = 20952,
        kMinor = 20953,
        kTempo = 20959,
        kTempoScroll = 21013,
        kNameSet = 20981,
    };

    // The results, read after OK.
    TMidiSettings GetSettings() const;
    void accept() override;

protected:
    CMidiSettingsDialog(const TMidiSettings& opened, const QString& title, int dialogId, bool withDivision,
                        QWidget* parent);

private:
    TMidiSettings m_opened;
    QComboBox* m_numerator = nullptr;
    QComboBox* m_denominator = nullptr;
    QComboBox* m_key = nullptr;
    QRadioButton* m_modes[2] = {};
    QComboBox* m_division = nullptr;
    QComboBox* m_nameSet = nullptr;
    CNumberScrollEdit* m_tempo = nullptr;
};

// "Measure Settings": the metre, key and tempo of one measure column.
class CMidiSystemDialog : public CMidiSettingsDialog {
public:
    enum : int { kDialogId = 313 };
    CMidiSystemDialog(const CMidiSystem& system, QWidget* parent = nullptr);
};

// "File Settings": the same for the part's first column, the division of the whole model and the instrument-name
// set of its score (0 without a score).
class CMidiFileDialog : public CMidiSettingsDialog {
public:
    enum : int { kDialogId = 20595 };
    CMidiFileDialog(const CMidiPart& part, QWidget* parent = nullptr);
};

// What a column's settings are as the dialogs open them: its metre, the key signature of its first track that has
// one (C major without), the tempo that stands at its start (else the model's default tempo; 0 without either).
TMidiSettings ReadColumnSettings(const CMidiSystem& system);
