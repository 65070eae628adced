/*
 * Turns an edit of one MIDI event's instrument, channel, voice or text into work on the caller's
 * transaction, choosing the side the edit belongs to. An event without a score partner is changed
 * by an operation on the event itself, while one tied to the score is edited through its score
 * object. ChangeChannel depends on that split and hands score events to ChangeVoice, which syncs
 * the measure to MIDI once the voice is set. A false result means that neither side could take the
 * change.
 */
#include "midi/MidiEventChange.h"

#include "midi/MidiMetaEvent.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackEvent.h"
#include "midi/ScoreMidiSync.h"
#include "notation/MidiChunkKinds.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Staff.h"
#include "undo/MidiEventChangeOps.h"
#include "undo/MidiInstrumentOps.h"
#include "undo/OperationTransaction.h"

namespace {

// A channel event of this model whose values belong to itself, not to a score twin.
bool IsOwnChannelEvent(const CMidiTrackEvent* event)
{
    if (!event || event->GetScorePartner())
        return false;
    const int kind = event->GetStatusKind();
    // Relies on the order of the status kinds: everything from note-on up to, but not including,
    // system exclusive plays on a channel.
    return kind >= CMidiTrackEvent::kNoteOn && kind < CMidiTrackEvent::kSysEx;
}

}  // namespace

bool ChangeInstrument(COperationTransaction& transaction, CMidiTrackEvent* event, CMidiInstrument* instrument)
{
    if (!IsOwnChannelEvent(event))
        return false;
    if (event->GetChannelInstrument() == instrument)
        return true;
    // Without undo recording the change is applied at once and no operation object is made.
    if (!transaction.RecordsUndo())
        return MidiEventApplyCallback(event, instrument);
    return transaction.Add(std::make_unique<COpMidiEventInstrChg>(event, instrument));
}

bool ChangeVoice(COperationTransaction& transaction, CMidiTrackEvent* event, int voice)
{
    if (!event || voice < 0 || voice > 3)
        return false;
    CScoreSyncObject* partner = event->GetScorePartner();
    // An event with no partner may still have a score object as its source, which then stands in
    // for the partner.
    if (!partner)
        partner = dynamic_cast<CScoreSyncObject*>(event->GetEventSource());
    CMeasure* measure = nullptr;
    // A note's voice is set on its stem; a head without one falls through to the casts below.
    if (auto* head = dynamic_cast<CNoteChunk*>(partner); head && head->GetStem()) {
        head->GetStem()->SetVoiceWithUndo(transaction, voice);
        measure = head->GetStem()->GetMeasure();
    } else if (auto* duration = dynamic_cast<CDurationChunk*>(partner)) {
        duration->SetVoiceWithUndo(transaction, voice);
        measure = duration->GetMeasure();
    } else if (auto* chunk = dynamic_cast<CMidiChunk*>(partner)) {
        chunk->SetVoiceWithUndo(transaction, voice);
        measure = chunk->GetMeasure();
    } else {
        return false;
    }
    MidiSyncMeasureChanged(measure);
    return true;
}

bool ChangeChannel(COperationTransaction& transaction, CMidiTrackEvent* event, int channel)
{
    // Tested first because IsOwnChannelEvent refuses twinned events. Channel 6 becomes voice 2.
    if (event && channel >= 0 && (event->GetScorePartner() || event->GetEventSource()))
        return ChangeVoice(transaction, event, channel % 4);
    if (!IsOwnChannelEvent(event) || channel < 0 || channel > 15)
        return false;
    return transaction.Add(std::make_unique<COpMidiEventChanChg>(event, channel));
}

bool ChangeText(COperationTransaction& transaction, CMidiMetaText* event, const std::string& text)
{
    if (!event)
        return false;
    // A lyric twinned with a vertical event is that event's lyric: a trailing blank ends the word, otherwise a
    // hyphen follows; an empty text is an extender.
    if (auto* vertical = dynamic_cast<CVerticalEventChunk*>(event->GetScorePartner())) {
        std::string syllable = text;
        char separator = '-';
        // "la" gives "la" with a hyphen, "la " gives "la" with a blank, and a lone blank becomes
        // "_".
        if (!syllable.empty() && syllable.back() == ' ') {
            syllable.pop_back();
            separator = ' ';
        }
        if (syllable.empty())
            syllable = "_";
        vertical->SetLyricLineWithUndo(transaction, 0, CLyricEntry(syllable, separator, 0));
        return true;
    }
    // The track name of a staff's track names the staff.
    if (event->GetSubKind() == CMidiTrackEvent::kMetaTrackName) {
        const CMidiTrack* track = event->GetTrack();
        if (auto* staff = track ? dynamic_cast<CStaff*>(track->GetScorePartner()) : nullptr)
            staff->SetNamesWithUndo(transaction, text, text);
    }
    // A track name gets here too after naming the staff, so the event's own text follows.
    if (auto* chunk = dynamic_cast<CMetaEvChunk*>(event->GetScorePartner()))
        return chunk->SetTextWithUndo(transaction, text);
    if (event->GetScorePartner())
        return false;
    return transaction.Add(std::make_unique<COpMidiTextChg>(event, text));
}
