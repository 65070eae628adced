/*
 * Keeps one pointer to the installed preview and lets a chunk sound its pitch for half of its
 * stem's ticks, doing nothing without a preview or a stem.
 */
#include "notation/NotePreview.h"

#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"

namespace {
INotePreview* s_preview = nullptr;
// The velocity of an audition.
constexpr int kPreviewVelocity = 85;
} // namespace

void SetNotePreview(INotePreview* preview)
{
    s_preview = preview;
}

INotePreview* GetNotePreview()
{
    return s_preview;
}

void CNoteChunk::PreviewPitch() const
{
    const CStemChunk* stem = GetStem();
    if (!s_preview || !stem)
        return;
    s_preview->PreviewNote(GetPitch(), kPreviewVelocity, stem->GetDurationTicks(true) / 2);
}
