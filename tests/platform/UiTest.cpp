/*
 * Checks how questions to the user are answered by three kinds of Ui: the one in force when
 * nothing is installed, the scripted one and the Qt one. Code asks through platform::MessageBox or
 * CurrentUi, and a UiOverride swaps in another Ui for the length of a scope. Where nobody can
 * answer, a request gets what Escape would give, so the caller does not hang. The scripted Ui
 * takes queued answers and logs requests; the Qt one shows real boxes, which a timer clicks.
 */
#include "platform/Ui.h"

#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/QtUi.h"
#include "platform/ScriptedUi.h"

namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;
using platform::ScriptedUi;

TEST(Ui, EscapeAnswersFollowTheButtons)
{
    const std::vector<std::pair<Buttons, Answer>> cases = {
        {Buttons::Ok, Answer::Ok},
        {Buttons::OkCancel, Answer::Cancel},
        {Buttons::YesNo, Answer::No},
        {Buttons::YesNoCancel, Answer::Cancel},
        {Buttons::RetryCancel, Answer::Cancel},
        {Buttons::AbortRetryIgnore, Answer::Abort},
    };
    for (const auto& [buttons, answer] : cases)
        EXPECT_EQ(platform::EscapeAnswer(buttons), answer);
}

TEST(Ui, CheckedQuestionsEscapeAsTheirSecondButton)
{
    // Sets 0 to 5 and an unknown set, with icon bits that must not matter.
    const std::pair<unsigned, int> cases[] = {
        {0x00, 1}, {0x21, 2}, {0x12, 4}, {0x33, 7}, {0x44, 7}, {0x05, 2}, {0x09, 1},
    };
    // Only the lower hex digit picks the set: 0x21 counts as set 1 and gives 2, while 0x33 counts
    // as set 3 and gives 7. 0x09 is no known set and is treated like 0x00, giving 1.
    for (const auto& [type, code] : cases)
        EXPECT_EQ(platform::CheckedEscapeButton(type), code) << type;
    platform::CheckedRequest request;
    request.text = "Export?";
    request.type = 4;
    request.checked = true;
    const platform::CheckedAnswer silent = platform::CurrentUi().AskChecked(request);
    EXPECT_EQ(silent.button, 7);
    EXPECT_TRUE(silent.checked) << "the check state comes back unchanged";
}

TEST(Ui, WithoutAnInstalledUiNothingBlocks)
{
    EXPECT_EQ(platform::MessageBox("Save changes?", Buttons::YesNoCancel, Icon::Question), Answer::Cancel);
    EXPECT_TRUE(platform::CurrentUi().ChooseFilesToOpen({}, true).Cancelled());
    EXPECT_TRUE(platform::CurrentUi().ChooseFileToSave({}).Cancelled());
    EXPECT_EQ(platform::CurrentUi().ChooseFolder("Folder", "/tmp"), "");
}

TEST(ScriptedUi, AnswersFromTheScriptAndRecordsEveryRequest)
{
    ScriptedUi ui;
    ui.QueueAnswer(Answer::Yes);
    // The 1 is the filter index handed back with the files, although the request below starts from
    // index 0.
    ui.QueueFiles({"/music/a.enf", "/music/b.enf"}, 1);
    ui.QueueFiles({"/music/out.mid"});
    ui.QueueFolder("/music");
    {
        platform::UiOverride use(ui);
        // A message can be asked for by its number in the string table. The log then holds the
        // resolved text of entry 35, and the caption is filled in although none is passed here.
        EXPECT_EQ(platform::MessageBox(35, Buttons::YesNo, Icon::Error), Answer::Yes);
        const auto opened = platform::CurrentUi().ChooseFilesToOpen({"Open", "/music", "ENF (*.enf)", 0}, true);
        EXPECT_EQ(opened.paths, (std::vector<std::string>{"/music/a.enf", "/music/b.enf"}));
        EXPECT_EQ(opened.filterIndex, 1);
        EXPECT_EQ(platform::CurrentUi().ChooseFileToSave({"Save As", "out.mid", "MIDI (*.mid)", 0}).paths,
                  (std::vector<std::string>{"/music/out.mid"}));
        EXPECT_EQ(platform::CurrentUi().ChooseFolder("Pick", "/"), "/music");
    }
    EXPECT_TRUE(ui.ScriptConsumed());
    EXPECT_EQ(ui.UnscriptedCount(), 0);

    const auto requests = ui.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].kind, ScriptedUi::RequestKind::Message);
    EXPECT_EQ(requests[0].message.text, "Incorrect file version");
    EXPECT_EQ(requests[0].message.caption, "Parlivento");
    EXPECT_EQ(requests[0].message.icon, Icon::Error);
    EXPECT_EQ(requests[1].kind, ScriptedUi::RequestKind::OpenFiles);
    EXPECT_TRUE(requests[1].multiple);
    EXPECT_EQ(requests[1].file.filter, "ENF (*.enf)");
    EXPECT_EQ(requests[2].file.initialPath, "out.mid");
    EXPECT_EQ(requests[3].kind, ScriptedUi::RequestKind::Folder);
    EXPECT_EQ(requests[3].file.title, "Pick");

    // With the override gone, the question goes to the default Ui again, so it gets Cancel and
    // leaves no trace in the scripted log.
    EXPECT_EQ(platform::MessageBox("after the override", Buttons::OkCancel), Answer::Cancel);
    EXPECT_EQ(ui.Requests().size(), 4u) << "the override ended with its scope";
}

TEST(ScriptedUi, UnscriptedOrMismatchedRequestsGetTheEscapeAnswer)
{
    ScriptedUi ui;
    ui.QueueFolder("/music");
    // The queue holds only a folder, which does not fit a message or a file request. Both get the
    // escape answer and leave the folder in the queue, so ChooseFolder still receives it
    // afterwards.
    EXPECT_EQ(ui.ShowMessage({"Overwrite?", "Parlivento", Buttons::YesNo, Icon::Question}), Answer::No);
    EXPECT_TRUE(ui.ChooseFilesToOpen({}, false).Cancelled());
    EXPECT_EQ(ui.ChooseFolder("Pick", "/"), "/music");
    EXPECT_EQ(ui.ShowMessage({"Done", "Parlivento", Buttons::Ok, Icon::None}), Answer::Ok);
    // The two mismatched requests count, and so does the Ok box: its escape answer happens to be
    // Ok, but nothing was queued for it.
    EXPECT_EQ(ui.UnscriptedCount(), 3);

    ui.QueueFiles({"/a", "/b"});
    EXPECT_EQ(ui.ChooseFilesToOpen({}, false).paths.size(), 1u) << "a single-file chooser answers one file";
}

TEST(ScriptedUi, WorkerThreadsMayAsk)
{
    ScriptedUi ui;
    // The eight answers are alike because the order in which the threads get to ask is not fixed.
    for (int i = 0; i < 8; ++i)
        ui.QueueAnswer(Answer::Retry);
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i)
        workers.emplace_back([&] { EXPECT_EQ(ui.ShowMessage({"Page failed", "", Buttons::RetryCancel}), Answer::Retry); });
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(ui.Requests().size(), 8u);
    EXPECT_EQ(ui.UnscriptedCount(), 0);
}

// Clicks a button of the next message box as soon as it is shown; the timer keeps looking from inside the box's
// own event loop.
void ClickWhenShown(QMessageBox::StandardButton button)
{
    // ShowMessage blocks until the box closes, so the timer has to be running before it is called.
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [timer, button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The timer stops before the click so that a further tick cannot act on another box. It is
        // released with deleteLater because this code runs inside the timer's own signal, where
        // deleting it directly would pull it out from under the caller.
        timer->stop();
        timer->deleteLater();
        ASSERT_NE(box->button(button), nullptr);
        box->button(button)->click();
    });
    timer->start(5);
}

TEST(QtUi, MessageBoxesShowTheButtonsAskedAndAnswerTheOneClicked)
{
    platform::QtUi ui;
    ClickWhenShown(QMessageBox::No);
    EXPECT_EQ(ui.ShowMessage({"Save changes?", "Parlivento", Buttons::YesNoCancel, Icon::Question}), Answer::No);
    ClickWhenShown(QMessageBox::Retry);
    EXPECT_EQ(ui.ShowMessage({"Scan failed", "Parlivento", Buttons::AbortRetryIgnore, Icon::Error}), Answer::Retry);
}

TEST(QtUi, AWorkerThreadsMessageRunsOnTheUserInterfaceThread)
{
    platform::QtUi ui;
    std::atomic<bool> done{false};
    Answer answer = Answer::Cancel;
    ClickWhenShown(QMessageBox::Ok);
    std::thread worker([&] {
        answer = ui.ShowMessage({"Resolution?", "Parlivento", Buttons::OkCancel, Icon::Question});
        done = true;
    });
    // The box is shown from this thread's event handling, so joining the worker right away would
    // deadlock: each thread would wait for the other. Once the box is open, its nested loop also
    // drives the clicking timer.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    // The answer is a plain variable; reading it after the join makes sure the worker's write is
    // complete.
    EXPECT_EQ(answer, Answer::Ok);
}

}  // namespace
