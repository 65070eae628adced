#pragma once

#include <cstdint>

#include <QDialog>

#include "midi/NewMidiEvent.h"

class CMidiPart;
class CMidiTrack;
class QComboBox;
class QLineEdit;

// "Insert Event": the kind of a new MIDI event, the track that receives it and its time (in the part's time
// format). The view inserts the event after OK and opens the event dialog for its values. A time that names no
// time of the part is refused with the error beep and the dialog stays open.
class CMidiInsertEventDialog : public QDialog {
public:
    enum : int {
        kDialogId = 20630,
        kKind = 21100,
        kTrack = 21101,
        kTime = 21102,
    };

    CMidiInsertEventDialog(CMidiPart& part, CMidiTrack* track, std::int32_t time, QWidget* parent = nullptr);

    TNewMidiEvent GetKind() const { return m_kind; }
    CMidiTrack* GetTrack() const { return m_track; }
    std::int32_t GetTime() const { return m_time; }
    void accept() override;

private:
    CMidiPart& m_part;
    QComboBox* m_kinds;
    QComboBox* m_tracks;
    QLineEdit* m_timeEdit;
    TNewMidiEvent m_kind = TNewMidiEvent::kProgramChange;
    CMidiTrack* m_track;
    std::int32_t m_time;
};
