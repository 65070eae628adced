// Copy and paste in the real program: Select (key O), a band dragged over the notes of measure 1, Ctrl+C, Ctrl+V and
// a click in the empty measure 3 at the place of measure 1's first note, Ctrl+S; then Ctrl+Z and Save As. The
// saved files read back hold the copied notes in measure 3, and after the undo an empty measure 3.

#include <filesystem>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VeBaseChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/score/ScoreFixture.h"

namespace {

namespace fs = std::filesystem;
constexpr int kClipboardTimeoutMs = 120000;
constexpr std::int64_t kMeasureWidth = 32768;

using Heads = std::vector<std::pair<std::int32_t, std::int32_t>>;

// (event position, head word) of the quarter notes of the measure.
Heads HeadsOf(const CMeasure& measure)
{
    Heads heads;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
        if (!event)
            continue;
        for (int v = 0; v < CVerticalEventChunk::kVoiceSlots; ++v)
            if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(v)))
                for (int n = 0; n < stem->GetNoteCount(); ++n)
                    heads.emplace_back(event->GetPosition(), stem->GetNote(n)->GetPosition());
    }
    return heads;
}

// How many measure positions one pixel of the view spans in measure `column`, at the editor's zoom (percent).
double PositionsPerPixel(const fs::path& path, int column, double zoom)
{
    std::unique_ptr<CParlivento4Doc> document = e2e::ReadSavedScore(path);
    if (!document || zoom <= 0)
        return 0;
    document->GetScore()->Repaginate();
    const CMeasure* measure = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0)->GetMeasure(column);
    const std::int32_t usable = measure ? measure->GetUsableWidth() : 0;
    return usable > 0 ? kMeasureWidth * 100.0 / (usable * zoom) : 0;
}

Heads SavedHeads(const fs::path& path, int column)
{
    std::unique_ptr<CParlivento4Doc> document = e2e::ReadSavedScore(path);
    if (!document) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    const CMeasure* measure = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0)->GetMeasure(column);
    if (!measure) {
        ADD_FAILURE() << "no measure " << column << " in " << path;
        return {};
    }
    return HeadsOf(*measure);
}

TEST(ClipboardProgram, CopiesABandOfNotesPastesThemIntoAnotherMeasureAndUndoes)
{
    e2e::ProgramHome home("clipboard");
    const fs::path edited = home.Folder() / "edited.enf";
    const fs::path undone = home.Folder() / "undone.enf";
    const Heads original{{3000, kStaffPartOwn | 32770}, {11000, kStaffPartOwn | 32774}, {19000, kStaffPartOwn | 32772}};
    {
        CScore score;
        score.SetTitle("Clipboard");
        CPart* part = scoretest::AddGridPart(score, 2, 6);
        CMeasure* measure = part->GetSystemManager()->GetStaff(0)->GetMeasure(0);
        auto next = [&score] { return score.GetIdCounter().fetch_add(1) + 1; };
        for (const auto& [position, word] : original) {
            auto* event = new CVerticalEventChunk(next());
            event->SetPosition(position);
            measure->AddChunk(event);
            auto* stem = new CStemChunk(next(), 4, 0);
            event->AddVoiceChunk(stem, 0);
            stem->AddNote(next(), word);
        }
        measure->UpdateVerticalEvents();
        ASSERT_TRUE(score.SaveEnfFile(edited.string()));
    }
    ASSERT_EQ(SavedHeads(edited, 0), original);
    ASSERT_TRUE(SavedHeads(edited, 2).empty());

    // The band runs from above the staff before the first note to below it after the last; the paste click is on
    // the middle line of measure 3 at the first note's place.
    const QString steps = QStringLiteral(
        "keys=O;drag=left:1,1,1500,32786:1,1,24000,32756;keys=Ctrl+C;keys=Ctrl+V;"
        "click=left:1,3,3000,32772;"
        "keys=Ctrl+S;keys=Ctrl+Z;menu=57604;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log, kClipboardTimeoutMs,
                                    QString::fromStdString("file=" + undone.string() + "=0")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dragged left")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: clicked left")) << log.toStdString();

    // Measure 3 holds measure 1's notes at the same places and pitches, the places to the pixel the click could
    // hit (the view point and the page point it stands for are each truncated once).
    const QRegularExpression clicked(QStringLiteral("driver: clicked left at -?\\d+,-?\\d+ zoom=(\\S+)"));
    const QRegularExpressionMatch match = clicked.match(log);
    ASSERT_TRUE(match.hasMatch()) << log.toStdString();
    const double pixel = PositionsPerPixel(edited, 2, match.captured(1).toDouble());
    ASSERT_GT(pixel, 0);
    const Heads pasted = SavedHeads(edited, 2);
    ASSERT_EQ(pasted.size(), original.size()) << log.toStdString();
    const std::int32_t shift = pasted[0].first - original[0].first;
    EXPECT_LE(std::abs(shift), 2 * pixel + 1) << "one pixel is " << pixel << " positions";
    for (std::size_t n = 0; n < original.size(); ++n) {
        EXPECT_EQ(pasted[n].first, original[n].first + shift) << n;
        EXPECT_EQ(pasted[n].second, original[n].second) << n;
    }
    EXPECT_EQ(SavedHeads(edited, 0), original) << "the copied notes stay";

    ASSERT_TRUE(fs::exists(undone)) << log.toStdString();
    EXPECT_TRUE(SavedHeads(undone, 2).empty());
    EXPECT_EQ(SavedHeads(undone, 0), original);
}

} // namespace
