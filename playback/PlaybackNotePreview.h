#pragma once

#include <cstdint>

#include "notation/NotePreview.h"

// The audition of a note entered in a score: it sounds on the MIDI output through the playback window's note
// preview for its length, at the preview's velocity. Silent, and no error, while there is no MIDI output (no timer
// loaded or no output device open) and while the score plays.
class CPlaybackNotePreview final : public INotePreview {
public:
    // A score length (a whole note 172032 units) in ticks of `division` ticks a quarter note.
    static std::int32_t ToTicks(std::int32_t length, std::int32_t division);

    void PreviewNote(int pitch, int velocity, std::int32_t length) override;
};
