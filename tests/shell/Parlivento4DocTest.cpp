/*
 * Exercises a score document without an application around it: its starting state, the instrument
 * list it shares with its MIDI models, and the settings it copies and streams. The document holds
 * the list and the id counter, so an attached model can be replaced while the records stay.
 * Settings pass between documents directly or through a writer and reader pair.
 */
#include "shell/Parlivento4Doc.h"

#include <gtest/gtest.h>

#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "core/EnfStream.h"
#include "tests/shell/SettingsTestSupport.h"

namespace {

TEST(Parlivento4Doc, ANewDocumentHasItsPreferencesAndNothingElse)
{
    CParlivento4Doc document;
    EXPECT_TRUE(document.GetOptionBool(8241)) << "number the first measure";
    EXPECT_EQ(document.GetOptionInt(8224), 0) << "rehearsal marks as numbers";
    EXPECT_NE(document.GetSettingSet(), nullptr) << "an empty settings set exists";
    EXPECT_FALSE(document.IsModified());
    EXPECT_FALSE(document.HasScore());
    EXPECT_EQ(document.GetTransaction(), nullptr);
    EXPECT_EQ(document.GetObjectIdCounter().load(), 0u);
    EXPECT_EQ(document.CreateTransaction().NewObjectId(), 1u);
}

TEST(Parlivento4Doc, ItsMidiChannelRecordsOutliveTheMidiModelsMadeForIt)
{
    CParlivento4Doc document;
    document.GetObjectIdCounter().store(40);
    CMidiInstrumentList& list = document.GetInstrumentList();
    CMidiInstrument* violin = list.CreateInstrument();
    EXPECT_EQ(violin->GetId(), 41) << "ids come from the document's counter";
    EXPECT_EQ(violin->GetMidi(), nullptr) << "no model yet";

    // The second round replaces a model while the violin record exists, which shows that the
    // record does not depend on the model that used it.
    for (int round = 0; round < 2; ++round) {
        auto model = std::make_unique<CMidi>();
        model->SetDocument(&document);
        // The raw pointer is taken first because the move below leaves the unique_ptr empty.
        CMidi* made = model.get();
        document.SetMidi(std::move(model));  // the previous model is destroyed here
        EXPECT_EQ(&made->GetInstrumentList(), &list) << round;
        EXPECT_EQ(list.FindById(41), violin) << round;
        EXPECT_EQ(violin->GetMidi(), made) << "the record reaches the current model";
    }
    CMidiInstrument* flute = document.GetMidi()->GetInstrumentList().CreateInstrument();
    EXPECT_EQ(flute->GetId(), 42);
    EXPECT_EQ(list.GetCount(), 2);

    CMidi loose;
    EXPECT_NE(&loose.GetInstrumentList(), &list) << "a model without a document keeps a list of its own";
}

class Parlivento4DocSettings : public settingstest::FreshProfileTest {};

TEST_F(Parlivento4DocSettings, PreferencesTravelInTheScoreFileAndBetweenDocuments)
{
    CParlivento4Doc source;
    source.SetOptionInt(8224, 1);
    source.SetOptionBool(8241, false);
    CEnfWriter writer;
    // Writing from this copy and not from the source makes the loaded values prove both the copy
    // and the stream.
    CParlivento4Doc other;
    ASSERT_TRUE(other.CopyValuesFrom(source));
    other.WriteSets(writer);
    CEnfReader reader(writer, nullptr);
    CParlivento4Doc loaded;
    ASSERT_TRUE(loaded.ReadSets(reader));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(loaded.GetOptionInt(8224), 1);
    EXPECT_FALSE(loaded.GetOptionBool(8241));

    CEnfWriter cut;
    // Drops the last five bytes: a 20-byte buffer keeps bytes 0 to 14. Adding 5 to i avoids the
    // unsigned wrap of subtracting it from a shorter length.
    for (std::size_t i = 0; i + 5 < writer.GetLength(); ++i)
        cut.WriteU8(writer.GetBuffer()[i]);
    CEnfReader damaged(cut, nullptr);
    EXPECT_FALSE(CParlivento4Doc().ReadSets(damaged)) << "a damaged set fails the read";
}

}  // namespace
