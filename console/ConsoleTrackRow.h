#pragma once

#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QRect>

#include <array>
#include <functional>

class QLabel;
class CChanBox;
class CMidiInstrument;
class CMidiTrack;
class CTrPlDlg;
class CXWCheckBox;
class CXWComboBox;
class CXWScrollBar;

// The name edit of a row: tells the row when it loses the focus.
class CRowNameEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onFocusLost;

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

// One row of the console's track panel: what one instrument of one track plays with. Its items by kind: 0 the
// track number, 1 the channel indicator, 2 the stored name (hidden), 3 the name edit, 4 the MIDI channel, 5 the
// output port, 6 the lock, 7 the program, 8 mute, 9 solo, 10 the channel volume slider, 11 its text, 12 the pan
// slider, 13 its text, 14 the transposition. Item k has the control id first id + k. Some edits are undoable
// steps of the document (name, program, controller values while not playing); the others change the instrument
// and its channel at once and, while playing, reach the devices at once. The panel owns the row; the row's
// controls are children of the panel's content.
class CConsoleTrackRow {
public:
    enum Kind : int {
        kNumber = 0, kIndicator, kStoredName, kName, kChannel, kPort, kLock, kProgram, kMute, kSolo,
        kVolume, kVolumeText, kPan, kPanText, kTransposition,
    };
    static constexpr int kKinds = 15;

    CConsoleTrackRow(CTrPlDlg* panel, CMidiTrack* track, CMidiInstrument* instrument, const QString& number);
    ~CConsoleTrackRow();
    CConsoleTrackRow(const CConsoleTrackRow&) = delete;
    CConsoleTrackRow& operator=(const CConsoleTrackRow&) = delete;

    // Makes the controls in the row rectangle of `content` with ids from `firstId`, then refreshes every item.
    void Create(QWidget* content, const QRect& rect, int firstId);
    // Items first to last read the instrument and the track again.
    void Refresh(int first, int last);
    // An edit of item `kind` with the notification or scroll code and position (see the source's table).
    void OnItem(int kind, int code, int position, bool apply);

    CMidiTrack* GetTrack() const { return m_track; }
    CMidiInstrument* GetInstrument() const { return m_instrument; }
    QRect GetRect() const { return m_rect; }
    int GetFirstId() const { return m_firstId; }
    void SetBandColour(const QColor& colour);
    QColor GetBandColour() const { return m_band; }

    QLabel* GetNumber() const { return m_number; }
    CChanBox* GetIndicator() const { return m_indicator; }
    CRowNameEdit* GetNameEdit() const { return m_name; }
    QLabel* GetStoredName() const { return m_storedName; }
    CXWComboBox* GetList(int kind) const;
    CXWCheckBox* GetCheck(int kind) const;
    CXWScrollBar* GetSlider(int kind) const;
    QLabel* GetText(int kind) const;

    // The next value of a volume or pan slider (0-127) from the current one and the scroll code.
    static int SliderValue(int current, int code, int position);

private:
    bool IsPlaying() const;
    void OnVoiceColour();
    void OnName();
    void OnChannel(int port, int channel);
    void OnProgram();
    void OnMute();
    void OnSolo();
    void OnSlider(int kind, int code, int position, bool apply);
    void OnTranspositionItem(int code);
    void FillPrograms();
    // Rows on this instrument's port and channel refresh their items.
    void RefreshSameChannel(int first, int last);
    // The instruments of the model that events use.
    std::vector<CMidiInstrument*> InstrumentsInUse() const;
    void UpdateDocumentViews() const;

    CTrPlDlg* m_panel;                // not owned
    CMidiTrack* m_track;              // not owned
    CMidiInstrument* m_instrument;    // not owned
    QString m_numberText;
    QRect m_rect;
    int m_firstId = 0;
    QColor m_band;
    bool m_percussion = false;
    // The controls, children of the panel's content (deleted with the row).
    QLabel* m_number = nullptr;
    CChanBox* m_indicator = nullptr;
    QLabel* m_storedName = nullptr;
    CRowNameEdit* m_name = nullptr;
    CXWComboBox* m_channel = nullptr;
    QComboBox* m_portHolder = nullptr;
    CXWComboBox* m_port = nullptr;
    CXWCheckBox* m_lock = nullptr;
    CXWComboBox* m_program = nullptr;
    CXWCheckBox* m_mute = nullptr;
    CXWCheckBox* m_solo = nullptr;
    CXWScrollBar* m_volume = nullptr;
    QLabel* m_volumeText = nullptr;
    CXWScrollBar* m_pan = nullptr;
    QLabel* m_panText = nullptr;
    CXWComboBox* m_transposition = nullptr;
};
