#include "platform/KeyboardLocks.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// The tests run on Qt's offscreen display, which has no keyboard indicators: the lock reads as off, without
// touching an X server.
TEST(KeyboardLocks, CapsLockIsOffWhereTheDisplayCannotTellIt)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    EXPECT_FALSE(platform::IsCapsLockOn());
}

}  // namespace
