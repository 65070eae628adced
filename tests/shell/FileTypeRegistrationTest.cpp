/*
 * Checks that registering the score file type writes a MIME package, a desktop entry and two icons
 * below XDG_DATA_HOME. The fixture points that variable at a fresh folder before a test and puts
 * the earlier value back afterwards, so the user's own data folder stays out of it. The tests
 * follow the paths in the returned result to read the files, and use its changed flag to tell a
 * real write from a call that found everything in place. The quoting of the Exec line is tested by
 * itself, without a folder.
 */
#include "shell/FileTypeRegistration.h"

#include <filesystem>
#include <fstream>

#include <QByteArray>

#include <gtest/gtest.h>

#include "tests/support/FileBytes.h"
#include "tests/support/TestFolders.h"

namespace {

// Each test writes into its own data folder, since ctest runs tests in parallel processes.
class FileTypeRegistration : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_data = testsupport::FreshOutputFolder(std::string("xdg-data/") + info->name());
        // Must be read before the next line overwrites it, since TearDown hands this value back to
        // the process-wide environment.
        m_previous = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(m_data.string()));
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", m_previous); }

    std::filesystem::path m_data;
    QByteArray m_previous;
};

TEST_F(FileTypeRegistration, WritesTheMimeTypeAndDesktopEntryOfTheScoreTemplate)
{
    const auto result = RegisterDocumentFileType(129, "/opt/parlivento/bin/parlivento");
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.mimeType, "application/x-enf");
    EXPECT_EQ(result.mimeFile, (m_data / "mime/packages/parlivento-enf.xml").string());
    EXPECT_EQ(result.desktopFile, (m_data / "applications/parlivento.desktop").string());

    const std::string mime = testsupport::FileText(result.mimeFile);
    EXPECT_NE(mime.find("<mime-type type=\"application/x-enf\">"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.enf\"/>"), std::string::npos);
    EXPECT_NE(mime.find("<comment>Enhanced Notation Format</comment>"), std::string::npos);
    const std::string desktop = testsupport::FileText(result.desktopFile);
    // A search from the end limited to position 0 can match at the very start alone, so the group
    // header has to be the first line.
    EXPECT_EQ(desktop.rfind("[Desktop Entry]\n", 0), 0u);
    // The line breaks on both sides make this match a whole line, not a part of a longer one.
    EXPECT_NE(desktop.find("\nExec=\"/opt/parlivento/bin/parlivento\" %f\n"), std::string::npos);
    EXPECT_NE(desktop.find("\nMimeType=application/x-enf;\n"), std::string::npos);
    EXPECT_NE(desktop.find("\nType=Application\n"), std::string::npos);
    // The program's icon by name in the desktop entry, the type's icon in the MIME type, both under hicolor.
    EXPECT_NE(desktop.find("\nIcon=parlivento\n"), std::string::npos);
    EXPECT_NE(mime.find("<icon name=\"application-x-enf\"/>"), std::string::npos);
    EXPECT_EQ(result.programIconFile, (m_data / "icons/hicolor/scalable/apps/parlivento.svg").string());
    EXPECT_EQ(result.documentIconFile, (m_data / "icons/hicolor/scalable/mimetypes/application-x-enf.svg").string());
    for (const std::string& icon : {result.programIconFile, result.documentIconFile})
        EXPECT_NE(testsupport::FileText(icon).find("<svg"), std::string::npos) << icon;
}

TEST_F(FileTypeRegistration, WritesOnlyWhatIsMissingOrDifferent)
{
    const auto first = RegisterDocumentFileType(129, "/usr/bin/parlivento");
    ASSERT_TRUE(first.ok);
    const auto stamp = std::filesystem::last_write_time(first.mimeFile);

    const auto again = RegisterDocumentFileType(129, "/usr/bin/parlivento");
    EXPECT_TRUE(again.ok);
    EXPECT_FALSE(again.changed);
    // An equal time stamp shows that the file was not even rewritten with the same content.
    EXPECT_EQ(std::filesystem::last_write_time(first.mimeFile), stamp);

    std::ofstream(first.desktopFile, std::ios::trunc) << "[Desktop Entry]\nExec=other\n";
    const auto repaired = RegisterDocumentFileType(129, "/usr/bin/parlivento");
    EXPECT_TRUE(repaired.ok);
    EXPECT_TRUE(repaired.changed);
    EXPECT_NE(testsupport::FileText(first.desktopFile).find("Exec=\"/usr/bin/parlivento\" %f"), std::string::npos);

    // A moved program is registered anew.
    const auto moved = RegisterDocumentFileType(129, "/opt/other/parlivento");
    EXPECT_TRUE(moved.changed);
}

TEST_F(FileTypeRegistration, ADocumentStringWithoutATypeIdWritesNothing)
{
    // The fields are separated by line breaks and end here with the extension ".mid", so no type
    // id follows.
    const auto result = RegisterDocumentFileTypeFromString("\nMIDI\nMIDI\nMIDI Files (*.mid)\n.mid", "/usr/bin/p");
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(std::filesystem::exists(m_data / "mime"));
    EXPECT_FALSE(std::filesystem::exists(m_data / "applications"));
}

TEST(DesktopExecLine, QuotesThePathAsTheDesktopEntryRulesAsk)
{
    EXPECT_EQ(DesktopExecLine("/usr/bin/parlivento"), "\"/usr/bin/parlivento\" %f");
    // Inside the quotes the dollar sign, backquote, double quote and backslash each get a
    // backslash, while the space needs nothing beyond the quotes.
    EXPECT_EQ(DesktopExecLine("/home/a b/$x`y\"z\\w/p"), "\"/home/a b/\\$x\\`y\\\"z\\\\w/p\" %f");
    // A percent sign starts a field code such as %f, so one that belongs to the path is doubled.
    EXPECT_EQ(DesktopExecLine("/opt/100%/p"), "\"/opt/100%%/p\" %f");
}

}  // namespace
