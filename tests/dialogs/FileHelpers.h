#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include "tests/support/TestFolders.h"

namespace dialogstest {

// The bytes of a file, empty when it cannot be read.
inline std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the bytes as the whole file, creating its folder.
inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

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
