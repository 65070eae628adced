// A score exported as NIFF and imported again keeps its music: the measures of every visible staff, their clefs,
// key and time signatures, and every event's voice, value, pitches and ties. Shown for generated scores and for
// the MIDI test files converted into notation.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "exchange/EMF_FIN.h"
#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/convert/MidiToScoreSession.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/exchange/NiffImportFixture.h"
#include "tests/support/ScoreGenerator.h"
#include "tests/support/ScoreMusic.h"
#include "tests/support/TestFolders.h"

namespace {

// The lines of the visible staves' measures only: a hidden staff is not exported (unless every staff is hidden,
// when the page shows them all).
std::vector<std::string> VisibleMusic(const CPart& part)
{
    std::vector<std::string> lines;
    const CSystemManager& grid = *part.GetSystemManager();
    bool anyShown = false;
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        anyShown = anyShown || grid.GetStaff(s)->HasVisibleMeasure();
    for (int k = 0; k < grid.GetSystemCount(); ++k) {
        for (int s = 0; s < grid.GetStaffCount(); ++s) {
            const CMeasure* measure = grid.GetSystem(k)->GetMeasure(s);
            if (measure && (!anyShown || grid.GetStaff(s)->HasVisibleMeasure()))
                lines.push_back(std::to_string(k) + "/" + std::to_string(s) + ": " +
                                testsupport::MeasureMusic(*measure));
        }
    }
    return lines;
}

// Exports the score part as a NIFF file, imports the file into a new score and compares the music line by line;
// the first lines that differ are reported.
void ExpectSameThroughNiff(CScore& score, int partIndex, const std::string& name)
{
    CPart& part = *score.GetPart(partIndex);
    part.LayoutSystems();
    const auto path = testsupport::FreshOutputFolder("niffroundtrip") / (name + ".nif");
    CEMF_FIN exporter;
    ASSERT_EQ(exporter.ExportScorePart(score, partIndex, path.string(), {}), CEMF_FIN::kOk) << exporter.GetLastMessage();
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    niffimport_test::Imported back(bytes, name);
    ASSERT_NE(back.result, 0) << back.message;
    ASSERT_NE(back.part, nullptr);

    const std::vector<std::string> before = VisibleMusic(part);
    const std::vector<std::string> after = VisibleMusic(*back.part);
    EXPECT_EQ(back.Grid().GetSystemCount(), part.GetSystemManager()->GetSystemCount());
    int reported = 0;
    for (std::size_t i = 0; i < std::max(before.size(), after.size()) && reported < 5; ++i) {
        const std::string was = i < before.size() ? before[i] : "(none)";
        const std::string is = i < after.size() ? after[i] : "(none)";
        if (was != is) {
            ADD_FAILURE() << name << " line " << i << "\n exported " << was << "\n imported " << is;
            ++reported;
        }
    }
}

TEST(NiffRoundTrip, GeneratedScoresComeBackMeasureForMeasure)
{
    struct Case {
        int staves;
        int columns;
        int events;
    };
    const Case cases[] = {{1, 12, 4}, {3, 30, 4}, {2, 24, 3}};
    for (const Case& c : cases) {
        CParlivento4Doc document;
        document.SetScore(std::make_unique<CScore>());
        testsupport::ScoreGeneratorOptions options;
        options.staves = c.staves;
        options.columns = c.columns;
        options.eventsPerMeasure = c.events;
        testsupport::GenerateScore(*document.GetScore(), options);
        CScore& score = *document.GetScore();
        ExpectSameThroughNiff(score, score.GetPartCount() - 1,
                              "generated-" + std::to_string(c.staves) + "x" + std::to_string(c.columns));
    }
}

TEST(NiffRoundTrip, ConvertedMidiFilesComeBackMeasureForMeasure)
{
    // Every MIDI test file that reads, converted with the "MIDI To ENF" defaults; the three catalogues of every
    // sound of a synthesizer above 16 kB (thousands of measures) take minutes in the sanitizer build.
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::TestDataFile("midi"))) {
        if (entry.path().extension() == ".mid" && entry.file_size() <= 16 * 1024)
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    int converted = 0;
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        CParlivento4Doc source;
        source.CreateTransaction();
        source.SetMidi(std::make_unique<CMidi>());
        source.GetMidi()->SetDocument(&source);
        CMidiFileReader reader(file.string());
        if (!reader.Read(source.GetMidi()))
            continue;  // the damaged and empty files are the reader's tests

        CParlivento4Doc document;
        document.SetScore(std::make_unique<CScore>());
        CMidiToScoreSession session(*source.GetMidi(), CMidiToScoreOptions());
        ASSERT_TRUE(session.IsReady());
        ASSERT_EQ(session.Run(*document.GetScore(), nullptr), 1);
        CScore& score = *document.GetScore();
        for (int p = 0; p < score.GetPartCount(); ++p)
            ExpectSameThroughNiff(score, p, file.stem().string() + "-" + std::to_string(p));
        ++converted;
    }
    EXPECT_GE(converted, 50);
}

}  // namespace
