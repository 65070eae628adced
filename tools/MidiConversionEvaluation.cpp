/*
 * Turns a piece of music and a converted MIDI file into lists of sounding notes and counts how
 * many agree. On the truth's side measures are laid end to end, written pitches are shifted by
 * each staff's transposition and ties are joined. On the other side the MIDI file is read,
 * converted to a score, and the notes are collected from that score's own MIDI. Both lists give
 * times as fractions of a whole note from the start of the piece, so they can be matched exactly.
 */
#include "tools/MidiConversionEvaluation.h"

#include <algorithm>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <tuple>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/convert/MidiToScoreSession.h"
#include "score/ModelDocument.h"
#include "score/Score.h"

namespace midieval {

using measuremusic::TWholeFraction;

namespace {

// One note of a staff before its ties are followed.
struct TPiece {
    int staff;
    // Already shifted by the staff's transposition.
    int pitch;
    // Counted from the start of the piece, not of the measure, so that ties can be followed across
    // barlines.
    TWholeFraction onset;
    TWholeFraction end;
    bool tieOut;
};

double F1Of(int matched, int truth, int found)
{
    // With 6 matched of 10 true and 8 found notes this is 12 / 18, about 0.67. Two empty lists
    // agree fully and give 1, which also avoids dividing by zero.
    return truth + found > 0 ? 2.0 * matched / (truth + found) : 1.0;
}

}  // namespace

std::vector<TSoundingNote> TruthNotes(const measuremusic::TMusic& music, const std::vector<int>& transpositions)
{
    std::vector<TPiece> pieces;
    TWholeFraction measureStart;
    for (const auto& column : music.measures) {
        TWholeFraction length;
        TWholeFraction signature;
        for (int staff = 0; staff < static_cast<int>(column.size()); ++staff) {
            const measuremusic::TStaffMeasure& measure = column[static_cast<std::size_t>(staff)];
            length = std::max(length, measure.ContentEnd());
            signature = std::max(signature, measure.TimeLength());
            // A staff beyond the end of the list sounds as written.
            const int shift = staff < static_cast<int>(transpositions.size())
                                  ? transpositions[static_cast<std::size_t>(staff)]
                                  : 0;
            for (const measuremusic::TEvent& event : measure.events) {
                if (event.rest || event.grace)
                    continue;
                pieces.push_back({staff, event.pitch + shift, measureStart + event.onset,
                                  measureStart + event.onset + event.duration, event.tieOut});
            }
        }
        // Advances by the longest content among the staves, so a pickup of 1/4 under a 4/4
        // signature moves the next measure on by 1/4 only. The signature's length is used just
        // where the content has none.
        measureStart = measureStart + (length == TWholeFraction() ? signature : length);
    }
    // Joining ties in one pass requires a tied piece to come before the piece that continues it.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const TPiece& a, const TPiece& b) { return a.onset < b.onset; });
    // Ties: a piece tied on is continued by the next piece of its staff and key that starts where it ends.
    std::map<std::tuple<int, int, std::int64_t, std::int64_t>, std::size_t> open;  // staff, key, end → note
    std::vector<TSoundingNote> notes;
    for (const TPiece& piece : pieces) {
        // Fractions are reduced, so equal times have the same numerator and denominator and this
        // key finds them.
        const auto key = std::make_tuple(piece.staff, piece.pitch, piece.onset.numerator, piece.onset.denominator);
        std::size_t index = 0;
        if (const auto tied = open.find(key); tied != open.end()) {
            index = tied->second;
            // A tie is used up by one piece; another of the same pitch starting at the same moment
            // becomes a note of its own.
            open.erase(tied);
            // Measured from the first onset of the chain: a piece from 3/4 to 1 continued to 5/4
            // gives 1/2.
            notes[index].length = piece.end - notes[index].onset;
        } else {
            index = notes.size();
            notes.push_back({piece.pitch, piece.onset, piece.end - piece.onset});
        }
        // Filed under this piece's end but pointing to the chain's first note, so a chain of any
        // length extends one entry. If nothing continues it, the note keeps its length.
        if (piece.tieOut)
            open[std::make_tuple(piece.staff, piece.pitch, piece.end.numerator, piece.end.denominator)] = index;
    }
    return notes;
}

// Searches the text part by part and returns one shift in semitones per staff, in the order in
// which TruthNotes numbers them. The first staff count and the first transposition of a part hold
// for all its staves; a part without them gives one staff and a shift of 0.
std::vector<int> StaffTranspositions(const std::string& musicXml)
{
    std::vector<int> staves;
    const std::size_t list = musicXml.find("</part-list>");
    std::size_t at = list == std::string::npos ? 0 : list;
    const std::regex stavesCount(R"(<staves>\s*(\d+)\s*</staves>)");
    const std::regex chromatic(R"(<chromatic>\s*(-?\d+)\s*</chromatic>)");
    const std::regex octave(R"(<octave-change>\s*(-?\d+)\s*</octave-change>)");
    // The space after the name keeps longer names such as part-list from matching.
    while ((at = musicXml.find("<part ", at)) != std::string::npos) {
        const std::size_t end = musicXml.find("</part>", at);
        const std::string part = musicXml.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::smatch match;
        int count = 1;
        if (std::regex_search(part, match, stavesCount))
            count = std::max(1, std::stoi(match[1]));
        // Semitones and octaves add up: a chromatic -2 with an octave change of -1 gives -14.
        int shift = 0;
        if (const std::size_t transpose = part.find("<transpose"); transpose != std::string::npos) {
            const std::string body = part.substr(transpose, part.find("</transpose>", transpose) - transpose);
            if (std::regex_search(body, match, chromatic))
                shift += std::stoi(match[1]);
            if (std::regex_search(body, match, octave))
                shift += 12 * std::stoi(match[1]);
        }
        staves.insert(staves.end(), static_cast<std::size_t>(count), shift);
        at = end == std::string::npos ? musicXml.size() : end;
    }
    return staves;
}

// On failure returns false with `error` set and leaves `notes` as it was, since the list is
// cleared only once the conversion has finished.
bool ConvertedNotes(const std::string& midiPath, const CMidiToScoreOptions& options,
                    std::vector<TSoundingNote>& notes, std::string& error)
{
    CModelDocument source;
    source.CreateTransaction();
    {
        auto model = std::make_unique<CMidi>();
        model->SetDocument(&source);
        source.SetMidi(std::move(model));
    }
    CMidiFileReader reader(midiPath);
    if (!reader.Read(source.GetMidi())) {
        error = midiPath + ": " + reader.FormatFailure();
        return false;
    }
    CModelDocument target;
    target.SetScore(std::make_unique<CScore>());
    {
        CMidiToScoreSession session(*source.GetMidi(), options);
        if (!session.IsReady() || session.Run(*target.GetScore(), nullptr) != 1) {
            error = midiPath + ": the conversion did not finish";
            return false;
        }
    }
    // The notes the score plays: its own MIDI, every tie chain once.
    target.SetMidi(std::make_unique<CMidi>());
    CMidi& twin = *target.GetMidi();
    twin.SetDocument(&target);
    twin.AttachScore(target.GetScore());
    // With a division of 480 a whole note has 1920 ticks, so tick 960 becomes 1/2. The lower bound
    // of 1 matters because a zero denominator would turn all times into 0.
    const std::int64_t whole = 4 * std::max<std::int64_t>(1, twin.GetDivision());
    notes.clear();
    for (int p = 0; p < twin.GetPartCount(); ++p) {
        const CMidiPart* part = twin.GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            const CMidiTrack* track = part->GetTrack(t);
            for (int m = 0; m < track->GetMeasureCount(); ++m) {
                for (const CMidiTrackEvent* event : track->GetMeasureByIndex(m)->GetEvents()) {
                    const auto* note = dynamic_cast<const CMidiNote*>(event);
                    // A piece with a previous one belongs to a chain already counted at its first
                    // piece.
                    if (!note || note->GetPreviousPiece() || note->GetOwnerGroup())
                        continue;
                    // The key it sounds: the written one moved by its instrument's transposition (a tenor's
                    // notes are written an octave above where they sound).
                    const CMidiInstrument* instrument = note->GetChannelInstrument();
                    const int key = note->GetPitch() + (instrument ? instrument->GetTransposition() : 0);
                    notes.push_back({key, TWholeFraction(note->GetAbsoluteTime(), whole),
                                     TWholeFraction(note->GetChainLength(0), whole)});
                }
            }
        }
    }
    return true;
}

double TNoteCounts::F1() const
{
    return F1Of(matched, truth, found);
}

// Divides by the same totals as F1, so the gap between the two is due to lengths alone.
double TNoteCounts::OnsetF1() const
{
    return F1Of(matchedOnsets, truth, found);
}

TNoteCounts& TNoteCounts::operator+=(const TNoteCounts& other)
{
    truth += other.truth;
    found += other.found;
    matched += other.matched;
    matchedOnsets += other.matchedOnsets;
    return *this;
}

// Matches against two separate pools, so a note with the right pitch and onset but another length
// counts in matchedOnsets and not in matched.
TNoteCounts CompareNotes(const std::vector<TSoundingNote>& truth, const std::vector<TSoundingNote>& found)
{
    TNoteCounts counts;
    counts.truth = static_cast<int>(truth.size());
    counts.found = static_cast<int>(found.size());
    std::multiset<TSoundingNote> whole(found.begin(), found.end());
    std::multiset<std::pair<int, TWholeFraction>> onsets;
    for (const TSoundingNote& note : found)
        onsets.insert({note.pitch, note.onset});
    for (const TSoundingNote& note : truth) {
        if (const auto at = whole.find(note); at != whole.end()) {
            // Erased by iterator, as erasing by value would remove all equal notes at once and
            // leave a doubled note only one match.
            whole.erase(at);
            ++counts.matched;
        }
        if (const auto at = onsets.find({note.pitch, note.onset}); at != onsets.end()) {
            onsets.erase(at);
            ++counts.matchedOnsets;
        }
    }
    return counts;
}

}  // namespace midieval
