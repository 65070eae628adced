/*
 * Turns the repeats, endings and jumps on a part's barlines into the linear order in which its
 * systems are played. The constructors take the part as plain barline facts, and Build walks them:
 * Unroll goes forward system by system, hands repeated stretches to PlayRepeatSection, and both
 * follow jumps through handlers that call Unroll again for the replayed range. The walks share
 * m_taken, which keeps a jump from being followed twice and so bounds the recursion, the visit
 * counts, and the stop flags that cut a replay short. Build resets this state and sets m_count, on
 * which the barline lookups depend.
 */
#include "score/PlaySequenceBuilder.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

#include "midi/PlaySequence.h"
#include "notation/BarlineChunk.h"
#include "score/Part.h"
#include "score/System.h"
#include "score/SystemManager.h"

namespace {
// The "Repeats" dialog offers endings 1 to 8.
constexpr std::uint32_t kEndingBits = 0xFF;
// The pass masks are 64 bits wide: an expansion never goes past them.
constexpr int kMaxPasses = 64;
// Returned by PlayRepeatSection when a jump has already played everything that follows. It is at
// least as large as any system index, so the calling Unroll ends.
constexpr int kAllDone = std::numeric_limits<int>::max();
// What Begin and End give for a system outside the grid. They return references, so it has to
// outlive the call.
const TBarlinePlayFacts kPlainBarline{};

// The highest set bit of a mask, -1 for none.
int HighestBit(std::uint64_t mask)
{
    // For 0b100 there are 61 leading zeros, which gives bit 2.
    return mask ? 63 - std::countl_zero(mask) : -1;
}

bool HasBit(std::uint64_t mask, int bit)
{
    // The range check comes first because shifting a 64-bit value by a negative count or by 64 and
    // more is undefined.
    return bit >= 0 && bit < kMaxPasses && (mask >> bit) & 1u;
}
}  // namespace

// ---- reading the barlines ----

std::uint32_t BarlineJumpKinds(const CBarlineChunk& barline)
{
    CBarlineChunk::TJumpKindFlags flags{};
    barline.CollectJumpKinds(flags);
    std::uint32_t kinds = 0;
    for (int kind = 0; kind < 32; ++kind) {
        if (flags[static_cast<std::size_t>(kind)])
            kinds |= 1u << kind;
    }
    return kinds;
}

// A null barline gives default facts, so callers need not test for one. Ending bits and pass count
// are brought into range here, which the walk relies on.
TBarlinePlayFacts ReadBarlinePlayFacts(const CBarlineChunk* barline)
{
    TBarlinePlayFacts facts;
    if (!barline)
        return facts;
    facts.type = barline->GetKind();
    facts.endingMask = static_cast<std::uint32_t>(barline->GetEndingNumber()) & kEndingBits;
    facts.passCount = std::clamp(barline->GetParam(CBarlineChunk::kParamRepeatCount), 0,
                                 CPlaySequenceBuilder::kMaxPassCount);
    facts.endingClosed = barline->IsEndingClosed();
    facts.jumpKinds = BarlineJumpKinds(*barline);
    return facts;
}

// Gives n + 1 barlines for n systems: entry i is the begin barline of system i, and entry i + 1
// serves as its end. Only the last system's own end barline is read. A null system still adds an
// entry to both lists, which keeps the indices aligned.
TPartPlayFacts ReadPartPlayFacts(const CPart& part)
{
    TPartPlayFacts facts;
    const CSystemManager* manager = part.GetSystemManager();
    const int n = manager ? manager->GetSystemCount() : 0;
    for (int i = 0; i < n; ++i) {
        CSystem* system = manager->GetSystem(i);
        facts.systems.push_back(system);
        facts.barlines.push_back(ReadBarlinePlayFacts(system ? system->GetBeginBarline() : nullptr));
    }
    if (n > 0) {
        const CSystem* last = manager->GetSystem(n - 1);
        facts.barlines.push_back(ReadBarlinePlayFacts(last ? last->GetEndBarline() : nullptr));
    }
    return facts;
}

// ---- the builder ----

CPlaySequenceBuilder::CPlaySequenceBuilder(const CPart& part) : m_facts(ReadPartPlayFacts(part)) {}

// Facts handed in directly have not passed through ReadBarlinePlayFacts, so the same limits are
// applied here.
CPlaySequenceBuilder::CPlaySequenceBuilder(TPartPlayFacts facts) : m_facts(std::move(facts))
{
    for (TBarlinePlayFacts& barline : m_facts.barlines) {
        barline.endingMask &= kEndingBits;
        barline.passCount = std::clamp(barline.passCount, 0, kMaxPassCount);
    }
}

const TBarlinePlayFacts& CPlaySequenceBuilder::Begin(int system) const
{
    return system >= 0 && system < m_count ? m_facts.barlines[static_cast<std::size_t>(system)] : kPlainBarline;
}

const TBarlinePlayFacts& CPlaySequenceBuilder::End(int system) const
{
    // The same record as Begin(system + 1), except after the last system: the final barline can be
    // reached only through End.
    return system >= 0 && system < m_count ? m_facts.barlines[static_cast<std::size_t>(system) + 1] : kPlainBarline;
}

bool CPlaySequenceBuilder::BeginsRepeat(std::int32_t type)
{
    // Type 6 is also among the types that close a section, so such a barline ends one repeat and
    // starts the next.
    return type == 4 || type == 6 || type == 7 || type == 8;
}

// Can be called repeatedly, since each call starts from cleared state. m_count has to be set
// before ScanJumpKinds, which reads barlines through Begin and End, and m_visits has to be sized
// before Unroll. The sequence is borrowed for the duration of the call only.
void CPlaySequenceBuilder::Build(CPlaySequence& sequence)
{
    sequence.Clear();
    sequence.Reserve(100);
    m_sequence = &sequence;
    std::fill(std::begin(m_taken), std::end(m_taken), false);
    std::fill(std::begin(m_present), std::end(m_present), false);
    m_stopAtCoda = m_stopAtFine = m_replayingDaCapo = m_hasRepeats = false;
    m_count = m_facts.GetSystemCount();
    ScanJumpKinds();
    m_visits.assign(static_cast<std::size_t>(m_count), 0);
    Unroll(0, m_count - 1);
    m_sequence = nullptr;
}

void CPlaySequenceBuilder::ScanJumpKinds()
{
    for (int i = 0; i < m_count; ++i) {
        for (int kind = 0; kind < kJumpKinds; ++kind) {
            // Inner barlines are covered as begin barlines; only the final one needs the extra
            // look through End.
            if (Begin(i).HasJump(kind) || (i == m_count - 1 && End(i).HasJump(kind)))
                m_present[kind] = true;
        }
        const std::int32_t type = Begin(i).type;
        if (BeginsRepeat(type) || type == 5)
            m_hasRepeats = true;
    }
}

// Finds the first barline with the mark and returns the system after it (onBegin) or the one
// before it. A mark between systems 4 and 5 gives 5 or 4, so the first form suits the start of a
// range and the second its inclusive end. Returns -1 if there is none.
int CPlaySequenceBuilder::FindJumpSystem(int kind, bool onBegin) const
{
    for (int i = 0; i < m_count; ++i) {
        if ((onBegin ? Begin(i) : End(i)).HasJump(kind))
            return i;
    }
    // A mark on the final barline gives m_count, one past the last system; an Unroll from there
    // plays nothing.
    if (onBegin && m_count > 0 && End(m_count - 1).HasJump(kind))
        return m_count;
    return -1;
}

// Tells whether the part repeats from its beginning without an opening barline: going forward, an
// ending or a closing type (5 or 6) turns up before a type that only opens (4, 7 or 8).
bool CPlaySequenceBuilder::StartsWithOpenRepeat() const
{
    for (int i = 0; i < m_count; ++i) {
        const TBarlinePlayFacts& end = End(i);
        if (end.endingMask != 0 || end.type == 5 || end.type == 6)
            return true;
        if (end.type == 4 || end.type == 7 || end.type == 8)
            return false;
    }
    return false;
}

// kToCoda is followed only once this holds, so the first time through the music runs past the
// mark. A jump kind that does not occur in the part counts as done.
bool CPlaySequenceBuilder::CodaJumpsDone() const
{
    return (!m_present[kDaCapoAlCoda] || m_taken[kDaCapoAlCoda]) &&
           (!m_present[kDalSegnoAlCoda] || m_taken[kDalSegnoAlCoda]);
}

void CPlaySequenceBuilder::Play(int system)
{
    auto& visits = m_visits[static_cast<std::size_t>(system)];
    CSystem* object = static_cast<std::size_t>(system) < m_facts.systems.size()
                          ? m_facts.systems[static_cast<std::size_t>(system)]
                          : nullptr;
    // The entry takes the visit count before it is raised, so the first playing of a system
    // carries 0.
    m_sequence->AppendEntry({system, object, visits});
    ++visits;
}

// ---- the walk ----

void CPlaySequenceBuilder::Unroll(int first, int last)
{
    // Jump handlers pass ranges found from marks, so the end is held inside the grid. An empty
    // range, such as first beyond last, plays nothing.
    last = std::min(last, m_count - 1);
    int i = first;
    while (i >= 0 && i <= last) {
        if ((i == 0 && StartsWithOpenRepeat()) || BeginsRepeat(Begin(i).type)) {
            // The result is the last system the section dealt with. It is compared before the
            // increment because kAllDone + 1 would overflow.
            i = PlayRepeatSection(i, last);
            if (i >= last)
                return;
            ++i;
            continue;
        }
        const bool firstVisit = m_visits[static_cast<std::size_t>(i)] == 0;
        Play(i);
        const TBarlinePlayFacts& end = End(i);
        // The two al Fine jumps are tested ahead of the visit check below, so they are followed
        // even on a first visit. Their replay is the end of the piece, hence the return.
        if (end.HasJump(kDaCapoAlFine) && !m_taken[kDaCapoAlFine]) {
            DaCapoAlFine();
            return;
        }
        if (end.HasJump(kDalSegnoAlFine) && !m_taken[kDalSegnoAlFine]) {
            DalSegnoAlFine();
            return;
        }
        // With repeats in the part, the other jumps wait for a system's second visit.
        if (!(m_hasRepeats && firstVisit)) {
            // These three handlers replay a range and come back, after which this walk carries on.
            // They test m_taken themselves.
            if (end.HasJump(kDaCapoAlSegno))
                DaCapoAlSegno();
            if (end.HasJump(kDaCapoAlCoda))
                DaCapoAlCoda();
            if (end.HasJump(kDalSegnoAlCoda))
                DalSegnoAlCoda();
            if (end.HasJump(kDalSegno) && !m_taken[kDalSegno]) {
                DalSegno();
                return;
            }
            if (end.HasJump(kToCoda) && !m_taken[kToCoda] && CodaJumpsDone()) {
                ToCoda();
                return;
            }
            if (end.HasJump(kDaCapo) && !m_taken[kDaCapo]) {
                m_taken[kDaCapo] = true;
                // Replays within this loop: with the jump after system 7, systems 0 to 7 are
                // walked again and the walk ends there, since m_taken blocks a second jump.
                last = i;
                i = 0;
                continue;
            }
        }
        ++i;
    }
}

// Converts a mask over written passes into one over played passes. A pass holding a nested repeat
// widens to k bits: the lowest is its first run, the others are further runs of the nested systems
// alone. With two passes, the second nested and k = 2, a system with passMask 0b11 and nestedMask
// 0b10 gets 0b111, while one with no nestedMask gets 0b011 and sits out the extra run.
std::uint64_t CPlaySequenceBuilder::EndingPassState::Expand(std::uint64_t sectionNested, int passes) const
{
    std::uint64_t result = 0;
    int bits = 0;
    // Goes from the highest pass down, because each shift moves what is already there upwards and
    // leaves pass 0 in the lowest bits.
    for (int p = passes - 1; p >= 0; --p) {
        const int k = HasBit(sectionNested, p) ? std::max(2, nestedPassCount) : 1;
        if (bits + k > kMaxPasses)
            break;  // the passes that would not fit into the mask are not played
        result <<= k;
        bits += k;
        if (HasBit(passMask, p))
            result |= 1u;
        if (k > 1 && HasBit(nestedMask, p))
            result |= ((std::uint64_t{1} << k) - 1) & ~std::uint64_t{1};
    }
    return result;
}

// Plays one repeated stretch with its endings, pass by pass. Returns the section's last system so
// that Unroll goes on behind it, `last` when a replay reached its stopping mark, or kAllDone when
// a jump has played the rest.
int CPlaySequenceBuilder::PlayRepeatSection(int first, int last)
{
    int e = last;
    for (int j = first; j <= last; ++j) {
        const TBarlinePlayFacts& end = End(j);
        // A closing barline that also starts an ending does not finish the section, because
        // another ending follows it. If no barline qualifies, the section runs to `last`.
        if (end.endingMask == 0 && (end.endingClosed || end.type == 5 || end.type == 6)) {
            e = j;
            break;
        }
    }
    int p0 = Begin(first).passCount;
    std::vector<EndingPassState> states;
    std::uint64_t nested = 0;
    EndingPassState state;
    // An ending's state carries over to the following systems until a barline closes it or sets a
    // new mask.
    for (int j = first; j <= e; ++j) {
        const TBarlinePlayFacts& begin = Begin(j);
        if (begin.endingClosed)
            state = EndingPassState{};
        if (begin.endingMask != 0) {
            state.passMask = begin.endingMask;
            // A repeat opened together with an ending, other than at the section's own start, is a
            // nested one and is played within that ending's passes.
            if (BeginsRepeat(begin.type) && j != first) {
                state.nestedMask = begin.endingMask;
                state.nestedPassCount = begin.passCount;
            }
            // An ending for pass 3 (mask 0b100) forces at least 3 passes, whatever the barline's
            // own count says.
            p0 = std::max(p0, HighestBit(begin.endingMask) + 1);
        }
        states.push_back(state);
        nested |= state.nestedMask;
    }
    int passes = p0;
    // A separate loop, because Expand needs `nested` complete: a nested repeat in a late system
    // also moves the pass numbers of the earlier ones.
    for (EndingPassState& record : states) {
        record.passMask = record.Expand(nested, p0);
        passes = std::max(passes, HighestBit(record.passMask) + 1);
    }
    const auto maskOf = [&](int j) {
        return j >= first && j <= e ? states[static_cast<std::size_t>(j - first)].passMask : std::uint64_t{0};
    };

    for (int p = 0; p < passes; ++p) {
        for (int j = first; j <= e; ++j) {
            if (!HasBit(maskOf(j), p))
                continue;
            Play(j);
            const TBarlinePlayFacts& end = End(j);
            // In a replay the section stops the first time it reaches the mark, without its
            // remaining passes. Returning `last` makes the calling Unroll end too.
            if ((m_stopAtFine && end.HasJump(kFine)) || (m_replayingDaCapo && end.HasJump(kDaCapo)) ||
                (m_stopAtCoda && end.HasJump(kCoda)))
                return last;
            if (end.HasJump(kToCoda) && !m_taken[kToCoda] && CodaJumpsDone()) {
                // A coda inside the section is reached by moving j within the same pass; otherwise
                // ToCoda plays from the coda to the end of the part.
                const int c = FindJumpSystem(kCoda, true);
                if (first <= c && c < e) {
                    m_taken[kToCoda] = true;
                    j = c - 1;  // the pass goes on at the coda system
                } else {
                    ToCoda();
                    return kAllDone;
                }
            }
            // The jumps of a system are followed in the last pass that plays it.
            if (HighestBit(maskOf(j)) == p) {
                if (end.HasJump(kDaCapoAlSegno))
                    DaCapoAlSegno();
                if (end.HasJump(kDaCapoAlCoda)) {
                    // c is the system before the coda mark, so the loop's increment goes on right
                    // behind it. A result of -1 means nothing was replayed and j stays.
                    if (const int c = DaCapoAlCoda(); c >= 0)
                        j = c;
                }
                if (end.HasJump(kDalSegnoAlCoda)) {
                    if (const int c = DalSegnoAlCoda(); c >= 0)
                        j = c;
                }
                if (end.HasJump(kDaCapoAlFine) && !m_taken[kDaCapoAlFine]) {
                    DaCapoAlFine();
                    return kAllDone;
                }
                if (end.HasJump(kDalSegnoAlFine) && !m_taken[kDalSegnoAlFine]) {
                    DalSegnoAlFine();
                    return kAllDone;
                }
                if (end.HasJump(kDalSegno) && !m_taken[kDalSegno]) {
                    const int s = FindJumpSystem(kSegno, true);
                    if (first <= s && s < e) {
                        m_taken[kDalSegno] = true;
                        j = s - 1;  // a segno inside the section: the pass goes on there
                    } else {
                        DalSegno();
                        return kAllDone;
                    }
                }
                if (end.HasJump(kDaCapo) && !m_taken[kDaCapo]) {
                    m_taken[kDaCapo] = true;
                    m_replayingDaCapo = true;
                    // The flag makes a section met in this replay stop at the kDaCapo barline
                    // instead of running all its passes. Afterwards this pass continues.
                    Unroll(0, j);
                    m_replayingDaCapo = false;
                }
            }
            if (j == last)
                break;
        }
    }
    return e;
}

// ---- jump handlers: each follows its jump once ----

int CPlaySequenceBuilder::DaCapoAlCoda()
{
    // Marked as taken before the replay, because the replay can pass the same barline again and
    // would otherwise recurse without end.
    if (std::exchange(m_taken[kDaCapoAlCoda], true))
        return -1;
    const int c = FindJumpSystem(kCoda, false);
    if (c < 0)
        return -1;
    m_stopAtCoda = true;
    Unroll(0, c);
    m_stopAtCoda = false;
    // Lets PlayRepeatSection continue behind the coda mark; Unroll ignores the value.
    return c;
}

int CPlaySequenceBuilder::DalSegnoAlCoda()
{
    if (std::exchange(m_taken[kDalSegnoAlCoda], true))
        return -1;
    const int c = FindJumpSystem(kCoda, false);
    const int s = FindJumpSystem(kSegno, true);
    // Both marks are needed, since they bound the replay. The jump counts as taken even when one
    // is absent.
    if (c < 0 || s < 0)
        return -1;
    m_stopAtCoda = true;
    Unroll(s, c);
    m_stopAtCoda = false;
    return c;
}

void CPlaySequenceBuilder::DaCapoAlFine()
{
    if (std::exchange(m_taken[kDaCapoAlFine], true))
        return;
    if (const int f = FindJumpSystem(kFine, false); f >= 0) {
        // Stays set until the next Build; both callers end their own walk once this returns.
        m_stopAtFine = true;
        Unroll(0, f);
    }
}

void CPlaySequenceBuilder::DaCapoAlSegno()
{
    if (std::exchange(m_taken[kDaCapoAlSegno], true))
        return;
    // Replays up to the system that ends at the segno; the caller's walk then carries on.
    if (const int g = FindJumpSystem(kSegno, false); g >= 0)
        Unroll(0, g);
}

void CPlaySequenceBuilder::DalSegnoAlFine()
{
    if (std::exchange(m_taken[kDalSegnoAlFine], true))
        return;
    const int s = FindJumpSystem(kSegno, true);
    const int f = FindJumpSystem(kFine, false);
    if (s >= 0 && f >= 0) {
        m_stopAtFine = true;
        Unroll(s, f);
    }
}

void CPlaySequenceBuilder::DalSegno()
{
    if (std::exchange(m_taken[kDalSegno], true))
        return;
    // Unlike the al Coda and al Fine jumps, this one runs to the end of the part, so its callers
    // stop afterwards.
    if (const int s = FindJumpSystem(kSegno, true); s >= 0)
        Unroll(s, m_count - 1);
}

void CPlaySequenceBuilder::ToCoda()
{
    if (!CodaJumpsDone())
        return;
    if (std::exchange(m_taken[kToCoda], true))
        return;
    const int c = FindJumpSystem(kCoda, true);
    // During an al Coda replay nothing is unrolled here: the replay simply ends at this mark and
    // the walk that took the jump goes on by itself.
    if (!m_stopAtCoda && c >= 0)
        Unroll(c, m_count - 1);
}
