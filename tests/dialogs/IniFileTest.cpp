/*
 * Checks that an INI text can be parsed, looked up, changed and written so that it reads back the
 * same, with names matched regardless of case.
 */
#include "core/IniFile.h"

#include <gtest/gtest.h>

namespace {

TEST(IniFile, ReadsSectionsAndKeysWithoutRegardToCase)
{
    CIniFile file;
    file.Parse("; a comment\n[InstrumentNames]\r\n0=Grand Piano\r\n  1 =  Bright Piano  \r\n"
               "# another comment\n[drumnames]\n35=Acou Bass Drum\n36=a=b\n0=second\n");
    bool found = false;
    EXPECT_EQ(file.Get("instrumentnames", "0", &found), "Grand Piano");
    EXPECT_TRUE(found);
    EXPECT_EQ(file.Get("InstrumentNames", "1"), "Bright Piano");
    EXPECT_EQ(file.Get("DrumNames", "35"), "Acou Bass Drum");
    EXPECT_EQ(file.Get("DrumNames", "36"), "a=b") << "only the first '=' separates key and value";
    EXPECT_EQ(file.Get("DrumNames", "0"), "second");
    // Key 1 exists only in the other section. The found flag is what tells a missing key from an
    // empty value.
    EXPECT_EQ(file.Get("DrumNames", "1", &found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(file.Get("Other", "0", &found), "");
    EXPECT_FALSE(found);
}

TEST(IniFile, WritesBracketedSectionsAndKeyLinesThatReadBack)
{
    CIniFile file;
    file.Set("InstrumentNames", "0", "Piano");
    file.Set("DrumNames", "0", "Kick");
    // The line break becomes a blank, since a raw one would split the value when read back.
    file.Set("InstrumentNames", "1", "two\nlines");
    // Replaces the value in place; the section keeps its first spelling and the key its position.
    file.Set("instrumentnames", "0", "Grand");
    EXPECT_EQ(file.Serialize(), "[InstrumentNames]\n0=Grand\n1=two lines\n\n[DrumNames]\n0=Kick\n");

    CIniFile again;
    again.Parse(file.Serialize());
    EXPECT_EQ(again.Get("InstrumentNames", "1"), "two lines");
    EXPECT_EQ(again.Get("DrumNames", "0"), "Kick");
}

TEST(IniFile, TakesTextThatIsNotUtf8AsWindows1252)
{
    CIniFile file;
    file.Parse("[S]\nk=Fl\xFBte\nu=Fl\xC3\xBBte\n");
    EXPECT_EQ(file.Get("S", "k"), "Fl\xC3\xBBte");

    CIniFile utf8;
    // The byte order mark must be skipped, or the first line would not begin with a bracket.
    utf8.Parse("\xEF\xBB\xBF[S]\nu=Fl\xC3\xBBte\n");
    EXPECT_EQ(utf8.Get("S", "u"), "Fl\xC3\xBBte");
}

}  // namespace
