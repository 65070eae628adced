#include "score/ScoreRecordKinds.h"

#include "notation/ArpeggioChunk.h"
#include "notation/BarlineChunk.h"
#include "notation/AccelerandoChunk.h"
#include "notation/BeamChunk.h"
#include "notation/BeamChunkData.h"
#include "notation/ClefChunk.h"
#include "notation/CrescendoChunk.h"
#include "notation/HairpinChunk.h"
#include "notation/GlissChunk.h"
#include "notation/GlissChunkData.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/JumpChunk.h"
#include "notation/GuitarChordChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongPedalChunk.h"
#include "notation/LongPedalChunkData.h"
#include "notation/LongPedalStepChunk.h"
#include "notation/OssiaChunk.h"
#include "notation/OssiaChunkData.h"
#include "notation/LongChunkDataFactory.h"
#include "notation/LongChunkEnd.h"
#include "notation/MidiChunkKinds.h"
#include "notation/All8Chunk.h"
#include "notation/All8ChunkData.h"
#include "notation/TrillChunk.h"
#include "notation/TrillChunkData.h"
#include "notation/TupletChunk.h"
#include "notation/TupletChunkData.h"
#include "notation/LongTremoloChunk.h"
#include "notation/LongTremoloChunkData.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TempoSymbolChunk.h"
#include "notation/TextChunk.h"
#include "notation/TieChunkData.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "core/TypeTags.h"
#include "score/EnfRecordFactory.h"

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
    Add<CTextChunk>(registry, "text");
    Add<CGuitarChordChunk>(registry, "guch");
    // MIDI events placed in measures; "meta" and "sysx" are read with parameter 0 and take theirs from the record.
    for (const std::uint32_t tag : {MakeTag("chpr"), MakeTag("kepr"), MakeTag("ctrl"), MakeTag("bend"), MakeTag("pchg"),
                                    MakeTag("meta"), MakeTag("sysx")})
        registry.Register(tag, [tag](std::uint32_t id, std::uint32_t) {
            return std::unique_ptr<CScoreObject>(MakeMidiChunk(tag, id, 0));
        });
    registry.Register(MakeTag("arpg"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<CArpeggioChunk>(id, 0); });
    // Data objects of the tempo and dynamics change lines and hairpins, made with kind 0 and then read.
    registry.Register(MakeTag("acc-"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<CAccelerandoChunkData>(id, 0); });
    registry.Register(MakeTag("cre-"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<CCrescendoChunkData>(id, 0); });
    registry.Register(MakeTag("dyn-"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<CHairpinChunkData>(id, 0); });
    // Beams and two-note tremolos; their pieces are never written, and one read from a file has no data object.
    Add<CBeamChunkData>(registry, "bea-");
    Add<CLongTremoloChunkData>(registry, "tre-");
    registry.Register(MakeTag("bea~"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<CBeamChunk>(id, nullptr); });
    registry.Register(MakeTag("tre~"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<CLongTremoloChunk>(id, nullptr); });
    // Simple measure symbols and metronome marks.
    Add<CBreathChunk>(registry, "brth");
    Add<CDynaSymbolChunk>(registry, "dyns");
    Add<CExpressionChunk>(registry, "expr");
    Add<CPedalChunk>(registry, "pedl");
    Add<CRehearsalChunk>(registry, "fing");
    Add<CTempoSymbolChunk>(registry, "temp");
    Add<CTempoMarkChunk>(registry, "temk");
    Add<CJumpChunk>(registry, "repe");
    // Octave lines, trills and tuplets: the data records (the octave line's kind comes with its body) and the
    // pieces, which are never written; a stray piece record makes an object without data that nothing claims.
    registry.Register(MakeTag("al8-"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<CAll8ChunkData>(id, 0); });
    registry.Register(MakeTag("tri-"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<CTrillChunkData>(id); });
    registry.Register(MakeTag("tup-"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<CTupletChunkData>(id); });
    registry.Register(MakeTag("al8~"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<CAll8Chunk>(id, nullptr); });
    registry.Register(MakeTag("tri~"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<CTrillChunk>(id, nullptr); });
    registry.Register(MakeTag("tup~"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<CTupletChunk>(id, nullptr); });
    // Glissandi; their pieces are never written, and one read from a file has no data object.
    Add<CGlissChunkData>(registry, "gli-");
    registry.Register(MakeTag("gli~"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<CGlissChunk>(id, nullptr); });
    // Pedal lines with their steps, and ossias (their markers are registered above); pieces are never written.
    registry.Register(MakeTag("ped-"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<CLongPedalChunkData>(id, 0); });
    Add<CLongPedalStepChunk>(registry, "ped^");
    registry.Register(MakeTag("ped~"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<CLongPedalChunk>(id, nullptr); });
    Add<COssiaChunkData>(registry, "oss-");
    registry.Register(MakeTag("oss~"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<COssiaChunk>(id, nullptr); });
    // Slurs and ties: their data records, and the makers with which undo re-creates them. Pieces ("~") are built
    // at run time and never occur in records.
    Add<CSlurChunkData>(registry, "slu-");
    Add<CTieChunkData>(registry, "tie-");
    RegisterLongChunkDataKind(MakeTag("slu-"), [](std::uint32_t, std::uint32_t id, std::int32_t) {
        return std::make_unique<CSlurChunkData>(id);
    });
    RegisterLongChunkDataKind(MakeTag("tie-"), [](std::uint32_t, std::uint32_t id, std::int32_t) {
        return std::make_unique<CTieChunkData>(id);
    });
}
