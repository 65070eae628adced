/*
 * Builds the About box and runs it from greeting to closing. The first showEvent plays the sound
 * and, at a first run, starts the timer; accept and reject stop both again before the dialog
 * closes. A double-click either toggles the information panel, whose text is made anew at each
 * opening, or opens the credits. Sound and modifier keys are reached through m_sound and
 * m_modifiers, which the constructor fills with the real sources, so a replacement must be set
 * before the box is shown to affect the greeting.
 */
#include "shell/AboutDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/Strings.h"
#include "shell/AboutDevelopersDlg.h"
#include "shell/Parlivento4App.h"
#include "shell/ProductName.h"
#include "shell/ShellArtwork.h"

namespace {

constexpr unsigned kInfoFormat = 24;
constexpr int kRecognitions = 144;
constexpr int kConversions = 145;
constexpr int kRuns = 146;
constexpr int kEarlierSeconds = 178;

// Replaces the first printf-style field of `text` ("%s", "%d" or "%02d") with `value`.
void FillField(QString& text, const QString& value)
{
    // The field runs from the percent sign over any digits to the letter: in "%02d" at 0, end
    // stops at 3 and four characters go. The search starts at the front each time, so a value must
    // not contain a percent sign itself.
    const qsizetype at = text.indexOf(u'%');
    if (at < 0)
        return;
    qsizetype end = at + 1;
    while (end < text.size() && (text[end].isDigit()))
        ++end;
    text.replace(at, end + 1 - at, value);
}

}  // namespace

CAboutDlg::CAboutDlg(bool firstRun, QWidget* parent)
    : QDialog(parent), m_firstRun(firstRun), m_info(new QPlainTextEdit(this)), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("AboutBox"));
    setProperty("dialogId", 100);
    setWindowTitle(QStringLiteral("About %1").arg(QString::fromLatin1(kProductTitle)));
    m_sound.play = [this] { return m_chime.Play(); };
    m_sound.stop = [this] { m_chime.Stop(); };
    m_modifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };

    auto* layout = new QVBoxLayout(this);
    m_picture = new QLabel(this);
    m_picture->setProperty("ctrlId", 1076);
    m_picture->setPixmap(AboutPicture());
    layout->addWidget(m_picture, 0, Qt::AlignHCenter);
    auto* version = new QLabel(QStringLiteral("Version ") + QString::fromLatin1(kProductVersion), this);
    layout->addWidget(version, 0, Qt::AlignHCenter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAboutDlg::accept);
    layout->addWidget(buttons);
    m_info->setProperty("ctrlId", 1167);
    m_info->setReadOnly(true);
    m_info->setTabStopDistance(m_info->fontMetrics().averageCharWidth() * 4);
    m_info->setMinimumHeight(140);
    m_info->hide();
    layout->addWidget(m_info);
    // The dialog follows its size hint, so it grows and shrinks as the panel is shown and hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &CAboutDlg::accept);
}

QString CAboutDlg::InfoText(int runs, long long totalSeconds, int recognitions, int conversions)
{
    // Fields are filled from left to right, so the order of these calls must match the order of
    // the fields in the loaded string.
    QString text = QString::fromStdString(platform::LoadString(kInfoFormat));
    // The version as the dialog shows it, after a space.
    FillField(text, QStringLiteral(" ") + QString::fromLatin1(kProductVersion));
    FillField(text, QString::number(runs));
    // 3725 seconds give 1, then 02 and 05; the hours are not wrapped at 24.
    FillField(text, QString::number(totalSeconds / 3600));
    FillField(text, QStringLiteral("%1").arg((totalSeconds / 60) % 60, 2, 10, QLatin1Char('0')));
    FillField(text, QStringLiteral("%1").arg(totalSeconds % 60, 2, 10, QLatin1Char('0')));
    FillField(text, QString::number(recognitions));
    FillField(text, QString::number(conversions));
    FillField(text, QStringLiteral(__DATE__));
    return text;
}

bool CAboutDlg::Held(Qt::KeyboardModifiers keys) const
{
    // All the keys asked for must be down; further keys do not matter.
    return (m_modifiers() & keys) == keys;
}

void CAboutDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can get several show events; m_opened limits the greeting and the timer to the
    // first.
    if (m_opened)
        return;
    m_opened = true;
    if (!Held(Qt::ShiftModifier))
        PlaySound();
    if (m_firstRun)
        m_timer->start(kFirstRunTimeoutMs);
}

void CAboutDlg::PlaySound()
{
    if (m_sound.play && !m_sound.play())
        m_sound.play();  // one more try, then the box stays silent
}

void CAboutDlg::StopSound()
{
    if (m_sound.stop)
        m_sound.stop();
}

bool CAboutDlg::IsTimerRunning() const
{
    return m_timer->isActive();
}

void CAboutDlg::accept()
{
    // Stopped before the Shift test, so a box kept open with Shift no longer closes by itself.
    if (m_firstRun)
        m_timer->stop();
    // When the timeout is the caller, Shift is ignored and the box closes.
    if (sender() != m_timer && Held(Qt::ShiftModifier)) {
        PlaySound();
        return;
    }
    StopSound();
    QDialog::accept();
}

void CAboutDlg::reject()
{
    if (m_firstRun)
        m_timer->stop();
    StopSound();
    QDialog::reject();
}

bool CAboutDlg::IsInfoPanelShown() const
{
    // isHidden reads the panel's own state, so the answer also holds while the dialog is not on
    // screen.
    return !m_info->isHidden();
}

void CAboutDlg::ToggleInfoPanel()
{
    if (IsInfoPanelShown()) {
        m_info->hide();
        return;
    }
    const CParlivento4App* app = GetApp();
    // The stored seconds cover earlier runs; without an application object this run adds 0.
    const long long seconds = AppProperties().GetSettingColor(kEarlierSeconds) + (app ? app->GetRunningSeconds() : 0);
    m_info->setPlainText(InfoText(AppProperties().GetSettingInt(kRuns), seconds,
                                  AppProperties().GetSettingInt(kRecognitions),
                                  AppProperties().GetSettingInt(kConversions)));
    m_info->show();
}

void CAboutDlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Tested before the picture, so with both keys held a double-click there toggles the panel and
    // opens no credits.
    if (Held(Qt::ShiftModifier | Qt::ControlModifier)) {
        QApplication::beep();
        ToggleInfoPanel();
        return;
    }
    // A double-click on the picture opens the credits.
    if (m_picture->geometry().contains(event->position().toPoint())) {
        CAboutDevelopersDlg credits(this);
        credits.exec();
        return;
    }
    QDialog::mouseDoubleClickEvent(event);
}
