// A standard MIDI file reads alike whichever way it comes: from its file, from its bytes in memory, and into a
// model that keeps each track's events in an arena of the track's own (the copy a conversion works on). The same
// success, the same message, the same model to the ids, and the same file written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "MidiFixture.h"
#include "midi/MidiByteBuffer.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiFileWriter.h"
#include "tests/support/TestFolders.h"

using namespace miditest;

namespace {

enum class EReadWay { kFile, kMemory, kMemoryByTrack };

struct CReadResult {
    bool read = false;
    std::string message;
    int droppedTracks = 0;
    std::string picture;
    std::vector<std::uint8_t> written;  // the model written back as a file
};

CReadResult ReadOneWay(const std::string& path, EReadWay way)
{
    CMidiDoc doc;
    if (way == EReadWay::kMemoryByTrack)
        doc.midi->KeepEventsByTrack();
    CReadResult result;
    if (way == EReadWay::kFile) {
        CMidiFileReader reader(path);
        result.read = reader.Read(doc.midi);
        result.message = reader.GetMessage();
        result.droppedTracks = reader.GetDroppedTrackCount();
    } else {
        CMidiByteBuffer bytes(path);
        if (!bytes.LoadFile()) {
            ADD_FAILURE() << path << " did not load";
            return result;
        }
        const std::int32_t size = bytes.GetSize();
        CMidiFileReader reader(bytes);
        EXPECT_EQ(bytes.GetSize(), 0) << "the reader takes the bytes over";
        EXPECT_EQ(reader.GetSize(), size);
        result.read = reader.Read(doc.midi);
        result.message = reader.GetMessage();
        result.droppedTracks = reader.GetDroppedTrackCount();
    }
    if (!result.read)
        return result;
    result.picture = Picture(*doc.midi);
    CMidiFileWriter writer(doc.midi);
    EXPECT_TRUE(writer.WriteToBuffer(false)) << path;
    result.written.assign(writer.GetData(), writer.GetData() + writer.GetSize());
    return result;
}

// The MIDI files of the test data: the test files of odd events, the engraved pieces, and the hostile files that
// are refused or read quickly.
std::vector<std::string> DataFiles()
{
    std::vector<std::string> files;
    for (const char* folder : {"midi", "engraved/midi"})
        for (const auto& entry : std::filesystem::directory_iterator(testsupport::TestDataFile(folder)))
            if (entry.path().extension() == ".mid")
                files.push_back(entry.path().string());
    for (const char* name : {"format2-65535-tracks-no-chunks.mid", "format1-3-tracks-1-chunk.mid",
                             "track-length-past-end.mid", "far-note-after-199-tracks.mid",
                             "note-off-beyond-every-system.mid"})
        files.push_back(testsupport::TestDataFile(std::string("hostile/") + name).string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST(MidiFileReadWays, EveryDataFileReadsAlikeFromItsFileFromMemoryAndByTrack)
{
    const std::vector<std::string> files = DataFiles();
    ASSERT_GE(files.size(), 40u);
    int read = 0;
    int refused = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const CReadResult fromFile = ReadOneWay(path, EReadWay::kFile);
        (fromFile.read ? read : refused) += 1;
        for (const EReadWay way : {EReadWay::kMemory, EReadWay::kMemoryByTrack}) {
            const CReadResult other = ReadOneWay(path, way);
            SCOPED_TRACE(way == EReadWay::kMemory ? "from memory" : "by track");
            ASSERT_EQ(other.read, fromFile.read);
            EXPECT_EQ(other.message, fromFile.message);
            EXPECT_EQ(other.droppedTracks, fromFile.droppedTracks);
            EXPECT_EQ(other.picture, fromFile.picture);
            EXPECT_TRUE(other.written == fromFile.written) << "the file written back differs";
        }
    }
    EXPECT_GE(read, 30);
    EXPECT_GE(refused, 3);
}

TEST(MidiFileReadWays, BytesCutShortAreRefusedAsTheFileIs)
{
    const std::string path = testsupport::TestDataFile("engraved/midi/corelli-op3-1-mvt1-grave.mid").string();
    CMidiByteBuffer whole(path);
    ASSERT_TRUE(whole.LoadFile());
    for (const std::int32_t keep : {0, 7, 14, 30, whole.GetSize() / 2}) {
        SCOPED_TRACE(keep);
        CMidiByteBuffer cut;
        ASSERT_TRUE(cut.WriteBytes(keep, whole.GetData()) || keep == 0);
        CMidiDoc doc;
        CMidiFileReader reader(cut);
        EXPECT_FALSE(reader.Read(doc.midi));
        EXPECT_EQ(doc.midi->GetPartCount(), 0) << "a refused file leaves no part behind";
        EXPECT_FALSE(reader.FormatFailure().empty());
    }
}
