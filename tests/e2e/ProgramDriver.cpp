// The program's own body run with a scripted user interface and a list of steps, for the end-to-end cases that
// need a user: the answers come from PARLIVENTO_DRIVER_ANSWERS, the steps from PARLIVENTO_DRIVER_STEPS, and
// what the steps see goes to the shell's log as "driver:" lines.
//
// Answers, separated by ",": "yes", "no", "cancel", or "file=<path>=<filter index>" for a file chooser.
// Steps, separated by ";": "edit=N" (N undoable edits of the default tempo of the first score document),
// "save" (the Save command through the main window), "state" (logs the first score document), "wait" (logs
// "driver: waiting" and keeps running until killed); after the last step the program quits.
#include <cstdlib>
#include <string>

#include <QCoreApplication>
#include <QStringList>

#include "platform/ScriptedUi.h"
#include "score/Score.h"
#include "shell/MainFrame.h"
#include "shell/MultiExtDocTemplate.h"
#include "shell/Parlivento4App.h"
#include "shell/Parlivento4Doc.h"
#include "shell/ProgramMain.h"
#include "shell/ShellLog.h"

namespace {

QStringList ListOf(const char* variable, char separator)
{
    const QString text = qEnvironmentVariable(variable);
    return text.split(QChar(separator), Qt::SkipEmptyParts);
}

void QueueAnswers(platform::ScriptedUi& ui)
{
    for (const QString& answer : ListOf("PARLIVENTO_DRIVER_ANSWERS", ',')) {
        if (answer == "yes")
            ui.QueueAnswer(platform::Answer::Yes);
        else if (answer == "no")
            ui.QueueAnswer(platform::Answer::No);
        else if (answer == "cancel")
            ui.QueueAnswer(platform::Answer::Cancel);
        else if (answer.startsWith("file="))
            ui.QueueFiles({answer.section('=', 1, 1).toStdString()}, answer.section('=', 2, 2).toInt());
    }
}

CParlivento4Doc* FirstScore(CParlivento4App& app)
{
    CMultiExtDocTemplate* scores = app.GetTemplateByMask(1);
    if (scores == nullptr || scores->GetDocuments().empty())
        return nullptr;
    return dynamic_cast<CParlivento4Doc*>(scores->GetDocuments().front().get());
}

void LogState(CParlivento4App& app)
{
    CParlivento4Doc* document = FirstScore(app);
    if (document == nullptr || document->GetScore() == nullptr) {
        qCInfo(lcShell) << "driver: state none";
        return;
    }
    int beat = 0, dots = 0, rate = 0;
    document->GetScore()->GetDefaultTempo(beat, dots, rate);
    qCInfo(lcShell).noquote() << QStringLiteral("driver: state path='%1' modified=%2 retrieved=%3 tempo=%4")
                                     .arg(QString::fromStdString(document->GetPathName()))
                                     .arg(document->IsModified() ? 1 : 0)
                                     .arg(document->IsRetrieved() ? 1 : 0)
                                     .arg(rate);
}

// Runs the steps; false when the program is to keep running.
bool RunSteps(CParlivento4App& app)
{
    for (const QString& step : ListOf("PARLIVENTO_DRIVER_STEPS", ';')) {
        if (step.startsWith("edit=")) {
            CParlivento4Doc* document = FirstScore(app);
            const int count = step.section('=', 1, 1).toInt();
            for (int i = 0; document && document->GetTransaction() && i < count; ++i)
                document->GetScore()->SetDefaultTempoWithUndo(*document->GetTransaction(), 4, 0, 61 + i);
            qCInfo(lcShell) << "driver: edited" << count;
        } else if (step == "save") {
            app.GetMainFrame()->ExecuteCommand(57603);
            qCInfo(lcShell) << "driver: saved";
        } else if (step == "state") {
            LogState(app);
        } else if (step == "wait") {
            qCInfo(lcShell) << "driver: waiting";
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    platform::ScriptedUi ui;
    QueueAnswers(ui);
    return RunProgram(argc, argv, ui, [&ui](CParlivento4App& app) {
        if (!RunSteps(app))
            return;
        qCInfo(lcShell) << "driver: done, unscripted" << ui.UnscriptedCount();
        // Whatever is still modified closes without a question: the steps said what to save.
        for (const auto& docTemplate : app.GetTemplates())
            for (const auto& document : docTemplate->GetDocuments())
                document->SetModifiedFlag(false);
        app.GetMainFrame()->close();
    });
}
