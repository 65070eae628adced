/*
 * Keeps a tuplet's two numbers, its text and its two bracket words, and carries them through
 * editing, undo and the file record. Plain setters store a value at once, while the WithUndo
 * methods hand the transaction an operation that holds the new value. Reading follows the byte
 * order of writing and leaves a field alone when the file's version lacks it. The style is looked
 * up through staff, part and score on each call, so the drawn end word follows the document option
 * without being stored.
 */
#include "notation/TupletChunkData.h"

#include <algorithm>
#include <memory>

#include "notation/LongChunkDataFactory.h"
#include "notation/TupletChunk.h"
#include "score/LoadTeardown.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "core/PropertiesOwner.h"
#include "undo/MarkOperations.h"
#include "undo/OperationTransaction.h"

namespace {
// Files before 514 lack the bracket words, files before 524 the voice.
constexpr std::uint16_t kWordsVersion = 514;
constexpr std::uint16_t kVoiceVersion = 524;
// The mean bracket word below which the bracket counts as standing at or below the middle line.
constexpr std::int64_t kMiddleLine = 0x8800401;

// Runs during static initialisation, so the tag is known to the factory before a document is
// loaded. Only the id of the three arguments is used.
const bool kRegistered = RegisterLongChunkDataKind(
    MakeTag("tup-"), [](std::uint32_t, std::uint32_t id, std::int32_t) -> std::unique_ptr<CLongChunkData> {
        return std::make_unique<CTupletChunkData>(id);
    });
}  // namespace

CTupletChunkData::CTupletChunkData(std::uint32_t id) : CMarkChunkData(MakeTag("tup-"), id)
{
    (void)kRegistered;
}

CTupletChunkData::~CTupletChunkData()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    // Takes the members off while the tuplet is still whole, since each of them lists it.
    DropMembers();
}

CLongChunk* CTupletChunkData::NewSegment(std::uint32_t id)
{
    return new CTupletChunk(id, this);
}

void CTupletChunkData::SetRatio(std::int32_t actual, std::int32_t normal, const std::string& text)
{
    m_actual = static_cast<std::uint16_t>(actual);
    m_normal = static_cast<std::uint16_t>(normal);
    m_text = text;
}

void CTupletChunkData::SetDataWithUndo(COperationTransaction& transaction, std::int32_t actual, std::int32_t normal,
                                       const std::string& text)
{
    transaction.Add(std::make_unique<COpTupletSetData>(this, actual, normal, text));
}

void CTupletChunkData::SetEndpoint(int index, std::int32_t word)
{
    if (index == 0)
        m_beginWord = word;
    else if (index == 1)
        m_endWord = word;
}

std::int32_t CTupletChunkData::GetParam(int index) const
{
    return index == 0 ? m_beginWord : index == 1 ? m_endWord : 0;
}

void CTupletChunkData::SetParamWithUndo(COperationTransaction& transaction, int index, std::int32_t word)
{
    transaction.Add(std::make_unique<COpTupletParam>(this, index, word));
}

void CTupletChunkData::RecordStateForDelete(COperationTransaction& transaction)
{
    // Apart from the voice (-1) and the hidden flag, the operations carry the values the tuplet
    // already holds. They must be made before the deletion, while those values can still be read.
    SetVoiceWithUndo(transaction, -1);
    SetDataWithUndo(transaction, m_actual, m_normal, m_text);
    SetParamWithUndo(transaction, 0, m_beginWord);
    SetParamWithUndo(transaction, 1, m_endWord);
    Hide(transaction, false);
}

void CTupletChunkData::CopyPropertiesWithUndo(COperationTransaction& transaction, const CLongChunkData& source)
{
    if (const auto* tuplet = dynamic_cast<const CTupletChunkData*>(&source))
        SetDataWithUndo(transaction, tuplet->m_actual, tuplet->m_normal, tuplet->m_text);
    // Outside the test on purpose of the signature: a source of another kind still passes on its
    // voice, and only the numbers and text need a tuplet.
    SetVoiceWithUndo(transaction, source.GetVoice());
}

CTupletChunkData::EStyle CTupletChunkData::GetStyle() const
{
    // A tuplet may stand without a staff, part, score or settings; the first missing link makes
    // the rest null and the style flat. A stored option of 5 is flat as well.
    const CPart* part = GetStaff() ? GetStaff()->GetPart() : nullptr;
    const CScore* score = part ? part->GetScore() : nullptr;
    const IPropertiesOwner* settings = score ? score->GetDocumentSettings() : nullptr;
    const std::int32_t style = settings ? settings->GetOptionInt(kStyleOption) : kFlat;
    return style >= kFlat && style <= kNone ? static_cast<EStyle>(style) : kFlat;
}

std::int32_t CTupletChunkData::GetEffectiveEndWord() const
{
    const EStyle style = GetStyle();
    return style == kBeamed || style == kRound ? m_endWord : m_beginWord;
}

void CTupletChunkData::ChooseVoice()
{
    const std::vector<CDurationChunk*>& members = GetMembers();
    if (members.empty())
        return;
    // The sum is taken in 64 bits so that two large words cannot overflow. With both words at the
    // default 0x8801000 the mean is 0x8801000, not below the limit, so the highest note decides.
    const bool low = (static_cast<std::int64_t>(m_beginWord) + m_endWord) / 2 < kMiddleLine;
    const CDurationChunk* chosen = members.front();
    for (const CDurationChunk* member : members) {
        // Strict comparisons keep the earlier member on a tie.
        if (low ? member->GetLowestWord() < chosen->GetLowestWord()
                : member->GetHighestWord() > chosen->GetHighestWord())
            chosen = member;
    }
    SetVoice(chosen->GetVoice());
}

std::int32_t CTupletChunkData::GetEndExtension(std::int32_t spacing) const
{
    // Each product is divided on its own and truncated: a spacing of 10 gives 11 + 5 = 16, not
    // 16.875.
    return spacing * 9 / 8 + spacing * 9 / 16;
}

void CTupletChunkData::WriteBody(CEnfWriter& writer, int mode) const
{
    // The normal number goes before the actual one, the reverse of the argument order elsewhere;
    // Read depends on exactly this sequence. A voice of -1 is written as 255 and comes back as -1
    // through the signed cast in Read.
    CLongChunkData::WriteBody(writer, mode);
    writer.WriteU8(static_cast<std::uint8_t>(GetVoice()));
    writer.WriteU16(m_normal);
    writer.WriteU16(m_actual);
    writer.WriteStdString(m_text);
    writer.WriteU32(static_cast<std::uint32_t>(m_beginWord));
    writer.WriteU32(static_cast<std::uint32_t>(m_endWord));
}

void CTupletChunkData::Read(CEnfReader& reader)
{
    CLongChunkData::Read(reader);
    const std::uint16_t version = reader.GetVersion();
    if (version >= kVoiceVersion)
        SetVoice(static_cast<std::int8_t>(reader.ReadU8()));
    // A number of 0 would divide every member's duration by zero: such a file gets 1 instead.
    m_normal = std::max<std::uint16_t>(reader.ReadU16(), 1);
    m_actual = std::max<std::uint16_t>(reader.ReadU16(), 1);
    m_text = reader.ReadStdString();
    if (version >= kWordsVersion) {
        m_beginWord = static_cast<std::int32_t>(reader.ReadU32());
        m_endWord = static_cast<std::int32_t>(reader.ReadU32());
    }
}

std::string FormatTupletText(std::int32_t actual, std::int32_t normal)
{
    // Pairs are actual, then normal: 3 and 2 give "3", while 5 and 3 are not listed and give
    // "5:3".
    static constexpr std::int32_t kCommon[][2] = {{2, 3}, {3, 2}, {4, 3}, {5, 4}, {6, 4}, {7, 2}};
    for (const auto& pair : kCommon) {
        if (pair[0] == actual && pair[1] == normal)
            return std::to_string(actual);
    }
    return std::to_string(actual) + ':' + std::to_string(normal);
}

CTupletChunkData* CreateTupletWithUndo(COperationTransaction& transaction, CMeasure* beginMeasure,
                                       std::int32_t beginPosition, CMeasure* endMeasure, std::int32_t endPosition)
{
    // The cast is unchecked and relies on the tag "tup-" being registered above for this class; a
    // null result passes through it as null.
    return static_cast<CTupletChunkData*>(CreateMarkWithUndo(transaction, MakeTag("tup-"), 0, beginMeasure,
                                                             beginPosition, endMeasure, endPosition));
}
