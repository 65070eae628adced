#include "tests/support/EngravingChecker.h"

#include <algorithm>
#include <map>
#include <climits>
#include <sstream>
#include <utility>

#include <QRegion>

#include "notation/NoteChunk.h"
#include "notation/SlurChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "render/GlyphTable.h"
#include "render/LayoutRect.h"
#include "render/PageStaff.h"
#include "render/RecordPools.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "render/ScorePainter.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "core/TypeTags.h"

namespace testsupport {

namespace {

// Pages are drawn at printer resolution, so that boxes a fraction of a staff space apart stay apart.
constexpr int kDotsPerInch = 600;

bool IsMusicFont(const QFont& font)
{
    return font.family() == CMusicFont::Instance().GetFamily();
}

// The kind of a music-font glyph by its SMuFL range (the first character of the text).
EInk GlyphKind(char32_t code)
{
    if (code >= 0xE002 && code <= 0xE006)
        return EInk::kBracket;  // a bracket and its hooks
    if (code >= 0xE000 && code <= 0xE00F)
        return EInk::kBrace;
    if (code >= 0xE030 && code <= 0xE04F)
        return EInk::kBarline;
    if (code >= 0xE050 && code <= 0xE07F)
        return EInk::kClef;
    if (code >= 0xE080 && code <= 0xE09F)
        return EInk::kTimeSignature;
    if (code == 0xE1E7)
        return EInk::kDot;
    if (code >= 0xE0A0 && code <= 0xE1CF)
        return EInk::kHead;
    if (code >= 0xE240 && code <= 0xE25F)
        return EInk::kFlag;
    if (code >= 0xE260 && code <= 0xE26F)
        return EInk::kAccidental;
    if (code >= 0xE4E0 && code <= 0xE4FF)
        return EInk::kRest;
    return EInk::kOther;
}

EInk Classify(const CRecordingDevice::TCall& call, const ILayoutChunk* owner)
{
    const bool text = call.kind == CRecordingDevice::kText;
    const bool music = text && IsMusicFont(call.font) && !call.text.isEmpty();
    const EInk glyph = music ? GlyphKind(call.text.toUcs4().value(0)) : EInk::kOther;
    if (!owner) {
        // The brace of a staff group is a tall "{" of a text font.
        if (text && !music && call.text == QStringLiteral("{"))
            return EInk::kBrace;
        if (text)
            return music ? (glyph == EInk::kBrace || glyph == EInk::kBracket ? glyph : EInk::kOther) : EInk::kText;
        // The bar of a staff group's bracket is the one upright rectangle the page draws besides its objects.
        if (call.kind == CRecordingDevice::kRectangle && call.bottom - call.top >= 4 * (call.right - call.left))
            return EInk::kBracket;
        return EInk::kStaffLine;  // staff lines, measure backgrounds
    }
    const std::uint32_t tag = owner->GetTypeTag();
    if (tag == MakeTag("clef"))
        return EInk::kClef;
    if (tag == MakeTag("kysg"))
        return EInk::kKeySignature;
    if (tag == MakeTag("tmsg"))
        return EInk::kTimeSignature;
    if (tag == MakeTag("brln"))
        return text && !music ? EInk::kText : EInk::kBarline;  // a barline writes its measure number
    if (tag == MakeTag("rest"))
        return text && !music ? EInk::kText : EInk::kRest;
    if (tag == MakeTag("bea-") || tag == MakeTag("bea~") || tag == MakeTag("beam"))
        return EInk::kBeam;
    if (tag == MakeTag("vert") && text)
        return EInk::kLyric;
    if (tag == MakeTag("dyn~") && !text)
        return EInk::kHairpin;
    if (tag == MakeTag("tri~"))
        return EInk::kTrill;
    if (tag == MakeTag("tup~") && !text)
        return EInk::kTuplet;
    if (tag == MakeTag("temk"))
        return EInk::kTempo;
    if (tag == MakeTag("dyns"))
        return EInk::kDynamic;
    if (tag == MakeTag("slu~"))
        return EInk::kSlur;
    if (text && !music)
        return EInk::kText;
    if (tag == MakeTag("note"))
        return music && (glyph == EInk::kAccidental || glyph == EInk::kHead) ? glyph : EInk::kOther;
    if (tag == MakeTag("stem")) {
        if (call.kind == CRecordingDevice::kRectangle)
            return EInk::kStem;
        return music && (glyph == EInk::kFlag || glyph == EInk::kDot) ? glyph : EInk::kOther;
    }
    if (tag == MakeTag("vert") && call.kind == CRecordingDevice::kLine)
        return EInk::kLedger;
    if (tag == MakeTag("text") || tag == MakeTag("expr"))
        return EInk::kText;
    return EInk::kOther;
}

std::string ObjectName(const ILayoutChunk* owner)
{
    if (!owner)
        return "page";
    std::string tag = TagToString(owner->GetTypeTag());
    while (!tag.empty() && (tag.back() == ' ' || tag.back() == '-'))
        tag.pop_back();
    return tag + " " + std::to_string(owner->GetId());
}

const void* ChordOf(const ILayoutChunk* owner)
{
    if (const auto* note = dynamic_cast<const CNoteChunk*>(owner))
        return note->GetStem();
    if (const auto* stem = dynamic_cast<const CStemChunk*>(owner))
        return stem;
    return owner;
}

// A key for matching the calls of the whole page against the calls of its objects.
std::string CallKey(const CRecordingDevice::TCall& call)
{
    std::ostringstream key;
    key << call.kind << ' ' << call.left << ' ' << call.top << ' ' << call.right << ' ' << call.bottom << ' '
        << call.text.toStdString() << ' ' << call.rotation << ' ' << call.font.pixelSize();
    for (const QPoint& point : call.points)
        key << ' ' << point.x() << ',' << point.y();
    return key.str();
}

// A lyric piece is a hyphen or an extender line when its text holds nothing but those (or it is a line).
EInk LyricKind(const CRecordingDevice::TCall& call)
{
    if (call.kind != CRecordingDevice::kText)
        return EInk::kLyricLine;
    for (const QChar c : call.text) {
        if (c != u'-' && c != u'_' && !c.isSpace())
            return EInk::kLyric;
    }
    return EInk::kLyricLine;
}

bool IsSignature(EInk kind)
{
    return kind == EInk::kClef || kind == EInk::kKeySignature || kind == EInk::kTimeSignature;
}

bool IsNote(EInk kind)
{
    return kind == EInk::kHead || kind == EInk::kStem || kind == EInk::kAccidental || kind == EInk::kFlag ||
           kind == EInk::kDot;
}

// Words over or under the music: texts and tempo marks.
bool IsWords(EInk kind)
{
    return kind == EInk::kText || kind == EInk::kTempo;
}

// The lines drawn along the music: a hairpin, a trill.
bool IsLine(EInk kind)
{
    return kind == EInk::kHairpin || kind == EInk::kTrill;
}

// Follows the clip calls of a recording: the box of the clip in force, empty while none is.
class CClipTracker {
public:
    // Takes the call into account; answers whether it was a clip call.
    bool Follow(const CRecordingDevice::TCall& call)
    {
        if (call.kind == CRecordingDevice::kClip)
            m_clip = call.region.boundingRect();
        else if (call.kind == CRecordingDevice::kClearClip)
            m_clip = QRect();
        else
            return false;
        return true;
    }
    // The part of a box that the clip lets through.
    QRect Cut(const QRect& box) const { return m_clip.isNull() ? box : box.intersected(m_clip); }

private:
    QRect m_clip;
};

// The least overlap, each way, that counts as a meeting: a tenth of a staff space, and any shared pixel where a
// barline is one of the two (a signature, rest or accidental must not even touch it).
int Tolerance(const TInkPiece& a, const TInkPiece& b)
{
    if (a.kind == EInk::kBarline || b.kind == EInk::kBarline)
        return 0;
    return std::max(1, std::min(a.spacing, b.spacing) / 10);
}

// Where the ink of two pieces lies together, as a box: a slur's band where it covers the other piece, else the
// two boxes' common part.
QRect CommonInk(const TInkPiece& a, const TInkPiece& b)
{
    const QRect common = a.box.intersected(b.box);
    if (common.isEmpty())
        return common;
    QRegion ink(common);
    for (const TInkPiece* piece : {&a, &b}) {
        if (!piece->outline.isEmpty())
            ink &= QRegion(piece->outline, Qt::WindingFill);
    }
    return ink.boundingRect();
}

}  // namespace

const char* InkName(EInk kind)
{
    switch (kind) {
    case EInk::kHead: return "head";
    case EInk::kAccidental: return "accidental";
    case EInk::kStem: return "stem";
    case EInk::kFlag: return "flag";
    case EInk::kDot: return "dot";
    case EInk::kRest: return "rest";
    case EInk::kBarline: return "barline";
    case EInk::kClef: return "clef";
    case EInk::kKeySignature: return "key signature";
    case EInk::kTimeSignature: return "time signature";
    case EInk::kText: return "text";
    case EInk::kTempo: return "tempo mark";
    case EInk::kDynamic: return "dynamic";
    case EInk::kSlur: return "slur";
    case EInk::kLyric: return "lyric";
    case EInk::kLyricLine: return "lyric line";
    case EInk::kHairpin: return "hairpin";
    case EInk::kTrill: return "trill";
    case EInk::kTuplet: return "tuplet bracket";
    case EInk::kBracket: return "bracket";
    case EInk::kBrace: return "brace";
    case EInk::kBeam: return "beam";
    case EInk::kLedger: return "ledger line";
    case EInk::kStaffLine: return "staff line";
    case EInk::kOther: return "mark";
    }
    return "?";
}

std::string TCollision::Describe() const
{
    std::ostringstream out;
    auto piece = [&out](const TInkPiece& p) {
        out << InkName(p.kind) << " of " << p.object;
        if (!p.text.isEmpty() && (p.kind == EInk::kText || p.kind == EInk::kLyric))
            out << " \"" << p.text.toStdString() << '"';
        out << " [" << p.box.left() << ',' << p.box.top() << ' ' << p.box.width() << 'x' << p.box.height() << ']';
    };
    out << "page " << first.page + 1 << ", row " << first.row + 1 << ", staff " << first.staff + 1 << ", measure "
        << first.measure + 1 << ": ";
    piece(first);
    out << " overlaps ";
    piece(second);
    if (second.staff != first.staff || second.measure != first.measure)
        out << " (staff " << second.staff + 1 << ", measure " << second.measure + 1 << ')';
    return out.str();
}

CEngravingChecker::CEngravingChecker(CScorePainter& painter)
    : m_painter(painter), m_zoom(CScorePainter::PrinterZoom(kDotsPerInch, kDotsPerInch))
{
}

QRect CEngravingChecker::InkBox(const CRecordingDevice::TCall& call, const IPaintDevice& metrics)
{
    const int half = std::max(1, call.pen.width) / 2;
    switch (call.kind) {
    case CRecordingDevice::kRectangle:
    case CRecordingDevice::kEllipse:
        return QRect(QPoint(call.left, call.top), QPoint(call.right - 1, call.bottom - 1)).normalized();
    case CRecordingDevice::kLine: {
        const QRect line = QRect(QPoint(call.left, call.top), QPoint(call.right, call.bottom)).normalized();
        return line.adjusted(-half, -half, half, half);
    }
    case CRecordingDevice::kPolyline:
    case CRecordingDevice::kPolygon:
    case CRecordingDevice::kBezier:
        return call.points.boundingRect().adjusted(-half, -half, half, half);
    case CRecordingDevice::kText: {
        const QRectF box = metrics.TextBox(call.font, call.text);
        if (box.isEmpty())
            return {};
        QRectF placed = box;
        if (call.rotation == 90)  // turned counter-clockwise about the origin: (x, y) -> (y, -x)
            placed = QRectF(QPointF(box.top(), -box.right()), QPointF(box.bottom(), -box.left()));
        return placed.translated(call.left, call.top).toAlignedRect();
    }
    default:
        return {};
    }
}

std::vector<TInkPiece> CEngravingChecker::CollectInk(CPart& part)
{
    part.LayoutSystems();
    m_painter.SetZoom(m_zoom);
    std::vector<TInkPiece> ink;
    for (int n = 0; n < part.GetPageCount(); ++n)
        CollectPage(part, n, ink);
    return ink;
}

void CEngravingChecker::CollectPage(CPart& part, int pageIndex, std::vector<TInkPiece>& ink)
{
    CScorePage& page = *part.GetPage(pageIndex);
    m_painter.ResetLayout(4);  // every page at the canvas origin
    page.PlaceOnPainter(m_painter);

    // The whole page first: it builds the rows' layouts, and what it draws besides its objects is the page's own.
    CRecordingDevice whole;
    m_painter.BeginPaint(&whole, true);
    page.Draw(m_painter, nullptr, nullptr);
    std::multimap<std::string, std::size_t> unclaimed;
    for (std::size_t i = 0; i < whole.Calls().size(); ++i)
        unclaimed.emplace(CallKey(whole.Calls()[i]), i);

    struct TPlace {
        int row = 0;
        int staff = 0;
        CPageStaff* pageStaff = nullptr;
    };
    auto addPiece = [&](const CRecordingDevice::TCall& call, const QRect& box, const ILayoutChunk* owner,
                        const TPlace& place, bool lyric) {
        if (box.isEmpty())
            return;
        TInkPiece piece;
        piece.box = box;
        piece.owner = owner;
        piece.kind = lyric ? LyricKind(call) : Classify(call, owner);
        piece.chord = ChordOf(owner);
        if (piece.kind == EInk::kSlur && call.kind == CRecordingDevice::kPolygon) {
            piece.outline = call.points;
            if (const auto* arc = dynamic_cast<const CSlurChunk*>(owner); arc && arc->GetSlur()) {
                piece.fromChord = arc->GetSlur()->GetFirstStem();
                piece.toChord = arc->GetSlur()->GetLastStem();
            }
        }
        piece.object = ObjectName(owner);
        piece.text = call.kind == CRecordingDevice::kText ? call.text : QString();
        piece.page = pageIndex;
        piece.row = place.row;
        piece.staff = place.staff;
        if (const CPainterStaff* geometry = m_painter.FindStaffGeometry(place.pageStaff))
            piece.spacing = geometry->spacing;
        std::int32_t offset = 0;
        const auto pageX = static_cast<std::int32_t>(box.center().x() * 100.0 / m_zoom);
        if (const CMeasure* measure = place.pageStaff->HitTestMeasure(pageX, offset, false))
            piece.measure = measure->GetSystem() ? measure->GetSystem()->GetIndex() : -1;
        ink.push_back(piece);
    };

    // The pieces of one recording, taken off the page's calls.
    auto claim = [&](const CRecordingDevice& recording, const ILayoutChunk* owner, const TPlace& place, bool lyric) {
        CClipTracker clip;
        for (const auto& call : recording.Calls()) {
            if (clip.Follow(call))
                continue;
            const auto claimed = unclaimed.find(CallKey(call));
            if (claimed != unclaimed.end())
                unclaimed.erase(claimed);
            addPiece(call, clip.Cut(InkBox(call, whole)), owner, place, lyric);
        }
    };

    // Every rectangle of every staff row alone, as the row draws them.
    std::vector<TPlace> places;
    CRecordingDevice alone;
    m_painter.BeginPaint(&alone, true);
    for (int r = 0; r < page.GetRowCount(); ++r) {
        CPageSystem& row = *page.GetRow(r);
        for (int s = 0; s < row.GetStaffCount(); ++s) {
            CPageStaff* staff = row.GetStaff(s);
            const TPlace place{r, s, staff};
            places.push_back(place);
            m_painter.SelectStaff(staff);
            m_painter.LoadStaffOrigin();
            m_painter.PushColour(0x08, -1, 0);
            for (const auto* list : {&staff->GetMainRects(), &staff->GetLyricsRects(), &staff->GetOverlayRects()}) {
                for (std::int32_t index : *list) {
                    CLayoutRect& rect = part.GetScore()->GetRecordPools().rects[index];
                    alone.Clear();
                    rect.Draw(m_painter, 0x08, nullptr, 0);
                    claim(alone, rect.chunk, place, false);
                }
            }
            // The syllables with their hyphens and extender lines, which the row draws event by event with the
            // neighbouring events' rectangles.
            auto& pool = part.GetScore()->GetRecordPools().rects;
            const auto& lyrics = staff->GetLyricsRects();
            for (std::size_t i = 0; i < lyrics.size(); ++i) {
                alone.Clear();
                CLayoutRect& rect = pool[lyrics[i]];
                rect.DrawConnector(m_painter, i > 0 ? &pool[lyrics[i - 1]] : nullptr,
                                   i + 1 < lyrics.size() ? &pool[lyrics[i + 1]] : nullptr);
                claim(alone, rect.chunk, place, true);
            }
            m_painter.PopAll(1);
        }
    }
    m_painter.EndPaint();

    // The page's own ink, given to the staff whose lines lie nearest.
    std::vector<QRect> clipped(whole.Calls().size());
    CClipTracker clip;
    for (std::size_t i = 0; i < whole.Calls().size(); ++i) {
        if (!clip.Follow(whole.Calls()[i]))
            clipped[i] = clip.Cut(InkBox(whole.Calls()[i], whole));
    }
    for (const auto& [key, index] : unclaimed) {
        const auto& call = whole.Calls()[index];
        const QRect box = clipped[index];
        if (box.isEmpty() || places.empty())
            continue;
        const TPlace* nearest = &places.front();
        int best = INT32_MAX;
        for (const TPlace& place : places) {
            const CPainterStaff* geometry = m_painter.FindStaffGeometry(place.pageStaff);
            if (!geometry)
                continue;
            const int y = box.center().y();
            const int distance = y < geometry->top ? geometry->top - y : y > geometry->Bottom() ? y - geometry->Bottom() : 0;
            if (distance < best) {
                best = distance;
                nearest = &place;
            }
        }
        addPiece(call, box, nullptr, *nearest, false);
    }
}

bool CEngravingChecker::MustNotMeet(const TInkPiece& a, const TInkPiece& b)
{
    auto either = [&](auto test) { return test(a, b) || test(b, a); };
    const bool sameChord = a.chord && a.chord == b.chord;
    // An accidental with a head (its own too), a stem of another chord, a rest, a barline, a signature or another
    // accidental.
    if (either([&](const TInkPiece& x, const TInkPiece& y) {
            if (x.kind != EInk::kAccidental)
                return false;
            if (y.kind == EInk::kStem)
                return !sameChord;
            if (y.kind == EInk::kAccidental)
                return x.owner != y.owner;
            return y.kind == EInk::kHead || y.kind == EInk::kRest || y.kind == EInk::kBarline || IsSignature(y.kind);
        }))
        return true;
    // Two heads on one place: in one chord always, across voices unless they share the head (one box).
    if (a.kind == EInk::kHead && b.kind == EInk::kHead)
        return a.owner != b.owner && (sameChord || a.box != b.box);
    // A signature with a barline, a note, a rest or another signature.
    if (either([&](const TInkPiece& x, const TInkPiece& y) {
            return IsSignature(x.kind) && (y.kind == EInk::kBarline || IsNote(y.kind) || y.kind == EInk::kRest ||
                                           (IsSignature(y.kind) && x.owner != y.owner));
        }))
        return true;
    // A beam (a full band or a partial one) with a head: the beam line keeps its room from the chords it joins.
    if (either([](const TInkPiece& x, const TInkPiece& y) { return x.kind == EInk::kBeam && y.kind == EInk::kHead; }))
        return true;
    // A rest with a barline.
    if (either([](const TInkPiece& x, const TInkPiece& y) { return x.kind == EInk::kRest && y.kind == EInk::kBarline; }))
        return true;
    // A text with another text, a clef, a signature, a brace or a bracket.
    if (either([](const TInkPiece& x, const TInkPiece& y) {
            return IsWords(x.kind) && (IsWords(y.kind) || IsSignature(y.kind) || y.kind == EInk::kBrace ||
                                             y.kind == EInk::kBracket);
        }))
        return true;
    // A staff group's bracket with a signature.
    if (either([](const TInkPiece& x, const TInkPiece& y) { return x.kind == EInk::kBracket && IsSignature(y.kind); }))
        return true;
    const bool sameOwner = a.owner && a.owner == b.owner;
    // A syllable with a syllable of another event, a note, a rest, a barline, a signature, a text, a beam or a
    // line; a hyphen or extender line with a syllable of another event.
    if (either([&](const TInkPiece& x, const TInkPiece& y) {
            if (x.kind != EInk::kLyric)
                return false;
            if (y.kind == EInk::kLyric || y.kind == EInk::kLyricLine)
                return !sameOwner;
            return IsNote(y.kind) || y.kind == EInk::kRest || y.kind == EInk::kBarline || IsSignature(y.kind) ||
                   IsWords(y.kind) || y.kind == EInk::kBeam || IsLine(y.kind) || y.kind == EInk::kTuplet ||
                   y.kind == EInk::kDynamic;
        }))
        return true;
    // A hairpin or a trill with a note, a rest, a text, a signature or another line.
    if (either([&](const TInkPiece& x, const TInkPiece& y) {
            if (!IsLine(x.kind))
                return false;
            if (IsLine(y.kind))
                return !sameOwner;
            return IsNote(y.kind) || y.kind == EInk::kRest || IsWords(y.kind) || IsSignature(y.kind);
        }))
        return true;
    // A tuplet's bracket with a head, an accidental, a flag, a rest, a line or another object's text.
    if (either([&](const TInkPiece& x, const TInkPiece& y) {
            if (x.kind != EInk::kTuplet)
                return false;
            if (IsWords(y.kind))
                return !sameOwner;
            return y.kind == EInk::kHead || y.kind == EInk::kAccidental || y.kind == EInk::kFlag ||
                   y.kind == EInk::kRest || IsLine(y.kind);
        }))
        return true;
    // A tempo mark with a note, a beam or a rest: it stands clear above the chords.
    if (either([](const TInkPiece& x, const TInkPiece& y) {
            return x.kind == EInk::kTempo && (IsNote(y.kind) || y.kind == EInk::kBeam || y.kind == EInk::kRest);
        }))
        return true;
    // A slur with a stem of a chord under it (its end chords' stems it may touch) or with a measure number.
    if (either([](const TInkPiece& x, const TInkPiece& y) {
            if (x.kind != EInk::kSlur)
                return false;
            if (y.kind == EInk::kStem)
                return y.chord != x.fromChord && y.chord != x.toChord;
            return y.kind == EInk::kText && y.object.rfind("brln", 0) == 0;
        }))
        return true;
    return false;
}

std::vector<TCollision> CEngravingChecker::FindCollisions(const std::vector<TInkPiece>& ink)
{
    std::vector<TCollision> found;
    // Pieces of one page only can meet; sorted by left edge, each looks right until the boxes can no longer meet.
    std::vector<const TInkPiece*> order;
    order.reserve(ink.size());
    for (const TInkPiece& piece : ink) {
        if (piece.kind != EInk::kStaffLine && piece.kind != EInk::kOther && piece.kind != EInk::kLedger)
            order.push_back(&piece);
    }
    std::sort(order.begin(), order.end(), [](const TInkPiece* a, const TInkPiece* b) {
        return std::make_pair(a->page, a->box.left()) < std::make_pair(b->page, b->box.left());
    });
    for (std::size_t i = 0; i < order.size(); ++i) {
        const TInkPiece& a = *order[i];
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            const TInkPiece& b = *order[j];
            if (b.page != a.page || b.box.left() > a.box.right())
                break;
            if (&a == &b || !MustNotMeet(a, b))
                continue;
            const QRect common = CommonInk(a, b);
            // A thin piece (a stem, a barline) meets whatever covers half of its thickness.
            const int tolerance = Tolerance(a, b);
            const int alongX = std::min(tolerance, std::min(a.box.width(), b.box.width()) / 2);
            const int alongY = std::min(tolerance, std::min(a.box.height(), b.box.height()) / 2);
            if (common.isEmpty() || common.width() <= alongX || common.height() <= alongY)
                continue;
            // One drawing call seen twice (the same object's identical glyph) is one piece of ink.
            if (a.owner == b.owner && a.box == b.box && a.kind == b.kind && a.text == b.text && a.owner)
                continue;
            found.push_back({a, b});
        }
    }
    return found;
}

std::vector<TCollision> CEngravingChecker::Check(CPart& part)
{
    return FindCollisions(CollectInk(part));
}

}  // namespace testsupport
