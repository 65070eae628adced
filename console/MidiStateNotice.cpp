#include "console/MidiStateNotice.h"

#include <map>

#include "console/MidiConsole.h"

#include "playback/engine/MidiPortManager.h"

namespace MidiStateNotice {
namespace {

std::map<int, Listener>& Listeners()
{
    static std::map<int, Listener> listeners;
    return listeners;
}

void OnEngineNotice(int code, CMidiInstrument*)
{
    if (code == CMidiPortManager::kNotifyPlayState)
        Send(nullptr);
    else
        MidiConsoleNotify(nullptr, code);  // tempo and channel changes: the playback console follows
}

}  // namespace

int AddListener(Listener listener)
{
    static int next = 0;
    Listeners()[++next] = std::move(listener);
    return next;
}

void RemoveListener(int key)
{
    Listeners().erase(key);
}

void Send(CParlivento4Doc* document)
{
    // A listener may go away while it is told (a console that closes): work on a copy.
    const std::map<int, Listener> listeners = Listeners();
    for (const auto& [key, listener] : listeners)
        if (Listeners().count(key))
            listener(document);
}

void InstallEngineNotice()
{
    CMidiPortManager::SetConsoleNotifier(&OnEngineNotice);
}

}  // namespace MidiStateNotice
