#pragma once

#include <QDialog>

class CTempoCtrl;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;
class QSpinBox;

// "Tempo": a beat note (eighth, quarter, dotted quarter, half) and beats per minute, with a slider in tens, a spin
// control and a live preview of the metronome mark. Changing the beat note keeps the speed: the number is converted
// to the new beat. Tempos are held within 30..200. The caller sets the values, runs the dialog and reads them back.
class CTempoDlg : public QDialog {
public:
    enum : int {
        kDialogId = 171,
        kVisibility = 1040,
        kPreview = 1088,
        kBaseNote = 1136,
        kTempoEdit = 1152,
        kSpin = 1168,
        kSlider = 1169
    };
    static constexpr int kMinTempo = 30;
    static constexpr int kMaxTempo = 200;

    explicit CTempoDlg(QWidget* parent = nullptr);

    // The beat note's value code (3 half, 4 quarter, 5 eighth), its dots and beats per minute.
    void SetTempo(int beatValue, int dots, int tempo);
    int GetBeatValue() const { return m_beatValue; }
    int GetDots() const { return m_dots; }
    int GetTempo() const { return m_tempo; }
    // Offers "Metronome Mark Visibility", ticked as given (for a new metronome mark); the box stays hidden
    // otherwise, where no mark is made.
    void OfferVisibility(bool visible);
    bool GetVisibility() const;
    // Grey instead of the window's text colour draws the preview.
    void SetPreviewEnabled(bool enabled) { m_previewEnabled = enabled; }

    // Puts the values into the controls; DoModal does it before the dialog shows.
    void OnInitDialog();
    int DoModal();
    void accept() override;

    // The tempo converted so that the speed stays the same from one beat to another, held within 30..200.
    static int ConvertTempo(int tempo, int fromValue, int fromDots, int toValue, int toDots);
    static int ClampTempo(int tempo);

    const CTempoCtrl* GetPreview() const { return m_preview; }

private:
    void OnEditChanged();
    void OnSliderMoved(int position);
    void OnBaseNoteChanged(int index);
    void UpdatePreview();
    int EditNumber() const;

    int m_beatValue = 4;
    int m_dots = 0;
    int m_tempo = 120;
    bool m_previewEnabled = true;
    bool m_ready = false;
    QLineEdit* m_edit = nullptr;
    QSpinBox* m_spin = nullptr;
    QSlider* m_slider = nullptr;
    QComboBox* m_baseNote = nullptr;
    QCheckBox* m_visibility = nullptr;
    CTempoCtrl* m_preview = nullptr;
};
