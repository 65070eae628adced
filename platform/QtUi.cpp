/*
 * Answers the program's questions with Qt dialogs. Each method here hands a lambda to
 * RunOnUiThread, which builds the dialog over the active window, waits for the user and returns a
 * plain result; the helpers above them translate between the program's own enums, UTF-8 strings
 * and filter indexes and their Qt counterparts. The lambdas capture the request by reference,
 * which holds only because the caller waits until they have finished.
 */
#include "platform/QtUi.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "platform/UiThread.h"
#include "platform/CheckedMessageBox.h"

namespace platform {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The Ok case leaves the switch to share the final return, so a value outside the enum also gets
// an OK button and the box can still be answered. With no default label, the compiler can warn
// when a new enumerator is not handled.
QMessageBox::StandardButtons ToQtButtons(Buttons buttons)
{
    switch (buttons) {
    case Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case Buttons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case Buttons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon ToQtIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Turns the button code from exec() back into an answer. A code that matches none of the listed
// buttons counts as closing the box, so the set that was asked is needed to pick the answer: for
// YesNo that is No.
Answer FromQtButton(int button, Buttons asked)
{
    switch (button) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Abort:
        return Answer::Abort;
    case QMessageBox::Retry:
        return Answer::Retry;
    case QMessageBox::Ignore:
        return Answer::Ignore;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return EscapeAnswer(asked);
    }
}

// Qt reports the chosen filter as text, so its position is found by comparing whole entries. With
// "Text (*.txt);;All (*)" and "All (*)" chosen the index is 1. Text that matches no entry gives 0,
// and of two equal entries the first one counts.
int FilterIndex(const QString& filters, const QString& chosen)
{
    const int index = filters.split(QStringLiteral(";;")).indexOf(chosen);
    return index < 0 ? 0 : index;
}

// The reverse of FilterIndex: picks the entry text that the chooser starts with. An index below 0
// or past the last entry gives an empty string, which names no filter and leaves the first choice
// to the chooser.
QString InitialFilter(const FileRequest& request)
{
    const QStringList filters = Q(request.filter).split(QStringLiteral(";;"));
    return request.filterIndex >= 0 && request.filterIndex < filters.size() ? filters[request.filterIndex]
                                                                             : QString();
}

}  // namespace

Answer QtUi::ShowMessage(const MessageRequest& request)
{
    return RunOnUiThread([&] {
        // The active window is looked up inside the lambda because widgets may be touched only on
        // the user-interface thread.
        QMessageBox box(ToQtIcon(request.icon), Q(request.caption), Q(request.text), ToQtButtons(request.buttons),
                        QApplication::activeWindow());
        return FromQtButton(box.exec(), request.buttons);
    });
}

FileChoice QtUi::ChooseFilesToOpen(const FileRequest& request, bool multiple)
{
    return RunOnUiThread([&] {
        // Goes in as the starting filter and is overwritten by the dialog with the one the user
        // picked, so it must be read after the call.
        QString filter = InitialFilter(request);
        FileChoice choice;
        if (multiple) {
            for (const QString& path : QFileDialog::getOpenFileNames(QApplication::activeWindow(), Q(request.title),
                                                                      Q(request.initialPath), Q(request.filter),
                                                                      &filter))
                choice.paths.push_back(path.toStdString());
        } else {
            const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), Q(request.title),
                                                              Q(request.initialPath), Q(request.filter), &filter);
            // Cancelling gives an empty path. Storing it would make the list non-empty, and
            // Cancelled() would then answer false.
            if (!path.isEmpty())
                choice.paths.push_back(path.toStdString());
        }
        choice.filterIndex = FilterIndex(Q(request.filter), filter);
        return choice;
    });
}

FileChoice QtUi::ChooseFileToSave(const FileRequest& request)
{
    return RunOnUiThread([&] {
        QString filter = InitialFilter(request);
        const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), Q(request.title),
                                                          Q(request.initialPath), Q(request.filter), &filter);
        FileChoice choice;
        // As in ChooseFilesToOpen, an empty path is left out so that the choice reads as
        // cancelled.
        if (!path.isEmpty())
            choice.paths.push_back(path.toStdString());
        choice.filterIndex = FilterIndex(Q(request.filter), filter);
        return choice;
    });
}

std::string QtUi::ChooseFolder(const std::string& title, const std::string& initialFolder)
{
    // A cancelled chooser gives an empty QString, which becomes the empty path that the interface
    // uses for cancelling.
    return RunOnUiThread([&] {
        return QFileDialog::getExistingDirectory(QApplication::activeWindow(), Q(title), Q(initialFolder))
            .toStdString();
    });
}

CheckedAnswer QtUi::AskChecked(const CheckedRequest& request)
{
    return RunOnUiThread([&] {
        CCheckedMessageBox box(QApplication::activeWindow());
        const int button = box.Show(request);
        // The check state is read after Show has returned, while the box still exists; any state
        // other than 0 counts as checked.
        return CheckedAnswer{button, box.GetCheckState() != 0};
    });
}

}  // namespace platform
