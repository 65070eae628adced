// Entry point of every test program: a headless Qt application around GoogleTest. Before anything else runs,
// the home and XDG folders move into the build tree and the Qt platform becomes "offscreen", so that no test
// touches the user's files or needs a display, however the program is started.
#include <filesystem>

#include <QApplication>

#include <gmock/gmock.h>

namespace {

void UseTestEnvironment()
{
    namespace fs = std::filesystem;
    const fs::path home = PARLIVENTO_TEST_HOME;
    const std::pair<const char*, fs::path> folders[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home / "config"},
        {"XDG_DATA_HOME", home / "data"},
        {"XDG_CACHE_HOME", home / "cache"},
        {"XDG_RUNTIME_DIR", home / "runtime"},
    };
    for (const auto& [name, folder] : folders) {
        fs::create_directories(folder);
        qputenv(name, QByteArray::fromStdString(folder.string()));
    }
    fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("PARLIVENTO_DATA");
}

}  // namespace

int main(int argc, char** argv)
{
    UseTestEnvironment();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Koranel"));
    QCoreApplication::setApplicationName(QStringLiteral("Parlivento"));
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
