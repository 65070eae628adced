#pragma once

// The simple system beep with which the MIDI dialogs and editors refuse a keystroke or a value. It also counts the
// beeps of the run, so that a test can tell a refusal from silence.
void ErrorBeep();
int ErrorBeepCount();
