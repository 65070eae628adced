#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/SparseVector.h"
#include "midi/MidiObject.h"

class CMidi;
class CMidiByteBuffer;
class CMidiControlEvent;
class CMidiDurationEndEvent;
class CMidiInstrument;
class CMidiMeasure;
class CMidiNote;
class CMidiNoteGroup;
class CMidiParam;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;
class COperationTransaction;
class IScoreEventSource;

// A MIDI view's record for one event. The record belongs to its view; the event clears the back pointer when it
// is destroyed, so a view can tell that its event is gone.
class CMidiEventViewData {
public:
    virtual ~CMidiEventViewData() = default;
    CMidiTrackEvent* event = nullptr;  // not owned
};

// One event of the MIDI model. It lives in exactly one measure, which owns it and keeps its events in event
// order, and keeps its times as tick offsets from the start of that measure's system: the played start (what
// playback hears, rewritten by performance groups) and the written start (as notated). Detached events (no
// measure) are owned by whoever holds them.
class CMidiTrackEvent : public CMidiObject {
public:
    // The status kinds (bare message type, without a channel).
    enum Status : std::int32_t {
        kNoteOff = 0x80,
        kNoteOn = 0x90,
        kKeyPressure = 0xA0,
        kController = 0xB0,
        kProgramChange = 0xC0,
        kChannelPressure = 0xD0,
        kPitchBend = 0xE0,
        kSysEx = 0xF0,
        kSysExContinuation = 0xF7,
        kMeta = 0xFF,
    };
    // Meta types that the model itself looks for.
    enum MetaType : int { kMetaTrackName = 0x03, kMetaEndOfTrack = 0x2F, kMetaTempo = 0x51, kMetaTimeSignature = 0x58,
                          kMetaKeySignature = 0x59 };

    explicit CMidiTrackEvent(std::int32_t id);
    ~CMidiTrackEvent() override;

    // Events take their memory from the arena of the model being read, else from the heap (CObjectArena).
    static void* operator new(std::size_t size);
    // Sized: the arena learns the bytes the event took from its size.
    static void operator delete(void* memory, std::size_t size) noexcept;

    // A copy of the event (same id, detached); null when the class cannot be copied.
    virtual std::unique_ptr<CMidiTrackEvent> Clone() const { return nullptr; }
    // The meta type, system message type or controller number; 0 for other events.
    virtual int GetSubKind() const { return 0; }
    // This event as a note, a note's end marker or a controller; null for other events. As dynamic_cast answers,
    // at the cost of one virtual call: the conversion into notation asks it of every event of every measure.
    virtual CMidiNote* AsNote() { return nullptr; }
    virtual CMidiDurationEndEvent* AsDurationEnd() { return nullptr; }
    virtual CMidiControlEvent* AsControl() { return nullptr; }
    const CMidiNote* AsNote() const { return const_cast<CMidiTrackEvent*>(this)->AsNote(); }
    const CMidiDurationEndEvent* AsDurationEnd() const { return const_cast<CMidiTrackEvent*>(this)->AsDurationEnd(); }
    const CMidiControlEvent* AsControl() const { return const_cast<CMidiTrackEvent*>(this)->AsControl(); }
    virtual bool HasDuration() const { return false; }
    // The event a view edits for this one (a generated note answers the note it was made from).
    virtual CMidiTrackEvent* GetEvent() { return this; }
    virtual bool SetStart(std::int32_t ticks);
    virtual bool SetWrittenStart(std::int32_t ticks);
    // Makes `measure` the owner and lists the event there; false when it already is the owner. An event placed in
    // another measure leaves that one first.
    virtual bool AttachToMeasure(CMidiMeasure* measure);
    // Leaves `measure` (false when it is not the owner) and deletes the event when `del` is set.
    virtual bool Detach(CMidiMeasure* measure, bool del);
    // Deletes the event while its whole model goes (its measure is emptying its list): the event leaves its
    // measure and its links to other events of the model without telling them, each in constant time. What it
    // owns or is listed in outside the model (note groups, views, its score source) is told as for any delete.
    void DeleteWithModel();
    virtual int MessageCount() const { return 1; }
    // Message `index` (from 1): the status, with a channel event's channel in bits 0-3 and port in bits 24-31.
    virtual std::uint32_t GetStatus(int index) const;
    // Message `index` packed: status in bits 0-7, data bytes in bits 8-15 and 16-23.
    virtual std::uint32_t PackMessage(int index) const = 0;
    virtual std::string GetDescription() const { return {}; }
    // Writes the event's message bytes (without the delta time) in the timing `variant` (0 played, 1 written).
    virtual bool Write(CMidiByteBuffer& buffer, int variant) const = 0;
    // Whether the event goes into a file of that variant: generated events only into the played one.
    virtual bool IsWritten(int variant) const;
    virtual int GetColumnCount() const { return 6; }
    virtual std::string GetColumnName(int column) const;
    virtual std::string GetColumnText(int column, int variant) const;
    // The edit parameter of a cell (the caller owns it); null for a cell that cannot be edited. The base offers
    // the time of a placed event.
    virtual std::unique_ptr<CMidiParam> CreateParam(int column);
    // Applies an edited cell as one undoable step; false for a column or parameter the class does not handle and
    // for an event twinned with a score object, whose values are edited on the score side.
    virtual bool ApplyParam(COperationTransaction& transaction, CMidiParam* param);
    virtual void ResolveInstrument(COperationTransaction& transaction);
    // Moves the placed event to an absolute tick with undo.
    virtual bool MoveToTime(COperationTransaction& transaction, std::int32_t ticks);
    // Deletes the placed event with undo.
    virtual bool Delete(COperationTransaction& transaction);
    // Inserts a like event into `measure` at `ticks` with undo; null for classes that cannot.
    virtual CMidiTrackEvent* InsertCopy(COperationTransaction& transaction, CMidiMeasure* measure, std::int32_t ticks);
    // The channel record that a channel event plays on, counted by its track; null for other events.
    virtual CMidiInstrument* GetChannelInstrument() const { return nullptr; }
    // The key (0..127) of a note or key-pressure event; -1 for other events.
    virtual int GetKey() const { return -1; }
    // The voice (0..15) a note is written in; -1 when it has none.
    virtual int GetVoice() const { return -1; }
    // The MIDI channel (0..15) of a channel event; -1 for other events.
    virtual int GetChannelNumber() const { return -1; }
    // The event's main value (a controller's value, a pressure, a bend, a tempo); 0 when the class has none.
    virtual int GetValue() const { return 0; }
    virtual bool SetValue(int /*value*/) { return false; }

    bool SetTimes(std::int32_t start, std::int32_t writtenStart);
    std::int32_t GetStatusKind() const { return m_status; }
    std::int32_t GetStart() const { return m_start; }
    std::int32_t GetWrittenStart() const { return m_writtenStart; }
    std::int32_t GetStartOf(int variant) const { return variant == 1 ? m_writtenStart : m_start; }
    // The system start plus the offset; defined for placed events.
    std::int32_t GetAbsoluteTime() const;
    // The system start plus the written offset; 0 for a detached event.
    std::int32_t GetAbsoluteWrittenStart() const;
    bool IsPlaced() const { return m_measure != nullptr; }
    CMidiMeasure* GetMeasure() const { return m_measure; }
    CMidiSystem* GetSystem() const;
    CMidiTrack* GetTrack() const;
    CMidi* GetMidi() const;
    bool IsEndOfTrack() const { return m_status == kMeta && GetSubKind() == kMetaEndOfTrack; }
    // Whether a MIDI view in display mode `mode` (1 written, 0 played) draws the event: an event made by a
    // performance group only with played values; a note whose played length is 0 at its measure's end never.
    bool IsShownInMode(int mode) const;
    // The text a view shows over the event: a note's pitch name ("C#-5" for 61), empty for other events.
    std::string GetTipText() const;
    bool IsNoteOff() const { return m_status == kNoteOff; }

    CMidiNoteGroup* GetOwnerGroup() const { return m_links ? m_links->ownerGroup : nullptr; }
    // The groups that list this event (kept by the groups; the event leaves them when it is destroyed).
    const std::vector<CMidiNoteGroup*>& GetGroups() const;
    bool HasGroups() const { return m_links && !m_links->groups.empty(); }
    void SetOwnerGroup(CMidiNoteGroup* group);

    // The score object that made this event and keeps it in its list (null for none); the event tells it when it
    // is destroyed. Set and cleared by the source.
    IScoreEventSource* GetEventSource() const { return m_source; }
    void SetEventSource(IScoreEventSource* source) { m_source = source; }

    CMidiEventViewData* GetViewData(const void* view) const;
    void SetViewData(const void* view, CMidiEventViewData* record);
    void RemoveViewData(const void* view);

protected:
    // Drops the links to other events of a model that is going (see DeleteWithModel).
    virtual void LeaveClosingModel() {}
    void SetStatusKind(std::int32_t status) { m_status = status; }
    void SetStartField(std::int32_t ticks) { m_start = ticks; }
    void SetWrittenStartField(std::int32_t ticks) { m_writtenStart = ticks; }
    void SetMeasureField(CMidiMeasure* measure) { m_measure = measure; }

private:
    friend class CMidiNoteGroup;  // keeps the links' groups in step with its note list
    friend class CMidiMeasure;    // takes a new event without the round trip through AttachToMeasure

    // The links to note groups and views. A model holds an event for every note and note-off, and few of them
    // are made by a group, listed in one or shown by a view: the links live in a record of their own, made with
    // the first link and freed with the last, and take one pointer while there are none.
    struct TLinks {
        CMidiNoteGroup* ownerGroup = nullptr;                             // not owned
        std::vector<CMidiNoteGroup*> groups;                              // not owned
        std::vector<std::pair<const void*, CMidiEventViewData*>> viewData;  // per view; records not owned
        bool IsEmpty() const { return !ownerGroup && groups.empty() && viewData.empty(); }
    };
    TLinks& Links();
    // Frees the record once it holds no link.
    void DropEmptyLinks();

    std::unique_ptr<TLinks> m_links;
    CMidiMeasure* m_measure = nullptr;  // not owned: the measure owns the event
    IScoreEventSource* m_source = nullptr;  // not owned
    // Last, so that the first field of a derived event fills the padding after them.
    std::int32_t m_status = 0;
    std::int32_t m_start = 0;
    std::int32_t m_writtenStart = 0;
};

class CMidiDurationEndEvent;

// An event with a length (a note): played and written lengths, the end marker it owns (the note-off, which stands
// in the same measure directly behind it, even when the offset lies past the barline), and the tie chain: a note
// that sounds across barlines is a chain of pieces, one per measure, and only the last piece owns the marker.
class CMidiDurationEvent : public CMidiTrackEvent {
public:
    CMidiDurationEvent(std::int32_t id, std::int32_t endStatus);
    ~CMidiDurationEvent() override;

    bool HasDuration() const override { return true; }
    bool SetStart(std::int32_t ticks) override;
    bool SetWrittenStart(std::int32_t ticks) override;
    bool AttachToMeasure(CMidiMeasure* measure) override;
    bool Detach(CMidiMeasure* measure, bool del) override;

    // Creates, hands over or drops the end marker so that it matches placement, tie chain and length: a detached
    // piece has none; the last piece of a chain has one unless the piece is linked to the score and the chain
    // sounds for no time.
    virtual void UpdateEndEvent();
    virtual bool SetLength(std::int32_t ticks);
    virtual bool SetWrittenLength(std::int32_t ticks);
    // Writes the end message (the note-off) in the variant's timing.
    virtual bool WriteEnd(CMidiByteBuffer& buffer, int variant) const = 0;

    bool SetLengths(std::int32_t length, std::int32_t writtenLength);
    bool SetStartAndLength(std::int32_t start, std::int32_t length);
    std::int32_t GetLength() const { return m_length; }
    std::int32_t GetWrittenLength() const { return m_writtenLength; }
    std::int32_t GetEndStatus() const { return m_endStatus; }

    CMidiDurationEndEvent* GetEndEvent() const { return m_endEvent; }
    // Makes `marker` this event's end marker (placing it behind the event); null only clears the pointer.
    void SetEndEvent(CMidiDurationEndEvent* marker);
    // A detached end marker for this event with a fresh object id; the caller owns it.
    std::unique_ptr<CMidiDurationEndEvent> NewEndEvent();
    // Detaches and deletes the end marker.
    void DropEndEvent();
    // For a reader that learns an event's length only later (a note read before its note-off): from now on the
    // event makes no end marker when it is placed; the marker is made once the length is set
    // (CMidiTrack::SetNoteLength) or the deferral ends (ReleaseEndEvent), with the id reserved here after placing,
    // so the event list and the ids come out as if the marker had been made with the event and moved later.
    void DeferEndEvent() { m_endDeferred = true; }
    void ReserveEndEventId(std::int32_t id) { m_freedEndId = id; }
    bool IsEndDeferred() const { return m_endDeferred != 0; }
    // Ends the deferral: the marker is made now for the present length; nothing when none is deferred.
    void ReleaseEndEvent();
    // For the same reader, when the note ends in the measure it starts in (a start plus `length` within
    // `measureLength`) and has no tie chain: sets both lengths and hangs the deferred marker behind the event in one
    // step, as CMidiTrack::SetNoteLength would. False, changing nothing, when any of that does not hold.
    bool EndDeferredInMeasure(std::int32_t length, std::int32_t measureLength);
    // For the same reader, when the note is held over one barline and ends inside the next measure of its track
    // (whose system the part already has): lays out the tie chain of two pieces and hangs the deferred marker on
    // the second, with the ids, lengths and list places CMidiTrack::SetNoteLength gives. False, changing nothing,
    // when any of that does not hold.
    bool EndDeferredInNextMeasure(std::int32_t length);

    CMidiDurationEvent* GetPreviousPiece() const { return m_previousPiece; }
    CMidiDurationEvent* GetNextPiece() const { return m_nextPiece; }
    void SetNextPiece(CMidiDurationEvent* next);
    void SetPreviousPiece(CMidiDurationEvent* previous);
    CMidiDurationEvent* GetFirstPiece();
    CMidiDurationEvent* GetLastPiece();
    // Leaves the tie chain without handing end markers on: for a track whose events all go, so that each piece
    // is freed in constant time instead of finding its chain's ends again.
    void CutFromChain();
    // The length of the whole tie chain in the variant's timing.
    std::int32_t GetChainLength(int variant = 0) const;

protected:
    void LeaveClosingModel() override;
    // Sets both lengths and nothing else: for a new event that has no measure and no end marker yet.
    void SetLengthFields(std::int32_t length, std::int32_t writtenLength)
    {
        m_length = length;
        m_writtenLength = writtenLength;
    }

private:
    friend class CMidiDurationEndEvent;
    friend class CMidiTrack;  // lays tie chains out across measures
    void PlaceEndBehind();

    std::int32_t m_endStatus;
    CMidiDurationEndEvent* m_endEvent = nullptr;  // owned (listed in the same measure while placed)
    std::int32_t m_length = 0;
    std::int32_t m_writtenLength = 0;
    CMidiDurationEvent* m_previousPiece = nullptr;  // not owned
    CMidiDurationEvent* m_nextPiece = nullptr;      // not owned
    // The ids the later pieces of a chain laid out from this piece had, in chain order: a piece made again for
    // the same place takes its old id, so that operations recorded against it find it after undo and redo.
    CSparseVector<std::int32_t> m_pieceIds;
    // The id of the chain's note-off marker that went last (0: none): the next marker made for the chain takes
    // it, so that a chain laid out again keeps its note-off's id. Used once, so no two markers share an id.
    std::int32_t m_freedEndId = 0;
    // Set while the track lays the chain out piece by piece: the piece leaves its end marker alone, since each
    // hand-over would find the chain's first piece again (quadratic in the chain's length); the track hangs the
    // marker on the last piece once the layout is done.
    bool m_endHeld = false;
    // Set by DeferEndEvent until the marker is made.
    bool m_endDeferred = false;
};

// The end marker of a duration event: sounds as the note-off. Its times are copies that its event keeps equal to
// the event's start plus length (written: written start plus written length).
class CMidiDurationEndEvent : public CMidiTrackEvent {
public:
    CMidiDurationEndEvent(std::int32_t id, CMidiDurationEvent* event);
    ~CMidiDurationEndEvent() override;
    CMidiDurationEndEvent* AsDurationEnd() override { return this; }

    int MessageCount() const override;
    std::uint32_t GetStatus(int index) const override;
    std::uint32_t PackMessage(int index) const override;
    bool Write(CMidiByteBuffer& buffer, int variant) const override;
    bool IsWritten(int variant) const override;
    // Edits go to the first piece of the note's tie chain; an edited time becomes the note's length.
    bool ApplyParam(COperationTransaction& transaction, CMidiParam* param) override;

    CMidiDurationEvent* GetOwnerEvent() const { return m_event; }
    // The first piece of the chain when the marker hangs on a later piece.
    CMidiDurationEvent* GetSourceNote() const { return m_sourceNote; }
    void SetSourceNote(CMidiDurationEvent* note) { m_sourceNote = note; }

private:
    friend class CMidiDurationEvent;
    friend class CMidiTrack;
    CMidiDurationEvent* m_event;                 // not owned: the event owns the marker
    CMidiDurationEvent* m_sourceNote = nullptr;  // not owned
};
