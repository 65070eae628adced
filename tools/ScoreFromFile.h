#pragma once

// A score opened from a file the way the program opens it, for the engraving checks and for drawing pages: an ENF
// score is read; a NIFF file is imported into a new score; a standard MIDI file is read, converted into notation
// with the conversion's default options, saved as ENF and read back (so that what is drawn is what a saved score
// gives). Every system then recomputes its measures, as after opening a document.

#include <filesystem>
#include <string>

class CParlivento4Doc;

namespace scorefiles {

// Fills `document` with the score of the file; false with a message naming the file when it cannot be opened
// (a file the program refuses, a MIDI file whose conversion makes no part). `scratch` is a folder for the ENF
// file of a converted MIDI file.
bool OpenScore(const std::filesystem::path& path, const std::filesystem::path& scratch, CParlivento4Doc& document,
               std::string& message);

}  // namespace scorefiles
