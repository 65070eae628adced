#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "core/ObjectArena.h"
#include "notation/Alterations.h"
#include "score/ChunkRef.h"
#include "score/ScoreObject.h"

class CChunk;
class CEnfWriter;
class CLoadedIndex;
class CClefChunk;
class CKeySignatureChunk;
class CMeasureChunk;
class CMidiMeasure;
class CNoteChunk;
class CDurationChunk;
class CVerticalEventChunk;
class CLongChunkEnd;
struct CLayoutContext;
class COperationTransaction;
class CPasteAssociationsMap;
class CPart;
class CScorePainter;
class CStaff;
class CStemChunk;
class CSystem;
class CSelectionSet;
class IPaintDevice;

// The piece of one staff inside one measure column. The column (CSystem) owns it; the staff points to it.
//
// It owns its notation objects ("chunks") in a list ordered by position (a stable sort, so chunks at one
// position keep their order), carries the four layout parameters of its staff row, the visible and repeat-last
// flags, the whole-selected and highlighted flags, the rectangle of the page image recognition read it from, and
// its "meas" record with the ids of its chunks. Clef and key-signature links, timing and the restructuring edits
// join it with those notation classes.
class CMeasure : public CScoreObject {
public:
    // Measure parameters by kind.
    enum Param { kSpaceAbove = 0, kSpaceBelow = 1, kStaffSpacing = 2, kLyricsPosition = 3 };
    static constexpr std::int32_t kDefaultSpace = 2286;
    static constexpr std::int32_t kDefaultStaffSpacing = 609;
    static constexpr std::int32_t kDefaultLyricsPosition = 0x087FF900;

    explicit CMeasure(std::uint32_t id);
    ~CMeasure() override;

    // Puts a new measure into the grid cell of `staff` in `system`: the column owns it, the staff points to it.
    // Null (and the measure destroyed) when the cell is taken or either owner is missing.
    static CMeasure* Attach(std::unique_ptr<CMeasure> measure, CSystem* system, CStaff* staff);
    // Takes the measure out of its staff and its column and destroys it.
    static void RemoveFromScore(CMeasure* measure);

    CSystem* GetSystem() const { return m_system; }
    CStaff* GetStaff() const { return m_staff; }
    CPart* GetPart() const;
    void SetSystem(CSystem* system) { m_system = system; }
    void SetStaff(CStaff* staff) { m_staff = staff; }

    std::int32_t GetParam(int kind) const;
    void SetParam(int kind, std::int32_t value);
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsShownInLayout() const { return m_shownInLayout; }
    void SetShownInLayout(bool shown) { m_shownInLayout = shown; }
    bool IsRepeatLast() const { return m_repeatLast; }
    // Stores the flag and copies it into the MIDI twin when there is one.
    void SetRepeatLast(bool repeatLast);
    // The MIDI twin as a MIDI measure; null when there is none or it is of another class.
    CMidiMeasure* GetMidiMeasure() const;

    // Clef links: the clef in effect at the start (role 0) and at the end (role 1). Each setter unregisters from
    // the old clef and registers with the new one.
    CClefChunk* GetStartClef() const { return m_startClef; }
    CClefChunk* GetEndClef() const { return m_endClef; }
    void SetStartClefLink(CClefChunk* clef);
    void SetEndClefLink(CClefChunk* clef);
    // The clef chain inside the measure: `clef` (inherited, may be null) becomes the start clef unless a clef
    // chunk of this measure stands at 0; the last clef chunk of the list, or the start clef, the end clef. Answers
    // the end clef, which the staff hands to the next measure.
    CClefChunk* SetStartClef(CClefChunk* clef);
    // Drops every link to a clef that is going away, without unregistering.
    void ForgetClef(const CClefChunk* clef);
    // The clef in effect at a position: the start clef, or the last clef chunk met up to and including the first
    // chunk past the position.
    CClefChunk* ClefInEffectAt(std::int32_t position) const;
    // The first clef chunk of the list at position 0, or null.
    CClefChunk* FindClefAtStart() const;
    // Recomputes the clefs in force at the start and at the end from the clef the previous measure of the staff
    // ends with; answers the end clef.
    CClefChunk* UpdateClefChain();
    // The key signature in effect; setting another first takes the measure out of the old one's list (which
    // goes away when no measure is left to hold it).
    CKeySignatureChunk* GetKeySignature() const { return m_keySignature; }
    void SetKeySignature(CKeySignatureChunk* signature);
    void ForgetKeySignature(const CKeySignatureChunk* signature);
    bool KeySignatureStartsHere() const;

    // With undo: one COpMeasureParam; kinds 0, 1 and 2 in that order.
    void SetParamWithUndo(COperationTransaction& transaction, int kind, std::int32_t value);
    void SetParamsWithUndo(COperationTransaction& transaction, std::int32_t p0, std::int32_t p1, std::int32_t p2);
    // Copies the parameters to `target`, scaled between main and ossia staves (a quarter of the spaces and three
    // quarters of the line spacing on an ossia staff, and back); with `withFlags` also visibility and repeat-last.
    void CopyFormatWithUndo(CMeasure& target, COperationTransaction& transaction, bool withFlags) const;
    // Step "Show / hide measure" with one COpHideMeasure.
    void ShowHideWithUndo(COperationTransaction& transaction, bool show);
    void SetRepeatLastWithUndo(COperationTransaction& transaction, bool flag);
    bool IsWholeSelected() const { return m_wholeSelected; }
    void SetWholeSelected() { m_wholeSelected = true; }
    void ClearWholeSelected() { m_wholeSelected = false; }
    bool IsHighlighted() const { return m_highlighted; }
    void SetHighlighted() { m_highlighted = true; }
    void ClearHighlighted() { m_highlighted = false; }
    const CChunkRef& GetChunkRef() const { return m_recognition; }
    void SetChunkRef(const CChunkRef& ref) { m_recognition = ref; }

    // Geometry of the column: left indent and width less both indents; the measure length in ticks of the
    // column's time signature (172032 without one).
    std::int32_t GetSystemLeftIndent() const;
    std::int32_t GetUsableWidth() const;
    std::int32_t GetMeasureTicks() const;
    // The position (0..32768) of a time of the measure, interpolated between the vertical events around it (the
    // measure's end stands for 32768).
    std::int32_t TimeToPosition(std::int32_t ticks) const;
    // One note-head width (line spacing × 9 / 8) in position units of the usable width; 0 without a width.
    std::int32_t GetWidthAsPosition() const;
    // ---- timing (MeasureTiming.cpp) ----
    // The time pass: every main vertical event gets its time from the clocks of its voices, the measure its filled
    // duration, the grace events their times (unless `withoutGrace`), then the duration check runs.
    void UpdateVerticalEvents(bool withoutGrace = false);
    std::int32_t GetFilledDuration() const { return m_filledDuration; }
    bool HasDurationError() const { return m_durationError; }
    void SetDurationError(bool error) { m_durationError = error; }
    // Re-derives the voice order of the events with undo (grace events from the end), carries the refresh to the
    // following measures of the staff and the grace events of the previous one unless `noNeighbours`, then
    // retimes the column.
    void RefreshVerticalEvents(COperationTransaction& transaction, bool graceOnly, bool noNeighbours);
    // The same for this measure's events alone: their voice order, then their times (the measure is filled
    // one at a time, as a conversion does, and nothing else of its column changed).
    void RefreshOwnVerticalEvents(COperationTransaction& transaction);
    // Positions (0..32768) and times (ticks) within the measure; products in 64 bits, truncated.
    std::int32_t PositionToTicks(std::int32_t position) const;
    std::int32_t TicksToLinearPosition(std::int32_t ticks) const;
    // The position of a time between the nearest vertical events at or around it (TimeToPosition's variant).
    std::int32_t TimeToPositionMidpoint(std::int32_t ticks) const;
    // The first vertical event (grace events included) at that time, from the start or from the end.
    CVerticalEventChunk* FindVerticalEventByTime(std::int32_t ticks, bool fromEnd) const;
    CVerticalEventChunk* FindVerticalEventByFraction(double fraction, bool fromEnd) const;
    // Creates a note (or a rest) at fraction × measure length in the voice slot, with undo; null when the slot
    // holds something else. The duration mask: the highest of bits 10..2 gives the code (bit 10 a breve), the set
    // bits directly below it the dots; none of them means a quarter.
    CNoteChunk* InsertNoteAt(COperationTransaction& transaction, int pitch, double fraction, std::uint32_t mask,
                             int voice);
    CDurationChunk* InsertRestAt(COperationTransaction& transaction, double fraction, std::uint32_t mask, int voice);
    // A whole rest in voice 0 at the middle of the measure.
    CDurationChunk* InsertDefaultRest(COperationTransaction& transaction);
    static void DecodeDurationMask(std::uint32_t mask, std::int32_t& code, std::int32_t& dots);
    // Every vertical event places its voices and accidentals side by side again.
    void RunColumnGrids();
    // Threads the alteration state from the key signature through the vertical events from left to right.
    void UpdateAccidentals();
    // The same from `from` on, starting with the state it was handed last: for a change to `from` made when the
    // measure had just been threaded, which the chunks before it cannot see. The whole measure when `from` is not
    // one of its events.
    void UpdateAccidentalsFrom(const CMeasureChunk* from);
    // Threads the events before `event` only and hands `event` the state before it, keeping its state after (stale
    // until the measure is threaded through it): what spelling a note of `event` reads, for a writer that holds the
    // rest of the threading back (CDeferredAccidentals). The whole measure when `event` is not one of its events.
    void UpdateAccidentalsBefore(const CMeasureChunk* event);
    // Hands every vertical and visiting event the clef in effect where it stands (none while the start clef is in
    // effect), threads the accidentals, and marks the MIDI twins of the column for rebuilding.
    void HandClefsToEvents();
    // The measure of the same staff in the next / previous column; null at the edge.
    CMeasure* GetNextMeasure() const;
    CMeasure* GetPrevMeasure() const;
    int GetIndexInStaff() const;

    // The chunk list.
    const std::vector<CMeasureChunk*>& GetChunks() const { return m_chunks; }
    // Attaches the chunk to this measure (the measure takes ownership) and keeps the list ordered.
    bool AddChunk(CMeasureChunk* chunk);
    // Takes the chunk out (through its detach); deleted when `remove` is set, appended to `removed` when given.
    bool RemoveChunk(CMeasureChunk* chunk, bool remove, CScoreObjectList* removed);
    // Takes the chunk out and hands it to the caller without deleting it; false when it is not listed.
    bool TakeChunk(CMeasureChunk* chunk);
    // The list side of the chunk's attach and detach: append (unless listed), and remove.
    void ListChunk(CMeasureChunk* chunk);
    // Lists a chunk made just now for this measure, which no measure lists yet: appended without the search for
    // a second listing (the pieces of every spanning object of a loaded score come this way).
    void ListNewChunk(CMeasureChunk* chunk);
    void UnlistChunk(CMeasureChunk* chunk, bool remove, CScoreObjectList* removed);
    void SortChunks();
    // The key signature when its id matches, else the chunk of the list with that id; null when none.
    CChunk* FindChunkById(std::uint32_t id) const;
    // Tag 0 matches any chunk; null when none.
    CMeasureChunk* FindFirstChunkOfType(std::uint32_t tag) const;
    CMeasureChunk* FindLastChunkOfType(std::uint32_t tag) const;
    // After (before) a listed chunk, or from the start (end) for null; null when `after` is not listed.
    CMeasureChunk* FindNextChunkOfType(const CMeasureChunk* after, std::uint32_t tag) const;
    CMeasureChunk* FindPrevChunkOfType(const CMeasureChunk* before, std::uint32_t tag) const;
    CMeasureChunk* FindFirstSelectedOfType(std::uint32_t tag) const;
    CMeasureChunk* GetNextVerticalEvent(const CMeasureChunk* after) const;
    CMeasureChunk* GetPrevVerticalEvent(const CMeasureChunk* before) const;
    // The vertical event nearest to the position; direction < 0 only at or before it, > 0 only at or after it.
    CMeasureChunk* FindNearestVerticalEvent(std::int32_t position, int direction) const;
    bool HasChunkWithTag(std::uint32_t tag) const;
    // Adds 1 per chunk to the count of its tag.
    void CountChunksByTag(std::map<std::uint32_t, int>& counts) const;
    // Empty, or nothing but clefs, meta events, markers and pieces of spanning objects.
    bool AllEventsComplete() const;
    // Whether a chunk of the tag is one of those: a clef, a meta event, a marker or a piece of a spanning object.
    static bool IsPassiveTag(std::uint32_t tag);
    // Every chunk, then the measure itself.
    void CollectWithSelf(CScoreObjectList& list);
    // Without undo: detaches (and deletes) every chunk, clears repeat-last, and with `hide` hides the measure.
    void ClearNow(CScoreObjectList* removed, bool hide);
    // Deletes the measure with undo (MeasureEdit.cpp): a key signature that starts here and a clef change inside
    // it are handed on to the next measure, its chunks go each through its own delete, then the measure, so that
    // undoing brings back the measure with everything it held. Without an undo stack the key is only deleted.
    void DeleteWithUndo(COperationTransaction& transaction);
    // With undo: deletes every chunk through its own delete, clears repeat-last, with `hide` hides the measure.
    void ClearWithUndo(COperationTransaction& transaction, bool hide);

    void SetCopySelected(bool copySelected) override;
    bool CopySelectionState() override;

    // ---- layout and drawing hooks (MeasureLayout.cpp) ----
    // The offsets the page layout measures for a staff row: 1, 2 and 3 the x of the start clef, the key and the
    // time signature from the measure's x; 4 the distance of a repeat sign; 5 the width of the row's begin area;
    // 6 and 7 the distances of a courtesy time and key signature from the measure's right end.
    using TLayoutOffsets = std::array<std::int32_t, 8>;
    // The flag of the rectangle of a start clef carried over from the previous measure.
    static constexpr std::uint32_t kCarriedClefRect = 0x80;
    // Records x as the drawn x and gives every part of the measure its layout: the start signatures (with
    // `withSignatures`, at a line start) and the courtesy signatures (with `endOfLine`) go to `signatures`, the
    // chunks to `chunks`. Hidden objects take part only in the context's Hidden Symbols mode.
    void BuildLayout(const CLayoutContext& context, std::int32_t x, std::vector<std::int32_t>* signatures,
                     std::vector<std::int32_t>* chunks, bool withSignatures, bool endOfLine,
                     const TLayoutOffsets& offsets);
    // The rectangle of the column's begin or end barline (two for the barlines with a repeat sign), anchored at
    // x, into the context's list; with `withSymbols` the barline's jumps lay themselves out too.
    void BuildBarlineLayout(const CLayoutContext& context, bool begin, std::int32_t x, std::int32_t w,
                            bool withSymbols, bool first, bool second, const TLayoutOffsets& offsets);
    // The background of the measure (highlight, duration error, repeat-last mark; neither highlight nor error
    // when printing) and the count of a multi-measure rest.
    void DrawBackground(CScorePainter& painter, std::uint32_t flags, std::int32_t x);
    // The extras of every vertical and visiting event (their ledger lines), in list order.
    void DrawEventExtras(CScorePainter& painter);
    std::int32_t GetDrawnX() const { return m_drawnX; }

    // ---- measure-wide event operations (MeasureEvents.cpp) ----
    // Each runs one action over the chunks of one kind; answers true when something changed where it answers.
    bool ResetVelocities(COperationTransaction& transaction);
    // Pulls each event's velocity towards the middle of the lowest and highest by the ratio (0 < ratio < 1).
    bool EvenVelocities(COperationTransaction& transaction, double ratio);
    // The same over the tempo marks, held to 30..200 beats per minute.
    bool EvenTempoChanges(COperationTransaction& transaction, double ratio);
    bool SetDynamicsVolume(COperationTransaction& transaction, std::int32_t value, std::int32_t kind);
    bool SetTempoMarks(COperationTransaction& transaction, std::int32_t value, std::int32_t kind);
    bool SetArpeggioProperty(COperationTransaction& transaction, std::int32_t value);
    bool SetDurationParam(COperationTransaction& transaction, int kind, std::int32_t value, bool stems, bool rests);
    void FlipOddVoiceStems(COperationTransaction& transaction);
    bool RefreshTextsOfStyle(COperationTransaction& transaction, std::int32_t style);
    bool SetSelectedTextStyle(COperationTransaction& transaction, std::int32_t style);
    // Every text whose style the map names takes the style it maps to, with undo; true when any changed.
    bool RemapTextStyles(COperationTransaction& transaction, const std::map<std::int32_t, std::int32_t>& map);
    void DeselectAll();
    void ClearMarks();
    void CollectVerticalEvents(std::vector<CVerticalEventChunk*>& list) const;
    // Without undo: every chunk goes to `other` (appended there); this list ends empty.
    void MoveAllChunksTo(CMeasure& other);
    void MergeSelectedEvents(COperationTransaction& transaction);
    // Beaming: a beam over the stems; groups ended by quarters and longer; groups by beat.
    void BeamStems(COperationTransaction& transaction, const std::vector<CStemChunk*>& stems);
    void BeamStemGroups(COperationTransaction& transaction, const std::vector<CStemChunk*>& stems);
    void AutoBeamByBeat(COperationTransaction& transaction, const std::vector<CStemChunk*>& stems);
    void AutoBeam(COperationTransaction& transaction);
    void RemoveTrivialBeams(COperationTransaction& transaction);
    void RebeamWithUndo(COperationTransaction& transaction);
    // Beams the stems of each voice as the model's stems of the same times were beamed (a measure written again
    // after an edit, its old notation the model); a rest inside a model beam's span splits the group.
    void CopyBeamingFrom(COperationTransaction& transaction, const CMeasure& model);
    // The length of one beat group of the column's time signature, in ticks; never 0.
    std::int32_t GetBeatLength() const;
    // Every vertical event moves to the position the model gives its time.
    void RespaceLike(COperationTransaction& transaction, const CMeasure& model);
    // The tidying of a measure made by recognition: close events joined, empty lyric lines removed, retimed.
    void TidyRecognisedMeasure(COperationTransaction& transaction);
    // Lyric lines: the count of the measure's lines, and the removal of lines empty in every event.
    void UpdateLyricLineCount();
    void RemoveEmptyLyricLines();
    int GetLyricLineCount() const { return m_lyricLineCount; }

    // ---- structural edits (MeasureEdit.cpp) ----
    // Each works inside the caller's open step; without an undo stack the same changes happen at once.
    // The recognition rectangle with undo (COpMeasureRecogRect), or at once.
    void SetRecogRectWithUndo(COperationTransaction& transaction, const CChunkRef& ref);
    // Moves the chunks right of x (system coordinates) into `other`, the empty measure of the column inserted to
    // the right, and stretches both halves over the whole width; markers stay put unless they follow a vertical
    // event. Nothing happens for a point outside the usable width.
    void SplitWithUndo(std::int32_t x, CMeasure& other, COperationTransaction& transaction);
    // Maps every position p linearly from 0..32768 onto from..to (markers follow their events, see above).
    void RescalePositionsWithUndo(std::int32_t from, std::int32_t to, COperationTransaction& transaction);
    // Takes over every chunk of `right`; unless `keepPositions`, both lists are squeezed by the column widths.
    void MergeWithUndo(CMeasure& right, COperationTransaction& transaction, bool keepPositions);
    // Moves the key signature that starts here and the own clef at position 0 to `other`.
    void MoveStartSignaturesTo(COperationTransaction& transaction, CMeasure& other);
    // Gives `other` a key signature of its own with the key, mode and courtesy flag of the one that starts here
    // (inserting one when none starts there); nothing when no key signature starts here.
    void CopyKeySignatureTo(COperationTransaction& transaction, CMeasure& other);
    // Gives the measure its own key signature with the key and mode; with `thisMeasureOnly` the next measure keeps
    // the key it had. Answers the signature in effect.
    CKeySignatureChunk* SetKeySignatureWithUndo(COperationTransaction& transaction, std::uint8_t key,
                                                std::uint8_t mode, bool thisMeasureOnly);
    CClefChunk* SetStartClefTypeWithUndo(COperationTransaction& transaction, std::uint8_t type);
    // Positions from..to (-1: the measure's start / end) use a clef of the type; the clef in force after them is
    // restored. Answers the clef inserted at from, or null.
    CClefChunk* SetClefInRangeWithUndo(COperationTransaction& transaction, std::uint8_t type, std::int32_t from,
                                       std::int32_t to);
    // Deletes the clefs at position 0 that repeat the clef in force.
    void RemoveUselessClefsWithUndo(COperationTransaction& transaction);
    // Without undo: a clef of the model's type with the id at position 0, made the start clef.
    CClefChunk* CreateStartClef(const CClefChunk& model, std::uint32_t id);
    // Keeps a marker of a spanning object next to the notes of its measure, or deletes the spanning object
    // (whose pieces, data and markers are then appended to `exclusions` when given).
    void SnapMarkerWithUndo(COperationTransaction& transaction, CLongChunkEnd& marker,
                            CScoreObjectList* exclusions);
    void SnapLeadingMarkersWithUndo(COperationTransaction& transaction, CScoreObjectList* exclusions);
    void SnapTrailingMarkersWithUndo(COperationTransaction& transaction, CScoreObjectList* exclusions);
    void DeleteSelectedWithUndo(COperationTransaction& transaction);
    // Deletes the tempo marks that are not shown; true when one went.
    bool DeleteTempoChangesWithUndo(COperationTransaction& transaction);
    void DeleteVerticalEventsWithUndo(COperationTransaction& transaction);
    void DeleteAllExceptWithUndo(COperationTransaction& transaction, const std::vector<std::uint32_t>& keptTags);
    void DeleteVoiceWithUndo(COperationTransaction& transaction, int voice);
    // Deletes the chunks of the tag (0: any) whose position lies in from..to, both included; without
    // `withSpanning` markers and pieces of spanning objects stay; with `onlyAtZero` only chunks at 0 count.
    void DeleteRangeWithUndo(COperationTransaction& transaction, std::uint32_t tag, std::int32_t from,
                             std::int32_t to, bool withSpanning, bool onlyAtZero);
    void DeleteAllOfTypeWithUndo(COperationTransaction& transaction, std::uint32_t tag, bool withSpanning);
    // Tempo marks, tempo words and texts go to `other`, positions kept.
    void MoveTemposAndTextsTo(COperationTransaction& transaction, CMeasure& other);
    // Pastes this measure of a copied fragment into `target` at `offset` (MeasurePaste.cpp).
    void PasteInto(CMeasure* target, COperationTransaction& transaction, CPasteAssociationsMap& map,
                   const std::uint8_t* options, std::int32_t offset);

    // ---- operations on the editor's selection (MeasureSelection.cpp) ----
    // Every selected stem and rest of every vertical event shifts by (a steps, b staves).
    void ForEachVerticalEvent(COperationTransaction& transaction, std::int32_t a, std::int32_t b);
    // In each event with a selection: the selected stems and rests exchange their voice slots (reversed order).
    void SwapSelectedStems(COperationTransaction& transaction);
    // The selected stems of events with a selection flip their half beams; drop their articulations (answers
    // how many stems lost some); set the articulation of kind a above (b non-zero) or below.
    void SetHalfBeamDirection(COperationTransaction& transaction);
    int DeleteSelectedArticulations(COperationTransaction& transaction);
    void ChangeSelectedArticulations(COperationTransaction& transaction, std::int32_t a, std::int32_t b);
    // Every stem of every vertical event places its note heads again.
    void UpdateEventStems(COperationTransaction& transaction);
    // Every selected event with several voices becomes one event per voice at its position.
    void SeparateSelectedEvents(COperationTransaction& transaction);
    // The system's time signature, every event with its members and every other chunk go into the selection's
    // object list, the measure into its measure list.
    void SelectWholeMeasureInto(CSelectionSet& selection);
    // The whole measure when it is whole-selected; otherwise only what is selected (no measure entry).
    void CollectSelectionInto(CSelectionSet& selection);
    // Copy marks for a copy of some voices: the stems and rests of the listed voice slots, the markers of octave
    // lines, crescendos, hairpins, slurs and tuplets of those voices and (unless `eventsOnly`) every other chunk
    // get marked (the others with `value`); the key signature always takes `value`.
    void MarkVoicesForCopy(const int* voices, int count, bool value, bool eventsOnly);
    // The lyric line count afresh, and every text measured on the device in its style.
    void MeasureTexts(IPaintDevice& device);

    // The "meas" record followed by the records of its chunks; `mode` non-zero writes a copy of the selection.
    void Save(CEnfWriter& writer, int mode) const;
    void Read(CEnfReader& reader) override;
    // "syst" with row 0's id becomes the column, "staf" with row 1's id the staff, chunks named in row 2 join
    // the list in the order offered.
    void Link(CScoreObject* object) override;
    // Sorts the chunk list by position.
    void Refresh() override;
    // Takes the chunks (and the key signature) that linking listed out of the loaded list, so that the measure
    // owns them. False when one of them is not there to take (another measure took it): the file is damaged.
    bool AdoptLoaded(CLoadedIndex& loaded);
    // The chunks, in list order; the measure does not append itself.
    void Collect(CScoreObjectList& list) override;

private:
    // Re-derives the voice order of the main events (unless `graceOnly`), then of the grace events from the end.
    void ReorderEventVoices(COperationTransaction& transaction, bool graceOnly);
    // Retimes the measure's column (the measure alone when it stands in none).
    void RetimeColumn();
    // The alterations of the key signature in force, where the threading of the accidentals starts.
    TAlterations KeyAlterations() const;
    // Hands every event the clef in effect where it stands and threads the accidentals, in one walk of the chunks.
    // With `linkClefs` the walk also sets the clef chain from the inherited clef `start`: the measure's own clef
    // at 0 becomes the start clef, the last clef the end clef. It then answers false, with the hand-over left
    // unfinished, at a clef at 0 standing after an event or after another clef at 0 (the start clef would change
    // under events already handed theirs); without, `start` is the start clef in force.
    bool HandClefs(CClefChunk* start, bool linkClefs);
    // The duration check, on the measure's vertical events in list order: sets and answers the duration-error flag.
    bool CheckDurations(std::span<CVerticalEventChunk* const> events);

    CSystem* m_system = nullptr;  // not owned: the owning column
    CStaff* m_staff = nullptr;    // not owned
    std::int32_t m_spaceAbove = kDefaultSpace;
    std::int32_t m_spaceBelow = kDefaultSpace;
    std::int32_t m_staffSpacing = kDefaultStaffSpacing;
    std::int32_t m_lyricsPosition = kDefaultLyricsPosition;
    bool m_visible = true;
    bool m_shownInLayout = true;
    bool m_repeatLast = false;
    bool m_wholeSelected = false;
    bool m_highlighted = false;
    CClefChunk* m_startClef = nullptr;             // not owned: registered in role 0
    CClefChunk* m_endClef = nullptr;               // not owned: registered in role 1
    CKeySignatureChunk* m_keySignature = nullptr;  // not owned: its measures keep it together
    std::vector<CMeasureChunk*> m_chunks;  // owned, except those still in m_loaded
    // Objects that linking listed while the loaded list still owns them (until AdoptLoaded).
    TArenaVector<CChunk*> m_loaded;  // room from the load's arena: one list per measure of a file
    CChunkRef m_recognition;
    std::int32_t m_filledDuration = 0;  // the longest voice, in ticks
    int m_lyricLineCount = 0;
    std::int32_t m_drawnX = 0;  // where the layout placed the measure last
    bool m_durationError = false;
};
