#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "platform/Ui.h"

namespace platform {

// A user interface that answers from a script and records every request, for tests and headless runs.
// Answers are queued in the order the requests will come; a request whose next scripted answer is missing or of
// another kind gets the escape answer (or a cancelled chooser) and is counted as unscripted. Safe to call from
// worker threads.
class ScriptedUi final : public Ui {
public:
    enum class RequestKind { Message, OpenFiles, SaveFile, Folder, Checked, External };

    struct Request {
        RequestKind kind = RequestKind::Message;
        MessageRequest message;  // for messages
        FileRequest file;        // for choosers; a folder chooser's title and start are in `title` and `initialPath`
        bool multiple = false;   // for OpenFiles
        CheckedRequest checked;  // for checked questions
        std::string target;      // for an address or file handed to the desktop
    };

    void QueueAnswer(Answer answer);
    void QueueFiles(std::vector<std::string> paths, int filterIndex = 0);
    void QueueFolder(std::string folder);
    void QueueChecked(int button, bool checked);

    std::vector<Request> Requests() const;
    int UnscriptedCount() const;
    bool ScriptConsumed() const;

    Answer ShowMessage(const MessageRequest& request) override;
    FileChoice ChooseFilesToOpen(const FileRequest& request, bool multiple) override;
    FileChoice ChooseFileToSave(const FileRequest& request) override;
    std::string ChooseFolder(const std::string& title, const std::string& initialFolder) override;
    CheckedAnswer AskChecked(const CheckedRequest& request) override;
    // Recorded and answered with the result set below (true at first); no script is needed, as the desktop asks
    // the user nothing.
    bool OpenExternal(const std::string& target) override;
    void SetExternalOpens(bool opens);

private:
    struct FolderAnswer {
        std::string folder;
    };
    using Scripted = std::variant<Answer, FileChoice, FolderAnswer, CheckedAnswer>;

    // Records the request and takes the next scripted answer when it is of type T.
    template <class T>
    bool Take(Request request, T& answer);

    mutable std::mutex m_mutex;
    std::deque<Scripted> m_script;
    std::vector<Request> m_requests;
    int m_unscripted = 0;
    bool m_externalOpens = true;
};

}  // namespace platform
