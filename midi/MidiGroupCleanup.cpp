/*
 * Settles what groups left behind in one measure, in two independent passes over its events. Each
 * pass first gathers the notes or tempos it cares about into its own vector and only then moves or
 * deletes them, so the measure's event list never changes while it is being walked. The note pass
 * keeps the latest note of each voice and key and compares every following one with it.
 */
#include "midi/MidiGroupCleanup.h"

#include <array>
#include <cstdint>
#include <vector>

#include "midi/MidiEvent.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiSignatureEvents.h"

namespace {

// Both chain neighbours are read first because the note is gone after the detach or delete; they
// are joined only when the note had one on each side.
void DeleteMadeNote(CMidiNote* note)
{
    CMidiNote* before = note->GetPerformancePrevious();
    CMidiNote* after = note->GetPerformanceNext();
    if (CMidiMeasure* home = note->GetMeasure())
        note->Detach(home, true);
    else
        delete note;
    if (before && after)
        before->SetPerformanceNext(after);
}

}  // namespace

void ResolveGroupNoteOverlaps(CMidiMeasure& measure)
{
    std::vector<CMidiNote*> notes;
    for (CMidiTrackEvent* event : measure.GetEvents()) {
        CMidiNote* note = event->AsNote();
        if (!note || note->GetStatusKind() != CMidiTrackEvent::kNoteOn)
            continue;
        // A piece tied to another in this same measure is left out, while one continued from
        // another measure still takes part.
        if (note->GetPreviousPiece() && note->GetPreviousPiece()->GetMeasure() == &measure)
            continue;
        // The voice indexes a table of four rows below, so other voices must not get through.
        const CMidiInstrument* instrument = note->GetInstrument();
        if (!instrument || instrument->GetVoice() < 0 || instrument->GetVoice() > 3)
            continue;
        notes.push_back(note);
    }
    std::array<std::array<CMidiNote*, 128>, 4> last{};
    for (CMidiNote* n : notes) {
        const int voice = n->GetInstrument()->GetVoice();
        const int key = n->GetPitch();
        CMidiNote*& entry = last[static_cast<std::size_t>(voice)][static_cast<std::size_t>(key)];
        CMidiNote* p = entry;
        const std::int64_t nStart = n->GetStart();
        const std::int64_t nEnd = nStart + n->GetLength();
        // Touching is no overlap: after a note from 0 to 480, one starting at 480 simply becomes
        // the latest.
        if (!p || nStart >= std::int64_t{p->GetStart()} + p->GetLength()) {
            entry = n;
            continue;
        }
        const std::int64_t pEnd = std::int64_t{p->GetStart()} + p->GetLength();
        const bool nMade = n->GetOwnerGroup() != nullptr;
        const bool pMade = p->GetOwnerGroup() != nullptr;
        const bool nInGroup = n->HasGroups();
        const bool pInGroup = p->HasGroups();
        bool deleted = false;
        if (nMade) {
            // A made note that continues another piece or ends inside the earlier note goes.
            // Otherwise its head is cut: 240 to 720 against 0 to 480 becomes start 480, length
            // 240, with the written start restored.
            if (n->GetPreviousPiece() || nEnd <= pEnd) {
                DeleteMadeNote(n);
                deleted = true;
            } else {
                const std::int32_t writtenStart = n->GetWrittenStart();
                n->SetStartAndLength(static_cast<std::int32_t>(pEnd), static_cast<std::int32_t>(nEnd - pEnd));
                n->SetWrittenStart(writtenStart);
                measure.InsertEventSorted(n, nullptr);
            }
        } else if (!pMade && (!pInGroup || p->GetNextPiece())) {
            // Here the earlier note keeps its length, so the later one gives way, but only if it
            // belongs to a group, starts its tie and outlasts the earlier note.
            if (nInGroup && !n->GetPreviousPiece() && nEnd > pEnd) {
                const std::int32_t writtenStart = n->GetWrittenStart();
                n->SetStartAndLength(static_cast<std::int32_t>(pEnd), static_cast<std::int32_t>(nEnd - pEnd));
                n->SetWrittenStart(writtenStart);
                measure.InsertEventSorted(n, nullptr);
            }
        } else {
            // The earlier note is cut to end at the new start: 0 to 480 met at 240 keeps 240. With
            // nothing left, or a tied piece following, a made note is deleted; one not made stays
            // as it is.
            std::int64_t length = nStart - p->GetStart();
            if (pMade && p->GetNextPiece())
                length = 0;
            if (length > 0) {
                p->SetLength(static_cast<std::int32_t>(length));
            } else if (pMade) {
                DeleteMadeNote(p);
            }
        }
        entry = deleted ? nullptr : n;
    }
}

void ThinGroupTempos(CMidiMeasure& measure)
{
    std::vector<CMidiTempo*> run;
    std::vector<CMidiTempo*> doomed;
    auto close = [&]() {
        // Stops before the last tempo, which stays whoever made it; earlier ones without an owner
        // group stay too.
        for (std::size_t i = 0; i + 1 < run.size(); ++i) {
            if (run[i]->GetOwnerGroup())
                doomed.push_back(run[i]);
        }
        run.clear();
    };
    for (CMidiTrackEvent* event : measure.GetEvents()) {
        // Tempos are meta events: the status, a field, passes over the others before the cast.
        auto* tempo = event->GetStatusKind() == CMidiTrackEvent::kMeta ? dynamic_cast<CMidiTempo*>(event) : nullptr;
        if (!tempo)
            continue;
        if (!run.empty() && run.back()->GetStart() != tempo->GetStart())
            close();
        run.push_back(tempo);
    }
    // No later tempo closes the final run.
    close();
    for (CMidiTempo* tempo : doomed)
        tempo->Detach(&measure, true);
}
