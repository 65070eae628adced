#pragma once

// The id path of a stem or rest (to the child level) for the operations on them: the measure of its vertical
// event, the event, the object. Used inside the constructors of CScoreAtomOperation classes; `path` null fills the
// own path.
#define DURATION_PATH(chunk, path)                                            \
    do {                                                                      \
        SetPathFromMeasure((chunk)->GetOwnerEvent()->GetMeasure(), (path));   \
        SetPathEntry(CScorePath::kChunk, (chunk)->GetOwnerEvent(), (path));   \
        SetPathEntry(CScorePath::kChild, (chunk), (path));                    \
    } while (false)
