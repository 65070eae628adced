/*
 * Holds a tempo word of a measure with its tempo and optional free text, and passes the tempo on
 * to the MIDI twin. A table indexed by kind gives each word its width, tool and starting tempo; a
 * free text replaces the word in drawing and width but leaves the tempo alone. A stored tempo of 0
 * stands for the score's default and is resolved whenever GetQuarterTempo is asked. Plain setters
 * act at once, while the undo variants add operations to the caller's transaction.
 */
#include "notation/TempoSymbolChunk.h"

#include <algorithm>

#include <QString>

#include "midi/MidiSignatureEvents.h"
#include "notation/TempoMarkChunk.h"
#include "render/ScorePainter.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "core/SettingsOwners.h"
#include "undo/OperationTransaction.h"
#include "undo/SymbolOperations.h"

namespace {
constexpr std::int32_t kDeleteSymbolStep = 44040;
constexpr std::int32_t kFirstWord = 1;
constexpr std::int32_t kLastWord = 9;
// What a kind outside the words answers.
constexpr std::int32_t kOtherTool = 16522;

// Per word 1..9: width in note-head widths, palette tool and the application setting of its tempo.
struct TTempoWord {
    std::int32_t width;
    std::int32_t tool;
    std::int32_t setting;
};
// Row order is kind order, so a row cannot be moved without changing what stored kinds mean. The
// ninth word has tool 16562, outside the run of the other eight.
constexpr TTempoWord kWords[kLastWord] = {
    {5, 16518, 1053}, {5, 16519, 1054}, {6, 16520, 1055}, {7, 16521, 1056}, {6, 16522, 1057},
    {8, 16523, 1058}, {5, 16524, 1059}, {10, 16525, 1060}, {6, 16562, 1067},
};

const TTempoWord* Word(std::int32_t kind)
{
    // Kind 1 reads row 0 and kind 9 row 8. Callers that cannot be sure of the kind must test for
    // null.
    return kind >= kFirstWord && kind <= kLastWord ? &kWords[kind - kFirstWord] : nullptr;
}
}  // namespace

CTempoSymbolChunk::CTempoSymbolChunk(std::uint32_t id, std::int32_t kind)
    : CSimpleMeasureChunk(MakeTag("temp"), id, kAboveStaff, std::clamp(kind, kFirstWord, kLastWord))
{
    // The pointer is used untested because the kind was clamped to 1..9 in the call to the base
    // constructor.
    m_tempo = AppProperties().GetSettingInt(Word(GetKind())->setting);
    UpdateWidth();
}

void CTempoSymbolChunk::SetTempoValue(std::int32_t tempo)
{
    m_tempo = tempo;
    UpdateMidiTempo();
}

void CTempoSymbolChunk::SetTempoWithUndo(COperationTransaction& transaction, std::int32_t tempo)
{
    // Begins no step, so a caller that wants a named step has to open it around this call.
    transaction.Add(std::make_unique<COpChangeTempo>(this, tempo));
}

CMidiTempo* CTempoSymbolChunk::GetMidiTempo() const
{
    return dynamic_cast<CMidiTempo*>(GetMidiPartner());
}

void CTempoSymbolChunk::UpdateMidiTempo()
{
    // Sends the resolved tempo and not the stored one: with 0 stored the twin gets the score's
    // default.
    if (CMidiTempo* twin = GetMidiTempo())
        twin->SetBpm(GetQuarterTempo());
}

void CTempoSymbolChunk::SetText(const std::string& text)
{
    m_text = text;
    UpdateWidth();
}

void CTempoSymbolChunk::Read(CEnfReader& reader)
{
    CSimpleMeasureChunk::Read(reader);
    m_tempo = reader.ReadU16();
    m_text = reader.ReadStdString();
    SetHidden(reader.ReadBool());
    // Comes last because the width depends on the text and kind just read.
    UpdateWidth();
}

void CTempoSymbolChunk::WriteBody(CEnfWriter& writer, int mode) const
{
    CSimpleMeasureChunk::WriteBody(writer, mode);
    // Only 16 bits are stored, so the tempo must lie in 0..65535 to be read back unchanged.
    writer.WriteU16(static_cast<std::uint16_t>(m_tempo));
    writer.WriteStdString(m_text);
    writer.WriteBool(IsHidden());
}

void CTempoSymbolChunk::UpdateWidth()
{
    // Counts after conversion from UTF-8, so an accented letter of two bytes adds 1 and not 2.
    // With no text and a kind outside the table the width stays as it was.
    if (!m_text.empty())
        SetWidth(static_cast<std::int32_t>(QString::fromStdString(m_text).size()));
    else if (const TTempoWord* word = Word(GetKind()))
        SetWidth(word->width);
}

std::int32_t CTempoSymbolChunk::GetToolId() const
{
    const TTempoWord* word = Word(GetKind());
    return word ? word->tool : kOtherTool;
}

bool CTempoSymbolChunk::IsOwnTool(std::int32_t toolId) const
{
    // Has to match the tool column of the word table; a word added there with another tool must be
    // added here too.
    return (toolId >= 16518 && toolId <= 16525) || toolId == 16562;
}

bool CTempoSymbolChunk::DeleteWithUndo(COperationTransaction& transaction)
{
    transaction.Begin(kDeleteSymbolStep);
    // These operations serve only to record the symbol's state, so they are left out when no undo
    // is kept. They must precede the deletion, while the symbol is still in its measure.
    if (transaction.RecordsUndo()) {
        SetPitchWithUndo(transaction, GetWord());
        SetTempoWithUndo(transaction, m_tempo);
        SetUncommonNameWithUndo(transaction, "");
        HideWithUndo(transaction, false);
    }
    const bool deleted = transaction.Add(std::make_unique<COpSimpleMeasureChunkDel>(this));
    transaction.End();
    return deleted;
}

std::uint32_t CTempoSymbolChunk::PasteCopy(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map,
                                           const CPasteOptions& options)
{
    // Null when no copy was made or it is of another class; the 0 returned then means that nothing
    // was pasted.
    auto* copy = dynamic_cast<CTempoSymbolChunk*>(PasteLike(measure, transaction, map, options));
    if (!copy)
        return 0;
    copy->SetUncommonNameWithUndo(transaction, m_text);
    // The stored value is handed on, not the resolved one, so a 0 keeps following the default
    // tempo of the score it lands in.
    copy->SetTempoWithUndo(transaction, m_tempo);
    return copy->GetId();
}

std::int32_t CTempoSymbolChunk::GetQuarterTempo() const
{
    if (m_tempo != 0)
        return m_tempo;
    // These values remain when the symbol has no measure, part or score to ask, and give 120
    // quarters.
    int beat = 4, dots = 0, rate = 120;
    const CMeasure* measure = GetMeasure();
    const CPart* part = measure ? measure->GetPart() : nullptr;
    if (const CScore* score = part ? part->GetScore() : nullptr)
        score->GetDefaultTempo(beat, dots, rate);
    // Converts the default beat to quarters: 80 dotted quarters are 80 * 24576 / 16384 = 120. The
    // product is taken in 64 bits so that a long beat at a high rate does not overflow.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(rate) * TempoBeatLength(beat, dots) / 16384);
}

void CTempoSymbolChunk::SetQuarterTempoWithUndo(COperationTransaction& transaction, std::int32_t quarterTempo)
{
    // A quarter tempo of 0 would be stored as the sign for the score's default, not as a tempo.
    SetTempoWithUndo(transaction, quarterTempo);
}

void CTempoSymbolChunk::MoveEvent(COperationTransaction& transaction, CMidiSystem* system, std::int32_t time)
{
    MoveChunkToMidiTime(*this, transaction, system, time);
}

void CTempoSymbolChunk::DrawSymbol(CScorePainter& painter, std::int32_t x)
{
    const auto word = static_cast<std::int32_t>(GetWord());
    if (!m_text.empty())
        painter.DrawTempoFreeText(x, word, QString::fromStdString(m_text));
    else
        painter.DrawTempo(x, word, GetKind());
}
