#include "tools/SymbolSamples.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "image/ImgOps.h"
#include "recognition/symbols/SymbolPictures.h"
#include "render/GlyphTable.h"
#include "tests/support/PageMaker.h"

namespace symboltraining {

namespace {

using testsupport::CPageMaker;
using testsupport::EHeadKind;
using testsupport::TChordSpec;
using testsupport::TSignBox;
using testsupport::TStaveSpec;

constexpr int kDpis[] = {150, 300, 600};

// Glyphs of the music font (SMuFL code points).
constexpr char32_t kSegno = 0xE047, kCoda = 0xE048;
constexpr char32_t kGraceSlashed = 0xE560, kGracePlain = 0xE562;  // stem up, flagged
constexpr double kGraceHeadWidth = 0.78;                          // their heads, in staff spaces
constexpr char32_t kAccidentals[] = {0xE260, 0xE261, 0xE262, 0xE263, 0xE264};  // flat natural sharp x bb
constexpr char32_t kOtherMarks[] = {
    0xE4C0,                                                  // fermata
    0xE520, 0xE522, 0xE52B, 0xE52C, 0xE52D, 0xE52F, 0xE539,  // p f pp mp mf ff sfz
    0xE566, 0xE567, 0xE56C,                                  // trill, turn, mordent
    0xE4CE,                                                  // breath mark
    0xE650, 0xE655,                                          // pedal down and up
};
const char* const kWords[] = {"A", "B", "D", "E", "F", "G", "Fine", "To", "3", "12", "rit.", "Al"};

class CRandom {
public:
    explicit CRandom(std::uint32_t seed) : m_engine(seed) {}
    double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(m_engine); }
    int Int(int a, int b) { return std::uniform_int_distribution<int>(a, b)(m_engine); }
    bool Chance(double p) { return Uniform(0, 1) < p; }
    std::uint32_t Seed() { return m_engine(); }

private:
    std::mt19937 m_engine;
};

// The ink of a drawn page (working polarity: a clear bit is ink).
bool Ink(const ImgBitmap& page, int x, int y)
{
    if (x < 0 || y < 0 || x >= ImgGetWidth(&page) || y >= ImgGetHeight(&page))
        return false;
    return (ImgGetRow(&page, y)[x >> 3] & (0x80 >> (x & 7))) == 0;
}

// The page's rectangle [left, right) x [top, bottom) cut out and inverted, so that 1 is ink.
ImgBitmapPtr Crop(const ImgBitmap& page, int left, int top, int right, int bottom)
{
    left = std::max(0, left);
    top = std::max(0, top);
    ImgBitmapPtr crop(ImgCopyRect(&page, left, top, right - left, bottom - top));
    if (crop)
        ImgInvertInPlace(crop.get());
    return crop;
}

double HeadWidth(const char* name)
{
    const QRectF box = CMusicFont::Instance().GetNamedBox(name);
    return box.isNull() ? 1.18 : box.width();
}

// A page of one stave for a setting.
struct TPageSetting {
    int dpi = 300;
    bool degraded = false;
    double sp = 20;
};

CPageMaker MakeStavePage(const TPageSetting& setting, int scenes, double sceneWidth, CRandom& random)
{
    const double sp = setting.sp;
    const int width = static_cast<int>(std::ceil((scenes + 1) * sceneWidth * sp));
    const int height = static_cast<int>(std::ceil(18 * sp));
    CPageMaker maker(width, height, setting.dpi);
    const double thickness = std::max(1.0, std::round(sp * random.Uniform(0.1, 0.16)));
    maker.AddStave({0.5 * sceneWidth * sp, width - 0.5 * sceneWidth * sp, std::round(8 * sp), sp, thickness, 5});
    if (setting.degraded) {
        testsupport::TPageNoise noise;
        noise.seed = random.Seed();
        noise.flipRate = random.Uniform(0.001, 0.006);
        noise.breaksPerLine = random.Int(0, scenes);
        noise.breakLength = std::max(1, static_cast<int>(sp / 6));
        noise.thicknessJitter = 1;
        maker.SetNoise(noise);
    }
    return maker;
}

// The finder's narrowing of the region left of a stem, on the drawn page: the tallest column of the region is the
// stem; the picture is the stem's longest run with half an open-head width either side, grown down while the rows
// below go on. `gated` answers whether the finder's tests of ink, height and length would pass. False when the
// region holds no ink at all.
bool NarrowGraceRegion(const ImgBitmap& page, int boundsLeft, int boundsTop, int boundsBottom, int y1, int y5,
                       double sp, double openHead, int& left, int& top, int& right, int& bottom, bool& gated)
{
    const int width = ImgGetWidth(&page), height = ImgGetHeight(&page);
    int rl = std::max(0, boundsLeft - static_cast<int>(1.5 * openHead));
    int rr = boundsLeft - 5;
    if (rr <= rl)
        return false;
    int rt = std::min(boundsTop, y1), rb = std::max(boundsBottom, y5);
    rt = std::max(0, rt);
    rb = std::min(height - 1, rb);
    // Ink of the region; the top rises along runs that begin above it while the region stays under 8 spaces.
    long ink = 0;
    for (int x = rl; x < rr; ++x) {
        if (Ink(page, x, rt)) {
            int y = rt;
            while (y > 0 && Ink(page, x, y - 1) && rb - (y - 1) < 8 * sp)
                --y;
            rt = y;
        }
    }
    std::vector<int> projection(static_cast<std::size_t>(rr - rl), 0);
    for (int x = rl; x < rr; ++x)
        for (int y = rt; y <= rb; ++y)
            if (Ink(page, x, y)) {
                ++projection[static_cast<std::size_t>(x - rl)];
                ++ink;
            }
    if (ink == 0)
        return false;
    gated = ink >= openHead * openHead;
    const auto most = std::max_element(projection.begin(), projection.end());
    gated = gated && *most >= 1.6 * sp;
    const int stem = rl + static_cast<int>(most - projection.begin());
    // The stem column's longest run.
    int bestTop = rt, bestLength = 0;
    for (int y = rt; y <= rb;) {
        if (!Ink(page, stem, y)) {
            ++y;
            continue;
        }
        int end = y;
        while (end <= rb && Ink(page, stem, end))
            ++end;
        if (end - y > bestLength) {
            bestLength = end - y;
            bestTop = y;
        }
        y = end;
    }
    const int half = static_cast<int>(openHead / 2);
    left = std::max(0, stem - half);
    right = std::min(width, stem + half + 1);
    top = bestTop;
    bottom = bestTop + bestLength - 1;
    gated = gated && bestLength >= 1.5 * sp && bestLength <= 3.1 * sp;
    // Grown down row by row while the next row continues it: ink in the window that is not only a short piece.
    const int minimumRun = static_cast<int>(0.2 * (right - left));
    while (bottom < height - 1) {
        const int row = bottom + 1;
        int x = left;
        while (x < right && !Ink(page, x, row))
            ++x;
        if (x >= right)
            break;
        int end = x;
        while (end < width && Ink(page, end, row))
            ++end;
        int start = x;
        while (start > 0 && Ink(page, start - 1, row))
            --start;
        int after = end;
        while (after < right && !Ink(page, after, row))
            ++after;
        if (end - start < minimumRun && after >= right)
            break;
        ++bottom;
    }
    gated = gated && bottom - top + 1 <= 3.5 * sp;
    return true;
}

// The ink's box inside a drawn sign's box (widened by a pixel), [left, right) x [top, bottom). Lone pixels (the
// noise of a degraded page) do not count: the block a finder grows follows connected ink.
bool InkBox(const ImgBitmap& page, const TSignBox& box, int& left, int& top, int& right, int& bottom)
{
    const int x0 = std::max(0, static_cast<int>(std::floor(box.left)) - 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(box.top)) - 1);
    const int x1 = std::min(ImgGetWidth(&page), static_cast<int>(std::ceil(box.right)) + 1);
    const int y1 = std::min(ImgGetHeight(&page), static_cast<int>(std::ceil(box.bottom)) + 1);
    left = x1, top = y1, right = x0, bottom = y0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (Ink(page, x, y) && (Ink(page, x - 1, y) || Ink(page, x + 1, y) || Ink(page, x, y - 1) ||
                                    Ink(page, x, y + 1))) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    return right > left && bottom > top;
}

// One scene of the grace-note page: what was drawn and where the finder would look.
struct TGraceScene {
    int label = 0;
    int boundsLeft = 0, boundsTop = 0, boundsBottom = 0;
};

// The ordinary chord a scene is built round: stem up or down at column x, one head at `step`.
TChordSpec MainChord(double x, int step, bool up, CRandom& random)
{
    TChordSpec chord;
    chord.x = x;
    chord.heads = {{step, up, random.Chance(0.8) ? EHeadKind::kFilled : EHeadKind::kOpen, 0}};
    chord.stem = up ? 1 : -1;
    chord.length = random.Uniform(3.0, 3.6);
    return chord;
}

void DrawGracePage(const TPageSetting& setting, int scenes, CRandom& random, std::vector<TSample>& out, int* dropped)
{
    constexpr double kSceneWidth = 9;
    CPageMaker maker = MakeStavePage(setting, scenes, kSceneWidth, random);
    const TStaveSpec stave = maker.Stave(0);
    const double sp = setting.sp;
    const double filled = HeadWidth("noteheadBlack") * sp;
    const double openHead = std::round(HeadWidth("noteheadHalf") * sp);
    const double stemWidth = std::max(1.0, std::round(0.12 * sp));
    std::vector<TGraceScene> drawn;
    for (int k = 0; k < scenes; ++k) {
        const double x = std::round(stave.left + (k + 0.75) * kSceneWidth * sp);
        const int step = random.Int(-2, 10);
        const bool up = random.Chance(0.6);
        TChordSpec main = MainChord(x, step, up, random);
        const double headY = stave.top + step * sp / 2;
        TGraceScene scene;
        scene.label = random.Int(0, 2);
        double boundsLeft = up ? x + stemWidth - filled : x;
        if (scene.label == 0) {
            switch (random.Int(0, 5)) {
            case 0: {  // an accidental before the head
                const char32_t glyph = kAccidentals[random.Int(0, 4)];
                const TSignBox probe = maker.GlyphBox(0, 0, step, glyph);
                maker.AddGlyphFrom(0, boundsLeft - random.Uniform(0.1, 0.4) * sp - (probe.right - probe.left), step,
                                   glyph);
                break;
            }
            case 1: {  // a second: a head on the far side of a stem, the region measured from the stem
                main.heads.push_back({up ? step - 1 : step + 1, !up, EHeadKind::kFilled, 0});
                boundsLeft = x;
                break;
            }
            case 2: {  // the dots of the chord before
                TChordSpec before = MainChord(x - random.Uniform(2.2, 3.2) * sp, random.Int(0, 8), random.Chance(0.5),
                                              random);
                before.heads[0].dots = random.Int(1, 2);
                maker.AddChord(before);
                break;
            }
            case 3: {  // the flag of the chord before
                TChordSpec before = MainChord(x - random.Uniform(1.6, 2.6) * sp, random.Int(2, 10), true, random);
                before.flags = random.Int(1, 3);
                maker.AddChord(before);
                break;
            }
            case 4: {  // the stem of a chord close before
                TChordSpec before =
                    MainChord(boundsLeft - random.Uniform(0.6, 1.5) * openHead, random.Int(0, 8), random.Chance(0.5),
                              random);
                maker.AddChord(before);
                break;
            }
            default:  // bare staff
                break;
            }
        } else if (random.Chance(0.4)) {
            // The music font's own grace notes (flagged, slashed or not), at the stave's size, on the stave: the
            // glyph's origin is the head's left edge and its stem stands at the head's right edge.
            const char32_t glyph = scene.label == 2 ? kGraceSlashed : kGracePlain;
            const int graceStep = std::clamp(step + random.Int(-3, 3), 0, 8);
            const double stemRight = std::round(boundsLeft - 5 - random.Uniform(0.1, 0.5) * openHead);
            maker.AddGlyph(0, stemRight - kGraceHeadWidth * sp, graceStep, glyph);
        } else {
            TChordSpec grace;
            grace.size = random.Uniform(0.55, 0.75);
            // Near the main note (a finder looks between the main chord's ends and the staff lines), on every step
            // of the stave and the ledger lines next to it.
            const int graceStep = std::clamp(step + random.Int(-3, 3), -3, 11);
            grace.heads = {{graceStep, true, EHeadKind::kFilled, 0}};
            grace.stem = 1;
            grace.length = random.Uniform(1.9, 2.6);
            const int flagRoll = random.Int(0, 19);
            grace.flags = flagRoll < 8 ? 0 : flagRoll < 17 ? 1 : 2;
            grace.slash = scene.label == 2;
            const double graceStem = std::max(1.0, std::round(0.12 * sp * grace.size));
            grace.x = std::round(boundsLeft - 5 - random.Uniform(0.1, 0.5) * openHead - graceStem);
            grace.ledgers = true;
            maker.AddChord(grace);
        }
        maker.AddChord(main);
        const double tip = up ? headY - main.length * sp : headY + main.length * sp;
        scene.boundsLeft = static_cast<int>(std::floor(boundsLeft));
        scene.boundsTop = static_cast<int>(std::floor(std::min(tip, headY - sp / 2)));
        scene.boundsBottom = static_cast<int>(std::ceil(std::max(tip, headY + sp / 2)));
        drawn.push_back(scene);
    }
    const testsupport::TDrawnPage page = maker.Draw();
    if (!page.image)
        return;
    const int y1 = static_cast<int>(stave.LineCentre(0)), y5 = static_cast<int>(stave.LineCentre(4));
    for (const TGraceScene& scene : drawn) {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool gated = false;
        const bool narrowed = NarrowGraceRegion(*page.image, scene.boundsLeft, scene.boundsTop, scene.boundsBottom, y1,
                                                y5, sp, openHead, left, top, right, bottom, gated);
        if (scene.label != 0 && (!narrowed || !gated)) {
            if (dropped)
                ++*dropped;
            continue;
        }
        if (!narrowed)
            continue;
        TSample sample;
        sample.label = scene.label;
        sample.picture = Crop(*page.image, left, top, right, bottom + 1);
        if (!sample.picture)
            continue;
        sample.features = MeasureFeatures(*sample.picture);
        out.push_back(std::move(sample));
    }
}

void DrawJumpPage(const TPageSetting& setting, int scenes, CRandom& random, std::vector<TSample>& out)
{
    constexpr double kSceneWidth = 8;
    CPageMaker maker = MakeStavePage(setting, scenes, kSceneWidth, random);
    const TStaveSpec stave = maker.Stave(0);
    const double sp = setting.sp;
    std::vector<std::pair<int, TSignBox>> drawn;
    for (int k = 0; k < scenes; ++k) {
        const double barX = std::round(stave.left + (k + 0.5) * kSceneWidth * sp);
        maker.AddBarline(0, 0, barX, std::max(1.0, std::round(0.16 * sp)));
        const double centre = barX + random.Uniform(-1.5, 1.5) * sp;
        const double edge = stave.top - random.Uniform(0.6, 1.6) * sp;
        // Classes of the jump-sign table: 0 coda, 1 segno, 2 anything else.
        const int label = random.Int(0, 2);
        TSignBox box;
        if (label == 0) {
            box = maker.AddMark(0, centre, edge, true, kCoda);
        } else if (label == 1) {
            box = maker.AddMark(0, centre, edge, true, kSegno);
        } else if (random.Chance(0.2)) {
            // A note high above the stave (on ledger lines), its stem up or down, flagged or not: what stands above
            // the stave of it.
            TChordSpec note;
            note.x = std::round(centre);
            const int step = random.Int(-9, -4);
            note.heads = {{step, true, random.Chance(0.8) ? EHeadKind::kFilled : EHeadKind::kOpen, 0}};
            note.stem = random.Chance(0.5) ? 1 : -1;
            note.length = random.Uniform(3.0, 3.5);
            note.flags = random.Int(0, 2);
            maker.AddChord(note);
            const double headY = stave.top + step * sp / 2;
            const double top = note.stem > 0 ? headY - note.length * sp - sp : headY - sp;
            box = {note.x - 2 * sp, top, note.x + 2 * sp, stave.top};
        } else if (random.Chance(0.7)) {
            box = maker.AddMark(0, centre, edge, true, kOtherMarks[random.Int(0, std::size(kOtherMarks) - 1)]);
        } else {
            const int pixels = static_cast<int>(std::round(random.Uniform(1.6, 2.6) * sp));
            const std::string word = kWords[random.Int(0, std::size(kWords) - 1)];
            maker.AddText(centre - sp, edge, word, pixels);
            // The text's box is found from its ink below.
            box = {centre - sp - 1, edge - pixels * 1.2, centre - sp + pixels * 0.8 * word.size() + 1, edge + pixels * 0.4};
        }
        drawn.emplace_back(label, box);
    }
    const testsupport::TDrawnPage page = maker.Draw();
    if (!page.image)
        return;
    for (const auto& [label, box] : drawn) {
        // Above the stave only: a block reaching the top line is cut there.
        TSignBox above = box;
        above.bottom = std::min(above.bottom, stave.top - stave.thickness);
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!InkBox(*page.image, above, left, top, right, bottom))
            continue;
        TSample sample;
        sample.label = label;
        sample.picture = Crop(*page.image, left, top, right, bottom);
        if (!sample.picture)
            continue;
        sample.features = MeasureFeatures(*sample.picture);
        out.push_back(std::move(sample));
    }
}

}  // namespace

TFeatures MeasureFeatures(const ImgBitmap& picture)
{
    const CImage image(&picture);
    CNormalizedPictureInterface grid;
    CSymbolFeatures extractor(&grid);
    grid.Attach(&image);
    grid.SetNormalized(true);
    extractor.Compute();
    CVector vector(CSymbolFeatures::kFeatureCount);
    int width = 0, height = 0;
    extractor.FillVector(CSymbolFeatures::kFeatureCount, &vector, &width, &height);
    grid.Detach();
    TFeatures features{};
    for (int i = 0; i < CSymbolFeatures::kFeatureCount; ++i)
        features[static_cast<std::size_t>(i)] = vector.GetAt(i);
    return features;
}

std::vector<TSample> DrawSamples(EClassifier which, const TSampleOptions& options, int* dropped)
{
    if (dropped)
        *dropped = 0;
    std::vector<TSample> samples;
    CRandom random(options.seed);
    for (int page = 0; page < options.pages; ++page)
        for (const int dpi : kDpis)
            for (const bool degraded : {false, true}) {
                TPageSetting setting;
                setting.dpi = dpi;
                setting.degraded = degraded;
                setting.sp = std::round(random.Uniform(1.25, 2.25) / 25.4 * dpi);
                if (which == EClassifier::kGraceNote)
                    DrawGracePage(setting, options.scenesPerPage, random, samples, dropped);
                else
                    DrawJumpPage(setting, options.scenesPerPage, random, samples);
            }
    return samples;
}

}  // namespace symboltraining
