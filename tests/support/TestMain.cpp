// Entry point of every test program: a headless Qt application around GoogleTest. Before anything else runs,
// the home and XDG folders move into the build tree and the Qt platform becomes "offscreen", so that no test
// touches the user's files or needs a display, however the program is started. Each process has a home of its
// own: test entries run side by side, and one that leaves a file in the shared cache (an autosaved score) must
// not change what another one sees when its application starts (an offer to recover that score).
#include <filesystem>
#include <string>

#include <unistd.h>

#include <QApplication>

#include <gmock/gmock.h>

namespace {

namespace fs = std::filesystem;

fs::path ProcessHome()
{
    return fs::path(PARLIVENTO_TEST_HOME) / ("process-" + std::to_string(::getpid()));
}

void UseTestEnvironment()
{
    const fs::path home = ProcessHome();
    std::error_code ignored;
    fs::remove_all(home, ignored);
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
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    fs::remove_all(ProcessHome(), ignored);
    return result;
}
