// What a new user runs into while entering music in the real program: a click that only meant to bring a window
// to the front, keys typed after a tool was chosen on a palette, lyrics typed on another staff than the one
// worked on before, and a lyric click that cannot type anything. Each case is saved and read back.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "core/EnfStream.h"
#include "core/TypeTags.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/LongChunkEnd.h"
#include "notation/SlurChunkData.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/midi/ScoreTwinFixture.h"
#include "tests/score/ScoreFixture.h"

namespace {

namespace fs = std::filesystem;
constexpr int kEntryTimeoutMs = 90000;

bool WriteGridScore(const fs::path& path, const char* title, int staves, int columns)
{
    CScore score;
    score.SetTitle(title);
    scoretest::AddGridPart(score, staves, columns);
    return score.SaveEnfFile(path.string());
}

// What measure `column` of staff `staff` holds: one letter per voice chunk of each event, "n" a stem, "r" a rest,
// with the duration code after it ("n4" a quarter note, "r4" a quarter rest).
std::vector<std::string> MeasureContents(const fs::path& path, int staff, int column)
{
    std::vector<std::string> contents;
    const auto document = e2e::ReadSavedScore(path);
    if (!document) {
        ADD_FAILURE() << "cannot read " << path;
        return contents;
    }
    const CStaff* row = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(staff);
    const CMeasure* measure = row ? row->GetMeasure(column) : nullptr;
    if (!measure)
        return contents;
    for (const CMeasureChunk* chunk : measure->GetChunks()) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
        for (int v = 0; event && v < CVerticalEventChunk::kVoiceSlots; ++v) {
            if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(v)))
                contents.push_back("n" + std::to_string(stem->GetDurationCode()));
            else if (const auto* rest = dynamic_cast<const CRestChunk*>(event->GetVoiceChunk(v)))
                contents.push_back("r" + std::to_string(rest->GetDurationCode()));
        }
    }
    return contents;
}

// Lyric line 0 of the events of measure `column` of staff `staff`, in order ("" where an event has none).
std::vector<std::string> Syllables(const fs::path& path, int staff, int column)
{
    std::vector<std::string> syllables;
    const auto document = e2e::ReadSavedScore(path);
    if (!document) {
        ADD_FAILURE() << "cannot read " << path;
        return syllables;
    }
    const CStaff* row = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(staff);
    const CMeasure* measure = row ? row->GetMeasure(column) : nullptr;
    for (const CMeasureChunk* chunk : measure ? measure->GetChunks() : std::vector<CMeasureChunk*>{})
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            syllables.push_back(event->GetLyric(0).empty ? std::string() : event->GetLyric(0).text);
    return syllables;
}

// The marks of measure `column` of staff `staff` in list order: a dynamic as "dyn" and its kind, a spanning
// object's marker as its tag ("slu[", "slu]"), a slur's marker with the number of notes the slur holds.
std::vector<std::string> MeasureMarks(const fs::path& path, int staff, int column)
{
    std::vector<std::string> marks;
    const auto document = e2e::ReadSavedScore(path);
    if (!document) {
        ADD_FAILURE() << "cannot read " << path;
        return marks;
    }
    const CStaff* row = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(staff);
    const CMeasure* measure = row ? row->GetMeasure(column) : nullptr;
    for (const CMeasureChunk* chunk : measure ? measure->GetChunks() : std::vector<CMeasureChunk*>{}) {
        if (const auto* dynamic = dynamic_cast<const CDynaSymbolChunk*>(chunk)) {
            marks.push_back("dyn" + std::to_string(dynamic->GetKind()));
        } else if (const auto* end = dynamic_cast<const CLongChunkEnd*>(chunk)) {
            std::string mark = TagToString(end->GetTag());
            if (const auto* slur = dynamic_cast<const CSlurChunkData*>(end->GetData()))
                mark += std::to_string(slur->GetStems().size());
            marks.push_back(mark);
        }
    }
    return marks;
}

// Two scores open, the second in front: the first click on the first score's window brings it to the front and
// inserts nothing; the next click there inserts the quarter note chosen by "3". Only that score is changed.
TEST(EntryTrapsProgram, AClickThatActivatesAWindowOnlyActivatesIt)
{
    e2e::ProgramHome home("entry-activate");
    const fs::path first = home.Folder() / "first.enf";
    const fs::path second = home.Folder() / "second.enf";
    ASSERT_TRUE(WriteGridScore(first, "First", 1, 4));
    ASSERT_TRUE(WriteGridScore(second, "Second", 1, 4));

    // Window > Tile Horizontally shows both windows; "3" in the second window chooses the quarter note.
    const QString steps = QStringLiteral("menu=57651;keys=3;documents;click=left@1:1,2,16000,32772;documents;"
                                         "click=left@1:1,2,16000,32772;documents;keys=Ctrl+S");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(first.string()),
                                           QString::fromStdString(second.string())},
                                    steps, log, kEntryTimeoutMs))
        << log.toStdString();
    const QStringList lines = log.split('\n');
    QStringList documents;
    for (const QString& line : lines)
        if (line.contains("driver: documents"))
            documents << line.section("driver: documents ", 1).trimmed();
    ASSERT_EQ(documents.size(), 3) << log.toStdString();
    EXPECT_EQ(documents[0], "first.enf:0 second.enf:0");
    EXPECT_EQ(documents[1], "first.enf:0 second.enf:0") << "the activating click inserted something";
    EXPECT_EQ(documents[2], "first.enf:1 second.enf:0");

    EXPECT_EQ(MeasureContents(first, 0, 1), std::vector<std::string>{"n4"}) << log.toStdString();
    EXPECT_TRUE(MeasureContents(second, 0, 1).empty());
}

// A tool chosen on the "Notes & Rests" palette leaves the keyboard with the score: "R" typed next (wherever the
// keyboard sends it) chooses the quarter rest there, and the click inserts a rest, not the palette's note.
TEST(EntryTrapsProgram, TheScoreKeepsTheKeyboardWhenAPaletteToolIsChosen)
{
    e2e::ProgramHome home("entry-palette-focus");
    const fs::path file = home.Folder() / "focus.enf";
    ASSERT_TRUE(WriteGridScore(file, "Focus", 1, 4));

    const QString steps = QStringLiteral(
        "menu=32898;menu=16384;palette=16404;focus;focuskeys=R;click=left:1,2,16000,32772;keys=Ctrl+S");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(file.string())}, steps, log, kEntryTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: palette 16404 shown=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression("driver: focus window=\\S.* view=1"))) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: focus typed R")) << log.toStdString();
    EXPECT_EQ(MeasureContents(file, 0, 1), std::vector<std::string>{"r4"}) << log.toStdString();
}

// A score of two treble staves whose first measure holds four quarters on each.
void WriteTwoStaffQuarters(const fs::path& path)
{
    twintest::TwinDocument score(2, 2);
    for (int staff = 0; staff < 2; ++staff)
        for (int beat = 0; beat < 4; ++beat)
            score.AddStem(0, 1000 + beat * 6000, 4, 2 * beat, staff);
    ASSERT_TRUE(score.Score().SaveEnfFile(path.string()));
}

// Edit > Lyric: a syllable typed under staff 2, then a click on the head of staff 1's first note (not the staff worked
// in) moves the editor there in one click; a click in the lyric space below staff 1's third note types
// under that note.
TEST(EntryTrapsProgram, TheLyricToolTypesUnderTheNoteClickedWhateverStaffWasActive)
{
    e2e::ProgramHome home("entry-lyric-staff");
    const fs::path file = home.Folder() / "verses.enf";
    WriteTwoStaffQuarters(file);

    // Beat b stands at measure position 1000 + 6000 b; 1400 is on its head, 32772 the middle line.
    const QString steps = QStringLiteral(
        "menu=16530;click=left:2,1,1400,32772;type=Lo;click=left:1,1,1400,32768;type=La;"
        "click=left:1,1,13400,32762;type=Li;keys=Esc;keys=Ctrl+S");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(file.string())}, steps, log, kEntryTimeoutMs))
        << log.toStdString();
    EXPECT_EQ(Syllables(file, 1, 0), (std::vector<std::string>{"Lo", "", "", ""})) << log.toStdString();
    EXPECT_EQ(Syllables(file, 0, 0), (std::vector<std::string>{"La", "", "Li", ""})) << log.toStdString();
}

// A lyric click that finds no note says why in the status bar; so does a click while the lyric tool is chosen but
// insert mode is off.
TEST(EntryTrapsProgram, ALyricClickThatCannotTypeSaysWhy)
{
    e2e::ProgramHome home("entry-lyric-why");
    const fs::path file = home.Folder() / "why.enf";
    WriteTwoStaffQuarters(file);

    // The second measure is empty; "O" turns Select on (insert mode off) with the lyric tool still chosen.
    const QString steps = QStringLiteral(
        "menu=16530;click=left:1,2,16000,32772;statusmessage;keys=O;click=left:1,1,1000,32768;statusmessage");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(file.string())}, steps, log, kEntryTimeoutMs))
        << log.toStdString();
    QStringList messages;
    for (const QString& line : log.split('\n'))
        if (line.contains("driver: status message"))
            messages << line.section("driver: status message", 1).trimmed();
    ASSERT_EQ(messages.size(), 2) << log.toStdString();
    EXPECT_TRUE(messages[0].contains("note")) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].contains("insert", Qt::CaseInsensitive)) << messages[1].toStdString();
}

// Measure 1 of three quarters gets lyrics (Edit > Lyric), a piano dynamic (key P, a click below the staff) and a
// slur (the Legato tool dragged over the notes); a band over the measure in Select mode, Ctrl+C, and Edit > Paste
// is there to choose (the score starts with a time signature that the band does not take): a click in measure 3
// pastes the notes with their syllables, their slur and their dynamic.
TEST(EntryTrapsProgram, CopyOfNotesWithASlurLyricsAndADynamicCanBePasted)
{
    e2e::ProgramHome home("entry-copy-marks");
    const fs::path file = home.Folder() / "marks.enf";
    {
        twintest::TwinDocument score(1, 4);
        for (int beat = 0; beat < 3; ++beat)
            score.AddStem(0, 3000 + beat * 8000, 4, 2 + beat);
        ASSERT_TRUE(score.Score().SaveEnfFile(file.string()));
    }
    const QString steps = QStringLiteral(
        "menu=16530;click=left:1,1,3400,32772;type=Do re mi ;keys=Esc;keys=Esc;keys=P;click=left:1,1,11000,32760;"
        "palette=16436;drag=left:1,1,1500,32786:1,1,24000,32756;"
        "keys=O;drag=left:1,1,1500,32786:1,1,24000,32756;keys=Ctrl+C;menu=57637;click=left:1,3,3000,32772;"
        "keys=Ctrl+S");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(file.string())}, steps, log, kEntryTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 57637 found=1 enabled=1")) << log.toStdString();
    EXPECT_EQ(Syllables(file, 0, 0), (std::vector<std::string>{"Do", "re", "mi"})) << log.toStdString();
    EXPECT_EQ(MeasureContents(file, 0, 2), (std::vector<std::string>{"n4", "n4", "n4"})) << log.toStdString();
    EXPECT_EQ(Syllables(file, 0, 2), (std::vector<std::string>{"Do", "re", "mi"})) << log.toStdString();
    const std::vector<std::string> marks = MeasureMarks(file, 0, 0);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), "dyn5"), 1) << log.toStdString();
    EXPECT_EQ(std::count(marks.begin(), marks.end(), "slu[3"), 1) << log.toStdString();
    EXPECT_EQ(std::count(marks.begin(), marks.end(), "slu]3"), 1) << log.toStdString();
    // The copy carries the same marks, and the source keeps its own.
    std::vector<std::string> pasted = MeasureMarks(file, 0, 2);
    std::vector<std::string> source = marks;
    std::sort(pasted.begin(), pasted.end());
    std::sort(source.begin(), source.end());
    EXPECT_EQ(pasted, source) << log.toStdString();
    EXPECT_TRUE(MeasureMarks(file, 0, 1).empty()) << log.toStdString();
}

}  // namespace
