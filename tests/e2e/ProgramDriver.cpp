// The program's own body run with a scripted user interface and a list of steps, for the end-to-end cases that
// need a user: the answers come from PARLIVENTO_DRIVER_ANSWERS, the steps from PARLIVENTO_DRIVER_STEPS, and
// what the steps see goes to the shell's log as "driver:" lines.
//
// Answers, separated by ",": "yes", "no", "cancel", or "file=<path>=<filter index>" for a file chooser. With
// PARLIVENTO_DRIVER_MODAL_MS set, every message box first runs an event loop of its own for that many
// milliseconds before it answers, as a modal box does while the user reads it.
// Steps, separated by ";": "edit=N" (N undoable edits of the default tempo of the first score document),
// "save" (the Save command through the main window), "state" (logs the first score document), "wait" (logs
// "driver: waiting" and keeps running until killed), "command=N" (command N through the main window, once the
// pending events ran), "menu=N" (the menu item of command N in the menu bar, brought up to date as opening its
// menu does, and chosen when enabled), "dialog=<id>:<text>,..." (the next dialog shown that holds control <id>
// gets each combo box <id> set to the entry <text> and is closed with OK), "grab=<path>" (the active view as a
// PNG file, once the pending events ran; logs its scroll origin); after the last step the program quits.
#include <cstdlib>
#include <string>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QMessageBox>
#include <QTimer>
#include <QPixmap>
#include <QStringList>

#include "platform/Controls.h"
#include "platform/ScriptedUi.h"
#include "editor/Parlivento4View.h"
#include "score/Score.h"
#include "shell/ChildFrame.h"
#include "shell/MainFrame.h"
#include "shell/MenuResources.h"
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

// The scripted answers given as a modal box gives them: events (sockets, timers, deferred deletions) run while
// the box is up.
class ModalUi final : public platform::Ui {
public:
    ModalUi(platform::ScriptedUi& inner, int modalMs) : m_inner(inner), m_modalMs(modalMs) {}

    platform::Answer ShowMessage(const platform::MessageRequest& request) override
    {
        if (m_modalMs > 0) {
            // A real box, as the program shows it, closed after a while as a user would close it.
            QMessageBox box(QMessageBox::Information, QStringLiteral("Parlivento"),
                            QString::fromStdString(request.text), QMessageBox::Ok);
            QTimer::singleShot(m_modalMs, &box, &QMessageBox::accept);
            box.exec();
        }
        return m_inner.ShowMessage(request);
    }
    platform::FileChoice ChooseFilesToOpen(const platform::FileRequest& request, bool multiple) override
    {
        return m_inner.ChooseFilesToOpen(request, multiple);
    }
    platform::FileChoice ChooseFileToSave(const platform::FileRequest& request) override
    {
        return m_inner.ChooseFileToSave(request);
    }
    std::string ChooseFolder(const std::string& title, const std::string& initialFolder) override
    {
        return m_inner.ChooseFolder(title, initialFolder);
    }
    platform::CheckedAnswer AskChecked(const platform::CheckedRequest& request) override
    {
        return m_inner.AskChecked(request);
    }

private:
    platform::ScriptedUi& m_inner;  // not owned
    int m_modalMs;
};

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

// Lets the program run its pending events (first updates, timers, repaints) for a moment.
void Settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void Grab(CParlivento4App& app, const QString& path)
{
    Settle();
    CChildFrame* frame = app.GetMainFrame()->GetActiveFrame();
    QWidget* view = frame ? frame->GetActiveView() : nullptr;
    if (view == nullptr) {
        qCInfo(lcShell) << "driver: grab none";
        return;
    }
    const bool saved = view->grab().save(path, "PNG");
    QPoint origin;
    double zoom = 0.0;
    if (auto* score = dynamic_cast<CParlivento4View*>(view)) {
        origin = score->GetScrollOrigin();
        zoom = score->GetZoom();
    }
    qCInfo(lcShell).noquote() << QStringLiteral("driver: grabbed %1 saved=%2 origin=%3,%4 zoom=%5 size=%6x%7")
                                     .arg(path)
                                     .arg(saved ? 1 : 0)
                                     .arg(origin.x())
                                     .arg(origin.y())
                                     .arg(zoom)
                                     .arg(view->width())
                                     .arg(view->height());
}

// Answers the next dialog that holds a control of the first id given: each combo box named takes its entry,
// then OK. Dialogs shown before it (progress windows) are left alone.
class DialogAnswer final : public QObject {
public:
    explicit DialogAnswer(const QString& spec)
    {
        for (const QString& item : spec.split(u',', Qt::SkipEmptyParts))
            m_values.push_back({item.section(u':', 0, 0).toInt(), item.section(u':', 1)});
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() != QEvent::Show || dialog == nullptr || m_values.empty() ||
            platform::FindControl<QWidget>(dialog, m_values.front().first) == nullptr)
            return false;
        qApp->removeEventFilter(this);
        QTimer::singleShot(0, dialog, [dialog, values = m_values, self = this] {
            for (const auto& [id, text] : values)
                if (auto* combo = platform::FindControl<QComboBox>(dialog, id))
                    combo->setCurrentIndex(combo->findText(text));
            qCInfo(lcShell).noquote() << "driver: dialog answered" << dialog->windowTitle();
            if (auto* ok = platform::FindControl<QPushButton>(dialog, 1))
                ok->click();
            self->deleteLater();
        });
        return false;
    }

private:
    std::vector<std::pair<int, QString>> m_values;
};

QAction* FindMenuAction(const QList<QAction*>& actions, unsigned id, QMenu*& owner, QMenu* menu)
{
    for (QAction* action : actions) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = FindMenuAction(sub->actions(), id, owner, sub))
                return found;
        } else if (CommandIdOf(action) == id) {
            owner = menu;
            return action;
        }
    }
    return nullptr;
}

void ChooseMenuItem(CParlivento4App& app, unsigned id)
{
    Settle();
    QMenu* owner = nullptr;
    QAction* action = FindMenuAction(app.GetMainFrame()->menuBar()->actions(), id, owner, nullptr);
    if (owner)
        emit owner->aboutToShow();
    const bool enabled = action && action->isEnabled();
    qCInfo(lcShell).noquote() << QStringLiteral("driver: menu %1 found=%2 enabled=%3")
                                     .arg(id)
                                     .arg(action ? 1 : 0)
                                     .arg(enabled ? 1 : 0);
    if (enabled)
        action->trigger();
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
        } else if (step.startsWith("command=")) {
            Settle();
            const unsigned id = step.section('=', 1, 1).toUInt();
            const bool enabled = app.GetMainFrame()->QueryCommand(id).enabled;
            const bool done = enabled && app.GetMainFrame()->ExecuteCommand(id);
            qCInfo(lcShell).noquote() << QStringLiteral("driver: command %1 enabled=%2 done=%3")
                                             .arg(id)
                                             .arg(enabled ? 1 : 0)
                                             .arg(done ? 1 : 0);
        } else if (step.startsWith("menu=")) {
            ChooseMenuItem(app, step.section('=', 1, 1).toUInt());
        } else if (step.startsWith("dialog=")) {
            new DialogAnswer(step.section('=', 1));
        } else if (step.startsWith("grab=")) {
            Grab(app, step.section('=', 1));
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
    ModalUi modal(ui, qEnvironmentVariableIntValue("PARLIVENTO_DRIVER_MODAL_MS"));
    return RunProgram(argc, argv, modal, [&ui](CParlivento4App& app) {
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
