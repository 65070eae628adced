/*
 * Hands each warning to one handler shared by the whole process and guarded by a mutex.
 */
#include "platform/Warnings.h"

#include <iostream>
#include <mutex>

namespace platform {

namespace {

std::mutex gMutex;
WarningHandler gHandler;

}  // namespace

void Warn(const std::string& text)
{
    // Copied under the lock and called outside it, so a handler may itself call Warn.
    WarningHandler handler;
    {
        std::lock_guard lock(gMutex);
        handler = gHandler;
    }
    if (handler)
        handler(text);
    else
        std::cerr << "Parlivento: " << text << '\n';
}

WarningHandler SetWarningHandler(WarningHandler handler)
{
    std::lock_guard lock(gMutex);
    std::swap(gHandler, handler);
    return handler;
}

}  // namespace platform
