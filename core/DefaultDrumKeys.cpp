/*
 * Searches a fixed table for the note and answers its Qt key code; no entry has code 0, so 0 can
 * only mean that the note is not listed, as for 37.
 */
#include "core/DefaultDrumKeys.h"

#include <Qt>

std::uint32_t DefaultDrumKeyForNote(int note)
{
    struct NoteKey {
        int note;
        Qt::Key key;
    };
    static constexpr NoteKey kKeys[] = {
        {35, Qt::Key_Z}, {36, Qt::Key_X}, {38, Qt::Key_C}, {40, Qt::Key_V},     {41, Qt::Key_A}, {42, Qt::Key_N},
        {44, Qt::Key_M}, {45, Qt::Key_S}, {46, Qt::Key_Comma}, {48, Qt::Key_D}, {49, Qt::Key_J}, {51, Qt::Key_H},
        {54, Qt::Key_B}, {63, Qt::Key_G}, {64, Qt::Key_F},     {81, Qt::Key_K},
    };
    for (const NoteKey& entry : kKeys) {
        if (entry.note == note)
            return static_cast<std::uint32_t>(entry.key);
    }
    return 0;
}
