// What the MIDI views paint: the overview's geometry, cells of columns of several measures, tied notes, marked
// outlines, the ruler and grid past the end, the repeat sign and a view without a part.

#include <array>

#include <gtest/gtest.h>

#include "MidiViewFixture.h"
#include "tests/midi/MidiFixture.h"

namespace {

using midiviewtest::CViewDocument;
using midiviewtest::MakeView;
using midiviewtest::Picture;

const QSize kClient(800, 400);
constexpr int kLeft = 50;
constexpr int kTop = 20;

QRgb At(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

// A model built in memory: one part with the master track and `tracks` tracks over `systems` 4/4 systems.
struct CBuiltDocument : miditest::CMidiDoc {
    CBuiltDocument(int tracks, int systems) { part = MakePart(tracks, systems); }
    CMidiMeasure* M(int track, int system) const { return part->GetTrack(track)->GetMeasureByIndex(system); }
    CMidiPart* part;
};

std::unique_ptr<CMidiOverView> ShowBuilt(CBuiltDocument& doc)
{
    auto view = std::make_unique<CMidiOverView>(&doc.document);
    view->resize(kClient);
    view->show();
    view->OnInitialUpdate();
    return view;
}

TEST(MidiOverViewPaint, MeasuresAre120PixelsAndRows64AtTheStartScales)
{
    testsupport::SmallMidiFile file = midiviewtest::TwoTrackFile();
    file.AddNote(0, 60, 0, 480);
    file.AddNote(1, 40, 480, 480);
    CViewDocument doc(file, "geometry");
    ASSERT_TRUE(doc.loaded);
    auto view = MakeView(doc, kClient);
    ASSERT_EQ(view->FirstRow(), 1);
    const auto& cells = view->GetRowCells(1);
    ASSERT_GE(cells.size(), 2u);
    const QRect first = view->ToClientRect(cells.front().GetRect());
    EXPECT_EQ(first, QRect(QPoint(kLeft, kTop), QPoint(kLeft + 120, kTop + 64)));
    const QRect below = view->ToClientRect(view->GetRowCells(2).front().GetRect());
    EXPECT_EQ(below.top(), kTop + 64);
    EXPECT_EQ(below.bottom() - below.top(), 64);
}

TEST(MidiOverViewPaint, BarsStandAtTheirTicksWithAPixelLeftFreeAtTheirEnd)
{
    testsupport::SmallMidiFile file = midiviewtest::TwoTrackFile();
    for (int i = 0; i < 8; ++i)
        file.AddNote(0, 60 + i, i * 60, 60);
    file.AddNote(1, 36, 0, 480);
    CViewDocument doc(file, "bars");
    ASSERT_TRUE(doc.loaded);
    auto view = MakeView(doc, kClient);
    const QImage image = Picture(*view, kClient);
    const std::vector<CMidiRect*> bars = midiviewtest::NoteBars(view->GetRowCells(1).front());
    ASSERT_EQ(bars.size(), 8u);
    const QColor fill = bars.front()->GetFillColor();
    for (int i = 0; i < 8; ++i) {
        const CMidiRect& item = *bars[static_cast<std::size_t>(i)];
        EXPECT_EQ(item.GetRect().left, i * 60);
        const QRect bar = view->ToClientRect(item.GetRect());
        EXPECT_EQ(bar.left(), kLeft + i * 15) << i;
        const int y = (bar.top() + bar.bottom()) / 2;
        EXPECT_EQ(At(image, bar.left() + 1, y), fill.rgb() & 0xFFFFFF) << i;
        EXPECT_EQ(At(image, bar.left() + 13, y), fill.rgb() & 0xFFFFFF) << i;
        // The last pixel of each bar stays free: neighbouring notes read as two.
        EXPECT_NE(At(image, bar.left() + 14, y), fill.rgb() & 0xFFFFFF) << i;
    }
}

TEST(MidiOverViewPaint, AColumnOfThreeMeasuresGivesThreeCellsWithTheirOwnEvents)
{
    CBuiltDocument doc(1, 1);
    CMidiSystem* system = doc.part->GetSystem(0);
    system->SetMeasureCount(3);
    doc.part->GetFirstSystem()->UpdateStartTicks();
    doc.AddNote(doc.M(1, 0), 0, 100, 60);
    doc.AddNote(doc.M(1, 0), 500, 100, 62);
    doc.AddNote(doc.M(1, 0), 1000, 100, 64);
    auto view = ShowBuilt(doc);
    const auto& cells = view->GetRowCells(1);
    ASSERT_EQ(cells.size(), 3u);
    const std::array<int, 3> offsets = {0, 20, 40};
    int index = 0;
    for (const CMidiMeasureRect& cell : cells) {
        EXPECT_EQ(cell.GetRect().left, index * 480);
        ASSERT_EQ(cell.GetItems().size(), 1u) << index;
        EXPECT_EQ(cell.GetItems().front()->GetEvent()->GetKey(), 60 + 2 * index);
        // Within its own cell: 0, 500 - 480, 1000 - 960.
        EXPECT_EQ(cell.GetItems().front()->GetRect().left, offsets[static_cast<std::size_t>(index)]);
        ++index;
    }
}

TEST(MidiOverViewPaint, ATiedNoteIsTwoBarsAndOneOutlineWhenMarked)
{
    // A note over the barline is read as two tied pieces.
    testsupport::SmallMidiFile file = midiviewtest::TwoTrackFile();
    file.AddNote(0, 60, 400, 160);
    file.AddNote(1, 36, 0, 960);
    CViewDocument doc(file, "tied");
    ASSERT_TRUE(doc.loaded);
    CMidiTrack* track = doc.Part()->GetTrack(1);
    for (int m = 0; m < track->GetMeasureCount(); ++m)
        for (CMidiTrackEvent* event : track->GetMeasureByIndex(m)->GetEvents())
            if (event->GetStatusKind() == CMidiTrackEvent::kNoteOn)
                event->Mark();
    auto view = MakeView(doc, kClient);
    const auto& cells = view->GetRowCells(1);
    ASSERT_GE(cells.size(), 2u);
    ASSERT_EQ(midiviewtest::NoteBars(cells.front()).size(), 1u);
    ASSERT_EQ(midiviewtest::NoteBars(*std::next(cells.begin())).size(), 1u);
    CMidiRect* left = midiviewtest::NoteBars(cells.front()).front();
    CMidiRect* right = midiviewtest::NoteBars(*std::next(cells.begin())).front();
    EXPECT_EQ(left->GetNextPiece(), right);
    EXPECT_EQ(right->GetPreviousPiece(), left);
    EXPECT_EQ(left->GetBounds(), right->GetBounds());
    EXPECT_EQ(left->GetBounds().left, 400);
    EXPECT_EQ(left->GetBounds().right, 560);

    const QImage image = Picture(*view, kClient);
    const QRect a = view->ToClientRect(left->GetRect().Moved(0, cells.front().GetRect().top));
    const QRect b = view->ToClientRect(right->GetRect().Moved(480, cells.front().GetRect().top));
    const int y = (a.top() + a.bottom()) / 2;
    const QRgb outline = qRgb(255, 0, 0) & 0xFFFFFF;
    const QRgb fill = left->GetFillColor().rgb() & 0xFFFFFF;
    ASSERT_NE(fill, outline);
    // The first piece runs to its cell's edge (no gap, no right edge); the last keeps its gap and closes the
    // outline.
    EXPECT_EQ(a.right(), kLeft + 120);
    EXPECT_EQ(At(image, a.left() + 1, y), outline);
    EXPECT_EQ(At(image, a.left() + 5, a.top() + 1), outline);
    EXPECT_EQ(At(image, a.left() + 5, y), fill);
    EXPECT_EQ(At(image, a.right() - 1, y), fill);
    EXPECT_EQ(At(image, b.left() + 1, y), fill);
    EXPECT_EQ(At(image, b.right() - 2, y), outline);
    EXPECT_NE(At(image, b.right(), y), outline);
    EXPECT_NE(At(image, b.right(), y), fill);
    // Hovering one piece lights the whole note.
    left->SetHighlight(true);
    EXPECT_EQ(right->GetHighlightCount(), 1);
    right->SetHighlight(false);
    right->SetHighlight(false);
    EXPECT_EQ(left->GetHighlightCount(), 0);
}

TEST(MidiOverViewPaint, RulerAndGridGoOnPastTheEndOfThePart)
{
    CBuiltDocument doc(1, 1);
    doc.AddNote(doc.M(1, 0), 0, 100, 60);
    auto view = ShowBuilt(doc);
    const QImage image = Picture(*view, kClient);
    const QRgb measureLine = qRgb(160, 0, 0) & 0xFFFFFF;
    const QRgb beatLine = qRgb(128, 128, 224) & 0xFFFFFF;
    const int width = view->ClientSize().width();
    // The part is one measure (120 pixels); lines go on every 120 pixels to the window's right edge, with the
    // beats between, and the ruler numbers each of them.
    for (int x = kLeft + 120; x < width; x += 120) {
        EXPECT_EQ(At(image, x, kTop + 30), measureLine) << x;
        EXPECT_EQ(At(image, x - 30, kTop + 30), beatLine) << x;
        // The ruler cell to the left of the line holds its number: some dark pixels.
        bool dark = false;
        for (int px = x - 115; px < x - 5 && !dark; ++px)
            for (int py = 3; py < kTop - 3 && !dark; ++py)
                dark = qGray(image.pixel(px, py)) < 100;
        EXPECT_TRUE(dark) << x;
    }
}

TEST(MidiOverViewPaint, ARepeatedMeasureShowsTheRepeatSignInsteadOfItsNotes)
{
    CBuiltDocument doc(1, 2);
    doc.AddNote(doc.M(1, 0), 0, 400, 60);
    doc.AddNote(doc.M(1, 1), 0, 400, 60);
    doc.M(1, 1)->SetRepeatLast(true);
    auto view = ShowBuilt(doc);
    const QImage image = Picture(*view, kClient);
    const QRect cell = view->ToClientRect(std::next(view->GetRowCells(1).begin())->GetRect());
    int dark = 0;
    for (int x = cell.left() + 2; x < cell.right() - 2; ++x)
        for (int y = cell.top() + 2; y < cell.bottom() - 2; ++y)
            dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 10);
    // Nothing stands where the note's bar would be: the sign is in the middle, the bar would start at the left.
    const QRect bar = view->ToClientRect(view->GetRowCells(1).front().GetItems().front()->GetRect());
    EXPECT_EQ(At(image, cell.left() + 3, (bar.top() + bar.bottom()) / 2), qRgb(255, 255, 255) & 0xFFFFFF);
}

TEST(MidiOverViewPaint, WithoutAPartOnlyMarginsAndFrames)
{
    CParlivento4Doc empty;
    CMidiOverView view(&empty);
    view.resize(kClient);
    const QImage image = Picture(view, kClient);
    EXPECT_EQ(At(image, 10, 100), qRgb(255, 255, 255) & 0xFFFFFF);      // header column
    EXPECT_EQ(At(image, 300, 10), qRgb(255, 255, 255) & 0xFFFFFF);      // ruler
    EXPECT_EQ(qGray(image.pixel(kLeft, 10)), 0);                        // the corner's frame
    EXPECT_EQ(qGray(image.pixel(300, kTop)), 0);                        // the ruler's frame
    EXPECT_EQ(At(image, 300, 200), qRgb(255, 255, 255) & 0xFFFFFF);     // no content, no grid
    EXPECT_TRUE(view.GetRowCells(0).empty());
}

TEST(MidiOverViewPaint, DrawingEndsForMeasuresAndBeatsOfNoPixels)
{
    CBuiltDocument doc(1, 2);
    doc.AddNote(doc.M(1, 0), 0, 100, 60);
    auto view = ShowBuilt(doc);
    // The smallest scale makes a beat less than a pixel wide and the measures a few pixels: painting ends.
    view->SetScales(CMidiViewBase::kMinXScale, CMidiViewBase::kMinYScale);
    const QImage image = Picture(*view, kClient);
    EXPECT_EQ(image.size(), kClient);
}

}  // namespace
