/*
 * Plays back queued answers in place of a user and logs what was asked. The queue methods append
 * to one script shared by messages, choosers and checked questions, so answers must be queued in
 * the order of the requests across those kinds. Requests that need an answer go through Take,
 * which logs them and matches the front of the script by type. One mutex guards the script, the
 * log and the counters; it is not recursive, so no method may call another locking one while
 * holding it.
 */
#include "platform/ScriptedUi.h"

namespace platform {

void ScriptedUi::QueueAnswer(Answer answer)
{
    std::lock_guard lock(m_mutex);
    m_script.emplace_back(answer);
}

// An empty list scripts a cancelled chooser, which is consumed like another answer and does not
// count as unscripted.
void ScriptedUi::QueueFiles(std::vector<std::string> paths, int filterIndex)
{
    std::lock_guard lock(m_mutex);
    m_script.emplace_back(FileChoice{std::move(paths), filterIndex});
}

void ScriptedUi::QueueFolder(std::string folder)
{
    std::lock_guard lock(m_mutex);
    // The wrapper struct gives folder answers a type of their own in the variant, which Take
    // matches on.
    m_script.emplace_back(FolderAnswer{std::move(folder)});
}

void ScriptedUi::QueueChecked(int button, bool checked)
{
    std::lock_guard lock(m_mutex);
    m_script.emplace_back(CheckedAnswer{button, checked});
}

std::vector<ScriptedUi::Request> ScriptedUi::Requests() const
{
    // Returns a copy made under the lock, so the caller can walk it while other threads add
    // requests.
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int ScriptedUi::UnscriptedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_unscripted;
}

bool ScriptedUi::ScriptConsumed() const
{
    std::lock_guard lock(m_mutex);
    return m_script.empty();
}

template <class T>
bool ScriptedUi::Take(Request request, T& answer)
{
    std::lock_guard lock(m_mutex);
    // Logged before the script is looked at, so unscripted requests appear in the log too.
    m_requests.push_back(std::move(request));
    // An answer of another type stays at the front. With a folder queued before an Ok, a message
    // request gets its escape answer and the folder still waits for a folder request.
    if (!m_script.empty() && std::holds_alternative<T>(m_script.front())) {
        answer = std::get<T>(std::move(m_script.front()));
        m_script.pop_front();
        return true;
    }
    ++m_unscripted;
    return false;
}

Answer ScriptedUi::ShowMessage(const MessageRequest& request)
{
    Answer answer{};
    return Take(Request{RequestKind::Message, request, {}, false, {}, {}}, answer) ? answer : EscapeAnswer(request.buttons);
}

FileChoice ScriptedUi::ChooseFilesToOpen(const FileRequest& request, bool multiple)
{
    FileChoice choice;
    if (!Take(Request{RequestKind::OpenFiles, {}, request, multiple, {}, {}}, choice))
        return {};
    // A chooser for one file can never return several, so extra scripted paths are dropped.
    if (!multiple && choice.paths.size() > 1)
        choice.paths.resize(1);
    return choice;
}

FileChoice ScriptedUi::ChooseFileToSave(const FileRequest& request)
{
    FileChoice choice;
    if (!Take(Request{RequestKind::SaveFile, {}, request, false, {}, {}}, choice))
        return {};
    if (choice.paths.size() > 1)
        choice.paths.resize(1);
    return choice;
}

std::string ScriptedUi::ChooseFolder(const std::string& title, const std::string& initialFolder)
{
    FolderAnswer answer;
    FileRequest asked{title, initialFolder, {}, 0};
    return Take(Request{RequestKind::Folder, {}, asked, false, {}, {}}, answer) ? answer.folder : std::string();
}

CheckedAnswer ScriptedUi::AskChecked(const CheckedRequest& request)
{
    CheckedAnswer answer;
    // Unscripted, the check box keeps the state it opened with, as if the user had closed the box
    // untouched.
    if (!Take(Request{RequestKind::Checked, {}, {}, false, request, {}}, answer))
        return {CheckedEscapeButton(request.type), request.checked};
    return answer;
}

bool ScriptedUi::OpenExternal(const std::string& target)
{
    // Takes the lock itself and bypasses Take, so neither the script nor the unscripted count
    // changes.
    std::lock_guard lock(m_mutex);
    Request request;
    request.kind = RequestKind::External;
    request.target = target;
    m_requests.push_back(std::move(request));
    return m_externalOpens;
}

void ScriptedUi::SetExternalOpens(bool opens)
{
    std::lock_guard lock(m_mutex);
    m_externalOpens = opens;
}

}  // namespace platform
