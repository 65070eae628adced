// Writes one picture of the painter's words, marks, texts, spanning figures and guitar chords on a few staves,
// for a person to look at (it asserts nothing). The picture goes to the path given as the only argument, or to
// "figure-sheet.png" in the build's test output folder.
#include <cstdio>
#include <filesystem>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "core/textstyles/TextStyles.h"
#include "render/GlyphTable.h"
#include "render/GuitarChordDrawer.h"
#include "render/MarkerPainter.h"
#include "render/QPainterDevice.h"
#include "render/ScorePainter.h"
#include "render/TextStyleFont.h"
#include "render/ThickBezier.h"

namespace {

// Builds a one-page score layout of six staves in memory, paints one group of figures on each
// staff and saves the image as a picture file. The main function selects a staff, loads its origin
// and then calls the drawing function for that staff, so those functions work on whatever staff is
// current. They give x in page units from the staff's origin and most heights as position words.
// Code that draws straight on the device first converts both to pixels through the painter. At
// zoom 5 one pixel is 20 page units, which links the spacing, the staff width and the image size.
constexpr double kZoom = 5.0;
constexpr int kStaffWidth = 56000;  // page units: 2800 pixels
constexpr int kLineSpacing = 500;   // page units: 25 pixels
constexpr int kStaffCount = 6;
constexpr std::int32_t kMiddle = 0x8800400;  // own staff, middle line

// A position word `steps` staff steps above the middle line (below when negative).
std::int32_t Word(int steps)
{
    // One step is 256, so Word(7) is 0x8800B00. Steps below -4 borrow from the higher digits, as
    // in Word(-7), which is 0x87FFD00; the offset must therefore be added and cannot be put in
    // with a bitwise or.
    return kMiddle + steps * 256;
}

// A caption under the staff in the small sans font.
void Caption(CScorePainter& painter, std::int32_t x, const char* text)
{
    // The device and staff spacing are set before DeviceX and PosWordToY are called directly, as
    // these turn the position into pixels for that device.
    painter.SetDC(painter.GetDevice(), painter.GetStaffSpacing());
    painter.DrawTextLeft(painter.DeviceX(x), painter.PosWordToY(Word(-13)), 3, text);
}

void DrawWords(CScorePainter& painter)
{
    int x = 600;
    // Thirteen words, 2000 units apart, run from x 600 to 24600, which leaves the expression text
    // at 30000 clear on the same height.
    for (int number = 3; number <= 15; ++number, x += 2000)
        painter.DrawDynamic(x, Word(-7), number);
    Caption(painter, 600, "dynamics words 3-15");
    x = 600;
    for (int number = 1; number <= 9; ++number, x += 4000)
        painter.DrawTempo(x, Word(7), number);
    painter.DrawExpression(30000, Word(-7), "dolce espressivo");
    painter.DrawTempoFreeText(40000, Word(7), "Vivo assai");
}

void DrawJumpsAndMarks(CScorePainter& painter)
{
    int x = 4000;
    // Odd kinds stand at step 7 and even ones at step 12, so neighbours only 4400 units apart do
    // not run into each other. The last one starts at 52400, still inside the staff width.
    for (int kind = 1; kind <= 12; ++kind, x += 4400)
        painter.DrawJump(x, Word(kind % 2 ? 7 : 12), kind);
    Caption(painter, 600, "jumps 1-12 (10 draws nothing), metronome marks, breath, pedal and rehearsal marks");
    x = 600;
    // The third argument cycles through 2, 0, 1 while the tempo rises from 80 to 150, so the eight
    // marks differ in more than their note value.
    for (int value = 2; value <= 9; ++value, x += 4200)
        painter.DrawMetronomeMark(x, Word(-8), value, value % 3, 60 + value * 10);
    painter.DrawBreath(36000, Word(6));
    painter.DrawPedal(38000, Word(-8), 0);
    painter.DrawPedal(41000, Word(-8), 1);
    // This setting stays on the painter until it is changed, so it must be set before each mark
    // that needs the other form.
    painter.SetRehearsalLetters(true);
    painter.DrawRehearsal(44000, Word(8), 0);
    painter.SetRehearsalLetters(false);
    painter.DrawRehearsal(47000, Word(8), 4);
}

void DrawBeamsAndLines(CScorePainter& painter)
{
    painter.DrawBeamBands(3, 3000, 0, 600, 600, 3600, Word(-2), true, true);
    painter.DrawBeamBands(2, 3000, 600, 4600, 4600, 7600, Word(5), false, false);
    painter.DrawTremoloBands(3, 2400, -300, 8600, 8600, 11000, Word(3), true);
    Caption(painter, 600, "grace beam, beam, tremolo, hairpins, crescendo line in two segments, rit. line, 8va and 8vb");
    painter.DrawHairpin(12000, 12000, 16000, 16000, true, Word(-7), Word(-9));
    painter.DrawHairpin(17000, 17000, 21000, 21000, false, Word(-7), Word(-9));
    // A crescendo line in two segments: each draws the whole line clipped to its own range.
    painter.DrawCrescendoLine(22000, Word(-8), true, 0, true, 22000, 22000, 28000, 33000);
    // The line's start 22000 and end 33000 are the same as in the call before; only the range
    // moves on, to 28500-34000. The line's end falls inside this second range, and the 500 units
    // between the ranges show as a gap.
    painter.DrawCrescendoLine(22000, Word(-8), true, 0, true, 22000, 28500, 34000, 33000);
    painter.DrawTempoChangeLine(22000, Word(8), 9, 0, true, 22000, 22000, 34000, 33000);
    painter.DrawOctaveLine(true, 35000, 35000, 45000, 44000, Word(10), true);
    painter.DrawOctaveLine(true, 46000, 46000, 55000, 54000, Word(-10), false);
}

void DrawLinesAndBrackets(CScorePainter& painter, const CPageStaff* staff)
{
    painter.DrawTrill(true, 600, 600, 8000, 7500, Word(8), 0x20);
    // The two pedal changes must lie between the line's start at 600 and its end at 8500.
    painter.DrawPedalLine(600, 600, 9000, 8500, Word(-8), Word(-6), {2500, 5500});
    Caption(painter, 600, "trill, pedal line with changes, pedal hook, tuplets, glissando, note lines, arpeggio");
    painter.DrawPedalHook(9500, 9500, 13000, 12500, Word(-8), Word(-6));
    // The four brackets take the last argument through 0, 1 and 2, the value 2 once below and once
    // above the staff. The first two slope by one step and the last two are level.
    painter.DrawTupletBracket(14000, Word(-7), 14000, 18000, 17500, Word(-6), "3", 0);
    painter.DrawTupletBracket(19000, Word(7), 19000, 23000, 22500, Word(8), "5", 1);
    painter.DrawTupletBracket(24000, Word(-7), 24000, 28000, 27500, Word(-7), "3", 2);
    painter.DrawTupletBracket(29000, Word(7), 29000, 33000, 32500, Word(7), "6", 2);
    painter.DrawGlissando(34000, Word(-3), 37000, Word(3), 34000, 37000);
    painter.DrawNoteLine(38000, Word(-2), 42000, Word(2), false, -1, 0x08);
    painter.DrawNoteLine(42500, Word(2), 46500, Word(-2), true, -1, 0x08);
    // The same staff is passed for both ends, so the arpeggio stays within one staff, here from
    // step 4 down to step -4.
    painter.DrawArpeggio(48000, staff, Word(4), staff, Word(-4), true);
    painter.DrawArpeggio(50000, staff, Word(3), staff, Word(-3), false);
}

void DrawCurves(CScorePainter& painter)
{
    painter.DrawThickCurve({TCurvePoint{600, Word(5)}, {2000, Word(9)}, {6000, Word(9)}, {7400, Word(5)}}, 600, 7400);
    painter.DrawThickCurve({TCurvePoint{8600, Word(-5)}, {9600, Word(-8)}, {12400, Word(-8)}, {13400, Word(-5)}},
                           8600, 13400);
    // A slur over two segments joins without a seam.
    const std::array<TCurvePoint, 4> slur = {TCurvePoint{15000, Word(4)}, {19000, Word(10)}, {25000, Word(10)},
                                             {29000, Word(4)}};
    // Both calls get the full four points and differ only in their range. The ranges share the
    // edge 22000, which is the curve's midpoint: (15000 + 3 * 19000 + 3 * 25000 + 29000) / 8.
    // Splitting the points instead would change the shape.
    painter.DrawThickCurve(slur, 15000, 22000);
    painter.DrawThickCurve(slur, 22000, 29000);
    Caption(painter, 600, "slur, tie, a slur in two segments, a plain curve of thickness 1, pitch markers, caret and selection");
    if (IPaintDevice* device = painter.GetDevice()) {
        painter.SetDC(device, painter.GetStaffSpacing());
        // This function draws on the device itself and knows no staff, so its points are given in
        // pixels.
        DrawThickBezier(*device,
                        {QPoint(painter.DeviceX(30000), painter.PosWordToY(Word(-4))),
                         QPoint(painter.DeviceX(31000), painter.PosWordToY(Word(-8))),
                         QPoint(painter.DeviceX(33000), painter.PosWordToY(Word(-8))),
                         QPoint(painter.DeviceX(34000), painter.PosWordToY(Word(-4)))},
                        1, true);
    }
}

void DrawMarkers(CScorePainter& painter, const CPageStaff* staff, std::int32_t origin)
{
    // Two pitch markers, in and above the staff.
    CMarkerPainter marker(&painter);
    marker.Init();
    marker.Show(true);
    // These are staff steps, not position words: 32772 is the middle line, so 32770 lies two steps
    // below it and 32784 twelve steps above it.
    for (const auto& [x, step] : {std::pair{36000, 32770}, std::pair{38000, 32784}}) {
        const int y = painter.StaffStepToY(step);
        // The first pair has x in pixels and the second has x in page units. The origin is added
        // because the marker's place is counted from the page, not from the staff.
        marker.MoveTo({painter.Scale(x + origin), y, x + origin, y});
        marker.DrawNew(origin, staff);
        // The staff is selected and its origin loaded again after each marker, so that the next
        // StaffStepToY and the text drawn afterwards refer to this staff whatever the marker
        // drawing left current.
        painter.SelectStaff(staff);
        painter.LoadStaffOrigin();
    }
}

void DrawEditedText(CScorePainter& painter, const CETextStyleMgr& styles)
{
    IPaintDevice* device = painter.GetDevice();
    const TTextLines lines{{"Text block,", "second line"}, 0};
    CTextStyleFont font(*device, lines, styles, kZoom, false);
    const int x = painter.DeviceX(42000);
    const int y = painter.PosWordToY(Word(8));
    painter.PushBrush(0xFFE0C0);
    painter.PushPen(0xFFE0C0, 0, kPenSolid);
    // The selection is painted before the text and the caret, otherwise its filled area would
    // cover the letters. The brush and pen pushed for it are popped again at once.
    font.DrawSelection(*device, x, y, 5, 0, 6, 1);
    painter.PopPen(1);
    painter.PopBrush(1);
    font.DrawLines(x, y);
    font.DrawCaret(x, y, 1, 6);
}

void DrawChordsAndTexts(CScorePainter& painter)
{
    TLogFont font;
    font.faceName = "Arial";
    font.height = -26;
    font.weight = 700;
    TChordDiagram open;  // C major: x 3 2 0 1 0
    // Compared with the fingering above, the low digit is the fret: 0x13 is fret 3 and 0x10 an
    // open string, while 0x20 marks the string that is not played.
    open.strings = {0x20, 0x13, 0x12, 0x10, 0x11, 0x10};
    TChordDiagram barre;  // F on the first fret with a barre, labelled from fret 3
    barre.firstFret = 3;
    barre.strings = {static_cast<std::uint16_t>(0x5081), 0x13, 0x13, 0x12, 0, 0};
    TChordDiagram empty;
    empty.stringsAndFrets = 0;
    int x = 2000;
    // The last value picks what is drawn: 0 name and diagram, 1 diagram only, 2 name only. The
    // fifth entry asks for both but has no string or fret counts.
    for (const auto& [diagram, name, kind] :
         {std::tuple{open, "C", 0}, std::tuple{barre, "Gm", 0}, std::tuple{open, "C", 1}, std::tuple{open, "C7", 2},
          std::tuple{empty, "?", 0}}) {
        CGuitarChordChunkDrawer drawer(diagram, name, font, 0x0000C0);
        drawer.SetUnit(CGuitarChordChunkDrawer::kUnitCentimetre);
        painter.DrawGuitarChord(x, Word(10), 80, drawer, 0x08, kind);
        x += 5000;
    }
    Caption(painter, 600, "guitar chords (name and diagram, barre with label, diagram only, name only, no counts), texts, lyrics");
    const TTextLines block{{"A text block", "in the default style"}, 0};
    painter.DrawTextBlock(27000, Word(9), block);
    painter.DrawLyric(36000, Word(-6), 0, 0, "Ky-");
    // The filler runs from behind one syllable to just before the next at 42000, in the same verse
    // row. The second verse has no following syllable, so its line simply runs to 48000.
    painter.DrawLyricFiller(37500, 41000, Word(-6), 0, 0, "-", false);
    painter.DrawLyric(42000, Word(-6), 0, 0, "ri-");
    painter.DrawLyric(36000, Word(-6), 1, 0, "Glo-");
    painter.DrawLyricFiller(37500, 48000, Word(-6), 1, 0, "_", true);
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt reads this variable when the application object is built, so it must be set first. It
    // lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!CMusicFont::Instance().IsLoaded()) {
        std::fprintf(stderr, "%s\n", CMusicFont::Instance().GetError().toUtf8().constData());
        return 1;
    }
    const std::string path = argc > 1 ? argv[1] : std::string(PARLIVENTO_TEST_OUTPUT_DIR) + "/figure-sheet.png";

    // The painter keeps working with this object through a pointer, so it is declared first and
    // destroyed last.
    CETextStyleMgr styles;
    CScorePainter painter(&styles);
    painter.SetZoom(kZoom);
    painter.ResetLayout(4);
    // Each staff takes four line gaps plus 3600 units above and below, 9200 in all; six staves and
    // the 9000 extra give 64200.
    const int height = 9000 + kStaffCount * (4 * kLineSpacing + 2 * 3600);
    painter.AddPage(nullptr, kStaffWidth + 6000, height, 4000, 6000, 1000, 600, 0, 0, false);
    // Only the address of each byte is used, as a distinct key for a staff. There is no CPageStaff
    // behind it, so it must not be read through, and the vector must not be resized once the
    // staves are added.
    std::vector<char> keys(kStaffCount);
    for (int staff = 0; staff < kStaffCount; ++staff)
        painter.AddStaff(staff, reinterpret_cast<const CPageStaff*>(&keys[staff]), 0, 3600, 5, kLineSpacing, 3600, 1,
                         false, false, true, true, false, {});

    // The canvas size is asked for only after the page and all staves are added, since it follows
    // from them.
    QImage image(painter.Scale(painter.GetCanvasWidth()), painter.Scale(painter.GetCanvasHeight()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter qp(&image);
    qp.setRenderHint(QPainter::Antialiasing);
    CQPainterDevice device(qp);
    painter.BeginPaint(&device, false);
    painter.PushColour(0x08, -1, 0);
    painter.DrawPageTitle(0, "Figure sheet");
    for (int staff = 0; staff < kStaffCount; ++staff) {
        const auto* key = reinterpret_cast<const CPageStaff*>(&keys[staff]);
        painter.SelectStaff(key);
        const std::int32_t origin = painter.LoadStaffOrigin();
        painter.DrawMeasureStaff(kStaffWidth, false, false, false, false);
        painter.DrawStaffName(key, staff % 2 ? "Small" : "Staff", 300, staff % 2 != 0);
        // The staff is selected and its origin loaded again after the name, so the figures start
        // from the staff's own state.
        painter.SelectStaff(key);
        painter.LoadStaffOrigin();
        switch (staff) {
        case 0: DrawWords(painter); break;
        case 1: DrawJumpsAndMarks(painter); break;
        case 2: DrawBeamsAndLines(painter); break;
        case 3: DrawLinesAndBrackets(painter, key); break;
        case 4:
            DrawCurves(painter);
            DrawMarkers(painter, key, origin);
            DrawEditedText(painter, styles);
            break;
        case 5: DrawChordsAndTexts(painter); break;
        default: break;
        }
    }
    painter.PopAll(1);
    painter.EndPaint();
    // Painting on the image must be finished before the image is saved.
    qp.end();

    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (!image.save(QString::fromStdString(path))) {
        std::fprintf(stderr, "The picture could not be written: %s\n", path.c_str());
        return 1;
    }
    std::printf("%s\n", path.c_str());
    return 0;
}
