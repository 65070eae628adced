/*
 * Shows the start-up picture in a frameless dialog that limits its own life. The single-shot timer
 * starts in the constructor, not when the dialog is shown, and both it and an outside caller end
 * the dialog through Close, which stops the timer first.
 */
#include "shell/Splash.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "shell/ShellArtwork.h"

CSplash::CSplash(QWidget* parent) : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("Splash"));
    setProperty("dialogId", 288);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* picture = new QLabel(this);
    picture->setPixmap(SplashPicture());
    layout->addWidget(picture);
    setGeometry(0, 0, kSize, kSize);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &CSplash::Close);
    m_timer->start(kTimeoutMs);
}

void CSplash::Close()
{
    m_timer->stop();
    accept();
}

bool CSplash::IsTimerRunning() const
{
    return m_timer->isActive();
}
