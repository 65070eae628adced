#pragma once

// A started application for the shell's window tests: a fresh profile, a scripted user interface, single-instance
// checking off, and the later pieces of start-up (About box, task window, congratulation) recorded instead of run.
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "platform/ScriptedUi.h"
#include "platform/Strings.h"
#include "score/Score.h"
#include "shell/MainFrame.h"
#include "shell/Parlivento4App.h"
#include "tests/shell/SettingsTestSupport.h"
#include "tests/support/TestFolders.h"

namespace apptest {

// A command that throws, to see what an escaping exception does.
inline constexpr unsigned kThrowingCommand = 9999;

class RecordingApp final : public CParlivento4App {
public:
    std::vector<std::string> steps;
    std::vector<int> congratulations;
    std::vector<bool> aboutBoxes;  // the first-run flag of each About box
    int taskWindows = 0;
    std::map<unsigned, std::string> helpAddresses;  // the help pages' addresses by command, in place of the table's

    bool OnCommand(unsigned id) override
    {
        if (id == kThrowingCommand)
            throw std::runtime_error("a command failed");
        return CParlivento4App::OnCommand(id);
    }
    bool OnUpdateCommand(unsigned id, platform::CmdUI& ui) override
    {
        if (id == kThrowingCommand) {
            ui.enabled = true;
            return true;
        }
        return CParlivento4App::OnUpdateCommand(id, ui);
    }

protected:
    void OnStartupStep(const char* name) override { steps.emplace_back(name); }
    void RunCongratulation(int runs) override
    {
        congratulations.push_back(runs);
        CParlivento4App::RunCongratulation(runs);
    }
    void RunAboutBox(bool firstRun) override { aboutBoxes.push_back(firstRun); }
    void RunTaskWindow() override { ++taskWindows; }
    void ShowSplash() override { steps.emplace_back("splash"); }
    void CloseSplash() override { steps.emplace_back("splash closed"); }
    std::string GetHelpAddress(unsigned command) const override
    {
        const auto found = helpAddresses.find(command);
        return found != helpAddresses.end() ? found->second : CParlivento4App::GetHelpAddress(command);
    }
};

class StartedAppTest : public settingstest::FreshProfileTest {
protected:
    void SetUp() override
    {
        FreshProfileTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = testsupport::FreshOutputFolder(std::string("app/") + info->test_suite_name() + "." + info->name());
    }

    // Starts with the run counter at `runs` and the task-window preference as given.
    bool Start(int runs = 5, bool taskWindow = false, const QStringList& files = {})
    {
        {
            CAppSettingsOwner seed;
            seed.DefineSets();
            seed.SetSettingInt(146, runs);
            seed.SetOptionBool(67, taskWindow);
        }
        app = std::make_unique<RecordingApp>();
        app->SetSingleInstance(false);
        return app->InitInstance(files);
    }

    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
        QCoreApplication::processEvents();
    }

    // A file of the test's own folder that opens as its extension says: an empty score for ".enf", a MIDI
    // file of one empty track for ".mid", a blank page for ".tif" and ".bmp", some bytes otherwise.
    std::string MakeFile(const std::string& name) const
    {
        const std::string path = (folder / name).string();
        const std::string extension = std::filesystem::path(name).extension().string();
        if (extension == ".enf") {
            CScore().SaveEnfFile(path);
        } else if (extension == ".mid") {
            static const unsigned char kMidi[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96,
                                                  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(kMidi), sizeof kMidi);
        } else if (extension == ".tif" || extension == ".bmp") {
            ImgBitmapPtr page(ImgNewBilevel(40, 30));
            const ImgBitmap* pages[] = {page.get()};
            ImgSaveImages(path, pages, 1, extension == ".bmp" ? IMG_FORMAT_BMP : IMG_SAVE_TIFF_G4);
        } else {
            std::ofstream(path) << "content";
        }
        return path;
    }

    CMainFrame& Frame() const { return *app->GetMainFrame(); }

    std::filesystem::path folder;
    platform::ScriptedUi ui;
    platform::UiOverride installUi{ui};
    std::unique_ptr<RecordingApp> app;
};

}  // namespace apptest
