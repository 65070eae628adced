#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CMidi;
class CMidiInstrument;
class CMidiMeasure;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;
class COperationTransaction;

// The program-wide store of copied MIDI events, so that a copy can be pasted into any document. It holds the
// material as a small MIDI model of its own: one part with the master track, one track per copied source track,
// one system per copied source system, and free copies of the instruments the events use (in that model's
// instrument list). A selected event is one whose state byte is not 0. Copying replaces the content as a whole;
// deleting and pasting work on a document's part in one undoable step and leave the content alone.
//
// Parts twinned with a score are refused unless the caller hands in a transaction of its own that records no undo
// (`local`): the MIDI side then changes there, and the caller rebuilds the score from the measures the operation
// touched, which records the step.
class CMidiClipboard {
public:
    // How a paste makes room: merge with what is there, replace the span, or insert a gap and shift what follows.
    enum PasteMode : int { kMerge = 0, kReplace = 1, kInsert = 2 };

    CMidiClipboard();
    ~CMidiClipboard();
    CMidiClipboard(const CMidiClipboard&) = delete;
    CMidiClipboard& operator=(const CMidiClipboard&) = delete;

    // True unless there is content with a part that has a system.
    bool IsEmpty() const;
    // Replaces the content with the part's selected events; false (the old content kept) when nothing is selected.
    bool CopySelection(CMidiPart* part);
    // Deletes the part's selected events in the step "Cut"; program changes and the end of track stay.
    bool DeleteSelection(CMidiPart* part, COperationTransaction* local = nullptr);
    // Copies, then deletes whatever the copy gave; the result of the delete.
    bool CutSelection(CMidiPart* part, COperationTransaction* local = nullptr);
    // Places `count` copies, one after the other from `position`, into the part's tracks from `firstTrack` (after
    // the last track, on new tracks, with `newTracks`; all into that one track with `oneTrack`), in the step
    // "Paste". False, with nothing changed, when the clipboard is empty, the part is twinned with a score (without
    // `local`), or a step of the paste fails. On a twinned part the paste stays inside the score's measures and its
    // tracks: new tracks and systems past the end are refused, since they would have no score twin.
    bool Paste(CMidiPart* part, int count, std::int32_t position, int firstTrack, int mode, bool oneTrack,
               bool newTracks, COperationTransaction* local = nullptr);

    // Why the last paste into a twinned part was refused (the id of the message for the user): 0 when it was not,
    // kPastEndRefusal when it would reach past the score's last measure, kInsertRefusal when an insert would push
    // the last notes past it, kNewTracksRefusal when it asked for new tracks (the score's staves).
    static constexpr int kNewTracksRefusal = 64811;
    static constexpr int kPastEndRefusal = 64812;
    static constexpr int kInsertRefusal = 64813;
    int GetRefusal() const { return m_refusal; }

    // The measures the last operation changed or covered, in system order.
    const std::vector<CMidiMeasure*>& GetTouchedMeasures() const { return m_touched; }
    // The copied material (null when nothing was ever copied).
    CMidi* GetContent() const { return m_content.get(); }
    int GetFirstTrack() const { return m_firstTrack; }
    // Extent: the start of the earliest event and the distance to the start of the latest one.
    std::int32_t GetStart() const { return m_start; }
    std::int32_t GetLength() const { return m_length; }

private:
    bool CopyEvent(const CMidiTrackEvent& event, CMidiMeasure* target);
    void ComputeExtent();
    bool MapTracks(CMidiPart* part, int firstTrack, bool oneTrack, bool newTracks);
    bool PrepareTarget(CMidiPart* part, std::int32_t position, std::int64_t length, int mode);
    bool ClearSpan(CMidiTrack* track, std::int32_t from, std::int32_t to);
    bool OpenGap(CMidiTrack* track, std::int32_t at, std::int32_t length);
    // After an insert: each system a moved time-signature event left follows the signature before it, and each
    // system one landed in takes the values the event stood for, so that the systems change their signature
    // where the events now stand (as the file written then reads back).
    bool SettleMovedSignatures();
    bool MapInstruments(CMidiPart* part);
    bool PasteCopy(std::int32_t position);
    // Ticks of the clipboard in the target's division (a quarter note stays a quarter note).
    std::int64_t Scale(std::int64_t ticks) const;
    // Fills the touched list with the measures of the tracks in the systems that contain [from, to].
    void Touch(CMidiPart* part, const std::vector<CMidiTrack*>& tracks, std::int32_t from, std::int32_t to);

    std::unique_ptr<CMidi> m_content;  // its own instrument list holds the copied instruments
    std::map<const CMidiInstrument*, CMidiInstrument*> m_instrumentMap;  // not owned
    std::map<const CMidiTrack*, CMidiTrack*> m_trackMap;                 // not owned
    int m_firstTrack = 0;
    std::int32_t m_start = 0;
    std::int32_t m_length = 0;
    std::int32_t m_targetDivision = 0;
    COperationTransaction* m_transaction = nullptr;  // not owned: the target document's, during an operation
    std::vector<CMidiMeasure*> m_touched;            // not owned
    // The time-signature events an insert moved later, earliest last, with the system each stood in and the
    // values it stood for there; the pointers are not owned and kept only during the paste.
    struct TMovedSignature {
        CMidiTrackEvent* event;
        CMidiSystem* from;
        std::array<int, 4> values;
    };
    std::vector<TMovedSignature> m_movedSignatures;
    int m_refusal = 0;
};
