/*
 * Looks up the display names of MIDI programs and drum keys. GetInstrumentName decides between two
 * sources: the constant table, which maps a number to an entry of the string table, and two arrays
 * of custom names that last for the whole run of the program. The custom arrays start out empty,
 * so LoadCustomInstrumentNames has to run before they are shown; it fills them from a file or,
 * failing that, from the built-in sets.
 */
#include "core/instruments/InstrumentNames.h"

#include <array>
#include <cstdio>

#include <QComboBox>
#include <QString>

#include "core/DataFiles.h"
#include "core/IniFile.h"
#include "platform/Strings.h"

namespace {

// The rows stand in set order because FindNameSetRow uses the set number as the index. A first
// string id of 0 marks a set without strings in the table; sets 7 to 9 share one run of strings,
// so key 35 is 22301 and key 81 is 22347.
constexpr TNameSetRow kNameSets[kNameSetCount] = {
    {0, 20756, 22001, 0, 128},  {1, 20757, 22129, 0, 128},  {2, 20758, 22001, 0, 128},
    {3, 20759, 22001, 0, 128},  {4, 20760, 0, 0, 0},        {5, 20761, 0, 0, 128},
    {6, 20762, 0, 0, 0},        {7, 20763, 22301, 35, 47},  {8, 20764, 22301, 35, 47},
    {9, 20765, 22301, 35, 47},  {10, 20766, 0, 0, 0},       {11, 20767, 0, 0, 128},
};

constexpr const char* kInstrumentSection = "InstrumentNames";
constexpr const char* kDrumSection = "DrumNames";
// The longest name a reader of these files takes, as the buffer the names were read into always held.
constexpr qsizetype kMaxCustomNameLength = 1023;

using NameArray = std::array<std::string, kNamedNumberCount>;

NameArray& CustomInstrumentNames()
{
    static NameArray names;
    return names;
}

NameArray& CustomDrumNames()
{
    static NameArray names;
    return names;
}

bool IsNamedNumber(int n)
{
    return n >= 0 && n < kNamedNumberCount;
}

std::string NumberPlaceholder(int n)
{
    char text[32];
    std::snprintf(text, sizeof text, " - %u - ", static_cast<unsigned>(n + 1));
    return text;
}

std::string CustomName(const NameArray& names, int n)
{
    return IsNamedNumber(n) ? names[static_cast<std::size_t>(n)] : NumberPlaceholder(n);
}

std::string CleanedName(const std::string& value)
{
    QString text = QString::fromStdString(value).trimmed();
    // Length is counted in UTF-16 units. The second trim is needed because the cut can leave white
    // space at the new end.
    if (text.size() > kMaxCustomNameLength)
        text = text.left(kMaxCustomNameLength).trimmed();
    return text.toStdString();
}

}  // namespace

const TNameSetRow* FindNameSetRow(int set)
{
    return set >= 0 && set < kNameSetCount ? &kNameSets[set] : nullptr;
}

std::string GetInstrumentName(int n, int set)
{
    // The custom sets are answered before the table is asked, since their rows hold no string id
    // and would give the placeholder.
    if (set == kCustomInstrumentSet)
        return CustomName(CustomInstrumentNames(), n);
    if (set == kCustomDrumSet)
        return CustomName(CustomDrumNames(), n);
    std::string name;
    const TNameSetRow* row = FindNameSetRow(set);
    // Key 38 in set 7 loads string 22301 + 38 - 35 = 22304.
    if (row && row->firstStringId && n >= row->firstNumber && n < row->firstNumber + row->count)
        name = platform::LoadString(row->firstStringId + static_cast<unsigned>(n - row->firstNumber));
    return name.empty() ? NumberPlaceholder(n) : name;
}

std::string GetInstrumentOrDrumName(int n, int set)
{
    return GetInstrumentName(n, set);
}

std::string GetNameSetName(int set)
{
    const TNameSetRow* row = FindNameSetRow(set);
    return row ? platform::LoadString(row->nameStringId) : std::string();
}

std::string MidiKeyName(int key)
{
    // Pitch classes from C: the letter, and whether the key is the black key above that letter.
    static constexpr char kLetters[12] = {'C', 'C', 'D', 'D', 'E', 'F', 'F', 'G', 'G', 'A', 'A', 'B'};
    static constexpr bool kSharp[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    // Adding 12 keeps the index inside the tables for a negative key too. Key 61 gives pitch class
    // 1 and 61 / 12 = 5, so C#-5.
    const int pitchClass = ((key % 12) + 12) % 12;
    char text[32];
    std::snprintf(text, sizeof text, "%c%s-%d", kLetters[pitchClass], kSharp[pitchClass] ? "#" : "", key / 12);
    return text;
}

void FillInstrumentList(QComboBox& combo, bool drums, int set)
{
    for (int key = kNamedNumberCount - 1; key >= 0; --key) {
        const std::string text = drums ? GetInstrumentOrDrumName(key, set) : MidiKeyName(key);
        combo.addItem(QString::fromStdString(text), key);
    }
    combo.setCurrentIndex(0);
}

void SetCustomInstrumentName(int n, const std::string& text)
{
    if (IsNamedNumber(n))
        CustomInstrumentNames()[static_cast<std::size_t>(n)] = text;
}

void SetCustomDrumName(int n, const std::string& text)
{
    if (IsNamedNumber(n))
        CustomDrumNames()[static_cast<std::size_t>(n)] = text;
}

void SetDefaultCustomNames()
{
    for (int n = 0; n < kNamedNumberCount; ++n) {
        // Both sources are table sets, so filling the custom arrays does not change what is read.
        // Drum keys outside 35 to 81 get the numbered placeholder as their custom name.
        SetCustomInstrumentName(n, GetInstrumentName(n, 0));
        SetCustomDrumName(n, GetInstrumentOrDrumName(n, kGeneralMidiDrumSet));
    }
}

bool WriteCustomInstrumentFile(int instrumentSet, int drumSet, const std::string& path, std::string* error)
{
    CIniFile file;
    for (int n = 0; n < kNamedNumberCount; ++n) {
        const std::string key = std::to_string(n);
        // A number without a name in its set is stored with its placeholder text.
        file.Set(kInstrumentSection, key, GetInstrumentName(n, instrumentSet));
        file.Set(kDrumSection, key, GetInstrumentOrDrumName(n, drumSet));
    }
    return datafiles::WriteWholeFile(path, file.Serialize(), error);
}

bool ReadCustomInstrumentFile(const std::string& path)
{
    std::string bytes;
    if (!datafiles::ReadWholeFile(path, bytes))
        return false;
    CIniFile file;
    file.Parse(bytes);
    for (int n = 0; n < kNamedNumberCount; ++n) {
        const std::string key = std::to_string(n);
        // A readable file replaces both arrays completely; one without these sections leaves 256
        // empty names.
        SetCustomInstrumentName(n, CleanedName(file.Get(kInstrumentSection, key)));
        SetCustomDrumName(n, CleanedName(file.Get(kDrumSection, key)));
    }
    return true;
}

void LoadCustomInstrumentNames(const std::string& lastCustomFilePath)
{
    if (!ReadCustomInstrumentFile(lastCustomFilePath))
        SetDefaultCustomNames();
}
