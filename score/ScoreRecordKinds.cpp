#include "score/ScoreRecordKinds.h"

#include "notation/BarlineChunk.h"
#include "notation/ClefChunk.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/JumpChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongChunkEnd.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/StemChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TempoSymbolChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/TypeTags.h"
#include "shell/EnfRecordFactory.h"

namespace {
template <class T>
void Add(CEnfRecordRegistry& registry, const char (&tag)[5])
{
    registry.Register(MakeTag(tag), [](std::uint32_t id, std::uint32_t) { return std::make_unique<T>(id); });
}
}  // namespace

void RegisterScoreRecordKinds(CEnfRecordRegistry& registry)
{
    // The score-tree classes and the barline; the other notation objects register here as they arrive, and until
    // then their records are skipped as unknown.
    Add<CPart>(registry, "part");
    Add<CStaff>(registry, "staf");
    Add<CSystem>(registry, "syst");
    Add<CMeasure>(registry, "meas");
    Add<CBarlineChunk>(registry, "brln");
    Add<CTimeSignatureChunk>(registry, "tmsg");
    Add<CKeySignatureChunk>(registry, "kysg");
    Add<CClefChunk>(registry, "clef");
    Add<CVerticalEventChunk>(registry, "vert");
    registry.Register(MakeTag("stem"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<CStemChunk>(id, 4, 0); });
    Add<CRestChunk>(registry, "rest");
    // Begin and end markers of the spanning kinds; the data objects register with their kinds.
    for (const std::uint32_t tag : {MakeTag("acc["), MakeTag("acc]"), MakeTag("al8["), MakeTag("al8]"), MakeTag("cre["),
                                    MakeTag("cre]"), MakeTag("dyn["), MakeTag("dyn]"), MakeTag("oss["), MakeTag("oss]"),
                                    MakeTag("slu["), MakeTag("slu]"), MakeTag("tri["), MakeTag("tri]"), MakeTag("tup["),
                                    MakeTag("tup]")})
        registry.Register(tag, [tag](std::uint32_t id, std::uint32_t) { return std::make_unique<CLongChunkEnd>(tag, id); });
    registry.Register(MakeTag("note"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<CNoteChunk>(id, 0, 0); });
    // Simple measure symbols and metronome marks.
    Add<CBreathChunk>(registry, "brth");
    Add<CDynaSymbolChunk>(registry, "dyns");
    Add<CExpressionChunk>(registry, "expr");
    Add<CPedalChunk>(registry, "pedl");
    Add<CRehearsalChunk>(registry, "fing");
    Add<CTempoSymbolChunk>(registry, "temp");
    Add<CTempoMarkChunk>(registry, "temk");
    Add<CJumpChunk>(registry, "repe");
}
