#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// One running program per user. The first instance listens on a local socket in the user's runtime folder
// (readable by the user only); a later instance connects, hands over the absolute paths of the files it was
// given, as a list, and ends. An empty list asks the running instance only to come to the front. A socket left
// behind by an instance that was killed does not stop the next start: a socket that nobody answers is removed.
class CSingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit CSingleInstance(QObject* parent = nullptr);
    ~CSingleInstance() override;

    // The socket's path: "<runtime folder>/parlivento-instance".
    static QString ServerPath();

    // Gives the paths to a running instance; true when one took them (then this instance ends).
    static bool HandOff(const QStringList& absolutePaths, int timeoutMs = 5000);

    // Starts listening; false when the socket cannot be made.
    bool Listen();

Q_SIGNALS:
    // A later instance handed over these paths (empty: only come to the front). Emitted through the event queue,
    // never from inside the socket's own handler.
    void FilesReceived(const QStringList& absolutePaths);

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket& socket);

    QLocalServer* m_server;  // owned (Qt child)
};
