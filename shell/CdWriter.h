#pragma once

#include <string>

class CParlivento4App;

// The CD Writer command: the outside CD-writer library, a shared object "libpvcd.so" in the program folder, is
// loaded for the command and handed the paths of the open score documents; it asks back for each score as a
// standard MIDI file of format 1 through a callback (a score it names that is not open is opened for the export
// and closed again). When the library is missing, or lacks its entry, the command
// says so, naming the file it looked for.
class CCdWriter {
public:
    // The library's file name and where the command looks for it.
    static constexpr const char* kLibraryName = "libpvcd.so";
    static std::string LibraryPath();

    // Runs the command for the application's open documents (after they were saved, when the user agreed).
    static void Run(CParlivento4App& app);
};
