#pragma once

#include "core/PropertiesOwner.h"

// The application's settings store: the "Program Preferences" as its options set and the internal values as its
// settings set, both persisted in the profile item by item. The application object owns one (or derives from
// IPropertiesOwner and calls the same definitions) and publishes it with SetAppProperties.
class CAppSettingsOwner : public IPropertiesOwner {
public:
    // Defines the program preferences, then the internal values, each item starting from the profile.
    void DefineSets();
};

// A score document's settings store: the "Document Preferences" as its options set and an empty settings set.
// Both travel in the score's file (WriteSets and ReadSets) and never come from the profile.
class CDocumentSettingsOwner : public IPropertiesOwner {
public:
    CDocumentSettingsOwner();

    // Takes every value of another document's sets, through an in-memory stream as a file would carry them.
    // False (and this owner's values partly taken) when the other's sets could not be read back.
    bool CopyValuesFrom(const IPropertiesOwner& other);
};

// The settings store of the application, through which code anywhere reads a setting by id, for example
// AppProperties().GetOptionInt(48) or AppProperties().GetSettingInt(1282). Until the application publishes its
// owner this is an owner without sets, whose reads give the "no set" results (false, 0, 0.0, 0, "").
IPropertiesOwner& AppProperties();
// Publishes the application's owner (not owned); null withdraws it.
void SetAppProperties(IPropertiesOwner* owner);
