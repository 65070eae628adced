#pragma once

#include <cstdint>
#include <string>

class IPropertiesOwner;

// The default display colour (COLORREF) of MIDI channel `channel` modulo 16 (user preferences 1284-1299).
std::uint32_t GetDefaultMidiChannelColor(int channel);
// The caption of MIDI channel `channel` (counted from 1 as users count them): string 51006, "Channel %2u", with the
// number in place of "%2u", two wide.
std::string ChannelCaption(unsigned channel);

// The definitions of the program's three settings sets. Each replaces the owner's set with a new one and fills it
// with every id, kind, default, category, group and dialog control of that set.

// The application's options set, "Program Preferences": loaded from the profile, edited in the properties dialog.
void RegisterProgramPreferences(IPropertiesOwner& owner);

// The application's settings set: values kept between runs in the profile that no preferences dialog shows.
void RegisterInternalSettings(IPropertiesOwner& owner);

// A score document's options set, "Document Preferences": defaults only (never loaded from the profile); the
// document's file carries the values.
void RegisterDocumentPreferences(IPropertiesOwner& owner);
