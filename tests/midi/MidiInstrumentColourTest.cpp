// The colour that shows a channel record: by the program's colour mode for a record bound to a staff voice, by its
// channel otherwise.

#include <gtest/gtest.h>

#include "core/PropertiesOwner.h"
#include "core/SettingsOwners.h"
#include "midi/MidiInstrument.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "tests/midi/ScoreTwinFixture.h"

namespace {

constexpr std::uint32_t kVoiceTwoColour = 0x00112233;
constexpr std::uint32_t kChannelFourColour = 0x00445566;
constexpr std::uint32_t kTemplateColour = 0x00778899;

// The colour mode and the voice and channel colours of the program.
struct CColourSettings : IPropertiesOwner {
    explicit CColourSettings(std::uint32_t mode)
    {
        CreateOptionSet();
        for (int i = 0; i < 16; ++i) {
            AddColor(1554 + i, false, i == 2 ? kVoiceTwoColour : 0x00FFFFFF);
            AddColor(1284 + i, false, i == 4 ? kChannelFourColour : 0x00FFFFFF);
        }
        CreateSettingSet();
        AddColor(160, false, mode);
        SetAppProperties(this);
    }
    ~CColourSettings() override { SetAppProperties(nullptr); }
};

TEST(MidiInstrumentColour, TheColourModeChoosesForABoundRecordAndTheChannelForAnother)
{
    twintest::TwinDocument doc;
    CInstrumentTemplateTable templates = CInstrumentTemplateTable::Empty();
    const int entry = templates.Add();
    templates.GetEntry(entry).colour = static_cast<std::int32_t>(kTemplateColour);
    doc.Score().SetInstrumentTemplates(templates);
    CStaff* staff = doc.At(0).GetStaff();
    staff->SetTemplateIndex(entry);

    CMidiInstrument bound;
    bound.SetChannel(4);
    bound.BindToStaff(staff, 2);
    CMidiInstrument loose;
    loose.SetChannel(4);
    const struct {
        std::uint32_t mode;
        std::uint32_t expected;
    } cases[] = {{0, 0}, {1, kVoiceTwoColour}, {2, kTemplateColour}, {3, 0}, {0xFF01, kVoiceTwoColour}};
    for (const auto& c : cases) {
        CColourSettings settings(c.mode);
        EXPECT_EQ(bound.GetColor(), c.expected) << "mode " << c.mode;
        EXPECT_EQ(loose.GetColor(), kChannelFourColour) << "mode " << c.mode;
    }
}

}  // namespace
