/*
 * Decorates generated measures with notation and MIDI events, picking the kinds by column so that
 * neighbouring columns of one score carry different ones. The returned callback wraps each measure
 * of the first two staves in a transaction of its own and hands it to a switch on the column. The
 * measure's own events supply the positions and stems that most cases attach to, and the staff
 * number varies many of the arguments, so the two staves differ.
 */
#include "tests/support/EveryKindExtra.h"

#include <vector>

#include "notation/AccelerandoChunk.h"
#include "notation/All8ChunkData.h"
#include "notation/ArpeggioChunk.h"
#include "notation/BarlineChunk.h"
#include "notation/CrescendoChunk.h"
#include "notation/GuitarChordChunk.h"
#include "notation/GuitarChordInfo.h"
#include "notation/LongChunkDataFactory.h"
#include "notation/LongPedalChunkData.h"
#include "notation/LongTremoloChunkData.h"
#include "notation/MidiChunkKinds.h"
#include "notation/NoteChunk.h"
#include "notation/OssiaChunkData.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/StemChunk.h"
#include "notation/TextChunk.h"
#include "notation/TextLines.h"
#include "notation/TrillChunkData.h"
#include "notation/TupletChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"
#include "undo/BarlineOperations.h"
#include "undo/GuitarChordOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/SymbolOperations.h"

namespace testsupport {

namespace {

// The events of a measure in position order.
std::vector<CVerticalEventChunk*> Events(CMeasure& measure)
{
    // Nothing is sorted here: the order is that of GetChunks, and AddKinds relies on it when it
    // takes the first, second, third and last event.
    std::vector<CVerticalEventChunk*> events;
    for (CMeasureChunk* chunk : measure.GetChunks()) {
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            events.push_back(event);
    }
    return events;
}

// Looks in voice 0 only. The result is null for a null event and also when that voice holds
// something other than a stem, so callers test it before dereferencing.
CStemChunk* StemOf(CVerticalEventChunk* event)
{
    return event ? dynamic_cast<CStemChunk*>(event->GetVoiceChunk(0)) : nullptr;
}

// The measure of the same staff in the next column, or the measure itself in the last column.
CMeasure* NextOf(CMeasure& measure)
{
    CSystem* system = measure.GetSystem();
    CSystemManager* grid = system ? system->GetSystemManager() : nullptr;
    // With 12 systems, index 11 gives 12 >= 12 and the measure itself comes back, so a line meant
    // to cross into the next column ends in its own measure instead.
    if (!grid || system->GetIndex() + 1 >= grid->GetSystemCount())
        return &measure;
    CMeasure* next = grid->GetSystem(system->GetIndex() + 1)->GetMeasure(measure.GetStaff()->GetIndex());
    return next ? next : &measure;
}

// Adds the kinds for one column inside a transaction the caller has already begun. A measure with
// fewer than four events is left as it is: the cases index events 0 to 2 and need a last event
// beyond the third.
void AddKinds(COperationTransaction& transaction, CScore& score, CMeasure& measure, int column, int staff)
{
    const std::vector<CVerticalEventChunk*> events = Events(measure);
    if (events.size() < 4)
        return;
    const std::int32_t first = events[0]->GetPosition();
    const std::int32_t second = events[1]->GetPosition();
    const std::int32_t third = events[2]->GetPosition();
    const std::int32_t last = events.back()->GetPosition();
    CStemChunk* one = StemOf(events[1]);
    CStemChunk* two = StemOf(events[2]);
    CMeasure* next = NextOf(measure);
    // fetch_add returns the value before the increment, so adding 1 yields the counter's new
    // value: a counter at 40 gives id 41 and stays at 41, and the next call gives 42.
    auto newId = [&score] { return score.GetIdCounter().fetch_add(1) + 1; };
    switch (column % kEveryKindColumns) {
    case 0:
        // The end position comes from this measure's second event and is applied to the next
        // measure without looking at its events. When next is the measure itself, the line still
        // runs forward, from first to second.
        CreateOctaveLineWithUndo(transaction, &measure, first, next, second, 1 + staff);
        CreateArpeggioWithUndo(transaction, events[1], static_cast<std::uint8_t>(staff));
        if (CTextChunk* text = CreateTextWithUndo(transaction, &measure, third))
            text->SetTextWithUndo(&transaction, CTextLines("Text " + std::to_string(column), 0));
        break;
    case 1:
        CreateTrillWithUndo(transaction, &measure, second, &measure, last);
        // The operation does not hand back the chord it inserts, so the loop searches the measure
        // for it. Every guitar chord found there is changed, including one present before.
        if (transaction.Add(std::make_unique<COpGuitarChordChunkIns>(&measure, newId(), third))) {
            CGuitarChordInfo info = CGuitarChordInfo::NewChord();
            for (CMeasureChunk* chunk : measure.GetChunks()) {
                if (auto* chord = dynamic_cast<CGuitarChordChunk*>(chunk))
                    chord->ChangeWithUndo(transaction, info, static_cast<std::uint8_t>(1 + staff));
            }
        }
        break;
    case 2:
        if (CTupletChunkData* tuplet = CreateTupletWithUndo(transaction, &measure, second, &measure, third))
            tuplet->SetDataWithUndo(transaction, 3, 2, "3");
        break;
    case 3:
        // The step takes the line as an argument, so it is created only when the line was.
        if (CLongPedalChunkData* line = CreatePedalLineWithUndo(transaction, staff, &measure, first, next, second))
            CreatePedalStepWithUndo(transaction, &measure, third, line);
        break;
    case 4:
        CreateOssiaWithUndo(transaction, &measure, second, &measure, last);
        break;
    case 5:
        CreateCrescendoData(transaction, &measure, first, next, first, 1 + staff);
        CreateAccelerandoData(transaction, &measure, second, &measure, last, 1 + staff);
        break;
    case 6:
        CreateTremoloWithUndo(transaction, one, two);
        break;
    case 7:
        if (one && two) {
            // The line is created on the staff without positions; its two notes are given
            // afterwards, the earlier one first.
            if (CLongChunkData* gliss = CreateLongChunkDataWithUndo(transaction, measure.GetStaff(), MakeTag("gli-"), 0)) {
                gliss->AssociateWithUndo(transaction, one->GetNote(0));
                gliss->AssociateWithUndo(transaction, two->GetNote(0));
            }
        }
        break;
    case 8: {
        // One symbol of every simple kind, then an expression.
        std::int32_t at = first + 100;
        for (const std::uint32_t tag : {MakeTag("brth"), MakeTag("pedl"), MakeTag("fing"), MakeTag("temp")}) {
            transaction.Add(std::make_unique<COpSimpleMeasureChunkIns>(&measure, tag, 1 + staff, newId(), at));
            at += 3000;
        }
        CreateExpressionWithUndo(transaction, &measure, at);
        break;
    }
    case 9: {
        // All seven events of a staff share one time, 0 on staff 0 and 43008 on staff 1. The
        // column number makes some values differ: column 9 bends to 8192 + 900 = 9092, where 8192
        // is the MIDI centre.
        const std::int32_t time = 43008 * staff;
        CreateChanPressureEventWithUndo(transaction, &measure, newId(), time, 0, 64);
        CreateKeyPressureEventWithUndo(transaction, &measure, newId(), time, 1, 70, 60);
        CreateControlEventWithUndo(transaction, &measure, newId(), time, 0, 7, 100);
        CreatePitchBendEventWithUndo(transaction, &measure, newId(), time, 0, 8192 + 100 * column);
        CreateProgramChangeEventWithUndo(transaction, &measure, newId(), time, 0, static_cast<std::uint8_t>(column));
        CreateMetaTextEventWithUndo(transaction, &measure, newId(), 1, time, "meta " + std::to_string(column));
        CreateSysExEventWithUndo(transaction, &measure, newId(), 0, time, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
        break;
    }
    case 10:
        if (one) {
            one->ChangeArticulationWithUndo(transaction, 1, true);
            one->ChangeArticulationWithUndo(transaction, 4 + staff, false);
            one->GetNote(0)->SetAccidentalWithUndo(transaction, static_cast<std::uint8_t>(1 + staff));
        }
        break;
    case 11:
        // The end barline belongs to the system, which both staves share, so only staff 0 adds the
        // jump; otherwise the barline would receive one per staff.
        if (staff == 0 && measure.GetSystem()->GetEndBarline())
            transaction.Add(std::make_unique<COpJumpSymbolIns>(measure.GetSystem()->GetEndBarline(), newId(),
                                                               CJumpChunk::kFine));
        break;
    }
}

}  // namespace

// The callback captures nothing, so it can be copied and kept freely; everything it works on
// arrives in its argument.
std::function<void(const GeneratedMeasure&)> EveryKindExtra()
{
    return [](const GeneratedMeasure& at) {
        if (at.staff > 1)
            return;
        // The transaction draws on the same id counter as newId in AddKinds, which keeps ids from
        // both sources from colliding.
        COperationTransaction transaction(at.score.GetDocument(), nullptr, &at.score.GetIdCounter());
        transaction.SetExplicitScore(&at.score);
        transaction.Begin(0);
        AddKinds(transaction, at.score, at.measure, at.column, at.staff);
        transaction.End();
    };
}

}  // namespace testsupport
