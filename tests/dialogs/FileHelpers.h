#pragma once

#include <string>

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include "tests/support/FileBytes.h"
#include "tests/support/TestFolders.h"

namespace dialogstest {

using testsupport::FileText;
using testsupport::WriteFileBytes;

// Gives the running test a user data folder of its own (an empty folder named after the test) for its lifetime,
// so that tests which write the user's data files can run in parallel processes without meeting.
class ScopedUserDataFolder {
public:
    ScopedUserDataFolder() : m_previous(qgetenv("XDG_DATA_HOME"))
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string("user-data-") + test->test_suite_name() + "-" + test->name();
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(testsupport::FreshOutputFolder(name).string()));
    }
    ~ScopedUserDataFolder() { qputenv("XDG_DATA_HOME", m_previous); }
    ScopedUserDataFolder(const ScopedUserDataFolder&) = delete;
    ScopedUserDataFolder& operator=(const ScopedUserDataFolder&) = delete;

private:
    QByteArray m_previous;
};

}  // namespace dialogstest
