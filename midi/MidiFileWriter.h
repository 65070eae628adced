#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "midi/MidiByteBuffer.h"

class CMidi;
class CMidiDurationEvent;
class CMidiTrack;
class CMidiTrackEvent;
class CMidiTrackIterator;
class CModelDocument;

// Writes a MIDI model as a standard MIDI file of format 0 or 1 (the model's file format), without running status,
// along each part's play sequence, with tied notes sounding once. With the notation flag the written form is
// written (written starts, without what performance groups add), otherwise the played form.
//
// Every part is written: besides the first part's master track (file track 0) and the other tracks, the master
// tracks of later parts are written too when they hold more than their end of track, so that a file of several
// parts keeps all its events. A track without its own end-of-track event gets one behind its last event.
class CMidiFileWriter : public CMidiByteBuffer {
public:
    explicit CMidiFileWriter(CMidi* model);

    // Writes into the buffer and saves it to the file (replacing it only when the whole file was written); false
    // with GetMessage saying why when a step fails.
    bool Write(bool notation, const std::string& fileName);
    // Writes the whole file into the buffer only.
    bool WriteToBuffer(bool notation);
    int GetTrackCount() const { return static_cast<int>(m_records.size()); }

private:
    struct CTrackRecord {
        std::int32_t start = 0;
        int lastStatus = 0;
        std::int32_t lastTick = 0;
        std::int32_t length = 0;
    };

    std::vector<CMidiTrack*> CollectTracks() const;
    bool WriteFormat0();
    bool WriteFormat1();
    bool WriteTrack(int index, CMidiTrack* track);
    bool BeginTrack();
    // Writes what one position of a walk asks for; false when a write fails. Sets `end` for an end of track that
    // the caller writes itself (format 0).
    bool WritePosition(int index, CMidiTrackEvent* event, std::int32_t tick, const CMidiTrackIterator& iterator,
                       std::vector<CMidiDurationEvent*>& pending, bool holdEndOfTrack, CMidiTrackEvent*& end,
                       std::int32_t& endTick);
    bool WriteEvent(int index, const CMidiTrackEvent* event, std::int32_t tick);
    bool WriteEndOfTrack(int index, std::int32_t tick);
    bool WriteHeader();
    bool WriteTrackHeaders();
    int Variant() const { return m_notation ? 1 : 0; }

    CMidi* m_model;  // not owned
    bool m_notation = false;
    std::int64_t m_total = 0;
    std::vector<CTrackRecord> m_records;
};

// Saves the document's model as a standard MIDI file of format 0 or 1 (the model's format is restored after the
// write); a failed write is shown in a message box and answered false.
bool SaveMidiFileForDocument(CModelDocument& document, const std::string& path, int format, bool notation);
