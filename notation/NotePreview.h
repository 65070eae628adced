#pragma once

#include <cstdint>

// Where the audition of a note entered or clicked goes: the playback side installs its note preview; while none is
// installed nothing sounds. The length is in the score's time units (a whole note is 172032).
class INotePreview {
public:
    virtual ~INotePreview() = default;
    virtual void PreviewNote(int pitch, int velocity, std::int32_t length) = 0;
};

// The program's note preview (not owned); null for none.
void SetNotePreview(INotePreview* preview);
INotePreview* GetNotePreview();
