#pragma once

#include <string>
#include <vector>

namespace platform {

// The program folder, which holds the data files that come with the program (fonts, page layouts, templates,
// drum patterns): $PARLIVENTO_DATA when set, else the first of `ProgramFolderCandidates` that holds the music
// font's folder "fonts", else "<folder of the executable>/../share/parlivento". The build tree mirrors that
// layout, so the program runs from it; a program started from elsewhere finds the data beside it or in the
// install prefix.
std::string ProgramFolder();

// Where the program folder is looked for, in order, for an executable in `executableFolder`:
// "<executable folder>/../share/parlivento", "<executable folder>/share/parlivento", the executable folder
// itself and "<install prefix>/share/parlivento".
std::vector<std::string> ProgramFolderCandidates(const std::string& executableFolder);

// The first candidate for `executableFolder` that holds the folder "fonts"; the first candidate when none does.
std::string FindProgramFolder(const std::string& executableFolder);

// The user's data folder, where the program writes its own copies of data files:
// "<XDG data home>/Koranel/Parlivento". It is not created here.
std::string UserDataFolder();

// A data file by its path relative to the data folders: the user's copy when it exists, else the program
// folder's factory copy when that exists, else an empty path.
std::string LocateDataFile(const std::string& relativePath);

// A folder that only the user may enter: "<XDG cache home>/Koranel/Parlivento/<name>", made with mode 0700 (its
// parent as well). An existing folder is used only when it is a real folder (not a link) of the user, and its
// mode is narrowed to 0700. Empty when no such folder can be had.
std::string PrivateCacheFolder(const std::string& name);

}  // namespace platform
