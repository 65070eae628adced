#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ObjectArena.h"
#include "score/LinkPlaces.h"
#include "score/ScoreObject.h"

class CEnfWriter;
class CLoadedIndex;
class CLongChunkData;
class CKeySignatureChunk;
class CInstrumentTemplateTable;
struct CInstrumentTemplate;
class CMidiInstrument;
class COperationTransaction;
class CMeasure;
class CMetaEvChunk;
class CPart;
class CSystemManager;
class CTupletChunkData;
class CStemChunk;
class CSystem;

// One staff of a part, running through every column of the part. The part's system manager owns it; it points
// to its measure in every column (entry i is its measure in column i) and owns none of them.
//
// It keeps its ossia kind, names, instrument-template index, connection flags and the four MIDI channel records
// of its voices (owned while no instrument list holds them), and its "staf" record. Spanning objects, clef
// chains and the staff-wide edits join it with the notation objects.
class CStaff : public CScoreObject {
public:
    enum OssiaKind : std::int32_t { kMainStaff = 0, kOssiaAbove = 1, kOssiaBelow = 2 };
    static constexpr std::uint32_t kDefaultConnections = 7;

    explicit CStaff(std::uint32_t id);
    ~CStaff() override;

    // Joins the staff to a manager at `index`, with one empty measure entry per column.
    void Init(CSystemManager* manager, int index, int systemCount);

    CSystemManager* GetSystemManager() const { return m_manager; }
    void SetSystemManager(CSystemManager* manager) { m_manager = manager; }
    CPart* GetPart() const;
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }

    std::int32_t GetOssiaKind() const { return m_ossiaKind; }
    void SetOssiaKind(std::int32_t kind) { m_ossiaKind = kind; }
    bool IsMainStaff() const { return m_ossiaKind == kMainStaff; }

    // The measure in column i; null for an index out of range or an empty entry.
    CMeasure* GetMeasure(int i) const;
    int GetMeasureCount() const { return static_cast<int>(m_measures.size()); }
    // Every measure runs the column grids of its vertical events.
    void RunColumnGrids();
    // Stores the entry i, growing the vector with empty entries when needed.
    void SetMeasureAt(int i, CMeasure* measure);
    // Inserts an empty entry at i (appends when i is at or beyond the end).
    void InsertMeasureSlot(int i);
    // Takes the measure out of entry i and answers it; unless `keepSlot` is set the vector is then compacted,
    // dropping every empty entry.
    CMeasure* RemoveMeasureAt(int i, bool keepSlot = false);
    // Empties the entry that holds `measure`.
    void ClearMeasure(const CMeasure* measure);
    CMeasure* FindMeasureById(std::uint32_t id) const;

    // The display name: "Ossia (top)" or "Ossia (bottom)" for an ossia staff, else the own name or, when that is
    // empty, the name of the template entry; the abbreviation likewise (empty for ossia staves).
    std::string GetName() const;
    std::string GetAbbreviation() const;
    // The own name and abbreviation only.
    const std::string& CopyName() const { return m_name; }
    const std::string& CopyAbbreviation() const { return m_abbreviation; }
    void SetName(std::string name) { m_name = std::move(name); }
    void SetAbbreviation(std::string abbreviation) { m_abbreviation = std::move(abbreviation); }
    // With undo; a name or abbreviation equal to the template's is stored empty, so the staff follows it.
    void SetNamesWithUndo(COperationTransaction& transaction, const std::string& name, const std::string& abbreviation);
    void SetTemplateWithUndo(COperationTransaction& transaction, std::int32_t templateIndex);
    // The first track-name meta event (type 3) in the staff's measures, or null.
    CMetaEvChunk* FindTrackNameEvent() const;
    // Keeps the track-name event in step with the staff's name: an ossia staff loses it, a main staff's event
    // takes the name, and one is made in the first measure when there is none. With a transaction the changes
    // are recorded; without one they are made at once.
    void UpdateTrackNameEvent(COperationTransaction* transaction);
    void SetBracketingWithUndo(COperationTransaction& transaction, std::uint32_t flags);
    // The score's instrument-template table, null without a part in a score.
    const CInstrumentTemplateTable* GetInstrumentTemplates() const;
    // The entry of that table which the staff's template index names; null without a table or when the index
    // lies outside it (an empty table, an index a file or an older table left behind).
    const CInstrumentTemplate* GetTemplateEntry() const;

    // Neighbours in the part's staff vector and the ossia staves next to a main staff (counts -1, staves null,
    // for an ossia staff). Ossia staves above are numbered from the topmost, those below from the nearest.
    CStaff* GetNextStaff() const;
    CStaff* GetPrevStaff() const;
    int GetNonOssiaIndex() const;
    int CountOssiaAbove() const;
    int CountOssiaBelow() const;
    CStaff* GetOssiaAbove(int n) const;
    CStaff* GetOssiaBelow(int n) const;
    // The ossia staff n above (below); with n equal to the count a new one is made with undo (its measures too,
    // formatted like the model staff's first measure); null for an ossia staff or n beyond the count.
    CStaff* GetOrCreateOssiaAbove(COperationTransaction& transaction, int n, const CStaff* model);
    CStaff* GetOrCreateOssiaBelow(COperationTransaction& transaction, int n, const CStaff* model);

    // Measure helpers.
    int IndexOfMeasure(const CMeasure* measure) const;
    // Null without measures; the first for null; else the next entry's measure.
    CMeasure* GetMeasureAfter(const CMeasure* measure) const;
    // Kinds 0, 1 and 2 set directly on every measure; with undo on every measure.
    void SetAllMeasureParam(int kind, std::int32_t value);
    void SetMeasureParamsWithUndo(COperationTransaction& transaction, std::int32_t p0, std::int32_t p1, std::int32_t p2);
    bool HasVisibleMeasure() const;
    bool HasLaidOutMeasure() const;
    bool AllMeasuresComplete() const;

    // Walks the measures in order and hands each one the clef in force at its start from the measure before.
    void UpdateClefChains();
    // Chains the key signatures of the staff (previous and next) in measure order, and hands every measure that
    // has no key signature starting in it to the key signature in force before it (a measure before the first
    // key signature keeps none). Signatures left without measures go away.
    void LinkKeySignatures();
    // The same after a key signature was put in, changed or taken out at measure `first`, the staff linked before
    // that: only the measures from `first` to the next key signature that starts after it are walked, since the
    // links before and after them stay as they were. Answers the index of that next start (the measure count when
    // there is none), which ends the measures whose key may have changed.
    int LinkKeySignaturesFrom(int first);

    // The channel record of voice 0..3, made and bound on first use; null for another voice.
    CMidiInstrument* GetInstrument(int voice);
    const CMidiInstrument* FindInstrument(int voice) const;
    bool VoiceFollowsTemplateProgram(int voice) const;
    void SetVoiceProgram(int voice, std::uint8_t program);
    std::uint32_t GetConnectionFlags() const { return m_connections; }
    void SetConnectionFlags(std::uint32_t flags) { m_connections = flags; }
    // The MIDI program that plays voice 0..3: the voice's own program, else its template's (0 without either).
    int GetVoiceProgram(int voice) const;
    // With undo: the own program of voice 0..3 (nothing when it already plays that program as its own), and the
    // voice's own transposition (CMidiInstrument::kFollowTransposition: the template's).
    void SetVoiceInstrumentWithUndo(COperationTransaction& transaction, int voice, int program);
    void SetVoiceTranspositionWithUndo(COperationTransaction& transaction, int voice, std::int32_t transposition);
    std::int32_t GetTemplateIndex() const { return m_templateIndex; }
    void SetTemplateIndex(std::int32_t index) { m_templateIndex = index; }

    // Deletes the staff with undo inside a nested step "Delete staff": a main staff's ossia staves first, then
    // its spanning objects, every measure from the last to the first, its connection flags and the staff itself,
    // so that undoing brings back the staff and its measures with their ids; the part's connections are
    // normalised afterwards.
    void DeleteWithUndo(COperationTransaction& transaction);

    // The spanning objects that start on this staff, in list order; the staff owns them.
    int GetSpanningCount() const { return static_cast<int>(m_spanning.size()); }
    CLongChunkData* GetSpanning(int i) const;
    // The object listed last with the id; null when none has it.
    CLongChunkData* FindLongChunkById(std::uint32_t id) const;
    // Moves every measure of `other` to the end of this staff's vector (their staff becomes this staff, the
    // other's entries become empty), then its spanning objects to the end of this staff's list.
    void AppendMeasuresFrom(CStaff& other);
    // Takes ownership of `data` (appended at the end) and makes this staff its staff; nothing when listed already.
    void AppendSpanning(CLongChunkData* data);
    // Puts a listed object at `index` of the list (the others keep their order); nothing for an object not listed
    // or an index out of the list. Undoing a deletion so gives the object back its place, as a file saved before
    // the deletion lists it.
    void MoveSpanningTo(const CLongChunkData* data, int index);
    // The place of an object in the list; -1 when it is not listed.
    int IndexOfSpanning(const CLongChunkData* data) const;
    // Takes `data` out of the list and hands it to the caller; null when the staff does not hold it.
    std::unique_ptr<CLongChunkData> RemoveSpanning(CLongChunkData* data);
    // The document's object-id counter through the part and score; null when the staff is not in a score.
    std::atomic<std::uint32_t>* GetIdCounter() const;
    // Rebuilds the pieces of every spanning object of the staff (after loading and whenever the measures change).
    void BuildSpanningSegments();
    // What a single edit asks after it added a spanning object: the rebuild at once, or, while the rebuild is held
    // off (CSpanningSegmentHold), one rebuild when the last hold ends. Long runs of edits (a conversion writing
    // thousands of ties) so rebuild once instead of once per edit.
    void RequestSpanningSegments();
    void HoldSpanningSegments() { ++m_segmentHolds; }
    void ReleaseSpanningSegments();
    bool IsSpanningRebuildPending() const { return m_segmentsPending; }
    // After linking a load: takes the spanning objects its record named out of the loaded list. False when one
    // of them is not there to take (the file is damaged).
    bool AdoptLoadedSpanning(CLoadedIndex& loaded);
    // Names a spanning object of a load as this staff's, as the staff record does (converters build staves
    // without a record).
    void AddLoadedSpanningId(std::uint32_t id);
    // Rebuilds the pieces of the staff's spanning objects, then lets every object that answers IsInUse with false
    // delete itself with undo (a slur or tie that lost an anchor, a beam without stems).
    void DeleteUnusedSpanningWithUndo(COperationTransaction& transaction);
    // After recognition: every trill moves its markers around a vertical event that stands within a note-head
    // width of its begin, and every tuplet takes the voice of its outermost member.
    void ReevaluateSpanningObjects();

    // The "staf" record with the four voice blocks in the current form and the ids of its spanning objects,
    // followed by the records of those objects; in a copy (mode not 0) only the copy-selected ones.
    void Write(CEnfWriter& writer, int mode) const;
    void Read(CEnfReader& reader) override;
    // Row 0 the part id, row 1 the measure ids (entry i of the vector), row 2 the spanning-object ids (a spanning
    // object named there is listed, still owned by the loaded list until AdoptLoadedSpanning).
    void Link(CScoreObject* object) override;

    // ---- staff-wide edits (StaffEdits.cpp) ----
    // Clears a main staff's ossia staves and the staff itself with undo: spanning objects deleted, measures
    // emptied and hidden. The staff stays.
    void ClearWithUndo(COperationTransaction& transaction);
    void HideAllMeasuresWithUndo(COperationTransaction& transaction);
    void ShowAllMeasuresWithUndo(COperationTransaction& transaction);
    // Shows the hidden measures of entries first..last (both included), with a default rest when asked.
    void ShowMeasuresWithUndo(COperationTransaction& transaction, int first, int last, bool withRest);
    void SetMeasureParamWithUndo(COperationTransaction& transaction, std::int32_t value, int first, int last);
    void SwapMeasuresOp(COperationTransaction& transaction, CStaff* staffA, CSystem* systemA, CStaff* staffB,
                        CSystem* systemB);
    // An ossia staff shows the measures that hold an ossia piece and empties and hides the others; true when
    // none holds one (the staff may go). A main staff answers true and changes nothing.
    bool UpdateOssiaMeasures(COperationTransaction& transaction);
    // Gives every measure before the first visible one that measure's three layout parameters.
    void CopyFirstVisibleParamsWithUndo(COperationTransaction& transaction);
    // Deletes every spanning object of the staff with undo; works on a copy of the list and detaches what a
    // delete leaves behind, so it always ends.
    void DeleteSpanningWithUndo(COperationTransaction& transaction);

    // Clef chain: while clef linking is on, each measure starts with the clef the previous one ends with.
    bool IsClefLinking() const { return m_clefLinking; }
    void SetClefLinking(bool on) { m_clefLinking = on; }
    void ClearClefLinks();
    void PropagateClefs();
    void RelinkClefs();
    void EnableClefLinking();
    // Deletes with undo every clef that repeats the clef in effect before it.
    void RemoveUselessClefs(COperationTransaction& transaction);
    // Deletes with undo every key signature equal in key and mode to the one kept before it, then re-links.
    void RemoveUselessKeySignatures(COperationTransaction& transaction);
    void DeleteKeySignaturesWithUndo(COperationTransaction& transaction);
    void RemoveClefsWithUndo(COperationTransaction& transaction, bool flag);
    // "Unify Score": one key signature (one clef) in the first measure, taken from the first visible measure
    // (key 0 mode 128, clef type 1, when it has none).
    void ResetKeySignatureWithUndo(COperationTransaction& transaction);
    void ResetClefWithUndo(COperationTransaction& transaction, bool flag);
    // Hands the clef and key signatures of hidden leading measures to a hidden first measure.
    void MoveLeadingSignaturesWithUndo(COperationTransaction& transaction);
    // After other staves of the part went away: hidden leading measures hand their signatures to the first
    // measure, and every measure is linked again, with undo, to the key signature in force at its place.
    void RepairKeySignaturesWithUndo(COperationTransaction& transaction);

    // Moves every spanning object and the content of every measure to the measure of the same entry of `target`.
    void MoveContentTo(CStaff& target);
    // Deletes with undo the stem or rest in voice slot `voice` of every vertical event in the measures from `from` to `to` (null: the first, the
    // last), both included.
    void DeleteVoice(COperationTransaction& transaction, CMeasure* from, CMeasure* to, int voice);
    // Pastes what belongs to this (copied) staff as a whole into `target`: a column when the target has no
    // measure at `systemIndex` (or it is negative), copies of the spanning objects (their measures found at
    // `systemIndex` onward, positions moved by `offset`), and the voices' instrument settings; records the
    // association of the two staves. The measures' content is the caller's.
    void PasteInto(CStaff* target, COperationTransaction& transaction, std::map<std::uint32_t, std::uint32_t>& map,
                   int systemIndex, std::int32_t offset);
    // For a copied staff: the spanning objects that reach into the measures before its first vertical event or
    // after its last are cut there, their marker moved onto that event (just before the first, just after the
    // last); an object lying wholly in such measures goes. Without any vertical event nothing changes. No undo.
    void TrimSpanningEnds();
    // The staff's own selection, then that of each spanning object bounded by markers, read from its markers and
    // their measures once every measure has worked out its own.
    bool CopySelectionState() override;
    // Commands on the selected stems and rests of the staff, walked in time order (StaffStemEdits.cpp).
    // The selected stems in that order.
    std::vector<CStemChunk*> CollectSelectedStems() const;
    // A new beam for the selected stems of eighths and shorter in `voice` with the grace state `grace`.
    void BeamSelectedStems(COperationTransaction& transaction, int voice, bool grace);
    // Takes the selected stems off their beams; true when every selected stem had one beam, the same for all.
    bool UnbeamSelectedStems(COperationTransaction& transaction);
    // Takes each selected stem off a beam that holds fewer than two stems.
    void RemoveSingleStemBeams(COperationTransaction& transaction);
    // True when a stem was flipped.
    bool FlipSelectedStems(COperationTransaction& transaction);
    void SplitSelectedStems(COperationTransaction& transaction);
    void ResetSelectedVoices(COperationTransaction& transaction);
    // Some measure has a stem or rest in voice slot n.
    bool HasVoice(int voice) const;
    // The clef at the start of the first measure is the percussion clef.
    bool IsPercussion() const;

    // ---- forwarders and spanning walkers (StaffForwarders.cpp) ----
    // Each runs the measure operation of the same name on every measure of the staff; the two alignments then
    // re-evaluate the vertical events from the first measure on.
    void MergeSelectedEvents(COperationTransaction& transaction);
    void SeparateSelectedEvents(COperationTransaction& transaction);
    void SwapSelectedStems(COperationTransaction& transaction);
    void SetHalfBeamDirection(COperationTransaction& transaction);
    int DeleteSelectedArticulations(COperationTransaction& transaction);
    void ChangeSelectedArticulations(COperationTransaction& transaction, std::int32_t a, std::int32_t b);
    void ForEachVerticalEvent(COperationTransaction& transaction, std::int32_t a, std::int32_t b);
    void UpdateEventStems(COperationTransaction& transaction);
    // From the given tuplet on, the tuplets with these two numbers in the same or the directly following measure
    // as the last one that matched are hidden (shown).
    void HideMatchingTuplets(COperationTransaction& transaction, std::int32_t actual, std::int32_t normal,
                             CTupletChunkData* tuplet, bool hidden);
    // Every spanning object whose markers both stand on another staff moves there with undo.
    void RelinkLongChunks(COperationTransaction& transaction);
    void ClearLongChunkMarks();
    // Without undo: the measures' chunks, the measures and the spanning objects go (each appended to `removed`
    // when given), then the staff leaves its system manager, which destroys it. The staff must not be used
    // afterwards. The "if complete" form does it only when no measure holds music, and answers whether it did.
    void Dismantle(CScoreObjectList* removed);
    bool DismantleIfComplete(CScoreObjectList* removed);

private:
    // The walk of LinkKeySignatures from measure `first` with `inForce` the key in force before it; with
    // `stopAtNextStart` it ends at the next key that starts after `first` (answered; else the measure count).
    int LinkKeysFrom(int first, CKeySignatureChunk* inForce, bool stopAtNextStart);
    // Appends an owned object to the list and indexes it by its id.
    void ListSpanning(std::unique_ptr<CLongChunkData> data);
    template <class Edit>
    void ForEachMeasure(Edit edit);
    std::string GetTemplateName() const;
    std::string GetTemplateAbbreviation() const;
    void RefreshFirstMeasure(COperationTransaction& transaction);
    CSystemManager* m_manager = nullptr;  // not owned: the owner
    int m_index = 0;
    std::vector<CMeasure*> m_measures;    // not owned: the columns own the measures
    std::int32_t m_ossiaKind = kMainStaff;
    std::int32_t m_templateIndex = 0;
    std::string m_name;
    std::string m_abbreviation;
    std::uint32_t m_connections = kDefaultConnections;
    std::array<std::unique_ptr<CMidiInstrument>, 4> m_voices;
    // Each spanning id to the object of m_spanning listed last with it, so that finding one by id, or an id free,
    // takes constant time where a search of the list made adding n objects to a staff cost n squared. Declared
    // first, so that it outlives the objects. Its entries for the objects a load lists come from the load's arena
    // (see CObjectArena), sparing an allocation from the heap for each.
    std::unordered_map<std::uint32_t, CLongChunkData*, std::hash<std::uint32_t>, std::equal_to<std::uint32_t>,
                       CObjectArenaAllocator<std::pair<const std::uint32_t, CLongChunkData*>>>
        m_spanningById;
    std::vector<std::unique_ptr<CLongChunkData>> m_spanning;
    bool m_clefLinking = true;
    // The places of the spanning ids the record names, found by id while a load links thousands of them, and
    // which of them are linked already, so that an object named twice (a damaged file) is linked once.
    CLinkPlaces m_spanningPlaces;
    std::vector<bool> m_spanningLinked;
    std::vector<CLongChunkData*> m_loadedSpanning;  // not owned: linked from a load, until AdoptLoadedSpanning
    // The places of the measure ids the record names: made at the first measure a load links.
    CLinkPlaces m_measurePlaces;
    int m_segmentHolds = 0;          // open CSpanningSegmentHold scopes
    bool m_segmentsPending = false;  // a rebuild was asked for while held
};
