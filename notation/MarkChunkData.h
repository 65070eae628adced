#pragma once

#include <cstdint>
#include <vector>

#include "notation/LongChunkData.h"

class CDurationChunk;
class CLongChunk;
class COperationTransaction;

// What the marks bounded by a begin and an end marker in measures of one staff share (octave lines, trills and
// tuplets; ossias and pedal lines build on it too): the members, that is the stems (a tuplet: stems and rests)
// standing between the two markers in the mark's voice, the voice, and the total length of the pieces. Each member
// lists the mark as well (the stem's octave-line and trill lists, the duration object's tuplet list); the two
// sides are joined through the member's own add and remove, which call AddMember and RemoveMember here.
//
// The staff owns the mark through its list of spanning objects; the members are owned by their vertical events
// and the pieces by their measures.
class CMarkChunkData : public CLongChunkData {
public:
    CMarkChunkData(std::uint32_t tag, std::uint32_t id);
    // Every member forgets the mark.
    ~CMarkChunkData() override;

    // --- Members ---
    const std::vector<CDurationChunk*>& GetMembers() const { return m_members; }
    // The data side of the link: the member appends (removes) itself; the member's own add and remove call these.
    virtual void AddMember(CDurationChunk* chunk);
    virtual void RemoveMember(CDurationChunk* chunk);
    // Every member drops the mark; then the chunks between the begin marker and the end marker (in staff order, the
    // end marker excluded) that stand in the voice slot of the mark's voice (all four for -1) and that the kind
    // takes become members. Nothing is collected while a marker is missing or the end comes before the begin.
    void RecollectMembers() override;
    // Marks or unmarks every member.
    void SetMembersMarked(bool marked) override;

    // --- Voice ---
    int GetVoice() const override { return m_voice; }
    // Stores the voice (-1 all voices, else 0..3; anything else is taken as -1) without collecting again.
    void SetVoice(int voice) override;

    // --- Pieces ---
    // The pieces as the base builds them, then the members collected again.
    void BuildSegments(std::atomic<std::uint32_t>* counter) override;
    // The pieces laid out, then the total length: the sum of their widths, at least 1.
    void RelayoutSegments() override;
    std::int32_t GetTotalLength() const { return m_totalLength; }
    // How far the line runs past the end marker: a note-head width (staff spacing × 9 / 8).
    std::int32_t GetEndExtension(std::int32_t spacing) const override { return spacing * 9 / 8; }

protected:
    // Whether a chunk of a voice slot becomes a member: stems, unless a kind says otherwise.
    virtual bool TakesAsMember(const CDurationChunk& chunk) const;
    // The member side of the link: the kind asks the chunk to list the mark (which calls AddMember) or to forget
    // it (which calls RemoveMember).
    virtual void Enlist(CDurationChunk& chunk) = 0;
    virtual void Delist(CDurationChunk& chunk) = 0;
    // Every member drops the mark.
    void DropMembers();
    // For kinds that lay out their pieces themselves (pedal lines): the total length they found.
    void SetTotalLength(std::int32_t total) { m_totalLength = total; }

private:
    std::vector<CDurationChunk*> m_members;  // not owned: the vertical events own them
    std::int32_t m_totalLength = -1;
    std::int8_t m_voice = -1;
};

// Creates a mark with undo: COpLongChunkCreate of `tag` with `kind` on the begin measure's staff, then
// COpLongChunkEndCreate of the begin marker at the begin and of the end marker at the end, each with a new id from
// the transaction. Answers the new mark; null, with nothing made, when a measure is missing or the tag has no kind.
CMarkChunkData* CreateMarkWithUndo(COperationTransaction& transaction, std::uint32_t tag, std::int32_t kind,
                                   CMeasure* beginMeasure, std::int32_t beginPosition, CMeasure* endMeasure,
                                   std::int32_t endPosition);
