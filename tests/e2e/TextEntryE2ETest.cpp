// Typing on the score in the real program: lyrics syllable by syllable from Edit > Lyric, saved, one syllable
// undone and saved as another file; a syllable still open when its window closes; a text block from Edit > Text
// saved by Ctrl+S while it is still being typed.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/EnfStream.h"
#include "notation/TextChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/support/QuarterScore.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTextEntryTimeoutMs = 90000;

using Entries = std::vector<std::pair<std::string, char>>;

// The file read back; null (and a failure) when it cannot be read.
std::unique_ptr<CParlivento4Doc> Read(const fs::path& path)
{
    auto document = std::make_unique<CParlivento4Doc>();
    document->SetScore(std::make_unique<CScore>());
    CEnfReader reader(path.string(), document.get());
    if (!reader.ReadFile() || !document->GetScore()->LoadEnf(document.get(), reader)) {
        ADD_FAILURE() << "cannot read " << path;
        return nullptr;
    }
    return document;
}

const CMeasure* MeasureOf(const CParlivento4Doc& document, int staff, int column)
{
    const CStaff* row = document.GetScore()->GetPart(0)->GetSystemManager()->GetStaff(staff);
    return row ? row->GetMeasure(column) : nullptr;
}

// Lyric line 0 of the first `count` events of the first staff (text and separator; an empty entry as ("", 0)).
Entries FirstLyrics(const fs::path& path, std::size_t count)
{
    Entries entries;
    const std::unique_ptr<CParlivento4Doc> document = Read(path);
    const CMeasure* measure = document ? MeasureOf(*document, 0, 0) : nullptr;
    if (!measure)
        return entries;
    for (const CMeasureChunk* chunk : measure->GetChunks()) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
        if (!event || entries.size() == count)
            continue;
        const CLyricEntry entry = event->GetLyric(0);
        entries.emplace_back(entry.text, entry.empty ? '\0' : entry.separator);
    }
    return entries;
}

TEST(TextEntryProgram, TypesLyricsSavesUndoesOneSyllableAndSavesAs)
{
    e2e::ProgramHome home("lyric-entry");
    const fs::path edited = home.Folder() / "hymn.enf";
    const fs::path undone = home.Folder() / "undone.enf";
    testsupport::WriteQuarterScore(edited, 2);
    ASSERT_EQ(FirstLyrics(edited, 4), Entries(4, {"", '\0'}));

    // Edit > Lyric, a click on the first note of staff 1 (on its head, a little right of its measure position), the
    // syllables typed, Esc, Ctrl+S; Ctrl+Z takes back the last syllable, and Save As (answered with the second
    // file's name) writes the rest.
    const QString steps = QStringLiteral(
        "menu=16530;click=left:1,1,1400,32772;type=Hal-le-lu-jah ;keys=Esc;keys=Ctrl+S;keys=Ctrl+Z;menu=57604");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log, kTextEntryTimeoutMs,
                                    QString::fromStdString("file=" + undone.string() + "=0")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 16530 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: clicked left")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: typed text Hal-le-lu-jah ")) << log.toStdString();

    EXPECT_EQ(FirstLyrics(edited, 4), Entries({{"Hal", '-'}, {"le", '-'}, {"lu", '-'}, {"jah", ' '}}))
        << log.toStdString();
    ASSERT_TRUE(fs::exists(undone)) << log.toStdString();
    EXPECT_EQ(FirstLyrics(undone, 4), Entries({{"Hal", '-'}, {"le", '-'}, {"lu", '-'}, {"", '\0'}}));
}

TEST(TextEntryProgram, ClosingTheWindowWhileTypingKeepsTheSyllable)
{
    e2e::ProgramHome home("lyric-close");
    const fs::path edited = home.Folder() / "kyrie.enf";
    testsupport::WriteQuarterScore(edited, 2);

    // Window > New Window, Edit > Lyric in the new window, syllables typed with the last one still open, and that
    // window closed: what was typed reaches the score, and Ctrl+S in the other window saves it.
    const QString steps = QStringLiteral(
        "command=57648;menu=16530;click=left:1,1,1400,32772;type=Ky-ri-e;command=57602;keys=Ctrl+S");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log, kTextEntryTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: command 57648 enabled=1 done=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: command 57602 enabled=1 done=1")) << log.toStdString();
    EXPECT_EQ(FirstLyrics(edited, 3), Entries({{"Ky", '-'}, {"ri", '-'}, {"e", ' '}})) << log.toStdString();
}

TEST(TextEntryProgram, SavingWhileTypingKeepsTheNewText)
{
    e2e::ProgramHome home("text-entry");
    const fs::path edited = home.Folder() / "tempo.enf";
    const fs::path picture = home.Folder() / "typing.png";
    testsupport::WriteQuarterScore(edited, 2);

    // Edit > Text, a click on the paper above the second measure, the text typed and the view grabbed while the
    // text is open; Ctrl+S saves with the edit still open.
    const QString steps = QStringLiteral("menu=16529;click=left:1,2,8000,32792;type=Allegro;grab=%1;keys=Ctrl+S")
                              .arg(QString::fromStdString(picture.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log, kTextEntryTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 16529 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(fs::exists(picture)) << log.toStdString();

    const std::unique_ptr<CParlivento4Doc> document = Read(edited);
    const CMeasure* measure = document ? MeasureOf(*document, 0, 1) : nullptr;
    ASSERT_NE(measure, nullptr);
    std::vector<std::vector<std::string>> texts;
    for (const CMeasureChunk* chunk : measure->GetChunks())
        if (const auto* text = dynamic_cast<const CTextChunk*>(chunk))
            texts.push_back(text->GetLines().lines);
    EXPECT_EQ(texts, std::vector<std::vector<std::string>>({{"Allegro"}})) << log.toStdString();
}

}  // namespace
