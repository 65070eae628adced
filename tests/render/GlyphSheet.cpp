// Writes one picture of every glyph id of the music font on staves of three sizes, for a person to look at (it
// asserts nothing): each glyph stands with its SMuFL origin on the middle line, its id below it; a last staff of
// each size shows notes, rests, clefs and signatures placed by the positioned drawers. The picture
// goes to the path given as the only argument, or to "glyph-sheet.png" in the build's test output folder.
#include <cstdio>
#include <filesystem>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "render/GlyphTable.h"
#include "render/QPainterDevice.h"
#include "render/ScorePainter.h"

namespace {

constexpr int kGlyphsPerStaff = 24;
constexpr int kStaffWidth = 60000;  // page units at zoom 4: 2400 pixels
constexpr double kZoom = 4.0;
constexpr int kLineSpacings[] = {450, 630, 900};  // page units: 18, 25 and 36 pixels

// A bar of music through the positioned drawers on the current staff.
void DrawPhrase(CScorePainter& painter)
{
    const int d = painter.GetStaffSpacing() * 100 / 4;  // one staff space in page units
    painter.DrawClef(1, 200, 32770, false);
    const std::int32_t sharps[] = {32776, 32773};
    painter.DrawKeySignature(4 * d, 0x80, 0, nullptr, 2, sharps);
    painter.DrawTimeSignature(8 * d, 3, 4);
    struct TNote {
        int code;
        std::int32_t step;
        std::int32_t stem;  // stem word: up positive
    } notes[] = {{4, 32768, 0x700}, {3, 32774, -0x700}, {5, 32770, 0x700}, {6, 32777, -0x700},
                 {2, 32772, 0},     {4, 32762, 0x700},  {7, 32780, -0x800}};
    int x = 11 * d;
    for (const TNote& note : notes) {
        painter.DrawLedgerLines(x, note.step, note.step, note.step, note.step, note.code < 3 ? 2 : 0);
        painter.DrawNoteHead(x, note.code, note.step, false, 0);
        if (note.code > 2)
            painter.DrawStem(note.stem > 0 ? x + 9 * d / 8 : x, note.code, note.step, note.step, note.stem, false,
                             0);
        x += 4 * d;
    }
    painter.DrawAccidental(x, 32771, 0x20);
    painter.DrawNoteHead(x, 4, 32771, false, 0);
    painter.DrawStem(x + 9 * d / 8, 4, 32771, 32771, 0x700, false, 0);
    const std::int32_t dots[] = {32772};
    painter.DrawDurationDots(x + 2 * d, 1, 1, dots);
    TArticulations staccato{};
    staccato[0] = 1;
    painter.DrawArticulations(x + 9 * d / 16, 32778 | 0x80000, 32769 | 0x80000, staccato, 0);
    x += 4 * d;
    for (int code : {2, 3, 4, 5, 6, 7}) {
        painter.DrawRest(x, code, 32772);
        x += 3 * d;
    }
    painter.SaveOrigin();
    painter.SetOrigin(painter.GetOrigin() + x);
    painter.DrawBarline(6, false, false);
    painter.RestoreOrigin();
    painter.DrawClef(7, x + 3 * d, 32770, false);
    painter.DrawClef(8, x + 8 * d, 32774, false);
    painter.DrawClef(4, x + 13 * d, 32772, false);
    // A chord with an arpeggio before it.
    const int chordX = x + 18 * d;
    for (std::int32_t step : {32768, 32770, 32772, 32775})
        painter.DrawNoteHead(chordX, 4, step, false, 0);
    painter.DrawStem(chordX + 9 * d / 8, 4, 32768, 32775, 0x700, false, 0);
    painter.SetDC(painter.GetDevice(), painter.GetStaffSpacing());
    painter.DrawArpeggioGlyphs(painter.DeviceX(chordX) - painter.GetStaffSpacing() / 4, painter.StaffStepToY(32776),
                               painter.StaffStepToY(32767), true);
}

}  // namespace

int main(int argc, char** argv)
{
    // One optional argument: the picture to write (a PNG file).
    if (argc > 2 || (argc == 2 && (argv[1][0] == '-' || argv[1][0] == '\0'))) {
        std::fprintf(stderr, "usage: %s [PICTURE.png]\n  default: %s/glyph-sheet.png\n", argv[0],
                     PARLIVENTO_TEST_OUTPUT_DIR);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!CMusicFont::Instance().IsLoaded()) {
        std::fprintf(stderr, "%s\n", CMusicFont::Instance().GetError().toUtf8().constData());
        return 1;
    }
    const std::string path = argc > 1 ? argv[1] : std::string(PARLIVENTO_TEST_OUTPUT_DIR) + "/glyph-sheet.png";

    // Lay out one page holding six staves per size, one staff per 24 glyph ids.
    CScorePainter painter;
    painter.SetZoom(kZoom);
    painter.ResetLayout(4);
    const int glyphStaves = CMusicFont::kGlyphCount / kGlyphsPerStaff;
    const int staffCount = glyphStaves + 1;
    int height = 1000;
    for (int spacing : kLineSpacings)
        height += staffCount * (8 * spacing + 4 * spacing + 1200);
    painter.AddPage(nullptr, kStaffWidth + 2000, height, 1000, 600, 1000, 600, 0, 0, false);
    std::vector<char> keys(3 * staffCount);
    int key = 0;
    for (int spacing : kLineSpacings)
        for (int staff = 0; staff < staffCount; ++staff, ++key)
            painter.AddStaff(key, reinterpret_cast<const CPageStaff*>(&keys[key]), 0, 4 * spacing + 600, 5,
                             spacing, 4 * spacing + 600, 1, false, false, true, true, false, {});

    QImage image(painter.Scale(painter.GetCanvasWidth()), painter.Scale(painter.GetCanvasHeight()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter qp(&image);
    CQPainterDevice device(qp);
    painter.BeginPaint(&device, false);
    painter.PushColour(0x08, -1, 0);
    for (key = 0; key < static_cast<int>(keys.size()); ++key) {
        const auto* staffKey = reinterpret_cast<const CPageStaff*>(&keys[key]);
        painter.SelectStaff(staffKey);
        painter.LoadStaffOrigin();
        painter.DrawMeasureStaff(kStaffWidth, false, false, false, false);
        if (key % staffCount == glyphStaves) {
            DrawPhrase(painter);
            continue;
        }
        const int s = painter.GetStaffSpacing();
        painter.SetDC(&device, s);
        const int middle = painter.StaffStepToY(32772);
        const int firstId = (key % staffCount) * kGlyphsPerStaff;
        for (int n = 0; n < kGlyphsPerStaff; ++n) {
            const int id = firstId + n;
            const int x = painter.DeviceX(400 + n * (kStaffWidth - 400) / kGlyphsPerStaff);
            const double dy = CMusicFont::GetEntry(id)->dy;
            painter.DrawGlyph(id, x, middle - static_cast<int>(dy * s), CScorePainter::kAlignBaseline);
            painter.DrawTextLeft(x, painter.StaffStepToY(32760), 3, QString::number(id));
        }
    }
    painter.PopAll(1);
    painter.EndPaint();
    qp.end();

    std::error_code error;
    if (const std::filesystem::path folder = std::filesystem::path(path).parent_path(); !folder.empty())
        std::filesystem::create_directories(folder, error);
    if (error || !image.save(QString::fromStdString(path))) {
        std::fprintf(stderr, "The picture could not be written: %s\n", path.c_str());
        return 1;
    }
    std::printf("%s\n", path.c_str());
    return 0;
}
