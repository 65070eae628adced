// Standard MIDI files: every test file read or refused with a message naming file and position, formats 0, 1
// and 2 plain and wrapped in RIFF "RMID", read-write-read keeping the events, values at the edges surviving a
// round trip, checks of damaged input, and our output read by midicsv.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "MidiFixture.h"
#include "midi/MidiEvent.h"
#include "midi/MidiEventWalk.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiFileWriter.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMetaEOT.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiSignatureEvents.h"
#include "platform/ScriptedUi.h"
#include "platform/Strings.h"
#include "tests/support/TestFolders.h"

using namespace miditest;
using testsupport::FreshOutputFolder;
using testsupport::TestDataFile;

namespace {

using Bytes = std::vector<std::uint8_t>;

// One event as a file keeps it: absolute tick, status, channel, sub-kind or key, value, note length and off
// velocity. End markers and end-of-track events are left out (the writer may add the latter).
using CEventFact = std::tuple<std::int32_t, int, int, int, int, std::int32_t, int, std::string>;

std::multiset<CEventFact> Facts(const CMidi& midi)
{
    std::multiset<CEventFact> facts;
    ForEachMidiEvent(midi, [&](const CMidiTrackEvent* event) {
        if (dynamic_cast<const CMidiDurationEndEvent*>(event) || event->IsEndOfTrack())
            return;
        std::int32_t length = 0;
        int offVelocity = 0;
        if (const auto* note = dynamic_cast<const CMidiNote*>(event)) {
            if (note->GetPreviousPiece())
                return;  // a tie chain counts once
            length = note->GetChainLength(0);
            offVelocity = note->GetOffVelocity();
        }
        std::string data;
        if (const auto* meta = dynamic_cast<const CMidiMetaEvent*>(event)) {
            const Bytes bytes = meta->GetDataBytes();
            data.assign(bytes.begin(), bytes.end());
        } else if (const auto* sys = dynamic_cast<const CMidiSysExEvent*>(event)) {
            const Bytes bytes = sys->GetDataBytes();
            data.assign(bytes.begin(), bytes.end());
        }
        const int key = event->GetKey() >= 0 ? event->GetKey() : event->GetSubKind();
        facts.insert({event->GetAbsoluteTime(), event->GetStatusKind(), event->GetChannelNumber(), key,
                      event->GetValue(), length, offVelocity, data});
    });
    return facts;
}

// What lies in one model and not in the other, for a failure message.
std::string Difference(const CMidi& a, const CMidi& b)
{
    const std::multiset<CEventFact> fa = Facts(a), fb = Facts(b);
    std::vector<CEventFact> onlyA, onlyB;
    std::set_difference(fa.begin(), fa.end(), fb.begin(), fb.end(), std::back_inserter(onlyA));
    std::set_difference(fb.begin(), fb.end(), fa.begin(), fa.end(), std::back_inserter(onlyB));
    std::ostringstream out;
    for (const auto& [label, list] : {std::pair{"\nonly first:", &onlyA}, std::pair{"\nonly second:", &onlyB}}) {
        out << label;
        for (const CEventFact& fact : *list)
            out << " (" << std::get<0>(fact) << "," << std::get<1>(fact) << "," << std::get<2>(fact) << ","
                << std::get<3>(fact) << "," << std::get<4>(fact) << "," << std::get<5>(fact) << ")";
    }
    return out.str();
}

Bytes Load(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path Save(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes)
{
    const std::filesystem::path path = folder / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

void Put32(Bytes& bytes, std::uint32_t value, bool little = false)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(little ? value >> (8 * i) : value >> (24 - 8 * i)));
}

// A standard MIDI file of the given format and division from track chunk contents.
Bytes MakeFile(int format, int division, const std::vector<Bytes>& tracks)
{
    Bytes file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<std::uint8_t>(format), 0,
               static_cast<std::uint8_t>(tracks.size()), static_cast<std::uint8_t>(division >> 8),
               static_cast<std::uint8_t>(division)};
    for (const Bytes& track : tracks) {
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        Put32(file, static_cast<std::uint32_t>(track.size()));
        file.insert(file.end(), track.begin(), track.end());
    }
    return file;
}

// The file inside a RIFF "RMID" wrapper, behind an odd-sized chunk that a reader must skip with its pad byte.
Bytes WrapRmid(const Bytes& smf)
{
    Bytes body{'R', 'M', 'I', 'D', 'I', 'N', 'F', 'O'};
    Put32(body, 3, true);
    body.insert(body.end(), {'a', 'b', 'c', 0});
    body.insert(body.end(), {'d', 'a', 't', 'a'});
    Put32(body, static_cast<std::uint32_t>(smf.size()), true);
    body.insert(body.end(), smf.begin(), smf.end());
    Bytes file{'R', 'I', 'F', 'F'};
    Put32(file, static_cast<std::uint32_t>(body.size()), true);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

struct CReadResult {
    bool ok;
    std::string message;
    std::string failure;
    int dropped;
};

CReadResult ReadInto(CMidi& midi, const std::filesystem::path& path)
{
    CMidiFileReader reader(path.string());
    const bool ok = reader.Read(&midi);
    return {ok, reader.GetMessage(), ok ? std::string() : reader.FormatFailure(), reader.GetDroppedTrackCount()};
}

// Writes the model to a file and reads it into a fresh model of `into`.
bool WriteAndReadBack(CMidi& midi, const std::filesystem::path& path, CMidiDoc& into, bool notation = false)
{
    CMidiFileWriter writer(&midi);
    if (!writer.Write(notation, path.string()))
        return false;
    return ReadInto(*into.midi, path).ok;
}

// The test files that a careful reader refuses, with the message it gives.
struct CRefused {
    const char* file;
    unsigned message;
};
const std::vector<CRefused> kRefused{
    {"test-empty-file.mid", 24668},          {"test-not-a-midi-file.mid", 24674},
    {"test-corrupt-file-missing-byte.mid", 312}, {"test-illegal-message-all.mid", 311},
    {"test-illegal-message-f1-xx.mid", 311}, {"test-illegal-message-f2-xx-xx.mid", 311},
    {"test-illegal-message-f3-xx.mid", 311}, {"test-illegal-message-f4.mid", 311},
    {"test-illegal-message-f5.mid", 311},    {"test-illegal-message-f6.mid", 311},
    {"test-illegal-message-f8.mid", 311},    {"test-illegal-message-f9.mid", 311},
    {"test-illegal-message-fa.mid", 311},    {"test-illegal-message-fb.mid", 311},
    {"test-illegal-message-fc.mid", 311},    {"test-illegal-message-fd.mid", 311},
    {"test-illegal-message-fe.mid", 311},    {"test-syx-7e-06-01-id-request.syx", 24668},
    {"LICENSE.md", 24674},
};

const CRefused* FindRefused(const std::string& name)
{
    for (const CRefused& refused : kRefused)
        if (name == refused.file)
            return &refused;
    return nullptr;
}

std::vector<std::filesystem::path> TestFiles()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(TestDataFile("midi")))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST(MidiFileReader, EveryTestFileIsReadOrRefusedWithItsMessageNamingFileAndPosition)
{
    const std::vector<std::filesystem::path> files = TestFiles();
    ASSERT_GE(files.size(), 74u);
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        CMidiDoc doc;
        const CReadResult result = ReadInto(*doc.midi, path);
        if (const CRefused* refused = FindRefused(name)) {
            EXPECT_FALSE(result.ok) << name;
            EXPECT_EQ(result.message, platform::LoadString(refused->message)) << name;
            EXPECT_NE(result.failure.find(path.string()), std::string::npos) << result.failure;
            EXPECT_NE(result.failure.find(" at position "), std::string::npos) << result.failure;
            EXPECT_EQ(doc.midi->GetPartCount(), 0) << name;
        } else {
            EXPECT_TRUE(result.ok) << name << ": " << result.failure;
            EXPECT_GE(doc.midi->GetPartCount(), 1) << name;
        }
    }
}

TEST(MidiFileReader, CarefulReadingOfParticularFiles)
{
    {
        // The unknown chunk before the track is skipped and the track loads.
        CMidiDoc doc;
        ASSERT_TRUE(ReadInto(*doc.midi, TestDataFile("midi/test-non-midi-track.mid")).ok);
        EXPECT_EQ(doc.midi->GetPart(0)->GetTrack(0)->GetName(), "Non-MIDI Track Test");
    }
    {
        // A note-on of velocity 0 ends its note, whose release velocity becomes 64.
        CMidiDoc doc;
        ASSERT_TRUE(ReadInto(*doc.midi, TestDataFile("midi/test-c-major-scale.mid")).ok);
        int notes = 0;
        for (const CEventFact& fact : Facts(*doc.midi))
            if (std::get<1>(fact) == CMidiTrackEvent::kNoteOn) {
                ++notes;
                EXPECT_GT(std::get<5>(fact), 0) << "every note has its length";
            }
        EXPECT_EQ(notes, 8);
    }
    {
        // Running status continues across meta and system-exclusive events.
        for (const char* name : {"midi/test-running-status-metaevent.mid", "midi/test-running-status-sysex.mid"}) {
            CMidiDoc doc;
            ASSERT_TRUE(ReadInto(*doc.midi, TestDataFile(name)).ok) << name;
            int notes = 0;
            for (const CEventFact& fact : Facts(*doc.midi))
                notes += std::get<1>(fact) == CMidiTrackEvent::kNoteOn ? 1 : 0;
            EXPECT_EQ(notes, 8) << name;
        }
    }
}

TEST(MidiFileReader, FormatsZeroOneAndTwoPlainAndInRmid)
{
    const std::filesystem::path folder = FreshOutputFolder("midi-rmid");
    for (const char* name : {"test-2-tracks-type-0.mid", "test-2-tracks-type-1.mid", "test-2-tracks-type-2.mid"}) {
        const std::filesystem::path plainPath = TestDataFile("midi") / name;
        CMidiDoc plain;
        ASSERT_TRUE(ReadInto(*plain.midi, plainPath).ok) << name;
        CMidiDoc wrapped;
        const std::filesystem::path rmid = Save(folder, std::string(name) + ".rmi", WrapRmid(Load(plainPath)));
        ASSERT_TRUE(ReadInto(*wrapped.midi, rmid).ok) << name;
        EXPECT_EQ(Facts(*wrapped.midi), Facts(*plain.midi)) << name;
        EXPECT_EQ(Picture(*wrapped.midi).size(), Picture(*plain.midi).size()) << name;
    }
    CMidiDoc format2;
    ASSERT_TRUE(ReadInto(*format2.midi, TestDataFile("midi/test-2-tracks-type-2.mid")).ok);
    ASSERT_EQ(format2.midi->GetPartCount(), 2);
    EXPECT_EQ(format2.midi->GetFileFormat(), 1);
    CMidiDoc format0;
    ASSERT_TRUE(ReadInto(*format0.midi, TestDataFile("midi/test-2-tracks-type-0.mid")).ok);
    EXPECT_EQ(format0.midi->GetFileFormat(), 0);

    // A wrapper of another form, or without "data", is no file of ours.
    Bytes other = WrapRmid(Load(TestDataFile("midi/test-c-major-scale.mid")));
    other[8] = 'X';
    CMidiDoc refused;
    EXPECT_FALSE(ReadInto(*refused.midi, Save(folder, "other.rmi", other)).ok);
}

TEST(MidiFileReader, FormatTwoGivesOnePartPerTrackWithTheFirstLast)
{
    const std::filesystem::path folder = FreshOutputFolder("midi-format2");
    auto named = [](char name) {
        return Bytes{0, 0xFF, 0x03, 1, static_cast<std::uint8_t>(name), 0, 0x90, 60, 100, 60, 0x80, 60, 30, 0, 0xFF, 0x2F, 0};
    };
    CMidiDoc doc;
    ASSERT_TRUE(ReadInto(*doc.midi, Save(folder, "abc.mid", MakeFile(2, 96, {named('A'), named('B'), named('C')}))).ok);
    ASSERT_EQ(doc.midi->GetPartCount(), 3);
    EXPECT_EQ(doc.midi->GetPart(0)->GetTrack(0)->GetName(), "B");
    EXPECT_EQ(doc.midi->GetPart(1)->GetTrack(0)->GetName(), "C");
    EXPECT_EQ(doc.midi->GetPart(2)->GetTrack(0)->GetName(), "A");

    // Saved again, every part is written: nothing is lost.
    CMidiDoc again;
    ASSERT_TRUE(WriteAndReadBack(*doc.midi, folder / "abc-saved.mid", again));
    EXPECT_EQ(Facts(*again.midi), Facts(*doc.midi));
}

TEST(MidiFileReader, ReadWriteReadKeepsTheEventsOfEveryTestFile)
{
    const std::filesystem::path folder = FreshOutputFolder("midi-roundtrip");
    for (const auto& path : TestFiles()) {
        if (FindRefused(path.filename().string()))
            continue;
        CMidiDoc first;
        ASSERT_TRUE(ReadInto(*first.midi, path).ok) << path;
        const int format = first.midi->GetFileFormat();
        CMidiDoc second;
        ASSERT_TRUE(WriteAndReadBack(*first.midi, folder / path.filename(), second)) << path;
        EXPECT_EQ(second.midi->GetFileFormat(), format) << path;
        EXPECT_EQ(Facts(*second.midi), Facts(*first.midi)) << path << Difference(*first.midi, *second.midi);
    }
}

TEST(MidiFileReader, ValuesAtTheirEdgesSurviveARoundTrip)
{
    CTrackDoc f(1, 3);
    CMidiInstrument* piano = f.midi->GetInstrumentList().CreateInstrument();
    piano->SetChannel(2);
    auto place = [&](CMidiTrackEvent* event, int measure, std::int32_t offset, CMidiInstrument* instrument = nullptr) {
        event->SetTimes(offset, offset);
        if (auto* channel = dynamic_cast<CMidiEvent*>(event))
            channel->SetInstrument(instrument);
        f.M(measure)->AddEvent(event);
    };
    auto* note = new CMidiNote(f.midi->NextObjectId(), 64, 100, 10, 30);
    note->SetInstrument(piano);
    note->SetOffVelocity(17, false);
    f.M(0)->AddEvent(note);
    auto* longNote = new CMidiNote(f.midi->NextObjectId(), 67, 90, 400, 10);
    longNote->SetInstrument(piano);
    f.M(0)->AddEvent(longNote);
    f.track->SetNoteLength(longNote, 300);  // tied over the barline
    auto* volume = new CMidiControlEvent(f.midi->NextObjectId());
    volume->SetController(7);
    volume->SetControllerValue(12805);
    place(volume, 1, 0, piano);
    auto* bend = new CMidiPitchBend(f.midi->NextObjectId());
    bend->SetValue(-8192);
    place(bend, 1, 5, piano);
    auto* top = new CMidiPitchBend(f.midi->NextObjectId());
    top->SetValue(8191);
    place(top, 1, 6, piano);
    auto* tempo = new CMidiTempo(f.midi->NextObjectId());
    tempo->SetMicroseconds(0xFFFFFF);
    place(tempo, 1, 7);
    auto* key = new CMidiMetaKeySignature(f.midi->NextObjectId());
    key->SetKey(-6);
    key->SetMode(1);
    place(key, 1, 8);
    auto* smpte = new CMidiMetaSMPTE(f.midi->NextObjectId());
    const std::uint8_t offset[5] = {1, 2, 3, 4, 5};
    smpte->SetValues(offset);
    place(smpte, 0, 0);
    auto* sysex = new CMidiSysExEvent(f.midi->NextObjectId());
    sysex->SetDataBytes({0x7E, 0x7F, 0x09, 0x01, 0xF7});
    place(sysex, 2, 0);
    auto* song = new CMidiSysCommon(f.midi->NextObjectId(), 0xF2);
    song->SetDataBytes({0xF2, 0x10, 0x20});
    place(song, 2, 1);
    auto* lyric = new CMidiLyricText(f.midi->NextObjectId());
    lyric->SetText("la ");
    place(lyric, 2, 2);
    auto* vendor = new CMidiMetaData(f.midi->NextObjectId(), 0x7F);
    vendor->SetDataBytes({0x00, 0x21});
    place(vendor, 2, 3);
    auto* signature = new CMidiTimeSignature(f.midi->NextObjectId());
    place(signature, 2, 0);
    signature->SetValues(6, 8, 36, 8);
    auto* pressure = new CMidiKeyPressure(f.midi->NextObjectId());
    pressure->SetKey(64);
    pressure->SetValue(55);
    place(pressure, 2, 4, piano);

    const std::filesystem::path folder = FreshOutputFolder("midi-edges");
    CMidiDoc back;
    ASSERT_TRUE(WriteAndReadBack(*f.midi, folder / "edges.mid", back));
    EXPECT_EQ(Facts(*back.midi), Facts(*f.midi));
    const std::multiset<CEventFact> facts = Facts(*back.midi);
    auto has = [&](int status, int key, int value) {
        return std::any_of(facts.begin(), facts.end(), [&](const CEventFact& fact) {
            return std::get<1>(fact) == status && std::get<3>(fact) == key && std::get<4>(fact) == value;
        });
    };
    EXPECT_TRUE(has(0xB0, 7, 12805)) << "the fine part of a coarse controller";
    EXPECT_TRUE(has(0xFF, 0x51, 0xFFFFFF)) << "the largest tempo";
    EXPECT_TRUE(has(0xE0, -1, -8192) || has(0xE0, 0, -8192));
    const CMidiSystem* third = back.midi->GetPart(0)->GetSystem(2);
    EXPECT_EQ(third->GetNumerator(), 6);
    EXPECT_EQ(third->GetDenominator(), 8);
}

TEST(MidiFileWriter, TiedNotesSoundOnceAndFormatZeroEndsOnce)
{
    CTrackDoc f(2, 3);
    auto* note = new CMidiNote(f.midi->NextObjectId(), 60, 80, 400, 10);
    f.M(0)->AddEvent(note);
    f.track->SetNoteLength(note, 600);
    auto* other = new CMidiNote(f.midi->NextObjectId(), 72, 80, 0, 1300);
    f.part->GetTrack(2)->GetMeasureByIndex(0)->AddEvent(other);
    f.part->GetTrack(2)->SetNoteLength(other, 1300);
    f.track->SetEndOfTrackTime(500);
    f.part->GetTrack(2)->SetEndOfTrackTime(1000);

    for (int format : {0, 1}) {
        f.midi->SetFileFormat(format);
        CMidiFileWriter writer(f.midi);
        ASSERT_TRUE(writer.WriteToBuffer(false));
        const Bytes bytes(writer.GetData(), writer.GetData() + writer.GetSize());
        auto count = [&](std::initializer_list<std::uint8_t> pattern) {
            int n = 0;
            for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), pattern.begin(), pattern.end())) != bytes.end(); ++at)
                ++n;
            return n;
        };
        EXPECT_EQ(count({0x90, 60}), 1) << "format " << format;
        EXPECT_EQ(count({0x80, 60}), 1) << "format " << format;
        EXPECT_EQ(count({0xFF, 0x2F, 0x00}), format == 0 ? 1 : 3) << "format " << format;
        if (format == 0) {
            EXPECT_EQ(writer.GetTrackCount(), 1);
            const Bytes tail(bytes.end() - 3, bytes.end());
            EXPECT_EQ(tail, (Bytes{0xFF, 0x2F, 0x00})) << "the one end of track comes last";
        }
    }
    CMidiDoc empty;
    CMidiFileWriter none(empty.midi);
    ASSERT_TRUE(none.WriteToBuffer(false));
    EXPECT_EQ(none.GetTrackCount(), 0);
    EXPECT_EQ(none.GetSize(), 14);
}

TEST(MidiFileReader, DamagedInputIsRefusedWhereItIsRead)
{
    const std::filesystem::path folder = FreshOutputFolder("midi-damaged");
    const Bytes note{0, 0x90, 60, 100, 10, 0x80, 60, 0, 0, 0xFF, 0x2F, 0};
    struct Case {
        const char* name;
        Bytes file;
        unsigned message;  // 0: refused without message
    };
    Bytes longChunk = MakeFile(1, 96, {note});
    longChunk[21] += 40;  // the track length runs past the end of the file
    Bytes badHeader = MakeFile(1, 96, {note});
    badHeader[7] = 4;  // a header shorter than six bytes
    Bytes missingTrack = MakeFile(1, 96, {note});
    missingTrack[11] = 2;  // two tracks announced, one present
    const std::vector<Case> cases{
        {"division0", MakeFile(1, 0, {note}), 24674},
        {"numerator0", MakeFile(1, 96, {{0, 0xFF, 0x58, 4, 0, 2, 24, 8, 0, 0xFF, 0x2F, 0}}), 0},
        {"exponent8", MakeFile(1, 96, {{0, 0xFF, 0x58, 4, 4, 8, 24, 8, 0, 0xFF, 0x2F, 0}}), 0},
        {"shorttempo", MakeFile(1, 96, {{0, 0xFF, 0x51, 2, 1, 2, 0, 0xFF, 0x2F, 0}}), 0},
        {"longchunk", longChunk, 312},
        {"badheader", badHeader, 24674},
        {"fivebytevlq", MakeFile(1, 96, {{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100}}), 312},
        {"metapastend", MakeFile(1, 96, {{0, 0xFF, 0x01, 20, 'a'}}), 312},
        {"datapastchunk", MakeFile(1, 96, {{0, 0x90, 60}, {0, 0xFF, 0x2F, 0}}), 312},
        {"runningstatus", MakeFile(1, 96, {{0, 60, 100}}), 311},
        {"missingtrack", missingTrack, 310},
    };
    for (const Case& c : cases) {
        CMidiDoc doc;
        const CReadResult result = ReadInto(*doc.midi, Save(folder, std::string(c.name) + ".mid", c.file));
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.message, c.message ? platform::LoadString(c.message) : std::string()) << c.name;
        EXPECT_EQ(doc.midi->GetPartCount(), 0) << c.name;
    }
}

TEST(MidiFileReader, ATrackDroppedForItsTimeIsReported)
{
    const std::filesystem::path folder = FreshOutputFolder("midi-dropped");
    const Bytes good{0, 0x90, 60, 100, 10, 0x80, 60, 0, 0, 0xFF, 0x2F, 0};
    // Deltas adding up past the 32-bit range, and one event so late that it would need too many bars.
    const Bytes overflow{0, 0x90, 62, 100, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 62, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 62, 1,
                         0xFF, 0xFF, 0xFF, 0x7F, 0x90, 63, 1, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 64, 1, 0xFF, 0xFF, 0xFF, 0x7F,
                         0x90, 65, 1, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 66, 1, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 67, 1,
                         0xFF, 0xFF, 0xFF, 0x7F, 0x90, 68, 1, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 69, 1, 0xFF, 0xFF, 0xFF, 0x7F,
                         0x90, 70, 1};
    const Bytes late{0xFF, 0xFF, 0xFF, 0x7F, 0x90, 64, 100, 0, 0xFF, 0x2F, 0};
    for (const Bytes& bad : {overflow, late}) {
        CMidiDoc doc;
        const CReadResult result = ReadInto(*doc.midi, Save(folder, "dropped.mid", MakeFile(1, 96, {good, bad})));
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.dropped, 1);
        EXPECT_EQ(result.message, platform::LoadString(316));
        EXPECT_LT(doc.midi->GetPart(0)->GetSystemCount(), CMidiFileReader::kMaxSystems);
        EXPECT_EQ(doc.midi->GetPart(0)->GetTrack(0)->GetNoteRefCount(
                      doc.midi->GetPart(0)->GetTrack(0)->GetMainInstrument()), 1)
            << "the good track loads";
    }

    // The document shows the drop after opening the file.
    CMidiDoc doc;
    platform::ScriptedUi ui;
    platform::UiOverride useUi(ui);
    ASSERT_TRUE(OpenMidiFileForDocument(doc.document, Save(folder, "dropped.mid", MakeFile(1, 96, {good, late})).string()));
    doc.midi = doc.document.GetMidi();
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_NE(ui.Requests()[0].message.text.find(platform::LoadString(316)), std::string::npos);
}

TEST(MidiFileReader, AFailedOpenChangesNothingThatWasOpen)
{
    CTrackDoc f(1, 2);
    f.AddEvent(f.M(0), 0xB0, 10, 7, 100);
    const std::string before = Picture(*f.midi);
    CMidi* open = f.document.GetMidi();
    IMidiPathRoot* root = f.document.GetMidiPathRoot();
    platform::ScriptedUi ui;
    platform::UiOverride useUi(ui);
    const std::string path = TestDataFile("midi/test-illegal-message-f4.mid").string();
    EXPECT_FALSE(OpenMidiFileForDocument(f.document, path));
    EXPECT_EQ(f.document.GetMidi(), open);
    EXPECT_EQ(f.document.GetMidiPathRoot(), root);
    EXPECT_EQ(Picture(*f.midi), before);
    ASSERT_EQ(ui.Requests().size(), 1u);
    const platform::MessageRequest shown = ui.Requests()[0].message;
    EXPECT_EQ(shown.caption, platform::LoadString(314));
    EXPECT_EQ(shown.icon, platform::Icon::Error);
    EXPECT_NE(shown.text.find(path), std::string::npos);
    EXPECT_NE(shown.text.find(platform::LoadString(311) + " at position "), std::string::npos) << shown.text;

    // A good file replaces the model.
    ASSERT_TRUE(OpenMidiFileForDocument(f.document, TestDataFile("midi/test-c-major-scale.mid").string()));
    f.midi = f.document.GetMidi();
    ASSERT_NE(f.midi, nullptr);
    EXPECT_EQ(f.document.GetMidi()->GetPartCount(), 1);
}

TEST(MidiFileWriter, AFailedWriteIsReported)
{
    CTrackDoc f(1, 1);
    platform::ScriptedUi ui;
    platform::UiOverride useUi(ui);
    const std::string path = (FreshOutputFolder("midi-nowrite") / "missing-folder" / "x.mid").string();
    EXPECT_FALSE(SaveMidiFileForDocument(f.document, path, 1, false));
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_NE(ui.Requests()[0].message.text.find(path), std::string::npos);
    EXPECT_NE(ui.Requests()[0].message.text.find(platform::LoadString(24669)), std::string::npos);
    EXPECT_EQ(f.midi->GetFileFormat(), 1) << "the model's format comes back";
}

TEST(MidiFileWriter, OurFileIsReadByMidicsvWithTheSameNotes)
{
    CMidiDoc doc;
    ASSERT_TRUE(ReadInto(*doc.midi, TestDataFile("midi/test-multichannel-chords-1.mid")).ok);
    const std::filesystem::path path = FreshOutputFolder("midi-midicsv") / "chords.mid";
    CMidiFileWriter writer(doc.midi);
    ASSERT_TRUE(writer.Write(false, path.string()));

    QProcess midicsv;
    midicsv.start("midicsv", QStringList{QString::fromStdString(path.string())});
    ASSERT_TRUE(midicsv.waitForFinished(20000));
    ASSERT_EQ(midicsv.exitCode(), 0) << midicsv.readAllStandardError().toStdString();
    std::istringstream csv(midicsv.readAllStandardOutput().toStdString());
    // Their note-ons (velocity above 0) as (tick, channel, key), against ours.
    std::multiset<std::tuple<int, int, int>> theirs;
    for (std::string line; std::getline(csv, line);) {
        std::istringstream fields(line);
        std::string track, time, kind, channel, key, velocity;
        std::getline(fields, track, ',');
        std::getline(fields, time, ',');
        std::getline(fields, kind, ',');
        if (kind != " Note_on_c")
            continue;
        std::getline(fields, channel, ',');
        std::getline(fields, key, ',');
        std::getline(fields, velocity, ',');
        if (std::stoi(velocity) > 0)
            theirs.insert({std::stoi(time), std::stoi(channel), std::stoi(key)});
    }
    std::multiset<std::tuple<int, int, int>> ours;
    for (const CEventFact& fact : Facts(*doc.midi))
        if (std::get<1>(fact) == CMidiTrackEvent::kNoteOn)
            ours.insert({std::get<0>(fact), std::get<2>(fact), std::get<3>(fact)});
    EXPECT_FALSE(ours.empty());
    EXPECT_EQ(theirs, ours);
}

namespace {

// Reads a synthetic file of format 1 at division 96 (a 4/4 bar is 384 ticks) into `doc`.
bool ReadTracks(CMidiDoc& doc, const std::string& name, const std::vector<Bytes>& tracks, int format = 1)
{
    const std::filesystem::path path = Save(FreshOutputFolder("midi-synthetic"), name + ".mid", MakeFile(format, 96, tracks));
    return ReadInto(*doc.midi, path).ok;
}

std::vector<const CMidiNote*> NotesOf(const CMidiTrack& track)
{
    std::vector<const CMidiNote*> notes;
    for (int m = 0; m < track.GetMeasureCount(); ++m)
        for (const CMidiTrackEvent* event : track.GetMeasureByIndex(m)->GetEvents())
            if (const auto* note = dynamic_cast<const CMidiNote*>(event); note && !note->GetPreviousPiece())
                notes.push_back(note);
    return notes;
}

template <typename T> std::vector<const T*> EventsOf(const CMidiTrack& track)
{
    std::vector<const T*> found;
    for (int m = 0; m < track.GetMeasureCount(); ++m)
        for (const CMidiTrackEvent* event : track.GetMeasureByIndex(m)->GetEvents())
            if (const auto* typed = dynamic_cast<const T*>(event))
                found.push_back(typed);
    return found;
}

}  // namespace

TEST(MidiFileReader, NotesPairWithTheLatestOpenNoteOfTheirChannelAndKey)
{
    CMidiDoc doc;
    // Two overlapping notes of one key; a note opened in track 1 and closed in track 2; a note still open when
    // its track ends; a note-off without note.
    ASSERT_TRUE(ReadTracks(doc, "pairs",
                           {{0, 0xFF, 0x2F, 0},
                            {0, 0x90, 60, 100, 10, 0x90, 60, 90, 10, 0x80, 60, 11, 10, 0x80, 60, 12, 0, 0x91, 70, 80,
                             0, 0x92, 72, 77, 40, 0x82, 40, 5, 0, 0xFF, 0x2F, 0},
                            {50, 0x81, 70, 33, 0, 0xFF, 0x2F, 0}}));
    const CMidiPart* part = doc.midi->GetPart(0);
    std::vector<const CMidiNote*> notes = NotesOf(*part->GetTrack(1));
    ASSERT_EQ(notes.size(), 4u);
    // Start 0: the first note ends last (30), with the second note-off's velocity; start 10 ends at 20.
    EXPECT_EQ(notes[0]->GetChainLength(0), 30);
    EXPECT_EQ(notes[0]->GetOffVelocity(), 12);
    EXPECT_EQ(notes[1]->GetChainLength(0), 10);
    EXPECT_EQ(notes[1]->GetOffVelocity(), 11);
    // Key 70 ends in the other track at 50; key 72 lasts to its track's end at 70, released as struck.
    const CMidiNote* crossing = notes[2]->GetPitch() == 70 ? notes[2] : notes[3];
    const CMidiNote* open = notes[2]->GetPitch() == 72 ? notes[2] : notes[3];
    EXPECT_EQ(crossing->GetChainLength(0), 20);
    EXPECT_EQ(crossing->GetOffVelocity(), 33);
    EXPECT_EQ(open->GetChainLength(0), 40);
    EXPECT_EQ(open->GetOffVelocity(), 77);
}

TEST(MidiFileReader, ControllerPairsProgramsAndInstrumentNames)
{
    CMidiDoc doc;
    ASSERT_TRUE(ReadTracks(doc, "controllers",
                           {{0, 0xFF, 0x2F, 0},
                            {0, 0xB0, 7, 100, 0, 0xB0, 39, 5, 0, 0xB0, 10, 64, 10, 0xB0, 42, 9,   // a pair, a late fine
                             0, 0xFF, 0x04, 1, 'x',                                                  // after channel 0
                             0, 0xFF, 0x20, 1, 3, 0, 0xFF, 0x04, 4, 'H', 'o', 'r', 'n',              // prefix 3
                             0, 0xC3, 0, 0, 0xC3, 0, 0, 0xC3, 40, 0, 0x93, 60, 90, 10, 0x83, 60, 0,
                             0, 0xFF, 0x2F, 0}}));
    const CMidiTrack& track = *doc.midi->GetPart(0)->GetTrack(1);
    const std::vector<const CMidiControlEvent*> controls = EventsOf<CMidiControlEvent>(track);
    ASSERT_EQ(controls.size(), 3u);
    EXPECT_EQ(controls[0]->GetController(), 7);
    EXPECT_EQ(controls[0]->GetValue(), 12805);
    EXPECT_EQ(controls[1]->GetController(), 10);
    EXPECT_EQ(controls[1]->GetValue(), 64 * 128);
    EXPECT_EQ(controls[2]->GetController(), 42) << "a fine value at a later tick stays an event of its own";

    const std::vector<const CMidiInstrumentNameText*> names = EventsOf<CMidiInstrumentNameText>(track);
    ASSERT_EQ(names.size(), 2u);
    ASSERT_NE(names[1]->GetInstrument(), nullptr);
    EXPECT_EQ(names[1]->GetInstrument()->GetChannel(), 3);
    EXPECT_EQ(names[1]->GetInstrument()->GetName(), "Horn");

    const std::vector<const CMidiProgramChange*> changes = EventsOf<CMidiProgramChange>(track);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0]->GetInstrument(), changes[1]->GetInstrument());
    EXPECT_NE(changes[2]->GetInstrument(), changes[1]->GetInstrument());
    EXPECT_EQ(changes[0]->GetProgram(), 0);
    EXPECT_EQ(changes[2]->GetProgram(), 40);
    EXPECT_TRUE(changes[2]->FollowsInstrument());
    const std::vector<const CMidiNote*> notes = NotesOf(track);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->GetInstrument(), changes[2]->GetInstrument()) << "later notes use the newest record";
    EXPECT_FALSE(notes[0]->GetInstrument()->IsPercussion());
}

TEST(MidiFileReader, SignaturesTempoAndTheEndOfTrack)
{
    CMidiDoc doc;
    // A 3/4 signature at three quarters of the first 4/4 bar, a tempo in track 1, events after the end ignored.
    ASSERT_TRUE(ReadTracks(doc, "signatures",
                           {{0x82, 0x20, 0xFF, 0x58, 4, 3, 2, 24, 8, 0, 0xFF, 0x2F, 0},
                            {0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0x83, 0x00, 0xFF, 0x59, 2, 0xF7, 1, 0, 0xFF, 0x2F, 0,
                             0, 0x90, 60, 100}}));
    const CMidiPart* part = doc.midi->GetPart(0);
    ASSERT_GE(part->GetSystemCount(), 2);
    EXPECT_EQ(part->GetSystem(0)->GetLengthTicks(), 384);
    EXPECT_EQ(part->GetSystem(1)->GetNumerator(), 3);
    EXPECT_EQ(part->GetSystem(1)->GetLengthTicks(), 288);
    const std::vector<const CMidiTempo*> tempos = EventsOf<CMidiTempo>(*part->GetTrack(0));
    ASSERT_EQ(tempos.size(), 1u) << "a tempo of any track goes to the master track";
    EXPECT_EQ(tempos[0]->GetMicroseconds(), 500000);
    const std::vector<const CMidiMetaKeySignature*> keys = EventsOf<CMidiMetaKeySignature>(*part->GetTrack(1));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]->GetKey(), -7);
    EXPECT_EQ(keys[0]->GetMode(), 1);
    EXPECT_TRUE(NotesOf(*part->GetTrack(1)).empty()) << "nothing after the end of track";
    ASSERT_NE(part->GetTrack(1)->GetEndOfTrack(), nullptr);
    EXPECT_EQ(part->GetTrack(1)->GetEndOfTrack()->GetAbsoluteTime(), 384);

    CMidiDoc none;
    ASSERT_TRUE(ReadTracks(none, "notracks", {}));
    EXPECT_EQ(none.midi->GetPartCount(), 0);
}

TEST(MidiFileWriter, TheNotationFormUsesWrittenStarts)
{
    CTrackDoc f(1, 1);
    auto* note = new CMidiNote(f.midi->NextObjectId(), 60, 80, 0, 40);
    note->SetTimes(24, 0);  // played late, written on the beat
    f.M(0)->AddEvent(note);
    for (bool notation : {false, true}) {
        CMidiFileWriter writer(f.midi);
        ASSERT_TRUE(writer.WriteToBuffer(notation));
        const Bytes bytes(writer.GetData(), writer.GetData() + writer.GetSize());
        const Bytes noteOn{static_cast<std::uint8_t>(notation ? 0 : 24), 0x90, 60, 80};
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), noteOn.begin(), noteOn.end()), bytes.end())
            << (notation ? "written" : "played");
    }
    EXPECT_EQ(f.M(0)->GetEvent(0), note) << "the measure is sorted by played starts again";
}

namespace {

// A track's measures as text: each event as kind, key or number, start offset and id (counted from the first
// event's), a note with its length, an end marker with the key of the note it ends ("<" when it hangs on a later
// piece for the chain's first note).
std::string ListOrder(const CMidiTrack& track, std::int32_t firstId)
{
    std::ostringstream out;
    for (int m = 0; m < track.GetMeasureCount(); ++m) {
        out << "|";
        for (const CMidiTrackEvent* event : track.GetMeasureByIndex(m)->GetEvents()) {
            out << " ";
            if (const auto* note = dynamic_cast<const CMidiNote*>(event))
                out << "n" << note->GetKey() << "/" << note->GetLength();
            else if (const auto* end = dynamic_cast<const CMidiDurationEndEvent*>(event))
                out << "x" << (end->GetOwnerEvent() ? end->GetOwnerEvent()->GetKey() : -1)
                    << (end->GetSourceNote() ? "<" : "");
            else if (event->IsEndOfTrack())
                out << "eot";
            else
                out << "s" << std::hex << event->GetStatusKind() << std::dec << "." << event->GetSubKind() << "="
                    << event->GetValue();
            out << "@" << event->GetStart() << "#" << event->GetId() - firstId;
        }
    }
    return out.str();
}

}  // namespace

// The reader lists events at one tick in their fixed order and in file order among equals; every note's tie chain
// ends in one marker, behind its last piece; ids follow the file as they are drawn for each event and its marker.
TEST(MidiFileReader, EventsOfOneTickKeepTheirOrderAndEveryNoteItsMarker)
{
    CMidiDoc doc;
    ASSERT_TRUE(ReadTracks(
        doc, "order",
        {{0, 0xFF, 0x2F, 0},
         // Tick 0: volume, a program, a chord of three with the middle note ended at once (velocity 0).
         {0, 0xB0, 7, 100, 0, 0xC0, 5, 0, 0x90, 60, 100, 0, 64, 90, 0, 67, 80, 0, 64, 0,
          // Tick 96: a note-on between two note-offs, then the sustain pedal down and up at one tick.
          96, 0x80, 60, 40, 0, 0x90, 62, 70, 0, 0x80, 67, 0, 0, 0xB0, 64, 127, 0, 64, 0,
          // Tick 200: a note held over two barlines (to 900); at the barline a note-on beside a note-off.
          104, 0x90, 72, 60, 0x81, 0x38, 0x90, 65, 50, 0, 0x80, 62, 30,
          // Tick 400: a note that only the end of track ends, and one at 1000.
          16, 0x90, 48, 20, 0x83, 0x74, 0x80, 72, 10, 100, 0x90, 50, 25, 100, 0xFF, 0x2F, 0},
         // Channel 1 with no end of track: a note never ended, and the end of channel 0's note at 384 (at 500).
         {10, 0x91, 70, 90, 0x83, 0x6A, 0x80, 65, 0}}));
    const CMidiPart* part = doc.midi->GetPart(0);
    ASSERT_EQ(part->GetTrackCount(), 3);
    std::int32_t firstId = std::numeric_limits<std::int32_t>::max();
    ForEachMidiEvent(*doc.midi, [&](const CMidiTrackEvent* event) { firstId = std::min(firstId, event->GetId()); });
    // Program first, then the controllers (the pedal up before down), the chord in file order with the note of
    // no length followed by its marker; at 96 the note-offs before the note-on; at the barline the note-off of 62
    // stays in its bar (offset 384) and 65 opens the next one. The held 72 and 48 hang their markers on their
    // last pieces; 50 and 48 end with the end of track; 70, never ended, keeps a marker of no length.
    EXPECT_EQ(ListOrder(*part->GetTrack(1), firstId),
              "| sc0.0=5@0#3 sb0.7=12800@0#2 n60/96@0#5 n64/0@0#7 x64@0#8 n67/96@0#9 x67@96#10 x60@96#6"
              " n62/288@96#14 sb0.64=0@96#17 sb0.64=127@96#16 n72/184@200#18 x62@384#15|"
              " n65/116@0#24 n72/384@0#32 n48/368@16#26 x65@116#25|"
              " n72/132@0#33 n48/332@0#36 x72<@132#19 n50/100@232#34 x50@332#35 x48<@332#27 eot@332#37");
    EXPECT_EQ(ListOrder(*part->GetTrack(2), firstId), "| n70/0@10#12 x70@10#13||");

    for (int t = 1; t < part->GetTrackCount(); ++t) {
        const CMidiTrack& track = *part->GetTrack(t);
        for (int m = 0; m < track.GetMeasureCount(); ++m) {
            const CMidiMeasure* measure = track.GetMeasureByIndex(m);
            for (const CMidiTrackEvent* event : measure->GetEvents()) {
                const auto* piece = dynamic_cast<const CMidiDurationEvent*>(event);
                if (!piece)
                    continue;
                SCOPED_TRACE("track " + std::to_string(t) + " measure " + std::to_string(m) + " key " +
                             std::to_string(piece->GetKey()));
                if (piece->GetNextPiece()) {
                    EXPECT_EQ(piece->GetEndEvent(), nullptr) << "only a chain's last piece has the marker";
                    continue;
                }
                const CMidiDurationEndEvent* end = piece->GetEndEvent();
                ASSERT_NE(end, nullptr);
                EXPECT_EQ(end->GetOwnerEvent(), piece);
                EXPECT_EQ(end->GetMeasure(), measure);
                EXPECT_GT(measure->IndexOfEvent(end), measure->IndexOfEvent(piece));
                EXPECT_EQ(end->GetStart(), piece->GetStart() + piece->GetLength());
            }
        }
    }
}

// Notes that end inside the bar they start in, on its barline, or beyond it, in bars of 3/4 (a signature read
// before the notes) and from another track: each gets its length, its pieces and its marker where they belong,
// with the ids of the file's order.
TEST(MidiFileReader, NotesEndingInTheirBarOnItsLineOrBeyondIt)
{
    CMidiDoc doc;
    ASSERT_TRUE(ReadTracks(
        doc, "bar-ends",
        {{0, 0xFF, 0x58, 4, 3, 2, 24, 8, 0, 0xFF, 0x2F, 0},
         // 60 from 0 to 96 (in its bar); 62 from 96 to 288 (on the barline); 64 from 288 to 700 (over the next
         // barline at 576); 65 from 600, ended by track 2 at 864 (on a barline, from another track).
         {0, 0x90, 60, 100, 96, 0x80, 60, 0, 0, 0x90, 62, 90, 0x81, 0x40, 0x80, 62, 0, 0, 0x90, 64, 80,
          0x82, 0x38, 0x90, 65, 70, 100, 0x80, 64, 0, 0x82, 0x24, 0xFF, 0x2F, 0},
         {0x86, 0x60, 0x80, 65, 0, 0, 0xFF, 0x2F, 0}}));
    const CMidiPart* part = doc.midi->GetPart(0);
    ASSERT_GE(part->GetSystemCount(), 4);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(part->GetSystem(s)->GetLengthTicks(), 288) << "system " << s;
    std::int32_t firstId = std::numeric_limits<std::int32_t>::max();
    ForEachMidiEvent(*doc.midi, [&](const CMidiTrackEvent* event) { firstId = std::min(firstId, event->GetId()); });
    // 62 and 65 keep their markers in their own bars, at the barline's offset; 64 gets a piece in the next bar,
    // which takes its id when the note ends, and hangs its marker there.
    EXPECT_EQ(ListOrder(*part->GetTrack(1), firstId),
              "| n60/96@0#3 x60@96#4 n62/192@96#5 x62@288#6| n64/288@0#11|"
              " n64/124@0#19 n65/264@24#17 x64<@124#12 x65@288#18| eot@128#25");
    EXPECT_EQ(ListOrder(*part->GetTrack(2), firstId), "||| eot@288#24|") << "the note-off of 65 is no event";
}

namespace {

// Everything the layout of a note's tie chain sets, event by event of a track: measure, id, played and written
// start, for a piece its lengths, neighbours and marker, for a marker its owner and the chain's first note.
std::string ChainLayout(const CMidiTrack& track)
{
    const auto id = [](const CMidiTrackEvent* event) { return event ? event->GetId() : 0; };
    std::ostringstream out;
    for (int m = 0; m < track.GetMeasureCount(); ++m)
        for (const CMidiTrackEvent* event : track.GetMeasureByIndex(m)->GetEvents()) {
            out << m << ":" << event->GetId() << "@" << event->GetStart() << "/" << event->GetWrittenStart();
            if (const auto* piece = dynamic_cast<const CMidiDurationEvent*>(event))
                out << " len " << piece->GetLength() << "/" << piece->GetWrittenLength() << " prev "
                    << id(piece->GetPreviousPiece()) << " next " << id(piece->GetNextPiece()) << " end "
                    << id(piece->GetEndEvent());
            if (const auto* end = dynamic_cast<const CMidiDurationEndEvent*>(event))
                out << " of " << id(end->GetOwnerEvent()) << " from " << id(end->GetSourceNote());
            out << "; ";
        }
    return out.str();
}

}  // namespace

// A note held over barlines is laid out by the reader as the track lays out a note's length: laying the same length
// out again through the track keeps every piece, id, time, length and the marker. Bars of 384 ticks; the note
// starts at 200 and ends just past the barline, inside the next bar, a tick before its end, on its end (the bar
// after it is needed for the marker) or two barlines on; another note of the track sounds in the next bar.
TEST(MidiFileReader, NotesHeldOverBarlinesAreLaidOutAsTheTrackLaysThemOut)
{
    const auto delta = [](std::uint32_t ticks) {
        // Two bytes for every delta time (a leading 0x80 is allowed).
        return Bytes{static_cast<std::uint8_t>(0x80 | (ticks >> 7)), static_cast<std::uint8_t>(ticks & 0x7F)};
    };
    struct Case {
        std::uint32_t end;
        int pieces;
    };
    for (const Case c : {Case{385, 2}, Case{500, 2}, Case{767, 2}, Case{768, 2}, Case{900, 3}}) {
        SCOPED_TRACE("note from 200 to " + std::to_string(c.end));
        std::vector<std::pair<std::uint32_t, Bytes>> events{{200, {0x90, 60, 100}}, {390, {0x90, 62, 90}},
                                                           {391, {0x80, 62, 0}}, {c.end, {0x80, 60, 33}}};
        std::stable_sort(events.begin(), events.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        events.push_back({events.back().first, {0xFF, 0x2F, 0}});
        Bytes track;
        std::uint32_t now = 0;
        for (const auto& [tick, message] : events) {
            const Bytes wait = delta(tick - now);
            track.insert(track.end(), wait.begin(), wait.end());
            track.insert(track.end(), message.begin(), message.end());
            now = tick;
        }
        CMidiDoc doc;
        ASSERT_TRUE(ReadTracks(doc, "held-" + std::to_string(c.end), {{0, 0xFF, 0x2F, 0}, track}));
        CMidiTrack& read = *doc.midi->GetPart(0)->GetTrack(1);
        const std::vector<const CMidiNote*> notes = NotesOf(read);
        ASSERT_EQ(notes.size(), 2u);
        auto* held = const_cast<CMidiNote*>(notes[0]);
        ASSERT_EQ(held->GetKey(), 60);
        int pieces = 0;
        for (const CMidiDurationEvent* piece = held; piece; piece = piece->GetNextPiece()) {
            EXPECT_EQ(piece->GetWrittenLength(), piece->GetLength());
            ++pieces;
        }
        EXPECT_EQ(pieces, c.pieces);
        EXPECT_EQ(held->GetChainLength(0), static_cast<std::int32_t>(c.end - 200));
        const CMidiDurationEndEvent* marker = held->GetLastPiece()->GetEndEvent();
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->GetId(), held->GetId() + 1) << "the marker takes the id drawn after the note's";
        EXPECT_EQ(marker->GetSourceNote(), held);
        EXPECT_EQ(marker->GetWrittenStart(), 0);
        EXPECT_EQ(marker->GetAbsoluteTime(), static_cast<std::int32_t>(c.end));
        EXPECT_EQ(static_cast<const CMidiNote*>(marker->GetOwnerEvent())->GetOffVelocity(), 33);

        const std::string layout = ChainLayout(read);
        ASSERT_TRUE(read.SetNoteLength(held, static_cast<std::int32_t>(c.end - 200)));
        EXPECT_EQ(ChainLayout(read), layout);
    }
}

// Tracks are merged in time order; among tracks at one tick the file's order holds, but the track just read goes
// first again, so that a track's events at one tick stay together: ids follow that order. Six tracks (not a power
// of two), one of them empty and one ending at once.
TEST(MidiFileReader, TracksMergeInTimeOrderAndTheTrackJustReadGoesFirst)
{
    CMidiDoc doc;
    std::vector<Bytes> tracks{{0, 0xFF, 0x2F, 0}, {}};
    for (std::uint8_t t = 2; t < 6; ++t)
        tracks.push_back({0, 0xB0, 7, static_cast<std::uint8_t>(10 * t), 0, 0xB0, 7, static_cast<std::uint8_t>(10 * t + 1),
                          10, 0xB0, 7, static_cast<std::uint8_t>(10 * t + 2), 0, 0xFF, 0x2F, 0});
    ASSERT_TRUE(ReadTracks(doc, "merge", tracks));
    const CMidiPart* part = doc.midi->GetPart(0);
    ASSERT_EQ(part->GetTrackCount(), 6);
    std::int32_t firstId = std::numeric_limits<std::int32_t>::max();
    ForEachMidiEvent(*doc.midi, [&](const CMidiTrackEvent* event) { firstId = std::min(firstId, event->GetId()); });
    std::string merged;
    for (int t = 2; t < 6; ++t)
        merged += ListOrder(*part->GetTrack(t), firstId) + "\n";
    // At tick 0 the tracks in file order, each with both its events; at tick 10 the track read last first.
    EXPECT_EQ(merged,
              "| sb0.7=2560@0#2 sb0.7=2688@0#3 sb0.7=2816@10#16 eot@10#17\n"
              "| sb0.7=3840@0#4 sb0.7=3968@0#5 sb0.7=4096@10#14 eot@10#15\n"
              "| sb0.7=5120@0#6 sb0.7=5248@0#7 sb0.7=5376@10#12 eot@10#13\n"
              "| sb0.7=6400@0#8 sb0.7=6528@0#9 sb0.7=6656@10#10 eot@10#11\n");
}
