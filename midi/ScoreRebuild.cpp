#include "midi/ScoreRebuild.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "midi/MidiEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiOrder.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/RebuildNotationCopy.h"
#include "midi/ScoreRebuildMidiChunks.h"
#include "midi/ScoreToMidi.h"
#include "midi/convert/MidiTrackConversion.h"
#include "midi/convert/MidiVoiceAssignment.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/LongChunkData.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr int kVoices = 4;

CNoteChunk* HeadOf(const CMidiTrackEvent* event)
{
    return event ? dynamic_cast<CNoteChunk*>(event->GetScorePartner()) : nullptr;
}

std::vector<CMidiNote*> NotesOf(const CMidiMeasure& measure)
{
    std::vector<CMidiNote*> notes;
    for (CMidiTrackEvent* event : measure.GetEvents())
        if (auto* note = dynamic_cast<CMidiNote*>(event); note && !note->GetOwnerGroup())
            notes.push_back(note);
    return notes;
}

// The last head of the ties that leave `head`.
CNoteChunk* LastTiedHead(CNoteChunk* head)
{
    for (int guard = 0; head && head->GetTiedToNote() && guard < 1000; ++guard)
        head = head->GetTiedToNote();
    return head;
}

void Tie(CNoteChunk* from, CNoteChunk* to, COperationTransaction& transaction)
{
    from = LastTiedHead(from);
    if (from && to && from != to && !to->GetTieIn() && !from->GetTieOut())
        from->TieTo(transaction, to, false);
}

}  // namespace

void AddMeasureInOrder(CMidiMeasure* measure, std::vector<CMidiMeasure*>& measures)
{
    if (!measure || std::find(measures.begin(), measures.end(), measure) != measures.end())
        return;
    const auto at = std::upper_bound(measures.begin(), measures.end(), measure, [](auto* a, auto* b) {
        // System order, then track order (the queue order runs the tracks of a system backwards).
        const int sa = a->GetSystem() ? a->GetSystem()->GetIndex() : -1;
        const int sb = b->GetSystem() ? b->GetSystem()->GetIndex() : -1;
        if (sa != sb)
            return sa < sb;
        return MeasureBeforeInQueue(b, a);
    });
    measures.insert(at, measure);
}

void CollectNoteChainMeasures(CMidiNote& note, std::vector<CMidiMeasure*>& measures)
{
    const auto previous = [](CMidiNote* n) -> CMidiNote* {
        if (auto* piece = dynamic_cast<CMidiNote*>(n->GetPreviousPiece()))
            return piece;
        return n->GetPerformancePrevious();
    };
    const auto next = [](CMidiNote* n) -> CMidiNote* {
        if (auto* piece = dynamic_cast<CMidiNote*>(n->GetNextPiece()))
            return piece;
        return n->GetPerformanceNext();
    };
    // Both walks are bounded by the notes seen, so that a damaged chain that runs in a circle ends.
    std::set<CMidiNote*> seen{&note};
    CMidiNote* first = &note;
    for (CMidiNote* before = previous(first); before && seen.insert(before).second; before = previous(before))
        first = before;
    seen = {first};
    for (CMidiNote* each = first; each;) {
        AddMeasureInOrder(each->GetMeasure(), measures);
        CMidiNote* following = next(each);
        each = following && seen.insert(following).second ? following : nullptr;
    }
}

void RebuildScoreFromMidiMeasures(const std::vector<CMidiMeasure*>& measures, COperationTransaction& transaction)
{
    std::vector<std::pair<CMidiMeasure*, CMeasure*>> pairs;
    for (CMidiMeasure* midiMeasure : measures) {
        auto* measure = midiMeasure ? dynamic_cast<CMeasure*>(midiMeasure->GetScorePartner()) : nullptr;
        // A measure that repeats the one before it and whose twin has no notes of its own stays as it is: written
        // from MIDI it would lose its sign to a whole rest.
        if (measure && !(measure->IsRepeatLast() && NotesOf(*midiMeasure).empty()))
            pairs.emplace_back(midiMeasure, measure);
    }
    if (pairs.empty())
        return;
    std::set<const CMidiMeasure*> rebuilt;
    std::vector<CMeasure*> scoreMeasures;
    std::vector<CMidiNote*> allNotes;
    for (const auto& [midiMeasure, measure] : pairs) {
        rebuilt.insert(midiMeasure);
        scoreMeasures.push_back(measure);
        for (CMidiNote* note : NotesOf(*midiMeasure))
            allNotes.push_back(note);
    }

    // The callers name the step; this opens one level of it.
    transaction.Begin(0);
    std::vector<CMidiMeasure*> neighbours;  // measures not rewritten whose notes were tied to rewritten ones
    {
        // The new notes must not feed back into the MIDI measures being read.
        CScoreMidiSyncPause syncOff;

        // A copy of the old notation, which keeps what the notes written from MIDI do not carry, and the ties
        // into, out of and inside the rewritten measures, both taken before the measures are cleared.
        const CRebuildNotationCopy old(scoreMeasures, allNotes);
        std::vector<std::pair<CMidiNote*, CMidiNote*>> innerTies;     // both ends rewritten
        std::vector<std::pair<CMidiNote*, CNoteChunk*>> outgoing;     // into a head that stays
        std::vector<std::pair<CNoteChunk*, CMidiNote*>> incoming;     // from a head that stays
        // The events without notation that the edit brought in or took away, read while the twins are linked.
        std::vector<CMidiChunkEdits> chunkEdits;
        for (const auto& [midiMeasure, measure] : pairs)
            chunkEdits.emplace_back(*midiMeasure, *measure);
        for (const auto& [midiMeasure, measure] : pairs) {
            for (CMidiNote* note : NotesOf(*midiMeasure)) {
                auto* next = dynamic_cast<CMidiNote*>(note->GetNextPiece());
                if (next && rebuilt.count(next->GetMeasure()))
                    innerTies.emplace_back(note, next);
                else if (next && HeadOf(next)) {
                    outgoing.emplace_back(note, HeadOf(next));
                    neighbours.push_back(next->GetMeasure());
                }
                auto* previous = dynamic_cast<CMidiNote*>(note->GetPreviousPiece());
                if (previous && !rebuilt.count(previous->GetMeasure()) && HeadOf(previous)) {
                    incoming.emplace_back(HeadOf(previous), note);
                    neighbours.push_back(previous->GetMeasure());
                }
            }
            // The MIDI events leave their score objects, which are about to be deleted.
            midiMeasure->UnlinkEvents();
        }

        for (const auto& [midiMeasure, measure] : pairs) {
            measure->DeleteVerticalEventsWithUndo(transaction);
            // Notes new to the measure (pasted, recorded) have no voice yet: the measure's notes are given voices
            // as the conversion of a file gives them.
            const std::vector<CMidiNote*> notes = NotesOf(*midiMeasure);
            if (std::any_of(notes.begin(), notes.end(), [](const CMidiNote* n) { return n->GetVoice() < 0; })) {
                bool busy[kVoices] = {false, false, false, false};
                AssignMeasureVoices(*midiMeasure, busy, kVoices - 1);
            }
            midiMeasure->RefreshVoiceUsage();
            // Notes written into a measure that repeated the one before it replace the sign, as clearing the
            // measure in the score does.
            if (measure->IsRepeatLast() && !notes.empty())
                measure->SetRepeatLastWithUndo(transaction, false);
        }

        CMeasureNotationPasses passes;
        passes.flipStems = false;
        passes.beam = false;
        passes.hideEmpty = false;
        TScoreNoteMap written;
        for (const auto& [midiMeasure, measure] : pairs)
            ConvertMidiMeasure(*midiMeasure, *measure, transaction, passes, 0, &written);

        for (const auto& [note, span] : written)
            old.CarryNoteMarks(*note, span, transaction);

        const auto firstOf = [&written](const CMidiNote* note) {
            const auto found = written.find(note);
            return found == written.end() ? nullptr : found->second.first;
        };
        const auto lastOf = [&written](const CMidiNote* note) {
            const auto found = written.find(note);
            return found == written.end() ? nullptr : found->second.last;
        };
        for (const auto& [from, to] : innerTies)
            Tie(lastOf(from), firstOf(to), transaction);
        for (const auto& [from, to] : outgoing)
            Tie(lastOf(from), to, transaction);
        for (const auto& [from, to] : incoming)
            Tie(from, firstOf(to), transaction);

        for (const auto& [midiMeasure, measure] : pairs)
            old.MatchBack(*measure, transaction);
        for (const auto& [note, span] : written)
            old.CarryMovedLyrics(*note, span, transaction);
        for (std::size_t i = 0; i < pairs.size(); ++i)
            chunkEdits[i].Apply(*pairs[i].second, transaction);
        // The slurs, hairpins and other spanning objects over the rewritten measures take the new stems as their
        // members (their markers stayed where they were).
        std::set<CStaff*> staves;
        for (const auto& [midiMeasure, measure] : pairs)
            if (measure->GetStaff())
                staves.insert(measure->GetStaff());
        for (CStaff* staff : staves)
            for (int i = 0; i < staff->GetSpanningCount(); ++i)
                staff->GetSpanning(i)->RecollectMembers();
    }

    // The MIDI side is rendered afresh from the new notation.
    for (const auto& [midiMeasure, measure] : pairs)
        midiMeasure->RemoveAllEvents(true);
    if (CMidiTrack* track = pairs.front().first->GetTrack())
        track->PlaceEndOfTrackAtEnd();
    for (const auto& [midiMeasure, measure] : pairs)
        FillMidiMeasureFromScore(*measure, *midiMeasure);
    // Their tied neighbours join the new notes' tie chains.
    for (CMidiMeasure* neighbour : neighbours)
        neighbour->MarkForRebuild(false);
    for (CMidiMeasure* neighbour : neighbours)
        if (CMidiTrack* track = neighbour->GetTrack())
            track->ProcessPendingUpdates(true);
    transaction.End();
}

void RebuildScoreForTrack(CMidiTrack& track, COperationTransaction& transaction)
{
    if (!track.GetScorePartner())
        return;
    std::vector<CMidiMeasure*> measures;
    for (int m = 0; m < track.GetMeasureCount(); ++m)
        measures.push_back(track.GetMeasureByIndex(m));
    RebuildScoreFromMidiMeasures(measures, transaction);
}

void RebuildScoreForPart(CMidiPart& part, COperationTransaction& transaction)
{
    if (!part.IsLinked())
        return;
    for (int t = 0; t < part.GetTrackCount(); ++t)
        RebuildScoreForTrack(*part.GetTrack(t), transaction);
}
