/*
 * Implements the symbols that stand at a single position of a measure: a shared base does layout,
 * colour, deletion, pasting and the common record, and the derived classes add their width,
 * drawing and extra data. Inserting goes through an operation that is given a new id, after which
 * the symbol is looked up in the measure by that id. Derived records begin with the base record,
 * so reading and writing must keep the same order. Moving a symbol to a MIDI time is a free
 * function that may also change its measure.
 */
#include "notation/SimpleMeasureChunk.h"

#include <QString>

#include "midi/MidiMeasure.h"
#include "midi/MidiSystem.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/TempoSymbolChunk.h"
#include "render/ScorePainter.h"
#include "score/Measure.h"
#include "score/System.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/ChunkOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/SymbolOperations.h"

namespace {
constexpr std::int32_t kDeleteSymbolStep = 44040;
constexpr std::int32_t kDeleteExpressionStep = 44191;
// One staff step in a vertical position word.
constexpr std::int32_t kStep = 256;
}  // namespace

// The mode bits are tested one after another and any match accepts, so combined modes add up. In
// plain insert mode (0x10) an own tool passes only with `insertOwn`, while tool 0 also needs
// 0x10000.
bool AcceptsSimpleSymbolTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t hitOptions, bool ownTool,
                             bool properties, bool insertOwn)
{
    if (hitOptions & 1)
        return true;
    if ((modeFlags & 0x40) && (toolId == 0 || ownTool))
        return true;
    if (modeFlags & 0x100)
        return true;
    if (properties && (modeFlags & 0x100000))
        return true;
    if ((modeFlags & 0x10) && (modeFlags & 0x10000) && toolId == 0)
        return true;
    return insertOwn && (modeFlags & 0x10) && ownTool;
}

// ---- CSimpleMeasureChunk ----

CSimpleMeasureChunk::CSimpleMeasureChunk(std::uint32_t tag, std::uint32_t id, std::uint32_t word, std::int32_t kind)
    : CMeasureSimplePosChunk(tag, id), m_kind(kind)
{
    SetWord(word);
}

CSimpleMeasureChunk::~CSimpleMeasureChunk() = default;

void CSimpleMeasureChunk::Read(CEnfReader& reader)
{
    CMeasureSimplePosChunk::Read(reader);
    // Read as a signed 16-bit value: 0xFFFF becomes -1, and writing it back gives 0xFFFF again.
    m_kind = static_cast<std::int16_t>(reader.ReadU16());
    UpdateWidth();
}

void CSimpleMeasureChunk::WriteBody(CEnfWriter& writer, int mode) const
{
    CMeasureSimplePosChunk::WriteBody(writer, mode);
    writer.WriteU16(static_cast<std::uint16_t>(m_kind));
}

// Opens no undo step itself, so that each caller can wrap it in a step of its own with further
// changes.
bool CSimpleMeasureChunk::DeleteSymbol(COperationTransaction& transaction)
{
    // The symbol's present word is passed, so nothing moves. It has to come before the removal,
    // while the symbol is still in its measure.
    SetPitchWithUndo(transaction, GetWord());
    // The visibility goes back to shown too, so that undo restores a hidden symbol hidden.
    if (transaction.RecordsUndo())
        HideWithUndo(transaction, false);
    return transaction.Add(std::make_unique<COpSimpleMeasureChunkDel>(this));
}

bool CSimpleMeasureChunk::DeleteWithUndo(COperationTransaction& transaction)
{
    transaction.Begin(kDeleteSymbolStep);
    const bool deleted = DeleteSymbol(transaction);
    transaction.End();
    return deleted;
}

void CSimpleMeasureChunk::BuildLayout(const CLayoutContext& context)
{
    // Widths count in head widths, with half a head width added on the left. With head width 10, x
    // 200 and m_width 3 the rectangle runs from 195 to 230.
    const std::int32_t w = context.headWidth;
    const std::int32_t x = static_cast<std::int32_t>(GetX()) + context.x;
    const auto word = static_cast<std::int32_t>(GetWord());
    context.AddRect(this, x - w / 2, word + GetHeightAbove() * kStep, x + m_width * w, word - GetHeightBelow() * kStep,
                    x);
}

void CSimpleMeasureChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    if (GetLayoutRectCount() == 0)
        return;
    painter.PushColour(OwnDrawState(flags), GetVoice(), 0);
    // Drawn from the reference x, not from the rectangle's left edge, which lies half a head width
    // before the symbol.
    DrawSymbol(painter, rect.refX);
    painter.PopAll(1);
}

bool CSimpleMeasureChunk::AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t hitOptions,
                                      const CLayoutRect&) const
{
    return AcceptsSimpleSymbolTool(modeFlags, toolId, hitOptions, IsOwnTool(toolId), AnswersProperties(),
                                   TakesOwnToolOnInsert());
}

CSimpleMeasureChunk* CSimpleMeasureChunk::PasteLike(CMeasure* measure, COperationTransaction& transaction,
                                                    CPasteMap& map, const CPasteOptions& options)
{
    if (!measure)
        return nullptr;
    // The id is taken before the insertion because it is the only link to the new symbol: the
    // operation reports just success or failure.
    const std::uint32_t id = transaction.NewObjectId();
    const std::int32_t position = GetPosition() + options.offset;
    if (!transaction.Add(std::make_unique<COpSimpleMeasureChunkIns>(measure, GetTag(), m_kind, id, position)))
        return nullptr;
    auto* copy = dynamic_cast<CSimpleMeasureChunk*>(measure->FindChunkById(id));
    if (!copy)
        return nullptr;
    // Entered only once the copy is found, so a failed paste leaves the map as it was.
    map[GetId()] = id;
    // The insertion carries tag, kind, id and position but no vertical word, so the word is set
    // afterwards.
    copy->SetPitchWithUndo(transaction, GetWord());
    return copy;
}

std::uint32_t CSimpleMeasureChunk::PasteCopy(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map,
                                             const CPasteOptions& options)
{
    const CSimpleMeasureChunk* copy = PasteLike(measure, transaction, map, options);
    return copy ? copy->GetId() : 0;
}

// ---- members ----

CBreathChunk::CBreathChunk(std::uint32_t id, std::int32_t kind)
    : CSimpleMeasureChunk(MakeTag("brth"), id, kAboveStaff, kind)
{
    SetWidth(1);
}

void CBreathChunk::DrawSymbol(CScorePainter& painter, std::int32_t x)
{
    painter.DrawBreath(x, static_cast<std::int32_t>(GetWord()));
}

CExpressionChunk::CExpressionChunk(std::uint32_t id, std::int32_t kind)
    : CSimpleMeasureChunk(MakeTag("expr"), id, kAboveStaff, kind)
{
}

void CExpressionChunk::SetText(const std::string& text)
{
    m_text = text;
    UpdateWidth();
}

void CExpressionChunk::Read(CEnfReader& reader)
{
    CSimpleMeasureChunk::Read(reader);
    m_text = reader.ReadStdString();
    // The width depends on the text, which was not yet read when the base record updated it.
    UpdateWidth();
}

void CExpressionChunk::WriteBody(CEnfWriter& writer, int mode) const
{
    CSimpleMeasureChunk::WriteBody(writer, mode);
    writer.WriteStdString(m_text);
}

void CExpressionChunk::UpdateWidth()
{
    // Counts UTF-16 units and not the bytes of the string, so an accented letter of two UTF-8
    // bytes can count as one. "dolce" gives a width of 5 heads.
    SetWidth(static_cast<std::int32_t>(QString::fromStdString(m_text).size()));
}

bool CExpressionChunk::DeleteWithUndo(COperationTransaction& transaction)
{
    transaction.Begin(kDeleteExpressionStep);
    // The text is emptied within the same step before the symbol goes, so undo has the symbol back
    // before it restores the text.
    SetUncommonNameWithUndo(transaction, "");
    const bool deleted = DeleteSymbol(transaction);
    transaction.End();
    return deleted;
}

std::uint32_t CExpressionChunk::PasteCopy(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map,
                                          const CPasteOptions& options)
{
    // A fresh expression has no text; the word and the text are then set with undo, so the whole
    // paste can be reversed.
    CExpressionChunk* copy = CreateExpressionWithUndo(transaction, measure, GetPosition() + options.offset);
    if (!copy)
        return 0;
    map[GetId()] = copy->GetId();
    copy->SetPitchWithUndo(transaction, GetWord());
    copy->SetUncommonNameWithUndo(transaction, m_text);
    return copy->GetId();
}

void CExpressionChunk::DrawSymbol(CScorePainter& painter, std::int32_t x)
{
    painter.DrawExpression(x, static_cast<std::int32_t>(GetWord()), QString::fromStdString(m_text));
}

CPedalChunk::CPedalChunk(std::uint32_t id, std::int32_t kind)
    : CSimpleMeasureChunk(MakeTag("pedl"), id, kBelowStaff, kind)
{
    // Called here because the base constructor does not set a width, and the pedal's width depends
    // on its kind.
    UpdateWidth();
}

CPedalChunk::~CPedalChunk()
{
    // The MIDI events are removed while the object is still a pedal, before the base destructors
    // run.
    RemoveAllMidiEvents();
}

void CPedalChunk::UpdateWidth()
{
    SetWidth(GetKind() == 1 ? 3 : 2);
}

int CPedalChunk::GetEventVoice(int index) const
{
    // Kind 1 has two events in a row for each of four voices: indices 0 and 1 give voice 0, 6 and
    // 7 voice 3. Other kinds have one each, so index 3 gives voice 3.
    return GetKind() == 1 ? (index / 2) % 4 : index % 4;
}

int CPedalChunk::GetEventValue(int index) const
{
    // In kind 1 each voice's pair is 0 and then 127, so the order of indices matters. Other kinds
    // give only 0.
    return GetKind() == 1 && index % 2 == 1 ? 127 : 0;
}

void CPedalChunk::MoveEvent(COperationTransaction& transaction, CMidiSystem* system, std::int32_t time)
{
    // Moving any one event moves the whole symbol.
    MoveChunkToMidiTime(*this, transaction, system, time);
}

void CPedalChunk::DrawSymbol(CScorePainter& painter, std::int32_t x)
{
    painter.DrawPedal(x, static_cast<std::int32_t>(GetWord()), GetKind());
}

CRehearsalChunk::CRehearsalChunk(std::uint32_t id, std::int32_t kind)
    : CSimpleMeasureChunk(MakeTag("fing"), id, kAboveStaff, kind)
{
    SetWidth(3);
}

void CRehearsalChunk::Read(CEnfReader& reader)
{
    CSimpleMeasureChunk::Read(reader);
    // The hidden flag comes after the base record, where WriteBody puts it.
    SetHidden(reader.ReadBool());
}

void CRehearsalChunk::WriteBody(CEnfWriter& writer, int mode) const
{
    CSimpleMeasureChunk::WriteBody(writer, mode);
    writer.WriteBool(IsHidden());
}

void CRehearsalChunk::DrawSymbol(CScorePainter& painter, std::int32_t x)
{
    painter.DrawRehearsal(x, static_cast<std::int32_t>(GetWord()), GetKind());
}

// ---- creation and relocation ----

std::unique_ptr<CSimpleMeasureChunk> CreateSimpleMeasureChunk(std::uint32_t tag, std::uint32_t id, std::int32_t kind)
{
    // Breaths and expressions ignore the `kind` passed in and use their constructors' default.
    if (tag == MakeTag("brth"))
        return std::make_unique<CBreathChunk>(id);
    if (tag == MakeTag("dyns"))
        return std::make_unique<CDynaSymbolChunk>(id, kind);
    if (tag == MakeTag("expr"))
        return std::make_unique<CExpressionChunk>(id);
    if (tag == MakeTag("fing"))
        return std::make_unique<CRehearsalChunk>(id, kind);
    if (tag == MakeTag("pedl"))
        return std::make_unique<CPedalChunk>(id, kind);
    if (tag == MakeTag("temp"))
        return std::make_unique<CTempoSymbolChunk>(id, kind);
    // An unknown tag gives null, which the caller has to check.
    return nullptr;
}

CExpressionChunk* CreateExpressionWithUndo(COperationTransaction& transaction, CMeasure* measure,
                                           std::int32_t position)
{
    if (!measure)
        return nullptr;
    const std::uint32_t id = transaction.NewObjectId();
    if (!transaction.Add(std::make_unique<COpSimpleMeasureChunkIns>(measure, MakeTag("expr"), 0, id, position)))
        return nullptr;
    // Null as well if the object found under the id is not an expression.
    return dynamic_cast<CExpressionChunk*>(measure->FindChunkById(id));
}

void MoveChunkToMidiTime(CMeasureChunk& chunk, COperationTransaction& transaction, CMidiSystem* system,
                         std::int32_t time)
{
    CMeasure* measure = chunk.GetMeasure();
    const CMidiMeasure* twin = measure ? measure->GetMidiMeasure() : nullptr;
    if (!system || !twin)
        return;
    // The time belongs to another column, so the chunk must first change to the measure on the
    // same row there.
    if (twin->GetSystem() != system) {
        const auto* column = dynamic_cast<const CSystem*>(system->GetScorePartner());
        const CSystem* own = measure->GetSystem();
        // The row index carries over from the old column, and the staff comparison below rejects a
        // row that holds another staff.
        CMeasure* target = column && own ? column->GetMeasure(own->IndexOfMeasure(measure)) : nullptr;
        if (!target || target->GetStaff() != measure->GetStaff())
            return;
        chunk.ChangeMeasureWithUndo(transaction, target);
        // If the change did not take effect, stop here: the position would otherwise be worked out
        // for a measure the chunk is not in.
        if (chunk.GetMeasure() != target)
            return;
        measure = target;
    }
    std::int32_t position = measure->TimeToPosition(time);
    // A change of measure made above stays recorded even if the position needs no move.
    if (position == chunk.GetPosition())
        return;
    // Starts as the wanted position, so it still holds a usable value if CanPlaceAt refuses
    // without offering another.
    std::int32_t alternative = position;
    if (!chunk.CanPlaceAt(position, &alternative))
        position = alternative;
    chunk.MoveWithUndo(transaction, position);
}
