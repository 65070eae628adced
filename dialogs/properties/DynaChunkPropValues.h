#pragma once

#include <string>

// What the two-value property dialog edits (the performance values of hairpins, crescendo lines, slurs, tempo
// lines, dynamic marks and tempo words): up to two slider values kept in order, a "None" switch, the defaults that
// "Back to default" shows and the factory values that "Reset Defaults" turns them into. The editor fills it, the
// dialog shows it, and the editor reads it back after OK; the rules live here, apart from any window.
class CDynaChunkPropValues {
public:
    // Texts.
    std::string title;
    std::string caption1;
    std::string caption2;
    std::string applyToAllText;
    std::string noneText;
    // Switches shown to the user.
    bool applyToAll = false;
    bool future = false;
    bool none = false;
    // What the dialog shows.
    bool noneHidden = true;
    bool showApplyToAll = true;
    bool showFuture = true;
    bool showReset = true;
    bool hideSlider1 = false;
    bool hideSlider2 = false;
    bool showName = false;
    // Order of the values: value 2 >= value 1, or value 2 <= value 1.
    bool endNotBelowStart = false;
    bool endNotAboveStart = false;
    int minimum = 0;
    int maximum = 0;
    int default1 = 0;
    int default2 = 0;
    bool defaultNone = false;
    int factory1 = 0;
    int factory2 = 0;
    bool factoryNone = false;
    bool resetPressed = false;
    int value1 = 0;
    int value2 = 0;
    std::string uncommonName;

    CDynaChunkPropValues();

    // A slider moved to `position` (kept within minimum..maximum); the other follows when the order demands.
    void MoveSlider1(int position);
    void MoveSlider2(int position);
    // The values := the defaults; with the "None" switch shown, it := the default one.
    void BackToDefault();
    // The defaults := the factory values, marked to be stored on OK; nothing is stored now.
    void ResetDefaults();
    // Slider 2 is usable unless the shown "None" switch is on.
    bool Slider2Enabled() const { return noneHidden || !none; }
    // OK: the uncommon name loses its blanks at both ends.
    void Finish();

private:
    int Clamp(int position) const;
};
