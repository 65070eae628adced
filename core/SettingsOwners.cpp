/*
 * Keeps the published application owner behind one atomic pointer and copies document settings by
 * writing them to memory and reading them back.
 */
#include "core/SettingsOwners.h"

#include <atomic>

#include "core/EnfStream.h"
#include "core/PreferenceDefinitions.h"

void CAppSettingsOwner::DefineSets()
{
    RegisterProgramPreferences(*this);
    RegisterInternalSettings(*this);
}

CDocumentSettingsOwner::CDocumentSettingsOwner()
{
    RegisterDocumentPreferences(*this);
    CreateSettingSet();
}

bool CDocumentSettingsOwner::CopyValuesFrom(const IPropertiesOwner& other)
{
    CEnfWriter writer;
    other.WriteSets(writer);
    CEnfReader reader(writer, nullptr);
    return ReadSets(reader);
}

namespace {

std::atomic<IPropertiesOwner*> g_appProperties{nullptr};

}  // namespace

IPropertiesOwner& AppProperties()
{
    // Built on the first call that gets here and shared by all later callers, so the function can
    // return a reference even with nothing published.
    static IPropertiesOwner noSets;
    IPropertiesOwner* owner = g_appProperties.load();
    return owner ? *owner : noSets;
}

void SetAppProperties(IPropertiesOwner* owner)
{
    g_appProperties.store(owner);
}
