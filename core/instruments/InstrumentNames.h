#pragma once

#include <string>

class QComboBox;

// The twelve name sets in which a number 0 to 127 is named (sets 0-5 name MIDI programs, sets 6-11 drum keys),
// and the two program-wide sets of custom names (set 5 for instruments, set 11 for drums) with the custom
// instrument files (".CIF", INI files with the sections "InstrumentNames" and "DrumNames") in which the user keeps
// them. Everything here runs on the user-interface thread.

inline constexpr int kNameSetCount = 12;
inline constexpr int kCustomInstrumentSet = 5;
inline constexpr int kFirstDrumNameSet = 6;
inline constexpr int kGeneralMidiDrumSet = 7;
inline constexpr int kCustomDrumSet = 11;
inline constexpr int kNamedNumberCount = 128;  // numbers 0 to 127 are named

// One row of the constant name-set table: number k of [firstNumber, firstNumber + count) is named by string
// (firstStringId + k - firstNumber).
struct TNameSetRow {
    int set;
    unsigned nameStringId;
    unsigned firstStringId;
    int firstNumber;
    int count;
};

// The row of a set, or null for a number outside 0-11.
const TNameSetRow* FindNameSetRow(int set);

// The name of number n in a set. Sets 5 and 11 give the custom name unchanged, even when empty; any other set
// gives the string of its row, and " - %u - " filled with n + 1 where the set names nothing for n.
std::string GetInstrumentName(int n, int set);
// The same lookup, used where the set may be a drum set.
std::string GetInstrumentOrDrumName(int n, int set);
// The name of a set from the string table; empty for a number outside 0-11.
std::string GetNameSetName(int set);

// The name of a MIDI key as a pitch: letter, "#" for a black key, "-" and key / 12 (key 60 is "C-5").
std::string MidiKeyName(int key);

// Fills the combo box with the keys 127 down to 0: drum names of the set when `drums` is set, else the keys'
// pitch names; each item carries its key as item data. The first item is selected.
void FillInstrumentList(QComboBox& combo, bool drums, int set);

// Replace custom name n (0-127; other numbers are ignored).
void SetCustomInstrumentName(int n, const std::string& text);
void SetCustomDrumName(int n, const std::string& text);
// Custom instrument names from the General MIDI set, custom drum names from the General MIDI drum set.
void SetDefaultCustomNames();

// Writes a custom instrument file with the names of the two sets (the dialogs pass 5 and 11), as a whole through
// a temporary file, so that a failed write keeps the previous file. On failure answers false and, when `error` is
// given, a message that names the file. The caller keeps the path as the custom file used last.
bool WriteCustomInstrumentFile(int instrumentSet, int drumSet, const std::string& path, std::string* error = nullptr);

// Reads a custom instrument file into the custom names: keys "0" to "127" of both sections, white space at both
// ends removed, a missing key giving an empty name. A file that cannot be opened for reading changes nothing and
// answers false. The caller keeps the path as the custom file used last.
bool ReadCustomInstrumentFile(const std::string& path);

// At start-up: the custom file used last (the caller reads its path from the application's settings), or the
// default names when it cannot be read.
void LoadCustomInstrumentNames(const std::string& lastCustomFilePath);
