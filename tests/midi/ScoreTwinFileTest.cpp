// A score saved as a standard MIDI file through its twin, read back by Debian's python3-mido and midicsv.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QProcess>
#include <QStringList>

#include "midi/MidiFileWriter.h"
#include "notation/TempoMarkChunk.h"
#include "tests/midi/ScoreTwinFixture.h"
#include "tests/support/TestFolders.h"

using namespace twintest;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// One line per note-on, tempo and lyric of every track, with its absolute tick.
constexpr const char* kMidoDump = R"(
import sys, mido
f = mido.MidiFile(sys.argv[1])
print('division', f.ticks_per_beat)
for track in f.tracks:
    t = 0
    for m in track:
        t += m.time
        if m.type == 'note_on' and m.velocity > 0:
            print('note', t, m.note, m.velocity)
        elif m.type == 'set_tempo':
            print('tempo', t, round(mido.tempo2bpm(m.tempo)))
        elif m.type == 'lyrics':
            print('lyric', t, repr(m.text))
)";

// Runs a program and answers what it printed; false when it could not run or failed.
bool RunTool(const QString& program, const QStringList& arguments, std::string& output)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    output = process.readAllStandardOutput().toStdString();
    return true;
}

bool HasMido()
{
    std::string ignored;
    return std::filesystem::exists(kPython) && RunTool(kPython, {"-c", "import mido"}, ignored);
}

// A part of one staff and two columns: three notes (the last two tied across the barline), a lyric, a tempo mark
// in the second column and the default tempo.
struct SavedScore {
    SavedScore()
    {
        doc.Score().SetDefaultTempo(4, 0, 100);
        first = doc.AddStem(0, 1000, 4, 4)->GetNote(0);
        first->SetVelocity(90);
        first->GetStem()->GetOwnerEvent()->SetLyric(CLyricEntry("la", ' ', 0), 0);
        doc.AddRest(0, 7000);
        doc.AddRest(0, 13000);
        tied = doc.AddStem(0, 19000, 4, 6)->GetNote(0);
        second = doc.AddAfterRests(1, 0, 4, 6)->GetNote(0);
        auto* tempo = new CTempoMarkChunk(doc.NewId());
        tempo->SetTempo(4, 0, 80, true);
        doc.At(1).AddChunk(tempo);
        doc.Transaction().Begin(44000);
        tied->CreateTieWithUndo(doc.Transaction(), second, false, true);
        doc.Transaction().End();
        doc.Attach();
        path = testsupport::FreshOutputFolder("score-twin-file") / "twin.mid";
        CMidiFileWriter writer(&doc.Midi());
        ok = writer.Write(false, path.string());
    }
    TwinDocument doc{1, 2};
    CNoteChunk* first = nullptr;
    CNoteChunk* tied = nullptr;
    CNoteChunk* second = nullptr;
    std::filesystem::path path;
    bool ok = false;
};

}  // namespace

TEST(ScoreTwinFile, PythonMidoReadsTheNotesTemposAndLyricsOfTheSavedTwin)
{
    if (!HasMido())
        GTEST_SKIP() << "Debian's python3-mido is not installed (scripts/deps.sh installs it)";
    SavedScore saved;
    ASSERT_TRUE(saved.ok);
    std::string dump;
    ASSERT_TRUE(RunTool(kPython, {"-c", kMidoDump, QString::fromStdString(saved.path.string())}, dump));
    const std::string expected = "division 120\n"
                                 "tempo 0 100\n"
                                 "tempo 480 80\n"
                                 "note 0 " + std::to_string(saved.first->GetPitch()) + " 90\n"
                                 "lyric 0 'la '\n"
                                 "note 360 " + std::to_string(saved.tied->GetPitch()) + " 85\n";
    // The tied notes sound once, from beat 4 of the first measure; the notes of one track follow in time order.
    std::istringstream lines(dump);
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line))
        got.push_back(line);
    std::vector<std::string> want;
    std::istringstream wanted(expected);
    while (std::getline(wanted, line))
        want.push_back(line);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << dump;
}

TEST(ScoreTwinFile, MidicsvListsTheSameEvents)
{
    if (!std::filesystem::exists("/usr/bin/midicsv"))
        GTEST_SKIP() << "Debian's midicsv is not installed (scripts/deps.sh installs it)";
    SavedScore saved;
    ASSERT_TRUE(saved.ok);
    std::string csv;
    ASSERT_TRUE(RunTool("/usr/bin/midicsv", {QString::fromStdString(saved.path.string())}, csv));
    int notesOn = 0;
    int tempos = 0;
    int lyrics = 0;
    std::istringstream lines(csv);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // "track, tick, Note_on_c, channel, key, velocity": a velocity of 0 ends a note.
        if (line.find("Note_on_c") != std::string::npos && line.substr(line.rfind(',') + 1) != " 0")
            ++notesOn;
        tempos += line.find("Tempo") != std::string::npos ? 1 : 0;
        lyrics += line.find("Lyric_t") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(notesOn, 2) << csv;
    EXPECT_EQ(tempos, 2) << csv;
    EXPECT_EQ(lyrics, 1) << csv;
    EXPECT_NE(csv.find("Header, 1,"), std::string::npos) << csv;
}
