// Standard MIDI files that claim far more than they hold (tests/data/hostile/): each is refused with a message
// naming file and position, or read, with the systems and measures bounded by what its events reach and a drop
// reported. Each runs in well under a second even in the sanitizer build; the figures are in bench/.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MidiFixture.h"
#include "midi/MidiEvent.h"
#include "midi/MidiEventWalk.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiPart.h"
#include "midi/convert/MidiToScoreSession.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "platform/Strings.h"
#include "tests/support/TestFolders.h"

using namespace miditest;

namespace {

struct CHostileMidi {
    const char* file;
    bool read;             // read (true) or refused
    std::string message;   // the reader's message: the refusal, or the report of a dropped track
    int parts;             // when read
    int maxSystems;        // when read: the most systems a part may have
};

int TotalMeasures(const CMidi& midi)
{
    int measures = 0;
    for (int p = 0; p < midi.GetPartCount(); ++p)
        for (int t = 0; t < midi.GetPart(p)->GetTrackCount(); ++t)
            measures += midi.GetPart(p)->GetTrack(t)->GetMeasureCount();
    return measures;
}

int CountEvents(const CMidi& midi, int statusKind)
{
    int count = 0;
    ForEachMidiEvent(midi, [&](const CMidiTrackEvent* event) { count += event->GetStatusKind() == statusKind ? 1 : 0; });
    return count;
}

}  // namespace

TEST(MidiHostileFile, EachCaseIsRefusedWithAMessageOrReadWithinBounds)
{
    const std::string wrongTrackHeader = platform::LoadString(310);
    const std::string unexpectedEnd = platform::LoadString(312);
    const std::string dropped = platform::LoadString(316);
    const CHostileMidi cases[] = {
        {"format2-65535-tracks-no-chunks.mid", false, wrongTrackHeader, 0, 0},
        {"format1-3-tracks-1-chunk.mid", false, wrongTrackHeader, 0, 0},
        {"track-length-past-end.mid", false, unexpectedEnd, 0, 0},
        {"format2-4096-empty-tracks.mid", true, "", 4096, 1},
        {"far-note-one-track.mid", true, "", 1, CMidiFileReader::kMaxSystems},
        {"far-note-after-199-tracks.mid", true, dropped, 1, 1},
        {"note-off-beyond-every-system.mid", true, dropped, 1, 1},
        {"20000-events-at-one-tick.mid", true, "", 1, 1},
        {"pitch-bends-every-tick.mid", true, "", 1, 8},
        {"128-notes-held-19000-measures.mid", true, dropped, 1, 19001},
    };
    for (const CHostileMidi& c : cases) {
        SCOPED_TRACE(c.file);
        CMidiDoc doc;
        const std::string path = testsupport::TestDataFile(std::string("hostile/") + c.file).string();
        CMidiFileReader reader(path);
        const bool read = reader.Read(doc.midi);
        ASSERT_EQ(read, c.read) << reader.FormatFailure();
        EXPECT_EQ(reader.GetMessage(), c.message);
        if (!read) {
            EXPECT_EQ(doc.midi->GetPartCount(), 0) << "a refused file leaves no part behind";
            EXPECT_NE(reader.FormatFailure().find(path), std::string::npos);
            continue;
        }
        EXPECT_EQ(doc.midi->GetPartCount(), c.parts);
        for (int p = 0; p < doc.midi->GetPartCount(); ++p)
            EXPECT_LE(doc.midi->GetPart(p)->GetSystemCount(), c.maxSystems);
        EXPECT_LE(TotalMeasures(*doc.midi), CMidiFileReader::kMaxMeasureCells);
    }
}

TEST(MidiHostileFile, WhatTheCasesHoldIsKept)
{
    {
        // Every controller at one tick stays, in file order, in one measure.
        CMidiDoc doc;
        CMidiFileReader reader(testsupport::TestDataFile("hostile/20000-events-at-one-tick.mid").string());
        ASSERT_TRUE(reader.Read(doc.midi));
        EXPECT_EQ(CountEvents(*doc.midi, CMidiTrackEvent::kController), 20000);
    }
    {
        // 3,840 pitch bends in each of the 8 measures, in time order.
        CMidiDoc doc;
        CMidiFileReader reader(testsupport::TestDataFile("hostile/pitch-bends-every-tick.mid").string());
        ASSERT_TRUE(reader.Read(doc.midi));
        const CMidiTrack* track = doc.midi->GetPart(0)->GetTrack(0);
        ASSERT_EQ(track->GetMeasureCount(), 8);
        for (int m = 0; m < 8; ++m) {
            const CMidiMeasure* measure = track->GetMeasureByIndex(m);
            int bends = 0;
            std::int32_t last = -1;
            for (const CMidiTrackEvent* event : measure->GetEvents()) {
                if (event->GetStatusKind() != CMidiTrackEvent::kPitchBend)
                    continue;
                EXPECT_GT(event->GetStart(), last);
                last = event->GetStart();
                ++bends;
            }
            EXPECT_EQ(bends, 3840) << "measure " << m;
        }
    }
    {
        // The first held note gets a piece in each of the 19,000 measures; the second would pass the pieces a file
        // of this size may make, so the rest of the track goes, and the drop is reported.
        CMidiDoc doc;
        CMidiFileReader reader(testsupport::TestDataFile("hostile/128-notes-held-19000-measures.mid").string());
        ASSERT_TRUE(reader.Read(doc.midi));
        EXPECT_EQ(reader.GetDroppedTrackCount(), 1);
        const CMidiTrack* track = doc.midi->GetPart(0)->GetTrack(0);
        ASSERT_GE(track->GetMeasureCount(), 19000);
        std::vector<std::int32_t> lengths;
        for (const CMidiTrackEvent* event : track->GetMeasureByIndex(0)->GetEvents())
            if (const auto* note = dynamic_cast<const CMidiNote*>(event))
                lengths.push_back(note->GetChainLength(0));
        ASSERT_EQ(lengths.size(), 128u);
        EXPECT_EQ(lengths.front(), 19000 * 4 * 96);
        EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 0), 127);
    }
}

TEST(MidiHostileFile, EachReadCaseConvertsIntoNotationAndCloses)
{
    // Files whose conversion into notation grew with the square of their measures (columns appended, numbered and
    // joined to their time signature and clef one at a time) or whose close walked a long tie chain once per
    // piece. Each converts into one column per system of its model, and both models close, in linear time.
    const char* const files[] = {
        "midi-one-note-4000-bars.mid",       "midi-to-notation-slow-a.mid",
        "midi-to-notation-slow-clef-chain.mid", "midi-long-tie-chain-slow-close.mid",
        "far-note-one-track.mid",            "128-notes-held-19000-measures.mid",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        CMidiDoc doc;
        CMidiFileReader reader(testsupport::TestDataFile(std::string("hostile/") + file).string());
        ASSERT_TRUE(reader.Read(doc.midi)) << reader.FormatFailure();
        CParlivento4Doc target;
        target.SetScore(std::make_unique<CScore>());
        CMidiToScoreSession session(*doc.midi, CMidiToScoreOptions());
        ASSERT_TRUE(session.IsReady());
        ASSERT_EQ(session.Run(*target.GetScore(), nullptr), 1);
        const CMidi& converted = *session.GetMidi();
        ASSERT_EQ(target.GetScore()->GetPartCount(), converted.GetPartCount());
        for (int p = 0; p < converted.GetPartCount(); ++p) {
            const CSystemManager& grid = *target.GetScore()->GetPart(p)->GetSystemManager();
            EXPECT_EQ(grid.GetSystemCount(), converted.GetPart(p)->GetSystemCount());
        }
    }
}
