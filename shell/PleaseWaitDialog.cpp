#include "shell/PleaseWaitDialog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <tuple>
#include <utility>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "platform/Controls.h"

std::uint32_t CPleaseWaitDialog::SystemTickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

CPleaseWaitDialog::CPleaseWaitDialog(QWidget* parent, const Template& layout)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_clock(&SystemTickCount)
{
    m_start = m_clock();
    setWindowTitle(QStringLiteral(" Please Wait"));
    const QSize size = platform::DialogUnitsToPixels(font(), layout.size);
    setFixedSize(size);

    auto label = [this](int id, const QRect& place, const QString& text) {
        auto* control = new QLabel(text, this);
        platform::SetControlId(control, id);
        control->setGeometry(Pixels(place));
        return control;
    };
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    platform::SetControlId(m_cancelButton, kCancel);
    m_cancelButton->setGeometry(Pixels(layout.cancel));
    connect(m_cancelButton, &QPushButton::clicked, this, &CPleaseWaitDialog::reject);

    m_statusControl = label(kStatus, layout.status, QStringLiteral("Please Wait..."));
    m_statusControl->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_statusControl->setWordWrap(layout.wrapStatus);
    m_statusControl->setTextFormat(Qt::PlainText);

    m_bar = new QProgressBar(this);
    platform::SetControlId(m_bar, kBar);
    m_bar->setGeometry(Pixels(layout.bar));
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);

    // Dialog units of this font can leave a text wider than its place: the names grow to the left, flush right
    // against their times, and the times to the right, with room for three digits of hours.
    auto fit = [this](QLabel* control, const QString& widest, bool growLeft) {
        const int missing = control->fontMetrics().horizontalAdvance(widest) + 2 - control->width();
        if (missing <= 0)
            return;
        QRect place = control->geometry();
        if (growLeft) {
            place.setLeft(place.left() - missing);
            control->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        } else {
            place.setRight(std::min(place.right() + missing, width() - 1));
        }
        control->setGeometry(place);
    };
    m_elapsedControl = label(kElapsed, layout.elapsed, QStringLiteral("00:00:00"));
    m_remainingControl = label(kRemaining, layout.remaining, QStringLiteral("00:00:00"));
    m_totalControl = label(kTotal, layout.total, QStringLiteral("00:00:00"));
    for (QLabel* time : {m_elapsedControl, m_remainingControl, m_totalControl})
        fit(time, QStringLiteral("000:00:00"), false);
    for (auto [id, place, text] : {std::tuple{kElapsedLabel, layout.elapsedLabel, QStringLiteral("Current Time:")},
                                   std::tuple{kRemainingLabel, layout.remainingLabel, QStringLiteral("Remaining time:")},
                                   std::tuple{kTotalLabel, layout.totalLabel, QStringLiteral("Total time:")}})
        fit(label(id, place, text), text, true);

    // The controls show the dialog's own strings, all empty at first.
    m_statusControl->clear();
    m_elapsedControl->clear();
    m_remainingControl->clear();
    m_totalControl->clear();

    const QRect around = parent != nullptr ? parent->window()->geometry()
                         : screen() != nullptr ? screen()->availableGeometry()
                                               : QRect(QPoint(0, 0), size);
    move(around.center() - QPoint(size.width() / 2, size.height() / 2));
}

CPleaseWaitDialog::~CPleaseWaitDialog()
{
    if (m_worker.joinable())
        m_worker.join();
}

QRect CPleaseWaitDialog::Pixels(const QRect& units) const
{
    return platform::DialogUnitsToPixels(font(), units);
}

void CPleaseWaitDialog::SetClock(TickClock clock)
{
    m_clock = clock ? std::move(clock) : TickClock(&SystemTickCount);
    m_start = m_clock();
}

std::string CPleaseWaitDialog::FormatDuration(long long seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
    return text;
}

void CPleaseWaitDialog::UpdateTimeTexts(std::uint32_t elapsedMilliseconds, double fraction, TimeTexts& texts)
{
    const long long elapsed = elapsedMilliseconds / 1000;
    texts.elapsed = FormatDuration(elapsed);
    if (fraction > 0.01) {
        const auto total = static_cast<long long>(static_cast<double>(elapsed) / fraction);
        texts.total = FormatDuration(total);
        texts.remaining = FormatDuration(total - elapsed);
    }
}

int CPleaseWaitDialog::BarValue(double fraction)
{
    if (!(fraction > 0.0))
        return 0;
    if (fraction >= 1.0)
        return 1000;
    return static_cast<int>(fraction * 1000.0);
}

void CPleaseWaitDialog::Poll()
{
    ++m_polls;
    const double fraction = Gather();
    m_bar->setValue(BarValue(fraction));
    UpdateTimeTexts(m_clock() - m_start, fraction, m_times);
    m_elapsedControl->setText(QString::fromStdString(m_times.elapsed));
    m_remainingControl->setText(QString::fromStdString(m_times.remaining));
    m_totalControl->setText(QString::fromStdString(m_times.total));
    m_statusControl->setText(QString::fromStdString(m_statusShown));
    if (m_done.load()) {
        if (m_loop != nullptr)
            m_loop->quit();
    } else if (!isVisible()) {
        // A question that the job asks in the meantime keeps the input: the dialog shows at a later poll instead
        // of blocking it.
        const QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == this)
            show();
    }
}

void CPleaseWaitDialog::PollAtEnd()
{
    // Once the loop has ended, the tick that ended it read the job's end already.
    if (m_loop != nullptr)
        Poll();
}

bool CPleaseWaitDialog::StartWorker(std::function<void()> body)
{
    try {
        m_worker = std::thread(std::move(body));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

int CPleaseWaitDialog::RunModal(std::function<int()> work, bool showAtOnce)
{
    m_done.store(false);
    m_failure = nullptr;
    int result = kNotRun;
    // The loop stands before the worker starts: the worker's word that it is done may come at once.
    QEventLoop loop;
    m_loop = &loop;
    const bool started = StartWorker([this, &result, work = std::move(work)] {
        try {
            result = work();
        } catch (...) {
            m_failure = std::current_exception();
        }
        m_done.store(true);
        // The end of the job polls at once: a job of a fraction of a second does not wait for the next tick.
        QMetaObject::invokeMethod(this, &CPleaseWaitDialog::PollAtEnd, Qt::QueuedConnection);
    });
    if (!started) {
        m_loop = nullptr;
        return kNotRun;
    }

    // The main window owns a dialog that was built without a parent.
    QWidget* owner = QApplication::activeWindow();
    if (parentWidget() == nullptr && owner != nullptr && owner != this)
        setParent(owner, windowFlags());
    setWindowModality(Qt::ApplicationModal);
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, &CPleaseWaitDialog::Poll);
    timer.start(m_pollMilliseconds);
    if (showAtOnce)
        show();
    // Until the dialog shows, its modality does not hold the user back: its filter does.
    qApp->installEventFilter(this);
    loop.exec(QEventLoop::DialogExec);
    qApp->removeEventFilter(this);
    m_loop = nullptr;
    timer.stop();
    hide();

    if (m_worker.joinable())
        m_worker.join();
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    return result;
}

bool CPleaseWaitDialog::eventFilter(QObject* watched, QEvent* event)
{
    // While the job runs and the dialog is not yet shown, the user's input and requests to close windows are
    // dropped, as a visible modal dialog would block them; a question that the job asks meanwhile is modal
    // itself and gets its input.
    if (m_loop == nullptr || isVisible() || QApplication::activeModalWidget() != nullptr)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::Close:
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void CPleaseWaitDialog::reject()
{
    RequestCancel();
    m_cancelButton->setEnabled(false);
    OnCancel();
}
