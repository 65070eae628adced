#pragma once

// The generated score of 8 staves and 800 columns (about 100 pages; 8 columns, one page, at the smallest size) that
// the score benchmarks share: made once, in a document of its own that lives to the end of the program.

#include <memory>

#include "midi/Midi.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "tests/support/BenchmarkSize.h"
#include "tests/support/ScoreGenerator.h"

// Fills the document's new score with the generated music.
inline void GenerateBenchmarkScore(CParlivento4Doc& document)
{
    document.SetScore(std::make_unique<CScore>());
    testsupport::ScoreGeneratorOptions options;
    options.columns = testsupport::BenchmarkSize(options.columns, 8);
    testsupport::GenerateScore(*document.GetScore(), options);
}

inline CScore& GeneratedScore()
{
    static CParlivento4Doc* document = [] {
        auto* made = new CParlivento4Doc;
        GenerateBenchmarkScore(*made);
        return made;
    }();
    return *document->GetScore();
}

// A document of its own with a fresh copy of the generated score, its undo history and its MIDI twin: for the
// benchmarks that edit.
inline void MakeGeneratedScoreWithTwin(CParlivento4Doc& document)
{
    document.CreateTransaction();
    GenerateBenchmarkScore(document);
    document.SetMidi(std::make_unique<CMidi>());
    document.GetMidi()->AttachScore(document.GetScore());
}
