#include "recogbuild/RecogMeasureCheck.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <vector>

#include "notation/BarlineChunk.h"
#include "notation/BeamChunkData.h"
#include "notation/DurationChunk.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/TupletChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr int kSlots = CVerticalEventChunk::kVoiceSlots;
// The end of a measure may miss its length by a few ticks per chunk where tuplets truncate.
constexpr std::int64_t kTolerance = 8;
// The middle line's staff step of a rest's position word.
constexpr std::int32_t kMiddleStep = 32772;
// A head narrower than this share of the measure's usual head is a small (grace) head.
constexpr double kSmallHead = 0.78;
// Readings tried with two changes at most, and no more than this many pairs of changes per measure.
constexpr int kMostPairs = 400;

// One stem or rest of the measure as a reading sees it.
struct TChunkState {
    std::int64_t ticks = 0;
    int slot = 0;
    bool grace = false;
    bool longRest = false;  // a half, whole or breve rest: runs on its own voice, at most a measure long
};

// A stem or rest of the measure with what the check needs of it.
struct TChunkInfo {
    CDurationChunk* chunk = nullptr;
    CVerticalEventChunk* event = nullptr;
    int eventIndex = 0;
    TChunkState read;  // as recognised
};

enum class EChange { kTuplet, kGrace, kCode, kDot, kVoices };

// One alternative: new states for some chunks, and how it is written into the score.
struct TChange {
    EChange kind = EChange::kCode;
    int cost = 0;
    std::vector<std::pair<int, TChunkState>> states;  // chunk index, new state
    std::vector<int> group;                             // the chunks a tuplet spans, in order
    int code = 0;                                       // new duration code (kCode) or dots (kDot)
};

std::int64_t PlainTicks(std::int32_t code, std::int32_t dots)
{
    std::int64_t base = CDurationChunk::CodeTicks(code);
    std::int64_t total = base;
    for (int d = 0; d < dots; ++d) {
        base /= 2;
        total += base;
    }
    return total;
}

// The ticks the chunk takes with another code or dots, its tuplets as they are.
std::int64_t Rescaled(const CDurationChunk& chunk, std::int64_t ticks, std::int32_t code, std::int32_t dots)
{
    const std::int64_t before = PlainTicks(chunk.GetDurationCode(), chunk.GetDots());
    return before > 0 ? ticks * PlainTicks(code, dots) / before : ticks;
}

// The end of the measure's longest voice for a reading, as the measure's own time pass lays the events out (a
// chunk that is grace does not count; a rest of half a measure or more runs on alone); -1 when two chunks of one
// event would share a voice.
std::int64_t MeasureEnd(const std::vector<std::vector<int>>& events, const std::vector<TChunkState>& states,
                        std::int64_t bar)
{
    std::array<std::int64_t, kSlots> running{};
    std::array<std::int64_t, kSlots> full{};
    std::array<std::int64_t, kSlots> previousFull{};
    std::array<bool, kSlots> previousHas{};
    bool havePrevious = false;
    std::int64_t previousTime = 0;
    for (const std::vector<int>& event : events) {
        std::array<bool, kSlots> has{};
        std::array<bool, kSlots> longRest{};
        bool any = false;
        for (int i : event) {
            const TChunkState& s = states[static_cast<std::size_t>(i)];
            if (s.grace)
                continue;
            const auto slot = static_cast<std::size_t>(s.slot);
            if (has[slot])
                return -1;
            has[slot] = true;
            full[slot] = s.ticks;
            longRest[slot] = s.longRest;
            any = true;
        }
        if (!any)
            continue;
        std::int64_t start = 0;
        for (std::size_t j = 0; j < kSlots; ++j)
            if (has[j])
                start = std::max(start, running[j]);
        if (havePrevious && previousTime >= start) {
            std::int64_t end = std::numeric_limits<std::int64_t>::max();
            for (std::size_t j = 0; j < kSlots; ++j)
                if (previousHas[j])
                    end = std::min(end, previousTime + previousFull[j]);
            if (end < std::numeric_limits<std::int32_t>::max() && start < end)
                start = end;
        }
        bool anyOther = false;
        for (std::size_t j = 0; j < kSlots; ++j) {
            if (!has[j])
                continue;
            if (longRest[j]) {
                running[j] += std::min(full[j], bar);
            } else {
                running[j] = start + full[j];
                anyOther = true;
            }
        }
        if (anyOther) {
            havePrevious = true;
            previousTime = start;
            previousFull = full;
            previousHas = has;
        }
    }
    return *std::max_element(running.begin(), running.end());
}

// What one staff's measure holds, and the alternatives its ink allows.
class CMeasureReading {
public:
    CMeasureReading(CMeasure& measure, std::int64_t bar) : m_measure(measure), m_bar(bar)
    {
        std::vector<CVerticalEventChunk*> events;
        measure.CollectVerticalEvents(events);
        for (CVerticalEventChunk* event : events) {
            if (event->IsGrace())
                continue;
            std::vector<int> members;
            for (int slot = 0; slot < kSlots; ++slot) {
                CDurationChunk* chunk = event->GetVoiceChunk(slot);
                if (!chunk || !CDurationChunk::IsValidCode(chunk->GetDurationCode()))
                    continue;
                TChunkInfo info;
                info.chunk = chunk;
                info.event = event;
                info.eventIndex = static_cast<int>(m_events.size());
                info.read.ticks = chunk->GetDurationTicks(true);
                info.read.slot = slot;
                info.read.longRest = !chunk->AsStem() && chunk->GetDurationCode() <= 3;
                members.push_back(static_cast<int>(m_chunks.size()));
                m_chunks.push_back(info);
            }
            if (!members.empty())
                m_events.push_back(std::move(members));
        }
    }

    bool Empty() const { return m_chunks.empty(); }
    std::int64_t End(const std::vector<TChunkState>& states) const { return MeasureEnd(m_events, states, m_bar); }
    std::vector<TChunkState> ReadStates() const
    {
        std::vector<TChunkState> states;
        states.reserve(m_chunks.size());
        for (const TChunkInfo& info : m_chunks)
            states.push_back(info.read);
        return states;
    }
    const std::vector<TChunkInfo>& Chunks() const { return m_chunks; }
    CMeasure& Measure() const { return m_measure; }

    // Every beam over exactly three stems as a triplet: what "Implied" makes of a measure whose length no time
    // signature tells. False when there is none.
    bool AllTriplets(TChange& out) const
    {
        std::vector<TChange> changes;
        AddTuplets(changes, true);
        if (changes.empty())
            return false;
        out = changes.size() == 1 ? changes.front() : changes.back();
        return true;
    }

    // Every alternative the measure's ink allows, cheapest first.
    std::vector<TChange> Alternatives(const TMeasureCheckOptions& options) const
    {
        std::vector<TChange> changes;
        if (options.impliedTuplets)
            AddTuplets(changes);
        AddDottedRuns(changes);
        AddGraces(changes);
        AddCodes(changes);
        AddDots(changes);
        AddDottedPairs(changes);
        AddVoices(changes);
        std::stable_sort(changes.begin(), changes.end(),
                         [](const TChange& a, const TChange& b) { return a.cost < b.cost; });
        return changes;
    }

private:
    const CStemChunk* StemAt(int i) const { return m_chunks[static_cast<std::size_t>(i)].chunk->AsStem(); }

    // Groups of the measure's stems joined by one beam that lies wholly in this measure, in order.
    std::vector<std::vector<int>> BeamGroups() const
    {
        std::map<const CBeamChunkData*, std::vector<int>> byBeam;
        std::vector<const CBeamChunkData*> order;
        for (std::size_t i = 0; i < m_chunks.size(); ++i) {
            const CStemChunk* stem = m_chunks[i].chunk->AsStem();
            const CBeamChunkData* beam = stem ? stem->GetBeam() : nullptr;
            if (!beam)
                continue;
            if (byBeam.find(beam) == byBeam.end())
                order.push_back(beam);
            byBeam[beam].push_back(static_cast<int>(i));
        }
        std::vector<std::vector<int>> groups;
        for (const CBeamChunkData* beam : order) {
            std::vector<int>& members = byBeam[beam];
            if (static_cast<int>(members.size()) == beam->GetStemCount())
                groups.push_back(members);
        }
        return groups;
    }

    // A beamed group of three stems of one code outside any tuplet, or of six, nine, ... taken three by three, or
    // a beamed pair after a rest of their code: triplets whose 3 is not printed. Every such group of the measure at
    // once is one change (running triplets), each group alone another.
    void AddTuplets(std::vector<TChange>& changes, bool threeStemsOnly = false) const
    {
        TChange all;
        all.kind = EChange::kTuplet;
        all.cost = 1;
        int groups = 0;
        const auto plainLike = [&](int i, int code, int slot) {
            const CDurationChunk& chunk = *m_chunks[static_cast<std::size_t>(i)].chunk;
            return chunk.GetTupletCount() == 0 && chunk.GetDurationCode() == code && chunk.GetDots() == 0 &&
                   m_chunks[static_cast<std::size_t>(i)].read.slot == slot;
        };
        for (std::vector<int> group : BeamGroups()) {
            const int code = m_chunks[static_cast<std::size_t>(group[0])].chunk->GetDurationCode();
            const int slot = m_chunks[static_cast<std::size_t>(group[0])].read.slot;
            if (threeStemsOnly && group.size() != 3)
                continue;
            if (group.size() == 2 && group[0] > 0) {
                const int before = group[0] - 1;
                if (m_chunks[static_cast<std::size_t>(before)].chunk->AsStem() || !plainLike(before, code, slot))
                    continue;
                group.insert(group.begin(), before);
            }
            // Three stems under one beam may mix their values (a beam line more over two of them); longer groups
            // and a rest with a pair run in one value.
            const bool three = group.size() == 3 && m_chunks[static_cast<std::size_t>(group[0])].chunk->AsStem();
            if (group.size() % 3 != 0 || !std::all_of(group.begin(), group.end(), [&](int i) {
                    return three ? plainLike(i, m_chunks[static_cast<std::size_t>(i)].chunk->GetDurationCode(), slot)
                                 : plainLike(i, code, slot);
                }))
                continue;
            TChange one;
            one.kind = EChange::kTuplet;
            one.cost = 2;
            for (std::size_t k = 0; k < group.size(); ++k) {
                const int i = group[k];
                TChunkState s = m_chunks[static_cast<std::size_t>(i)].read;
                s.ticks = s.ticks * 2 / 3;
                one.states.emplace_back(i, s);
                one.group.push_back(i);
                if (k % 3 == 2)
                    one.group.push_back(-1);  // ends a triplet
            }
            all.states.insert(all.states.end(), one.states.begin(), one.states.end());
            all.group.insert(all.group.end(), one.group.begin(), one.group.end());
            changes.push_back(std::move(one));
            ++groups;
        }
        if (groups > 1)
            changes.push_back(std::move(all));
    }

    // A run of two or more stems of one voice with one value, each dotted, none in a tuplet. Under one beam, dotted
    // notes of one value do not follow each other (a beam's dotted rhythm alternates long and short): the dots are
    // staccato dots or specks read as rhythm dots, and the run loses them. Unbeamed, they are the dotted notes of
    // a triplet whose 3 is not printed (a dotted quarter in such a triplet lasts a quarter, as tremolo notes are
    // written three in the time of two), tried only when nothing cheaper fills the measure. Each run is one change,
    // every unbeamed run of the measure at once another.
    void AddDottedRuns(std::vector<TChange>& changes) const
    {
        TChange all;
        all.kind = EChange::kTuplet;
        all.cost = 4;
        int runs = 0;
        for (int slot = 0; slot < kSlots; ++slot) {
            std::vector<int> run;
            const auto close = [&] {
                const CBeamChunkData* beam = run.empty() ? nullptr : StemAt(run.front())->GetBeam();
                const bool oneBeam = beam && std::all_of(run.begin(), run.end(),
                                                         [&](int i) { return StemAt(i)->GetBeam() == beam; });
                if (run.size() >= 2 && oneBeam) {
                    TChange change;
                    change.kind = EChange::kDot;
                    change.cost = 3;
                    change.code = 0;
                    for (int i : run) {
                        const CDurationChunk& chunk = *m_chunks[static_cast<std::size_t>(i)].chunk;
                        TChunkState s = m_chunks[static_cast<std::size_t>(i)].read;
                        s.ticks = Rescaled(chunk, s.ticks, chunk.GetDurationCode(), 0);
                        change.states.emplace_back(i, s);
                    }
                    changes.push_back(std::move(change));
                } else if (run.size() >= 2) {
                    TChange one;
                    one.kind = EChange::kTuplet;
                    one.cost = 4;
                    for (int i : run) {
                        TChunkState s = m_chunks[static_cast<std::size_t>(i)].read;
                        s.ticks = s.ticks * 2 / 3;
                        one.states.emplace_back(i, s);
                        one.group.push_back(i);
                    }
                    one.group.push_back(-1);
                    all.states.insert(all.states.end(), one.states.begin(), one.states.end());
                    all.group.insert(all.group.end(), one.group.begin(), one.group.end());
                    changes.push_back(std::move(one));
                    ++runs;
                }
                run.clear();
            };
            for (std::size_t i = 0; i < m_chunks.size(); ++i) {
                if (m_chunks[i].read.slot != slot)
                    continue;
                const CStemChunk* stem = m_chunks[i].chunk->AsStem();
                const bool dotted = stem && stem->GetDots() == 1 && stem->GetTupletCount() == 0;
                if (!dotted || (!run.empty() && StemAt(run.front())->GetDurationCode() != stem->GetDurationCode()))
                    close();
                if (dotted)
                    run.push_back(static_cast<int>(i));
            }
            close();
        }
        if (runs > 1)
            changes.push_back(std::move(all));
    }

    // The usual width of a note head in this measure: the median of its heads' recognised rectangles.
    int UsualHeadWidth() const
    {
        std::vector<int> widths;
        for (const TChunkInfo& info : m_chunks) {
            const CStemChunk* stem = info.chunk->AsStem();
            for (int n = 0; stem && n < stem->GetNoteCount(); ++n) {
                const CChunkRef& rect = stem->GetNote(n)->GetSourceRect();
                if (!rect.IsEmpty() && rect.right > rect.left)
                    widths.push_back(rect.right - rect.left);
            }
        }
        if (widths.size() < 2)
            return 0;
        std::nth_element(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2), widths.end());
        return widths[widths.size() / 2];
    }

    // A chord alone in its event, not beamed, whose heads are all small, standing before another event: a grace
    // note read as a note that takes time.
    void AddGraces(std::vector<TChange>& changes) const
    {
        const int usual = UsualHeadWidth();
        if (usual <= 0)
            return;
        for (std::size_t i = 0; i < m_chunks.size(); ++i) {
            const TChunkInfo& info = m_chunks[i];
            const CStemChunk* stem = info.chunk->AsStem();
            if (!stem || stem->GetBeam() || stem->GetNoteCount() == 0 ||
                m_events[static_cast<std::size_t>(info.eventIndex)].size() != 1 ||
                info.eventIndex + 1 >= static_cast<int>(m_events.size()))
                continue;
            bool small = true;
            for (int n = 0; n < stem->GetNoteCount() && small; ++n) {
                const CChunkRef& rect = stem->GetNote(n)->GetSourceRect();
                small = !rect.IsEmpty() && rect.right - rect.left < kSmallHead * usual;
            }
            if (!small)
                continue;
            TChange change;
            change.kind = EChange::kGrace;
            change.cost = 2;
            TChunkState s = info.read;
            s.grace = true;
            change.states.emplace_back(static_cast<int>(i), s);
            changes.push_back(std::move(change));
        }
    }

    // One flag more or less on a flagged stem that no beam joins (a quarter has no flag to have misread). A beamed
    // group keeps its beam lines: on the corpus, giving a whole group a line more or less filled measures with
    // wrong notes more often than with right ones.
    void AddCodes(std::vector<TChange>& changes) const
    {
        for (std::size_t i = 0; i < m_chunks.size(); ++i) {
            const CDurationChunk& chunk = *m_chunks[i].chunk;
            const CStemChunk* stem = chunk.AsStem();
            if (!stem || stem->GetBeam() || chunk.GetDurationCode() < 5)
                continue;
            for (const int step : {1, -1}) {
                const int code = chunk.GetDurationCode() + step;
                if (!CDurationChunk::IsValidCode(code))
                    continue;
                TChange change;
                change.kind = EChange::kCode;
                change.cost = 3;
                change.code = code;
                TChunkState s = m_chunks[i].read;
                s.ticks = Rescaled(chunk, s.ticks, code, chunk.GetDots());
                change.states.emplace_back(static_cast<int>(i), s);
                changes.push_back(std::move(change));
            }
        }
    }

    // One dot less: a staccato dot or a thickened line beside a head taken for a rhythm dot. A dot is added only
    // where a dotted pair's beam shows the rhythm (AddDottedPairs).
    void AddDots(std::vector<TChange>& changes) const
    {
        for (std::size_t i = 0; i < m_chunks.size(); ++i) {
            const CDurationChunk& chunk = *m_chunks[i].chunk;
            if (chunk.GetDots() < 1)
                continue;
            TChange change;
            change.kind = EChange::kDot;
            change.cost = 3;
            change.code = chunk.GetDots() - 1;
            TChunkState s = m_chunks[i].read;
            s.ticks = Rescaled(chunk, s.ticks, chunk.GetDurationCode(), change.code);
            change.states.emplace_back(static_cast<int>(i), s);
            changes.push_back(std::move(change));
        }
    }

    // One dot more on the first of a dotted pair: a stem beamed to the next stem of its voice, which is worth half
    // of it (a dotted eighth and a sixteenth, a dotted sixteenth and a thirty-second), neither with a dot. The
    // beam's hook over the short one is the ink of that rhythm; the small dot beside the long one is what is easily
    // lost. Each pair is one change, and every such pair of the measure at once another (a dotted rhythm repeated).
    void AddDottedPairs(std::vector<TChange>& changes) const
    {
        TChange all;
        all.kind = EChange::kDot;
        all.cost = 3;
        all.code = 1;
        int pairs = 0;
        for (std::size_t i = 0; i + 1 < m_chunks.size(); ++i) {
            const CStemChunk* stem = StemAt(static_cast<int>(i));
            if (!stem || !stem->GetBeam() || stem->GetDots() != 0 || stem->GetTupletCount() != 0)
                continue;
            // The next chunk of the same voice, in a later event.
            std::size_t j = i + 1;
            while (j < m_chunks.size() && (m_chunks[j].eventIndex == m_chunks[i].eventIndex ||
                                           m_chunks[j].read.slot != m_chunks[i].read.slot))
                ++j;
            if (j >= m_chunks.size())
                continue;
            const CStemChunk* next = StemAt(static_cast<int>(j));
            if (!next || next->GetBeam() != stem->GetBeam() || next->GetDots() != 0 || next->GetTupletCount() != 0 ||
                next->GetDurationCode() != stem->GetDurationCode() + 1)
                continue;
            TChange change;
            change.kind = EChange::kDot;
            change.cost = 3;
            change.code = 1;
            TChunkState s = m_chunks[i].read;
            s.ticks = Rescaled(*stem, s.ticks, stem->GetDurationCode(), 1);
            change.states.emplace_back(static_cast<int>(i), s);
            all.states.emplace_back(static_cast<int>(i), s);
            changes.push_back(std::move(change));
            ++pairs;
        }
        if (pairs > 1)
            changes.push_back(std::move(all));
    }

    // Two voices by stem direction: only where the measure has stems up and stems down and some event holds two
    // chunks (two voices printed at one place). Stems up and the rests above the middle line take the first
    // voice, stems down and the rests below it the second; a rest on the middle line takes its event's free one.
    void AddVoices(std::vector<TChange>& changes) const
    {
        bool together = false, up = false, down = false;
        for (const std::vector<int>& event : m_events) {
            together = together || event.size() > 1;
            for (int i : event) {
                if (const CStemChunk* stem = StemAt(i)) {
                    up = up || !stem->IsStemDown();
                    down = down || stem->IsStemDown();
                }
            }
        }
        if (!together || !up || !down)
            return;
        TChange change;
        change.kind = EChange::kVoices;
        change.cost = 3;
        for (const std::vector<int>& event : m_events) {
            std::array<bool, kSlots> taken{};
            std::vector<int> rests;
            for (int i : event) {
                const CStemChunk* stem = StemAt(i);
                if (!stem) {
                    rests.push_back(i);
                    continue;
                }
                const int slot = stem->IsStemDown() ? 1 : 0;
                if (taken[static_cast<std::size_t>(slot)])
                    return;  // two stems of one direction at one place: no reading by direction
                taken[static_cast<std::size_t>(slot)] = true;
                TChunkState s = m_chunks[static_cast<std::size_t>(i)].read;
                s.slot = slot;
                change.states.emplace_back(i, s);
            }
            for (int i : rests) {
                const auto* rest = static_cast<const CRestChunk*>(m_chunks[static_cast<std::size_t>(i)].chunk);
                const std::int32_t step = rest->GetVerticalPosition() & 0xFFFF;
                int slot = step > kMiddleStep ? 0 : step < kMiddleStep ? 1 : (taken[0] ? 1 : 0);
                if (taken[static_cast<std::size_t>(slot)])
                    slot = 1 - slot;
                if (taken[static_cast<std::size_t>(slot)])
                    return;
                taken[static_cast<std::size_t>(slot)] = true;
                TChunkState s = m_chunks[static_cast<std::size_t>(i)].read;
                s.slot = slot;
                change.states.emplace_back(i, s);
            }
        }
        changes.push_back(std::move(change));
    }

    CMeasure& m_measure;
    std::int64_t m_bar;
    std::vector<TChunkInfo> m_chunks;
    std::vector<std::vector<int>> m_events;  // chunk indexes of each event, in order
};

bool Overlap(const TChange& a, const TChange& b)
{
    for (const auto& x : a.states)
        for (const auto& y : b.states)
            if (x.first == y.first)
                return true;
    return false;
}

std::vector<TChunkState> Apply(std::vector<TChunkState> states, const TChange& change)
{
    for (const auto& [i, s] : change.states)
        states[static_cast<std::size_t>(i)] = s;
    return states;
}

// Writes one change into the score.
void Write(COperationTransaction& transaction, const CMeasureReading& reading, const TChange& change)
{
    const std::vector<TChunkInfo>& chunks = reading.Chunks();
    switch (change.kind) {
    case EChange::kTuplet: {
        std::vector<int> group;
        for (int i : change.group) {
            if (i >= 0) {
                group.push_back(i);
                continue;
            }
            if (group.empty())
                continue;
            const TChunkInfo& first = chunks[static_cast<std::size_t>(group.front())];
            const TChunkInfo& last = chunks[static_cast<std::size_t>(group.back())];
            CMeasure* measure = &reading.Measure();
            if (CTupletChunkData* tuplet = CreateTupletWithUndo(transaction, measure, first.event->GetPosition() - 1,
                                                                measure, last.event->GetPosition() + 1)) {
                tuplet->SetRatio(3, 2, "3");
                tuplet->SetVoice(first.chunk->GetVoice());
                tuplet->RecollectMembers();
            }
            group.clear();
        }
        break;
    }
    case EChange::kGrace:
        for (const auto& [i, s] : change.states)
            chunks[static_cast<std::size_t>(i)].event->SetGrace(true);
        break;
    case EChange::kCode:
        for (const auto& [i, s] : change.states) {
            CDurationChunk& chunk = *chunks[static_cast<std::size_t>(i)].chunk;
            chunk.SetDurationChain(change.code);
        }
        break;
    case EChange::kDot:
        for (const auto& [i, s] : change.states)
            chunks[static_cast<std::size_t>(i)].chunk->SetDots(change.code);
        break;
    case EChange::kVoices:
        for (const auto& [i, s] : change.states) {
            CDurationChunk& chunk = *chunks[static_cast<std::size_t>(i)].chunk;
            CVerticalEventChunk& event = *chunks[static_cast<std::size_t>(i)].event;
            const int now = chunk.GetVoice();
            if (now != s.slot)
                event.MoveVoiceSlot(now, s.slot);
        }
        break;
    }
}

// Whether the reading fills the measure: exactly, or (a pickup, a closing measure) without running over.
bool Fills(std::int64_t end, std::int64_t bar, bool mayBeShort)
{
    if (end < 0)
        return false;
    if (std::llabs(end - bar) <= kTolerance)
        return true;
    return mayBeShort && end < bar;
}

// Checks one staff's measure; true when it fills (as read or mended). Counts into the result.
void CheckMeasure(COperationTransaction& transaction, CMeasure& measure, std::int64_t bar, bool mayBeShort,
                  const TMeasureCheckOptions& options, TMeasureCheckResult& result)
{
    const CMeasureReading reading(measure, bar);
    if (reading.Empty())
        return;
    ++result.checked;
    const std::vector<TChunkState> read = reading.ReadStates();
    if (Fills(reading.End(read), bar, mayBeShort))
        return;
    const std::vector<TChange> changes = reading.Alternatives(options);
    // One change, cheapest first.
    for (const TChange& change : changes) {
        if (Fills(reading.End(Apply(read, change)), bar, false)) {
            Write(transaction, reading, change);
            ++result.mended;
            ++result.changes;
            return;
        }
    }
    // Two changes, the cheapest pair first.
    struct TPair {
        int cost;
        std::size_t a, b;
    };
    std::vector<TPair> pairs;
    for (std::size_t a = 0; a < changes.size(); ++a)
        for (std::size_t b = a + 1; b < changes.size(); ++b)
            if (!Overlap(changes[a], changes[b]))
                pairs.push_back({changes[a].cost + changes[b].cost, a, b});
    std::stable_sort(pairs.begin(), pairs.end(), [](const TPair& x, const TPair& y) { return x.cost < y.cost; });
    if (pairs.size() > static_cast<std::size_t>(kMostPairs))
        pairs.resize(static_cast<std::size_t>(kMostPairs));
    for (const TPair& pair : pairs) {
        if (Fills(reading.End(Apply(Apply(read, changes[pair.a]), changes[pair.b])), bar, false)) {
            // The voices move last: the other change finds its chunks in the slots it was read in.
            const bool voicesFirst = changes[pair.a].kind == EChange::kVoices;
            Write(transaction, reading, changes[voicesFirst ? pair.b : pair.a]);
            Write(transaction, reading, changes[voicesFirst ? pair.a : pair.b]);
            ++result.mended;
            result.changes += 2;
            return;
        }
    }
    ++result.unfilled;
}

// The end of every main staff's measure of a column as read, -1 for a staff without one; empty when the column
// has no measure length to go by.
std::vector<std::int64_t> StaffEnds(CSystem& column, int staves, std::int64_t bar)
{
    std::vector<std::int64_t> ends;
    for (int s = 0; s < staves; ++s) {
        CMeasure* measure = column.GetMeasure(s);
        if (!measure || !measure->GetStaff() || !measure->GetStaff()->IsMainStaff()) {
            ends.push_back(-1);
            continue;
        }
        const CMeasureReading reading(*measure, bar);
        ends.push_back(reading.Empty() ? 0 : reading.End(reading.ReadStates()));
    }
    return ends;
}

// A barline read inside a measure (the stems of a chord standing where a barline would, one above the other on
// every staff) cuts the measure in two, and every measure after it counts one on. Two neighbouring columns of one
// line whose measures fill the time signature together, on every staff that has music in them, and on some staff
// both hold music, are one measure: the barline between them goes. So are two that fall short of it together by
// the same time on every staff, where two staves or more hold music in both (the stems read as the barline took
// their chord's time with them), by a quarter of the measure at most; and two where some staves fill it together
// and the others fall short by one same time (their stems alone were read as the barline), while no staff fills it
// in either column alone. The number of barlines taken out.
int JoinSplitMeasures(CSystemManager& grid, COperationTransaction& transaction)
{
    int joined = 0;
    for (int k = 0; k + 1 < grid.GetSystemCount();) {
        CSystem& column = *grid.GetSystem(k);
        CSystem& next = *grid.GetSystem(k + 1);
        const CTimeSignatureChunk* time = column.GetTimeSignature();
        CBarlineChunk* between = column.GetEndBarline();
        if (!time || time->GetNumerator() < 1 || time->GetMeasureTicks() <= 0 || next.GetTimeSignature() != time ||
            !next.IsJoinedToPrevious() || column.GetMeasureCount() > 1 || next.GetMeasureCount() > 1 || !between ||
            between->GetKind() != CBarlineChunk::kSingle) {
            ++k;
            continue;
        }
        const std::int64_t bar = time->GetMeasureTicks();
        const int staves = grid.GetStaffCount();
        const std::vector<std::int64_t> a = StaffEnds(column, staves, bar), b = StaffEnds(next, staves, bar);
        // Every staff with music falls short of the measure by the same time `shortBy` (0 when they fill it): the
        // stems read as the barline took their heads' time with them on every staff alike. Or some staves fill it
        // together and the others fall short by one same time, their chord lost with the barline's stems, where
        // no staff fills the measure in either column alone (then the barline is real).
        bool together = true, lostSome = true;
        int both = 0, whole = 0;
        std::int64_t shortBy = -1, lostBy = -1;
        for (int s = 0; s < staves; ++s) {
            const auto i = static_cast<std::size_t>(s);
            if (a[i] < 0 || b[i] < 0 || (a[i] == 0 && b[i] == 0))
                continue;
            const std::int64_t missing = bar - a[i] - b[i];
            if (shortBy < 0)
                shortBy = std::max<std::int64_t>(missing, 0);
            together = together && missing >= -2 * kTolerance && std::llabs(missing - shortBy) <= 2 * kTolerance;
            both += a[i] > 0 && b[i] > 0 ? 1 : 0;
            lostSome = lostSome && missing >= -2 * kTolerance && a[i] < bar - kTolerance && b[i] < bar - kTolerance;
            if (std::llabs(missing) <= 2 * kTolerance) {
                whole += a[i] > 0 && b[i] > 0 ? 1 : 0;
            } else if (lostBy < 0) {
                lostBy = missing;
            } else {
                lostSome = lostSome && std::llabs(missing - lostBy) <= 2 * kTolerance;
            }
        }
        const bool fills = shortBy <= 2 * kTolerance;
        const bool lostAlike = !fills && both >= 2 && 4 * shortBy <= bar;
        lostSome = lostSome && whole > 0 && lostBy > 0 && 4 * lostBy <= bar;
        if (((together && both > 0 && (fills || lostAlike)) || lostSome) &&
            between->MergeColumnsWithUndo(transaction, false)) {
            ++joined;
            continue;  // the joined column is looked at again with the one after it
        }
        ++k;
    }
    return joined;
}

}  // namespace

TMeasureCheckResult CheckRecognisedMeasures(CScore& score, const TMeasureCheckOptions& options)
{
    TMeasureCheckResult result;
    COperationTransaction transaction(score.GetDocument(), nullptr, &score.GetIdCounter());
    transaction.Begin(0);
    for (int p = 0; p < score.GetPartCount(); ++p) {
        CSystemManager* grid = score.GetPart(p)->GetSystemManager();
        if (!grid)
            continue;
        result.joined += JoinSplitMeasures(*grid, transaction);
        const int columns = grid->GetSystemCount();
        for (int k = 0; k < columns; ++k) {
            CSystem& column = *grid->GetSystem(k);
            const CTimeSignatureChunk* time = column.GetTimeSignature();
            if (column.GetMeasureCount() > 1)
                continue;
            if (!time || time->GetNumerator() < 1 || time->GetMeasureTicks() <= 0) {
                // No measure length to decide by: "Implied" makes every beamed group of three a triplet.
                for (int s = 0; options.impliedTuplets && s < grid->GetStaffCount(); ++s) {
                    CMeasure* measure = column.GetMeasure(s);
                    TChange all;
                    if (!measure || !measure->GetStaff() || !measure->GetStaff()->IsMainStaff())
                        continue;
                    const CMeasureReading reading(*measure, 0);
                    if (reading.AllTriplets(all)) {
                        Write(transaction, reading, all);
                        ++result.changes;
                    }
                }
                continue;
            }
            const std::int64_t bar = time->GetMeasureTicks();
            const bool mayBeShort = k == 0 || k == columns - 1;
            for (int s = 0; s < grid->GetStaffCount(); ++s) {
                CMeasure* measure = column.GetMeasure(s);
                if (measure && measure->GetStaff() && measure->GetStaff()->IsMainStaff())
                    CheckMeasure(transaction, *measure, bar, mayBeShort, options, result);
            }
        }
        if (result.changes > 0 || result.joined > 0)
            for (int s = 0; s < grid->GetStaffCount(); ++s)
                grid->GetStaff(s)->BuildSpanningSegments();
    }
    transaction.End();
    if (result.changes > 0 || result.joined > 0)
        score.UpdateAllSystems();
    return result;
}
