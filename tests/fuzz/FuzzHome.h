#pragma once

// The setting of every fuzz target: headless, with every folder the program may touch (settings, data files)
// inside a private temporary one, and a Qt application that lives as long as the process.

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace fuzzhome {

// Makes the folder and the application; returns the folder.
inline std::filesystem::path Start(int* argc, char*** argv)
{
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("parlivento-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    static auto* app = new QGuiApplication(*argc, *argv);  // lives as long as the process
    (void)app;
    return home;
}

}  // namespace fuzzhome
