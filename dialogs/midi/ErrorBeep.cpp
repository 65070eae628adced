/*
 * Sounds the system beep and keeps an atomic count of the calls.
 */
#include "dialogs/midi/ErrorBeep.h"

#include <atomic>

#include <QApplication>

namespace {

std::atomic<int> g_beeps{0};

}  // namespace

void ErrorBeep()
{
    ++g_beeps;
    QApplication::beep();
}

int ErrorBeepCount()
{
    return g_beeps.load();
}
