/*
 * Holds a guitar chord symbol and works out its name, its look and the room it takes in the
 * measure. Font, scale, colour and default appearance come from the document when the chord is in
 * a score, and they are fetched anew for each drawing and layout. ComputeExtent turns them into a
 * box, which BuildLayout registers, and Draw hands the same settings to a drawer. Undoable changes
 * replace the chord and its display mode together in one operation.
 */
#include "notation/GuitarChordChunk.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "notation/PaletteAnswers.h"
#include "render/ScorePainter.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "core/PropertiesOwner.h"
#include "undo/ChunkOperations.h"
#include "undo/GuitarChordOperations.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr std::int32_t kChangeChordStep = 44188;
constexpr std::int32_t kDeleteChordStep = 44067;
// Score units per millimetre-based diagram unit: 720 / 25.4.
constexpr double kUnit = 28.346456692913385;

std::int32_t Trunc(double v)
{
    // Cuts toward zero, also for negative values: -1275.6 becomes -1275, not -1276.
    return static_cast<std::int32_t>(std::trunc(v));
}
}  // namespace

CGuitarChordChunk::CGuitarChordChunk(std::uint32_t id) : CMeasureSimplePosChunk(MakeTag("guch"), id)
{
    SetWord(kDefaultWord);
}

CGuitarChordChunk::~CGuitarChordChunk() = default;

void CGuitarChordChunk::SetChord(const CGuitarChordInfo& info, std::uint8_t displayMode)
{
    m_info = info;
    m_displayMode = displayMode;
}

void CGuitarChordChunk::ChangeWithUndo(COperationTransaction& transaction, const CGuitarChordInfo& info,
                                       std::uint8_t displayMode)
{
    transaction.Begin(kChangeChordStep);
    transaction.Add(std::make_unique<COpGuitarChordChunkChange>(this, info, displayMode));
    transaction.End();
}

// Each link up to the score can be missing, as for a chord that is in no measure; the chord's own
// settings then serve.
TGuitarChordSettings CGuitarChordChunk::GetDocumentProperties() const
{
    const CMeasure* measure = GetMeasure();
    const CPart* part = measure ? measure->GetPart() : nullptr;
    const CScore* score = part ? part->GetScore() : nullptr;
    if (const IPropertiesOwner* document = score ? score->GetDocumentSettings() : nullptr)
        return TGuitarChordSettings::FromDocument(*document);
    return m_ownSettings;
}

std::string CGuitarChordChunk::BuildName() const
{
    return BuildChordName(m_info, GetDocumentProperties().longNames);
}

int CGuitarChordChunk::GetEffectiveDisplay() const
{
    // Stored modes 1 to 3 become appearances 0 to 2, so mode 2 gives 1. Other values, such as the
    // 0 given to older files, follow the document.
    if (m_displayMode >= 1 && m_displayMode <= 3)
        return m_displayMode - 1;
    return GetDocumentProperties().appearance;
}

void CGuitarChordChunk::Read(CEnfReader& reader)
{
    CMeasureSimplePosChunk::Read(reader);
    m_info.Read(reader);
    m_displayMode = reader.GetVersion() >= kDisplayByteVersion ? reader.ReadU8() : 0;
}

void CGuitarChordChunk::WriteBody(CEnfWriter& writer, int mode) const
{
    CMeasureSimplePosChunk::WriteBody(writer, mode);
    m_info.Write(writer);
    writer.WriteU8(m_displayMode);
}

void CGuitarChordChunk::AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect)
{
    // The base class must add the handle first, since list.back() names it. Six strings at 50
    // percent give a width of 6 * 18 * 50 / 100 = 54.
    CMeasureSimplePosChunk::AddHandles(pool, list, rect);
    // The editor reads the diagram's width from the handle.
    pool[list.back()].reserved[0] = m_info.GetStringCount() * 18 * GetDocumentProperties().GetScalePercent() / 100;
}

void CGuitarChordChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    const TGuitarChordSettings settings = GetDocumentProperties();
    const std::uint32_t state = OwnDrawState(flags);
    painter.PushColour(state, GetVoice(), settings.colour);
    CGuitarChordChunkDrawer drawer(m_info.diagram, BuildName(), settings.font, settings.colour);
    painter.DrawGuitarChord(rect.refX, static_cast<std::int32_t>(GetWord()), settings.GetScalePercent(), drawer, state,
                            GetEffectiveDisplay());
    painter.PopAll(1);
}

bool CGuitarChordChunk::DeleteWithUndo(COperationTransaction& transaction)
{
    transaction.Begin(kDeleteChordStep);
    // The chord is emptied only so that undo has its contents, display mode and word on record;
    // without recording, the deletion alone is enough.
    if (transaction.RecordsUndo()) {
        transaction.Add(std::make_unique<COpGuitarChordChunkChange>(this, CGuitarChordInfo::NewChord(), 0));
        SetPitchWithUndo(transaction, 0);
    }
    transaction.Add(std::make_unique<COpGuitarChordChunkDel>(this));
    transaction.End();
    return true;
}

bool CGuitarChordChunk::AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                                    const CLayoutRect&) const
{
    return AcceptsSymbolTool(modeFlags, toolId, extra, toolId == kToolId, true);
}

// Gives the left and right edges around x, and the top as a position word. For six strings at 100
// percent, width is 3061, strings is 2551 and shift is -1275, which puts x midway between the
// outer strings.
CGuitarChordChunk::TExtent CGuitarChordChunk::ComputeExtent(std::int32_t x, std::int32_t w) const
{
    const TGuitarChordSettings settings = GetDocumentProperties();
    const double u = settings.GetScalePercent() * kUnit / 100;
    const int n = m_info.GetStringCount();
    const int f = m_info.GetFretCount();
    const int b = m_info.GetFirstFret();
    const double h = std::ceil(std::abs(static_cast<double>(settings.font.height)));
    const auto length = static_cast<std::int32_t>(BuildName().size());
    // Heights are counted in staff steps of half a note-head width.
    const double step = std::max(w / 2, 1);

    std::int32_t width = Trunc(18 * n * u);
    const std::int32_t strings = Trunc(18 * (n - 1) * u);
    const std::int32_t shift = Trunc(-9 * (n - 1) * u);
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t height = 0;
    const int display = GetEffectiveDisplay();
    if (display == CGuitarChordChunkDrawer::kNameOnly) {
        const std::int32_t half = Trunc(1.9 * h * length * kUnit) / 2;
        // This can be negative: with a half of 1077 and strings of 2551 it is 1077 - 1275 + 20 =
        // -178, which puts the left edge at x - 1097, 20 beyond half the name.
        left = half - strings / 2 + 20;
        right = half + width / 2;
        height = Trunc(2.7 * h / step);
    } else {
        // A first fret of 5 adds 40 to the width, and one of 12 adds 60.
        if (b > 1)
            width += 40;
        if (b > 9)
            width += 20;
        const std::int32_t name = display == CGuitarChordChunkDrawer::kNameAndDiagram ? length * Trunc(1.9 * h) : 0;
        // The diagram or the name sets each edge, whichever reaches further; the left side keeps
        // at least 18 scaled units.
        left = std::max(Trunc(18 * u), name / 2 - strings / 2);
        right = std::max(width, name / 2 + width / 2);
        // The extra 1 makes up for the cut fraction: five frets at 100 percent and a step of 150
        // give 18.9, cut to 18 and counted as 19.
        height = Trunc(20 * f * u / step) + 1;
        if (display == CGuitarChordChunkDrawer::kNameAndDiagram)
            height += Trunc(3.7 * h / step);
    }
    TExtent extent;
    extent.left = x + shift - left;
    extent.right = x + shift + right;
    // A staff step is 256 in a position word, so 19 steps raise the top by 4864.
    extent.top = static_cast<std::int32_t>(GetWord()) + (GetHeightAbove() + height) * 256;
    return extent;
}

void CGuitarChordChunk::BuildLayout(const CLayoutContext& context)
{
    const std::int32_t x = static_cast<std::int32_t>(GetX()) + context.x;
    const TExtent extent = ComputeExtent(x, context.headWidth);
    const auto word = static_cast<std::int32_t>(GetWord()) - GetHeightBelow() * 256;
    context.AddRect(this, extent.left, word, extent.right, extent.top, x);
}

std::uint32_t CGuitarChordChunk::PasteCopy(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map,
                                           const CPasteOptions& options)
{
    if (!measure)
        return 0;
    const std::uint32_t id = transaction.NewObjectId();
    if (!transaction.Add(std::make_unique<COpGuitarChordChunkIns>(measure, id, GetPosition() + options.offset)))
        return 0;
    auto* copy = dynamic_cast<CGuitarChordChunk*>(measure->FindChunkById(id));
    if (!copy)
        return 0;
    // The insertion is given only an id and a position; contents, display mode and word follow as
    // undoable changes of their own.
    transaction.Add(std::make_unique<COpGuitarChordChunkChange>(copy, m_info, m_displayMode));
    copy->SetPitchWithUndo(transaction, GetWord());
    map[GetId()] = id;
    return id;
}
