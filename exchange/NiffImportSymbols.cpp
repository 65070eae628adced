// The spanning objects of a NIFF staff (ties, slurs, trills) and the symbols that stand in a staff without
// belonging to a note: dynamics, hairpins, octave lines, pedal marks, fingerings, breath marks, repeat and jump
// signs, tempo words, tempo changes and metronome marks.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>

#include "exchange/NiffFormat.h"
#include "exchange/NiffImport.h"
#include "notation/AccelerandoChunk.h"
#include "notation/All8ChunkData.h"
#include "notation/BarlineChunk.h"
#include "notation/CrescendoChunk.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/HairpinChunk.h"
#include "notation/JumpChunk.h"
#include "notation/NoteChunk.h"
#include "notation/SharedSelectionChunk.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TempoSymbolChunk.h"
#include "notation/TrillChunkData.h"
#include "notation/TupletChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/System.h"

using niff::FourCC;

using namespace niff::tags;

namespace {

// The position word of the bottom line of the own staff; a step (half a space) is 256 more.
constexpr std::int32_t kBottomLineWord = 0x8800000;

// The word of an imported trill: below the staff when the file puts it there, else at its usual height above
// the staff or, when its first note is in a tuplet, four steps above the tuplet's bracket, clear of it.
std::int32_t TrillWord(bool below, const CStemChunk* stem)
{
    // The usual height is mirrored at the bottom line: a default 2560 above that line would become
    // 2560 below it.
    if (below)
        return kBottomLineWord - (CTrillChunkData::kDefaultWord - kBottomLineWord);
    std::int32_t word = CTrillChunkData::kDefaultWord;
    // A note can be in several tuplets, so the highest bracket end of them all counts, and the
    // result is never lower than the usual height. Without a stem the loop does not run and the
    // usual height stays.
    for (int n = 0; stem && n < stem->GetTupletCount(); ++n) {
        if (const auto* tuplet = dynamic_cast<const CTupletChunkData*>(stem->GetTuplet(n)))
            word = std::max(word, CSharedSelectionChunk::OffsetWord(std::max(tuplet->GetParam(0), tuplet->GetParam(1)), 1024));
    }
    return word;
}

// The jump kind of a "rept" graphical code; 0 for none, -1 for the repeat-last-measure flag.
std::int32_t JumpKind(std::int16_t code)
{
    // Codes 2 and 18 both give a coda. Code 10 is not listed because ImportBarlines reads it as a
    // repeat sign of the barline, so here it gives 0.
    switch (code) {
    case 1: return CJumpChunk::kSegno;
    case 2: return CJumpChunk::kCoda;
    case 7: return -1;
    case 11: return CJumpChunk::kDaCapo;
    case 12: return CJumpChunk::kDaCapoAlFine;
    case 13: return CJumpChunk::kDaCapoAlSegno;
    case 15: return CJumpChunk::kDalSegno;
    case 16: return CJumpChunk::kDalSegnoAlFine;
    case 17: return CJumpChunk::kFine;
    case 18: return CJumpChunk::kCoda;
    case 19: return CJumpChunk::kToCoda;
    case 20: return CJumpChunk::kDaCapoAlCoda;
    case 21: return CJumpChunk::kDalSegnoAlCoda;
    default: return 0;
    }
}

// The dynamics kind of a "dynm" code; 0 for none, -1 and -2 the written crescendo kinds 1 and 2.
std::int32_t DynamicsKind(std::uint8_t code)
{
    // The code itself is the index: 1 gives 13, 2 gives 3 and 10 gives 14. Codes 11 to 15 lie
    // between the table and the crescendo codes and give 0.
    static constexpr std::array<std::int32_t, 11> kKinds = { 0, 13, 3, 4, 5, 6, 7, 8, 9, 10, 14 };
    if (code < kKinds.size())
        return kKinds[code];
    if (code == 16 || code == 17)
        return -1;
    if (code == 18 || code == 19)
        return -2;
    return 0;
}

std::string Trim(const std::string& text)
{
    // The cast to unsigned char is needed because isspace is undefined for negative values, which
    // accented letters can have. A text of nothing but spaces ends with begin equal to end and
    // gives an empty string.
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

bool SameWord(const std::string& a, const char* b)
{
    const std::string other(b);
    // The sizes are compared first because std::equal takes its length from a alone and would
    // otherwise read past the end of a shorter b.
    return a.size() == other.size()
        && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// The kind is the place of the word in the table, counted from 1, so the order of the words must
// not change. The whole text has to match, apart from case and outer spaces: " allegro " gives 5,
// "Allegro vivace" gives 0.
int CNiffImport::TempoWordKind(const std::string& text)
{
    static const char* const kWords[] = { "Lento", "Largo", "Adagio", "Andante", "Allegro", "Allegretto", "Presto",
                                          "Prestissimo", "a tempo" };
    const std::string word = Trim(text);
    for (int i = 0; i < 9; ++i) {
        if (SameWord(word, kWords[i]))
            return i + 1;
    }
    return 0;
}

// Several spellings share a kind, so each carries its own number. The full stop is part of the
// word: "rit." gives 9, while "rit" gives 0.
int CNiffImport::TempoChangeKind(const std::string& text)
{
    static const std::pair<const char*, int> kChanges[] = { { "Rit.", 9 }, { "Ritenuto", 9 }, { "Accel.", 3 },
                                                            { "Accelerando", 3 }, { "Decel.", 4 } };
    const std::string word = Trim(text);
    for (const auto& [name, kind] : kChanges) {
        if (SameWord(word, name))
            return kind;
    }
    return 0;
}

// Makes one pass over the staff, keeping the position of the latest time slice and the measure it
// falls in, and turns each symbol that stands alone into a score object. A symbol that lacks
// something it needs is skipped and the pass goes on. m_staffRect must already hold this staff's
// rectangle, as it is only read here.
void CNiffImport::ImportOtherSymbols(const TNiffStaffRec& staff)
{
    std::int64_t measureStart = 0;
    std::int64_t current = 0;
    std::int64_t sliceY = 0;  // the y of the time slice before, from the staff's top
    for (CNiffChunk chunk = m_reader.NextChild(staff.list, {}); chunk; chunk = m_reader.NextChild(staff.list, chunk)) {
        const std::uint32_t id = chunk.GetId();
        const CNiffBytes content = chunk.GetContent();
        std::int32_t ax = 0;
        std::int32_t ay = 0;
        const bool placed = Place(chunk, ax, ay);
        if (id == FourCC("tmsl")) {
            std::uint8_t kind = 0;
            content.GetByte(0, kind);
            if (kind == 1) {
                measureStart += ax;
                current = measureStart;
            } else {
                current = measureStart + ax;
            }
            // Only hairpins use this height. A slice without a placement counts as standing at the
            // staff's top, so that the height of an earlier slice is not carried on.
            sliceY = placed ? ay : 0;
            continue;
        }
        const bool hidden = HasTag(chunk, kTagInvisible);
        // A symbol without a placement falls on its time slice.
        const std::int32_t x = m_builder->MapX(current + (placed ? ax : 0), m_staffRect);
        std::int32_t position = 0;
        CMeasure* measure = m_builder->FindMeasure(x, position);
        // This comes before the chunk kinds are told apart, so no branch below has to deal with a
        // null measure.
        if (!measure)
            continue;
        COperationTransaction& transaction = m_builder->GetTransaction();
        std::int16_t width = 0;
        // Hairpins and octave lines call endOf only after testing this flag, since the width means
        // nothing without its tag.
        const bool hasWidth = TagShort(chunk, kTagWidth, width);
        // The end of a line of `width` NIFF units from x: its measure and position; false outside the line.
        auto endOf = [&](CMeasure*& endMeasure, std::int32_t& endPosition) {
            // The sum is formed in 64 bits before Hold32 brings it back to 32, because a position
            // far to the right plus a width could pass the 32-bit range.
            endMeasure = m_builder->FindMeasure(
                CNiffScoreBuilder::Hold32(static_cast<std::int64_t>(x) + m_builder->MapX(width, m_staffRect)), endPosition);
            return endMeasure != nullptr;
        };
        if (id == FourCC("rest")) {
            std::uint8_t shape = 0;
            content.GetByte(0, shape);
            // In this pass only rests of shape 14 count, and they become breath marks.
            if (shape != 14 || !placed)
                continue;
            auto* breath = new CBreathChunk(m_builder->NewId());
            breath->SetPosition(position);
            breath->SetHidden(hidden);
            measure->AddChunk(breath);
        } else if (id == FourCC("rept")) {
            std::int16_t code = 0;
            content.GetShort(0, code);
            // JumpKind has three outcomes: -1 is a property of the measure, a positive kind hangs
            // on a barline, and 0 is skipped.
            const std::int32_t kind = code < 22 ? JumpKind(code) : 0;
            if (kind == -1) {
                measure->SetRepeatLast(true);
            } else if (kind > 0) {
                CSystem* column = measure->GetSystem();
                // A jump sign belongs to a barline and not to a place in the measure, so it goes
                // to the nearer one. Positions run up to 32768 at the measure's end: 16383 still
                // takes the opening barline, 16384 the closing one.
                CBarlineChunk* barline = position < 16384 ? column->GetBeginBarline() : column->GetEndBarline();
                if (!barline)
                    continue;
                auto jump = std::make_unique<CJumpChunk>(m_builder->NewId(), kind);
                // The sign is hidden before the move, because jump is empty afterwards. Its
                // barline is set through the pointer that AddJump returns, and only if there is
                // one.
                jump->SetHidden(hidden);
                if (CJumpChunk* added = barline->AddJump(std::move(jump)))
                    added->SetBarline(barline);
            }
        } else if (id == FourCC("dynm")) {
            std::uint8_t code = 0;
            content.GetByte(0, code);
            const std::int32_t kind = DynamicsKind(code);
            if (kind > 0) {
                auto* mark = new CDynaSymbolChunk(m_builder->NewId(), kind);
                mark->SetPosition(position);
                // Dynamics are written below the staff, clear of the tempo words above it at the same place.
                mark->SetWord(CSimpleMeasureChunk::kBelowStaff);
                mark->SetHidden(hidden);
                measure->AddChunk(mark);
            } else if (kind < 0) {
                // A written crescendo word has no end of its own, so it runs to the end of the
                // measure. The negated value is the kind: -1 becomes 1 and -2 becomes 2.
                CreateCrescendoData(transaction, measure, position, measure, 32768, -kind);
            }
        } else if (id == FourCC("hrpn")) {
            CMeasure* endMeasure = nullptr;
            std::int32_t endPosition = 0;
            // A hairpin needs its own placement, a width for its end and a height for its opening.
            // endOf comes last because it relies on the width.
            if (!placed || !hasWidth || !HasTag(chunk, kTagHeight) || !endOf(endMeasure, endPosition))
                continue;
            std::uint8_t kind = 0;
            content.GetByte(0, kind);
            std::int16_t height = 0;
            TagShort(chunk, kTagHeight, height);
            if (CHairpinChunkData* hairpin
                = CreateHairpinData(transaction, measure, position, endMeasure, endPosition, kind == 1 ? 2 : 1)) {
                hairpin->SetHidden(hidden);
                // The chunk's y counts from its time slice, so the slice's own height is added to
                // get a distance from the staff's top.
                PlaceHairpin(*hairpin, sliceY + ay, height);
            }
        } else if (id == FourCC("fing")) {
            const CNiffTag anchor = m_reader.FindTag(chunk, kTagAnchorOvr);
            std::int32_t anchorId = 0;
            std::uint8_t number = 0;
            content.GetByte(0, number);
            // Only a fingering anchored to a time slice is taken here. The order of the tests
            // matters: the anchor has to be found and read before its id is compared. Numbers 1 to
            // 10 become the indexes 0 to 9.
            if (!anchor || !anchor.GetData().GetLong(0, anchorId) || static_cast<std::uint32_t>(anchorId) != FourCC("tmsl")
                || !placed || number < 1 || number > 10)
                continue;
            auto* finger = new CRehearsalChunk(m_builder->NewId(), number - 1);
            finger->SetPosition(position);
            finger->SetHidden(hidden);
            measure->AddChunk(finger);
        } else if (id == FourCC("tmpo")) {
            ImportTempo(chunk, measure, position, hidden);
        } else if (id == FourCC("pdlp")) {
            std::uint8_t code = 0;
            content.GetByte(0, code);
            if (code != 1 && code != 2)
                continue;
            auto* pedal = new CPedalChunk(m_builder->NewId(), code == 1 ? 1 : 0);
            pedal->SetPosition(position);
            pedal->SetHidden(hidden);
            measure->AddChunk(pedal);
        } else if (id == FourCC("octv")) {
            std::uint8_t start = 0;
            std::uint8_t side = 0;
            content.GetByte(0, start);
            content.GetByte(1, side);
            CMeasure* endMeasure = nullptr;
            std::int32_t endPosition = 0;
            // A start byte of 0 creates no line. Side 1 gives line kind 5, any other side kind 6.
            if (!placed || !hasWidth || start == 0 || !endOf(endMeasure, endPosition))
                continue;
            if (CAll8ChunkData* line = CreateOctaveLineWithUndo(transaction, measure, position, endMeasure,
                                                                endPosition, side == 1 ? 5 : 6))
                line->SetHidden(hidden);
        }
    }
}

// Turns the hairpin's top and height, in NIFF units from the staff's top, into a position word and
// an opening, and sets both with undo.
void CNiffImport::PlaceHairpin(CHairpinChunkData& hairpin, std::int64_t top, std::int32_t height)
{
    // NIFF measures y downward from the staff's top line; a position word counts 256 to a step (half a space)
    // upward from the bottom line. The staff's height (its rectangle holds both lines) is four spaces, eight
    // steps.
    const std::int64_t staffHeight = static_cast<std::int64_t>(m_staffRect.bottom) - m_staffRect.top + 1;
    // A rectangle without height would make the divisions below divide by zero, so the hairpin
    // keeps the place it was created with.
    if (staffHeight <= 0)
        return;
    const std::int64_t middle = top + height / 2;
    // Eight steps of 256 make 2048 for the whole staff. With a staff height of 80 and a middle at
    // 100, (80 - 100) * 2048 / 80 is -512, two steps below the bottom line. The clamp comes before
    // the cast, so the sum with kBottomLineWord fits 32 bits.
    const std::int64_t steps = std::clamp<std::int64_t>((staffHeight - middle) * 2048 / staffHeight, -0x7F0000, 0x7F0000);
    // The factor is 1024 and not 2048, so the opening is half the height in word units: 20 units
    // on a staff of 80 give 256. The absolute value accepts a height given upward, and the lower
    // bound keeps a very flat hairpin open.
    const std::int64_t opening = std::clamp<std::int64_t>(std::abs(height) * 1024 / staffHeight,
                                                          CHairpinChunkData::kMinimumDraggedOpening, 0x7F0000);
    COperationTransaction& transaction = m_builder->GetTransaction();
    hairpin.SetBasePitchWithUndo(transaction, static_cast<std::int32_t>(kBottomLineWord + steps));
    hairpin.SetMainValueWithUndo(transaction, static_cast<std::int32_t>(opening));
}

// A tempo chunk holds either a text or a metronome mark, and the text wins: when there is one the
// numbers are not looked at, even if the text is no known tempo word.
void CNiffImport::ImportTempo(const CNiffChunk& chunk, CMeasure* measure, std::int32_t position, bool hidden)
{
    const CNiffBytes content = chunk.GetContent();
    // The text offset comes first and its width depends on the file, so it shifts the numbers
    // after it: they stand at 2, 4 and 6 in short form and at 4, 6 and 8 in long form. It has to
    // agree with the width GetStringOffset reads.
    const std::size_t offsetSize = m_reader.IsLongForms() ? 4 : 2;
    std::int32_t textOffset = niff::kNoText;
    if (!m_reader.GetStringOffset(content, 0, textOffset))
        return;
    if (textOffset >= 0) {
        const std::string text = m_reader.GetString(textOffset);
        if (const int word = TempoWordKind(text)) {
            auto* symbol = new CTempoSymbolChunk(m_builder->NewId(), word);
            symbol->SetPosition(position);
            symbol->SetHidden(hidden);
            measure->AddChunk(symbol);
        } else if (const int change = TempoChangeKind(text)) {
            // Over six staff spaces of the measure.
            const std::int32_t spaces = measure->GetParam(CMeasure::kStaffSpacing) * 6;
            // The change starts and ends in the same measure, so six spaces that reach past its
            // end are cut off at 32768.
            const std::int32_t end
                = std::min<std::int32_t>(32768, position + CNiffScoreBuilder::XToPosition(*measure, spaces));
            CreateAccelerandoData(m_builder->GetTransaction(), measure, position, measure, end, change);
        }
        return;
    }
    std::int16_t numerator = 0;
    std::int16_t denominator = 0;
    std::int16_t perMinute = 0;
    if (!content.GetShort(offsetSize, numerator) || !content.GetShort(offsetSize + 2, denominator)
        || !content.GetShort(offsetSize + 4, perMinute))
        return;
    int beat = 0;
    int dots = 0;
    // Speeds outside 30 to 200 are left out, not moved to the nearest limit.
    if (numerator == 0 || denominator == 0 || perMinute < 30 || perMinute > 200)
        return;
    // The beat is a fraction of a whole note, and only these four are taken. 3/8 is a dotted
    // quarter, so it gets the beat of 1/4 and one dot.
    if (numerator == 1 && denominator == 2)
        beat = 3;
    else if (numerator == 1 && denominator == 4)
        beat = 4;
    else if (numerator == 1 && denominator == 8)
        beat = 5;
    else if (numerator == 3 && denominator == 8)
        beat = 4, dots = 1;
    else
        return;
    auto* mark = new CTempoMarkChunk(m_builder->NewId());
    mark->SetTempo(beat, dots, perMinute, !hidden);
    mark->SetPosition(position);
    mark->SetHidden(hidden);
    measure->AddChunk(mark);
}

// ---- spanning objects ----

void CNiffImport::AddSlurNode(const CNiffChunk& chunk, CStemChunk* stem)
{
    std::int16_t slurId = 0;
    if (!stem || !TagShort(chunk, kTagId, slurId))
        return;
    std::uint8_t direction = 0;
    // The file's own direction wins. Without it the slur follows the sign of the stem's length.
    const int side = TagByte(chunk, kTagTieDir, 0, direction) ? (direction == 1 ? -1 : 1)
                                                                : (stem->GetStemLength() > 0 ? 1 : -1);
    TSlur& slur = m_slurs[slurId];
    // Only the first node carries the number of nodes, so this tag tells the start from the end.
    // Of several nodes without it the last one wins, so a slur over more than two nodes runs from
    // its first to its last. The side is taken from the start alone.
    if (HasTag(chunk, kTagNumNodes)) {
        slur.start = stem;
        slur.side = side;
    } else {
        slur.end = stem;
    }
}

// Has to run after the nodes of both ends have been added, and empties the list, so that an id
// used again later starts a new slur.
void CNiffImport::CreateSlurs()
{
    for (const auto& [id, slur] : m_slurs) {
        // A slur with only one end, or with a stem that is in no measure, is dropped.
        if (!slur.start || !slur.end || !slur.start->GetMeasure() || !slur.end->GetMeasure())
            continue;
        // The span is widened by one position on each side so that both events lie inside it, and
        // held within 0 to 32768: events at 0 and 500 give 0 and 501.
        CSlurChunkData* made = CreateSlurData(m_builder->GetTransaction(), slur.start->GetMeasure(),
                                              std::max(0, slur.start->GetEventPosition() - 1), slur.end->GetMeasure(),
                                              std::min(32768, slur.end->GetEventPosition() + 1));
        if (made)
            made->SetDirection(m_builder->GetTransaction(), slur.side == 1);
    }
    m_slurs.clear();
}

void CNiffImport::CreateTrills()
{
    for (const TTrill& trill : m_trills) {
        // A negative position means that this end of the trill was never found.
        if (trill.start < 0 || trill.end < 0)
            continue;
        std::int32_t beginPosition = 0;
        std::int32_t endPosition = 0;
        CMeasure* begin = m_builder->FindMeasure(trill.start, beginPosition);
        CMeasure* end = m_builder->FindMeasure(trill.end, endPosition);
        if (!begin || !end)
            continue;
        if (CTrillChunkData* made
            = CreateTrillWithUndo(m_builder->GetTransaction(), begin, beginPosition, end, endPosition)) {
            made->SetAccidental(trill.accidental);
            made->SetHidden(trill.hidden);
            // The height can only be set once the trill exists, and it takes the first note's stem
            // to clear a tuplet bracket.
            made->SetBasePitchWithUndo(m_builder->GetTransaction(), TrillWord(trill.below, trill.stem));
        }
    }
    m_trills.clear();
}

// Works through the tie starts collected before and empties the list, so a second call does
// nothing.
void CNiffImport::CreateTies()
{
    for (const TTieStart& start : m_ties) {
        CNoteChunk* next = start.note->GetTieCandidate();
        // A note takes one tie on each side, so a start whose note or partner is already tied
        // there is passed over. This also covers the same start noted twice.
        if (!next || start.note->GetTieOut() || next->GetTieIn())
            continue;
        // Any side other than -1 counts as the positive one, so a tie without a clear direction
        // goes that way.
        start.note->CreateTieWithUndo(m_builder->GetTransaction(), next, start.hidden, start.side != -1);
    }
    m_ties.clear();
}
