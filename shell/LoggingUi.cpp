/*
 * Logs the text of messages, questions and external targets before handing the request to the
 * wrapped user interface, whose answer is returned unchanged; file and folder choices pass without
 * a log line.
 */
#include "shell/LoggingUi.h"

#include "shell/ShellLog.h"

platform::Answer CLoggingUi::ShowMessage(const platform::MessageRequest& request)
{
    // Logged before the call, so the text is in the log while the message still waits for its
    // answer.
    qCInfo(lcShell).noquote() << "message:" << QString::fromStdString(request.text);
    return m_inner.ShowMessage(request);
}

platform::FileChoice CLoggingUi::ChooseFilesToOpen(const platform::FileRequest& request, bool multiple)
{
    return m_inner.ChooseFilesToOpen(request, multiple);
}

platform::FileChoice CLoggingUi::ChooseFileToSave(const platform::FileRequest& request)
{
    return m_inner.ChooseFileToSave(request);
}

std::string CLoggingUi::ChooseFolder(const std::string& title, const std::string& initialFolder)
{
    return m_inner.ChooseFolder(title, initialFolder);
}

platform::CheckedAnswer CLoggingUi::AskChecked(const platform::CheckedRequest& request)
{
    qCInfo(lcShell).noquote() << "message:" << QString::fromStdString(request.text);
    return m_inner.AskChecked(request);
}

bool CLoggingUi::OpenExternal(const std::string& target)
{
    qCInfo(lcShell).noquote() << "external:" << QString::fromStdString(target);
    return m_inner.OpenExternal(target);
}
