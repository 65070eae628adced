#pragma once

// Helpers of the settings tests: a fresh profile per test and readers over given bytes in a given file version.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QSettings>
#include <QVariant>

#include <gtest/gtest.h>

#include "core/EnfStream.h"
#include "core/SettingsOwners.h"
#include "tests/support/TestFolders.h"

namespace settingstest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Written(const CEnfWriter& writer)
{
    return Bytes(writer.GetBuffer(), writer.GetBuffer() + writer.GetLength());
}

// A reader over `bytes` that carries file version `version`, as a file of that version would.
inline std::unique_ptr<CEnfReader> ReaderOver(const Bytes& bytes, std::uint16_t version = kEnfVersion)
{
    CEnfWriter writer;
    writer.WriteU32(kEnfMagic);
    writer.WriteU16(version);
    for (std::uint8_t byte : bytes)
        writer.WriteU8(byte);
    auto reader = std::make_unique<CEnfReader>(Written(writer), nullptr);
    reader->ReadFileHeader();
    return reader;
}

// Each test gets its own empty profile file: ctest runs the tests of one program in parallel processes.
class FreshProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto folder = testsupport::FreshOutputFolder(std::string("profile/") + info->test_suite_name() + "." +
                                                           info->name());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(folder.string()));
    }

    // Stores any value in the profile as another program (or a damaged file) might have left it.
    static void StoreRaw(const std::string& section, const std::string& entry, const QVariant& value)
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Koranel", "Parlivento");
        settings.setValue(QString::fromStdString(section + "/" + entry), value);
    }

    static QVariant ReadRaw(const std::string& section, const std::string& entry)
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Koranel", "Parlivento");
        return settings.value(QString::fromStdString(section + "/" + entry));
    }
};

// A fresh profile under the application's own settings with their defaults, installed as the application's for
// the test.
class AppSettingsTest : public FreshProfileTest {
protected:
    void SetUp() override
    {
        FreshProfileTest::SetUp();
        app.DefineSets();
        SetAppProperties(&app);
    }
    void TearDown() override { SetAppProperties(nullptr); }

    CAppSettingsOwner app;
};

}  // namespace settingstest
