// Settings of a new part from the new-score dialog's records.

#include "score/NewScoreRecord.h"

#include <algorithm>

// One index serves three sources: staff i of the set-up and place i of both header tables describe
// the same staff. System and measure counts below 1 are raised to 1, while the spacings pass
// unchanged.
CNewScoreSettings MakeNewScoreSettings(const CSystemSetup& system, const CScoreHeader& header,
                                       const CPageTemplates& pageTemplates)
{
    CNewScoreSettings settings;
    settings.showTitle = header.m_showTitle != 0;
    settings.showComposer = header.m_showComposer != 0;
    settings.partName = header.m_partName;
    settings.systemType = header.m_systemType;
    settings.systemCount = std::max(header.m_numberOfSystems, 1);
    settings.measuresPerSystem = std::max(header.m_measuresPerSystem, 1);
    settings.staffSpacing = header.m_staffSpacing;
    settings.systemSpacing = header.m_systemSpacing;
    settings.lineSpacing = header.m_lineSpacing;
    settings.insertClefs = header.m_insertClefs != 0;
    settings.pageTemplates = pageTemplates;

    // The upper limit keeps i inside the header's tables: a count of 0 gives one staff, a count
    // above kTableSize gives kTableSize.
    const int staves = std::clamp(header.m_stavesPerSystem, 1, static_cast<int>(CScoreHeader::kTableSize));
    settings.staves.clear();
    for (int i = 0; i < staves; ++i) {
        const CSystemSetupStaff& staff = system.staves[static_cast<std::size_t>(i)];
        CNewScoreSettings::StaffEntry entry;
        entry.templateIndex = staff.staffNumber;
        entry.connections = staff.staffValue;
        entry.clefType = static_cast<std::uint8_t>(header.m_firstTable[static_cast<std::size_t>(i)]);
        entry.key = header.m_secondTable[static_cast<std::size_t>(i)];
        settings.staves.push_back(entry);
    }
    return settings;
}

bool TakeSystemTemplate(const CSystemTemplateTable& table, int n, int paperType, CSystemSetup& system,
                        CScoreHeader& header)
{
    if (!system.CopyFromTemplate(table, n, paperType))
        return false;
    // At least 1, so that staves - 1 is a valid index even for a template without staves; the
    // header still receives the template's own count.
    const int staves = std::max<int>(system.staffCount, 1);
    header.m_stavesPerSystem = system.staffCount;
    header.m_numberOfSystems = system.numberOfSystems;
    header.m_measuresPerSystem = system.measuresPerSystem;
    header.m_staffSpacing = system.staves[0].spaceBelow;
    // The space below the last staff separates the systems: with three staves it comes from
    // staves[2], while the staff spacing comes from staves[0]. With one staff both have the same
    // value.
    header.m_systemSpacing = system.staves[static_cast<std::size_t>(staves - 1)].spaceBelow;
    header.m_lineSpacing = system.staves[0].lineSpacing;
    // Header places past the copied staves keep what they held before.
    const std::size_t entries = std::min<std::size_t>(system.staffCount, CScoreHeader::kTableSize);
    for (std::size_t i = 0; i < entries; ++i) {
        header.m_firstTable[i] = system.staves[i].parameterA;
        header.m_secondTable[i] = system.staves[i].parameterB;
    }
    return true;
}
