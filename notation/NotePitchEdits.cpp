// The pitch of a note as it sounds through its ties, the pitches of a chord, and a pitch change that carries the
// tied notes along while every other note of the measures concerned keeps sounding as before.

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/TieChainGeneration.h"
#include "notation/TieChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"

namespace {

// The first notes of tie chains found so far, by tied note, while no tie has changed since: the MIDI twin asks
// every piece of a chain for its pitch in chain order, and each walk then stops at the piece before.
struct TChainStarts {
    std::uint64_t generation = 0;
    std::unordered_map<const CNoteChunk*, const CNoteChunk*> start;
};

TChainStarts& ChainStarts()
{
    thread_local TChainStarts starts;
    if (const std::uint64_t now = TieChainGeneration(); starts.generation != now) {
        starts.start.clear();
        starts.generation = now;
    }
    return starts;
}

// The first note of the tie chain through `note`; a broken or circular chain stops the walk.
const CNoteChunk* ChainStart(const CNoteChunk* note)
{
    const CNoteChunk* before = note->GetTiedFromNote();
    if (!before)
        return note;
    TChainStarts& known = ChainStarts();
    const CNoteChunk* first = note;
    for (int steps = 0; steps < CTieChunkData::kMaxChainLength; ++steps) {
        if (first != note)
            if (auto found = known.start.find(first); found != known.start.end()) {
                first = found->second;
                break;
            }
        before = first->GetTiedFromNote();
        if (!before || before == note)
            break;
        first = before;
    }
    known.start[note] = first;
    return first;
}

// The notes of the tie chain through `note`, in order from its first note.
std::vector<CNoteChunk*> ChainNotes(CNoteChunk* note)
{
    std::vector<CNoteChunk*> chain{const_cast<CNoteChunk*>(ChainStart(note))};
    for (int steps = 0; steps < CTieChunkData::kMaxChainLength; ++steps) {
        CNoteChunk* next = chain.back()->GetTiedToNote();
        if (!next || next == chain.front())
            break;
        chain.push_back(next);
    }
    return chain;
}

}  // namespace

int CNoteChunk::GetPitch(bool keep) const
{
    const CNoteChunk* source = keep ? this : ChainStart(this);
    return source->GetMidiPitch(source->m_word, 0);
}

void CNoteChunk::SetPitchWithTiesWithUndo(int pitch, COperationTransaction& transaction)
{
    const std::vector<CNoteChunk*> chain = ChainNotes(this);
    // The measures the chain reaches, in the order it reaches them.
    std::vector<CMeasure*> measures;
    for (const CNoteChunk* note : chain) {
        const CVerticalEventChunk* event = note->GetOwnerEvent();
        CMeasure* measure = event ? event->GetMeasure() : nullptr;
        if (measure && std::find(measures.begin(), measures.end(), measure) == measures.end())
            measures.push_back(measure);
    }
    std::vector<std::pair<CNoteChunk*, int>> wanted;
    for (CMeasure* measure : measures) {
        measure->UpdateAccidentals();
        for (CMeasureChunk* chunk = measure->GetNextVerticalEvent(nullptr); chunk;
             chunk = measure->GetNextVerticalEvent(chunk)) {
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)))
                    stem->CollectNotePitches(wanted);
            }
        }
    }
    for (auto& [note, value] : wanted) {
        if (std::find(chain.begin(), chain.end(), note) != chain.end())
            value = pitch;
    }
    // In measure order: a changed accidental alters the notes after it, which are spelled again to sound as
    // before; the measure's alterations are brought up to date after each change.
    for (const auto& [note, value] : wanted) {
        if (note->GetPitch(false) == value)
            continue;
        note->SetPitchWithUndo(value, transaction);
        if (CVerticalEventChunk* event = note->GetOwnerEvent(); event && event->GetMeasure())
            event->GetMeasure()->UpdateAccidentals();
    }
}

CNoteChunk* CStemChunk::GetNoteAt(int pitch) const
{
    for (int n = 0; n < GetNoteCount(); ++n) {
        if (GetNote(n)->GetPitch(false) == pitch)
            return GetNote(n);
    }
    return nullptr;
}

void CStemChunk::CollectNotePitches(std::vector<std::pair<CNoteChunk*, int>>& list) const
{
    for (int n = 0; n < GetNoteCount(); ++n)
        list.emplace_back(GetNote(n), GetNote(n)->GetPitch(false));
}
