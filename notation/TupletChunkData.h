#pragma once

#include <cstdint>
#include <string>

#include "notation/DurationChunk.h"
#include "notation/MarkChunkData.h"

class COperationTransaction;

// A tuplet ("tup-"): `actual` notes in the time of `normal` (a triplet: 3 in the time of 2). Its members are the
// stems and rests of its voice between its markers ("tup[", "tup]"); each lists the tuplet, and its duration is
// scaled by normal / actual. A bracket between two position words and the tuplet's text is drawn by one piece
// ("tup~") per crossed measure, in the document's tuplet style. The staff owns it.
class CTupletChunkData : public CMarkChunkData, public ITupletGroup {
public:
    static constexpr std::int32_t kDefaultWord = 0x8801000;
    static constexpr std::int32_t kStyleOption = 8208;
    static constexpr std::int32_t kDeleteStep = 44082;
    // Tuplet styles (document option 8208).
    enum EStyle { kFlat = 0, kBeamed = 1, kRound = 2, kNone = 3 };

    // A triplet: 3 in the time of 2, text "3", all voices, both bracket words 16 steps above the bottom line.
    explicit CTupletChunkData(std::uint32_t id);
    ~CTupletChunkData() override;

    std::int32_t GetActual() const { return m_actual; }
    std::int32_t GetNormal() const { return m_normal; }
    // A copy of the text.
    std::string GetText() const { return m_text; }
    // Stores the numbers and the text without undo (the target of COpTupletSetData).
    void SetRatio(std::int32_t actual, std::int32_t normal, const std::string& text);
    // Records COpTupletSetData.
    void SetDataWithUndo(COperationTransaction& transaction, std::int32_t actual, std::int32_t normal,
                         const std::string& text);
    // Index 0 the begin bracket word, 1 the end bracket word; other indexes are ignored (and read as 0).
    void SetEndpoint(int index, std::int32_t word);
    std::int32_t GetParam(int index) const;
    // Records COpTupletParam.
    void SetParamWithUndo(COperationTransaction& transaction, int index, std::int32_t word);

    // The document's tuplet style (flat without a document or for a value outside 0..3).
    EStyle GetStyle() const;
    // The end word as drawn: the end word in the beamed and round styles, the begin word in the flat one and
    // without a bracket.
    std::int32_t GetEffectiveEndWord() const;
    // The voice of the member whose lowest note is lowest when the bracket stands at or below the middle line,
    // else of the member whose highest note is highest (the first found wins ties); unchanged without members.
    void ChooseVoice();

    // The bracket runs past the end marker by a note head and a half (spacing × 9 / 8 + spacing × 9 / 16).
    std::int32_t GetEndExtension(std::int32_t spacing) const override;

    // The numbers and text, then the voice of another tuplet.
    void CopyPropertiesWithUndo(COperationTransaction& transaction, const CLongChunkData& source) override;

    // What the members' durations need.
    std::int32_t GetTupletNotes() const override { return m_actual; }
    std::int32_t GetTupletInTimeOf() const override { return m_normal; }
    void AddMember(CDurationChunk* chunk) override { CMarkChunkData::AddMember(chunk); }
    void RemoveMember(CDurationChunk* chunk) override { CMarkChunkData::RemoveMember(chunk); }

    // Base body, then voice (from version 524), normal and actual (2 bytes each), the text, and the begin and end
    // words (from 514). Numbers below 1 read from a file are taken as 1.
    void WriteBody(CEnfWriter& writer, int mode) const override;
    void Read(CEnfReader& reader) override;

protected:
    CLongChunk* NewSegment(std::uint32_t id) override;
    std::int32_t GetDeleteStepId() const override { return kDeleteStep; }
    // Voice -1, the current numbers and text, both bracket words as they are, shown.
    void RecordStateForDelete(COperationTransaction& transaction) override;
    // Stems and rests.
    bool TakesAsMember(const CDurationChunk&) const override { return true; }
    void Enlist(CDurationChunk& chunk) override { chunk.AddTuplet(this); }
    void Delist(CDurationChunk& chunk) override { chunk.RemoveTuplet(this); }

private:
    std::uint16_t m_actual = 3;
    std::uint16_t m_normal = 2;
    std::string m_text = "3";
    std::int32_t m_beginWord = kDefaultWord;
    std::int32_t m_endWord = kDefaultWord;
};

// The default text of a tuplet: the actual number alone for the common groups (2:3, 3:2, 4:3, 5:4, 6:4, 7:2),
// else "actual:normal".
std::string FormatTupletText(std::int32_t actual, std::int32_t normal);

// Records COpLongChunkCreate "tup-" on the begin measure's staff, then the begin and end markers with new ids;
// answers the new tuplet (null when it could not be made).
CTupletChunkData* CreateTupletWithUndo(COperationTransaction& transaction, CMeasure* beginMeasure,
                                       std::int32_t beginPosition, CMeasure* endMeasure, std::int32_t endPosition);
