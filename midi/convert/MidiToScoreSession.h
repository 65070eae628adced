#pragma once

#include <memory>

#include "midi/convert/MidiToScoreOptions.h"
#include "midi/convert/MidiTrackConversion.h"

class CMidi;
class CMidiPart;
class CMidiSystem;
class COperationTransaction;
class CModelDocument;
class CPart;
class CScore;
class CSystem;
class IProgress;

// One conversion of a MIDI model into a new score. The session works on its own copy of the user's MIDI model,
// prepared as the options ask (quantised, chords evened out for one voice, format-0 data split), so the user's
// model stays as it was whatever happens, cancelling included. While it lives it is the program's current
// conversion (one at a time), which the new score document asks for when it is made for a conversion.
//
// The conversion frees the events of each track of the copy once the track's staff is written (all but the first
// track of each part, whose tempo, key and time signatures the other tracks read): the copy's parts, tracks and
// systems stay, and what was written for each note is kept by value (GetScoreNotes).
//
// Owns the copy and the private document that hands the copy its object ids; the user's model is not owned.
class CMidiToScoreSession {
public:
    // Copies `source` and prepares the copy; IsReady says whether the copy could be made.
    CMidiToScoreSession(CMidi& source, const CMidiToScoreOptions& options);
    ~CMidiToScoreSession();
    CMidiToScoreSession(const CMidiToScoreSession&) = delete;
    CMidiToScoreSession& operator=(const CMidiToScoreSession&) = delete;

    // The session of the conversion in progress; null when none.
    static CMidiToScoreSession* GetCurrent();

    bool IsReady() const { return m_midi != nullptr; }
    // The prepared copy that is converted (after Run without the events of the tracks converted).
    CMidi* GetMidi() const { return m_midi; }
    const CMidiToScoreOptions& GetOptions() const { return m_options; }
    // For each converted MIDI note piece, its start and key and the first and last score note written for it.
    const TConvertedNotes& GetScoreNotes() const { return m_notes; }

    // Fills `score` (title and composer emptied, one score part per MIDI part) reporting to `progress`, which may
    // be null; answers 1 when the conversion finished and 0 when the progress asked to stop, the parts converted
    // so far staying in the score. The conversion records no undo steps and does not feed the score's MIDI twin.
    int Run(CScore& score, IProgress* progress);

private:
    int ConvertParts(CScore& score, IProgress* progress);
    bool ConvertMidiPart(CMidiPart& midiPart, CPart& part, COperationTransaction& transaction, IProgress* progress);
    // `meter` is the MIDI system whose time signature the score system takes: its own, or for a pickup the
    // piece's.
    void ConvertMidiSystem(CMidiSystem& midiSystem, const CMidiSystem& meter, CSystem& system,
                           COperationTransaction& transaction, bool first);
    void AddTempoMarks(CPart& part, COperationTransaction& transaction);

    CMidiToScoreOptions m_options;
    std::unique_ptr<CModelDocument> m_document;  // owns the copy
    CMidi* m_midi = nullptr;                      // the copy, owned by m_document
    TConvertedNotes m_notes;
    CMidiToScoreSession* m_previous = nullptr;  // not owned: the session that was current before this one
};

// Copies a MIDI model through the standard MIDI file form into `target` (a model attached to a document of its
// own). A file ends each track with an end-of-track event, which on a barline opens a system that holds no music:
// the copy has no system at its end that holds nothing but meta events on its barline, so that a conversion makes
// no empty measure after the music. False when the model cannot be written or read back.
bool CopyMidiModel(CMidi& source, CMidi& target);
