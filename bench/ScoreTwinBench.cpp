// Figures for the score's MIDI twin: building the twin of a generated score of 8 staves and 800 columns (about
// 100 pages) with notes, chords, rests, lyrics, dynamics and tempo marks in every measure, and saving the twin
// as a standard MIDI file; building the twin of a note tied through thousands of measures; appending thousands of
// columns with undo to a part with its twin.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include <QGuiApplication>

#include "bench/BenchMain.h"
#include "midi/Midi.h"
#include "midi/MidiFileWriter.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SpanningSegmentHold.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/support/BenchmarkSize.h"
#include "tests/support/ScoreGenerator.h"
#include "undo/OperationTransaction.h"

namespace {

// The generated score of a document, made once for every run.
CParlivento4Doc& GeneratedDocument()
{
    static CParlivento4Doc* document = [] {
        auto* made = new CParlivento4Doc;
        made->SetScore(std::make_unique<CScore>());
        testsupport::ScoreGeneratorOptions options;
        options.columns = testsupport::BenchmarkSize(options.columns, 8);
        testsupport::GenerateScore(*made->GetScore(), options);
        return made;
    }();
    return *document;
}

void BM_BuildTwin(benchmark::State& state)
{
    CParlivento4Doc& document = GeneratedDocument();
    for (auto _ : state) {
        document.SetMidi(std::make_unique<CMidi>());
        document.GetMidi()->AttachScore(document.GetScore());
        if (document.GetMidi()->GetPartCount() == 0 || document.GetMidi()->GetEndTicks() <= 0) {
            state.SkipWithError("the twin was not built");
            return;
        }
    }
    state.counters["end_ticks"] = static_cast<double>(document.GetMidi()->GetEndTicks());
}
BENCHMARK(BM_BuildTwin)->Unit(benchmark::kMillisecond);

void BM_SaveTwinAsMidiFile(benchmark::State& state)
{
    CParlivento4Doc& document = GeneratedDocument();
    if (!document.GetMidi() || !document.GetMidi()->GetScore()) {
        document.SetMidi(std::make_unique<CMidi>());
        document.GetMidi()->AttachScore(document.GetScore());
    }
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "parlivento-score-twin-bench.mid";
    std::size_t bytes = 0;
    for (auto _ : state) {
        CMidiFileWriter writer(document.GetMidi());
        if (!writer.Write(false, path.string()))
            state.SkipWithError("the MIDI file was not written");
        bytes = static_cast<std::size_t>(writer.GetSize());
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveTwinAsMidiFile)->Unit(benchmark::kMillisecond);

// A score of one staff whose every measure holds one whole note tied into the next: building its twin grows one
// tie chain a piece a measure, each piece joining in constant time, so the time per measure stays level from
// 1,000 to 16,000 measures.
void BM_BuildTwinOfLongTieChain(benchmark::State& state)
{
    // Eight measures a size in the test build's smallest run.
    const int columns = testsupport::BenchmarkSize(static_cast<int>(state.range(0)), 8);
    CParlivento4Doc document;
    document.SetScore(std::make_unique<CScore>());
    CScore& score = *document.GetScore();
    const auto newId = [&score] { return score.GetIdCounter().fetch_add(1) + 1; };
    std::vector<CNoteChunk*> notes;
    testsupport::ScoreGeneratorOptions options;
    options.staves = 1;
    options.columns = columns;
    options.eventsPerMeasure = 0;
    options.extras.push_back([&](const testsupport::GeneratedMeasure& cell) {
        auto* event = new CVerticalEventChunk(newId());
        event->SetPosition(2000);
        cell.measure.AddChunk(event);
        auto* stem = new CStemChunk(newId(), 2, 0);  // a whole note
        event->AddVoiceChunk(stem, 0);
        CNoteChunk* note = stem->AddNote(newId(), 0x80000 | 32772);  // on the second line
        cell.measure.UpdateVerticalEvents();
        notes.push_back(note);
    });
    testsupport::GenerateScore(score, options);
    {
        CSpanningSegmentHold hold(*score.GetPart(0)->GetSystemManager());  // the ties' segments are laid out once
        COperationTransaction ties(&document, nullptr, &score.GetIdCounter());
        ties.SetExplicitScore(&score);
        ties.Begin(0);
        for (std::size_t k = 0; k + 1 < notes.size(); ++k)
            notes[k]->CreateTieWithUndo(ties, notes[k + 1], false, true);
        ties.End();
    }
    for (auto _ : state) {
        document.SetMidi(std::make_unique<CMidi>());
        document.GetMidi()->AttachScore(&score);
        if (document.GetMidi()->GetMeasureCount() < columns) {
            state.SkipWithError("the twin was not built with a measure for every column");
            return;
        }
    }
    state.counters["s_per_measure"] =
        benchmark::Counter(columns, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildTwinOfLongTieChain)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// Appending `columns` columns at the end of a part of two staves with its twin, in one undoable step (as the
// conversion of a MIDI file does): each column checks that its id is free in the score and in the twin, in
// constant time, so the time per column stays level from 1,000 to 16,000 columns.
void BM_AppendColumnsWithUndo(benchmark::State& state)
{
    // Eight columns a size in the test build's smallest run.
    const int columns = testsupport::BenchmarkSize(static_cast<int>(state.range(0)), 8);
    for (auto _ : state) {
        CParlivento4Doc document;
        document.SetScore(std::make_unique<CScore>());
        document.CreateTransaction();
        testsupport::ScoreGeneratorOptions options;
        options.staves = 2;
        options.columns = 1;
        testsupport::GenerateScore(*document.GetScore(), options);
        document.SetMidi(std::make_unique<CMidi>());
        document.GetMidi()->AttachScore(document.GetScore());
        CSystemManager& grid = *document.GetScore()->GetPart(0)->GetSystemManager();
        COperationTransaction& transaction = *document.GetTransaction();
        transaction.Begin(0);
        for (int k = 0; k < columns; ++k) {
            if (!grid.InsertSystemWithUndo(transaction, grid.GetSystemCount(), false)) {
                state.SkipWithError("a column was not inserted");
                break;
            }
        }
        transaction.End();
    }
    state.counters["s_per_column"] =
        benchmark::Counter(columns, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppendColumnsWithUndo)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Text styles and lyrics measure their fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
