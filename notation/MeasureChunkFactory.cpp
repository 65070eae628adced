/*
 * Turns a type tag into a chunk object, gives it its position and hands it to the measure.
 */
#include "notation/MeasureChunkFactory.h"

#include <memory>

#include "notation/GuitarChordChunk.h"
#include "notation/MidiChunkKinds.h"
#include "notation/LongPedalStepChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TextChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "core/TypeTags.h"

bool CreateMeasureChunk(std::uint32_t tag, std::uint32_t id, CMeasure* measure, std::int32_t position,
                        std::int32_t parameter)
{
    if (!measure)
        return false;
    std::unique_ptr<CMeasureChunk> chunk;
    if (tag == MakeTag("vert"))
        chunk = std::make_unique<CVerticalEventChunk>(id);
    if (tag == MakeTag("text"))
        chunk = std::make_unique<CTextChunk>(id);
    if (tag == MakeTag("guch"))
        chunk = std::make_unique<CGuitarChordChunk>(id);
    if (tag == MakeTag("temk"))
        chunk = std::make_unique<CTempoMarkChunk>(id);
    if (tag == MakeTag("ped^"))
        chunk = std::make_unique<CLongPedalStepChunk>(id);
    // A tag not matched above is tried as a MIDI kind, and only these kinds receive `parameter`.
    // If this yields null too, the function answers false.
    if (!chunk)
        chunk.reset(MakeMidiChunk(tag, id, parameter));
    if (!chunk)
        return false;
    chunk->SetPosition(position);
    // The position is set before the measure receives the chunk; release() ends the local
    // ownership at the handover.
    return measure->AddChunk(chunk.release());
}
