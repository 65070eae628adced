#pragma once

// The old notation of score measures that are about to be written again from their MIDI twins: a copy of their
// contents made through the paste machinery (a fragment of each part, with the whole grid of the part and only
// the vertical events of the measures to rewrite), which keeps what the MIDI side does not know (lyrics,
// arpeggios, marks and stem lengths, hidden voices, beams, spacing) while the real measures are cleared. After the
// rewrite the new measures take these properties back from their copies.

#include <map>
#include <memory>
#include <vector>

#include "midi/convert/MidiTrackConversion.h"

class CMeasure;
class CMidiNote;
class CNoteChunk;
class COperationTransaction;
class CPart;
class CPasteContext;

class CRebuildNotationCopy {
public:
    // Copies the vertical events of `measures` (each of a part of a score) and notes, for every MIDI note linked
    // to a note head of them, the copy of that head. Call it before the measures are cleared.
    CRebuildNotationCopy(const std::vector<CMeasure*>& measures, const std::vector<CMidiNote*>& notes);
    ~CRebuildNotationCopy();
    CRebuildNotationCopy(const CRebuildNotationCopy&) = delete;
    CRebuildNotationCopy& operator=(const CRebuildNotationCopy&) = delete;

    // The copy of a measure given to the constructor; null when none could be made.
    const CMeasure* CopyOf(const CMeasure& measure) const;
    // The copy of the note head a MIDI note was linked to; null when it had none.
    const CNoteChunk* OldHeadOf(const CMidiNote& note) const;

    // Gives the new score notes of one MIDI note (the first through its outgoing ties up to the last) and their
    // stems the marks of its old note (stem length, articulations, column order, fermata, head shape), and the
    // heads the MIDI note's velocity.
    void CarryNoteMarks(const CMidiNote& note, const CScoreNoteSpan& span, COperationTransaction& transaction) const;
    // Gives the rewritten measure back what its copy held that the notes written from MIDI do not carry: event by
    // event at equal score times the lyrics (not to an event whose notes went, nor from a rest to new notes) and
    // the arpeggio, voice by voice the hidden flag, the half beam and a rest's height; then the events stand where
    // the old events of their times stood and the stems are beamed as the old ones were.
    void MatchBack(CMeasure& measure, COperationTransaction& transaction) const;
    // A note that left its time takes its syllables along: the new event of its first written note gets the
    // lyrics of its old note's event, when it has none of its own after MatchBack and no notes stand at the old
    // time any more (notes there kept the syllables by time).
    void CarryMovedLyrics(const CMidiNote& note, const CScoreNoteSpan& span, COperationTransaction& transaction) const;

private:
    std::vector<std::unique_ptr<CPasteContext>> m_contexts;
    std::map<const CMeasure*, const CMeasure*> m_copies;
    std::map<const CMidiNote*, const CNoteChunk*> m_oldHeads;
};
