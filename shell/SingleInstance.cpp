#include "shell/SingleInstance.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QVariant>

namespace {

constexpr quint32 kMagic = 0x50564931;  // "PVI1": a hand-over of this program
constexpr char kAccepted = '1';
constexpr quint32 kMaxPaths = 4096;
constexpr qsizetype kMaxMessage = 4 * 1024 * 1024;

// The message: magic, number of paths, then each path as its UTF-8 length and bytes; all numbers big-endian.
QByteArray EncodePaths(const QStringList& paths)
{
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << kMagic << static_cast<quint32>(paths.size());
    for (const QString& path : paths) {
        const QByteArray bytes = path.toUtf8();
        out << static_cast<quint32>(bytes.size());
        out.writeRawData(bytes.constData(), static_cast<int>(bytes.size()));
    }
    return message;
}

enum class Parse { Incomplete, Bad, Done };

// Reads a whole message from `buffer`, checking every length against what is there before using it.
Parse DecodePaths(const QByteArray& buffer, QStringList& paths)
{
    QDataStream in(buffer);
    quint32 magic = 0;
    quint32 count = 0;
    in >> magic >> count;
    if (in.status() != QDataStream::Ok)
        return Parse::Incomplete;
    if (magic != kMagic || count > kMaxPaths)
        return Parse::Bad;
    qsizetype offset = 8;
    for (quint32 i = 0; i < count; ++i) {
        if (buffer.size() - offset < 4)
            return Parse::Incomplete;
        quint32 length = 0;
        in >> length;
        offset += 4;
        if (length > kMaxMessage)
            return Parse::Bad;
        if (buffer.size() - offset < static_cast<qsizetype>(length))
            return Parse::Incomplete;
        paths.push_back(QString::fromUtf8(buffer.mid(offset, length)));
        in.skipRawData(static_cast<int>(length));
        offset += length;
    }
    return Parse::Done;
}

}  // namespace

CSingleInstance::CSingleInstance(QObject* parent) : QObject(parent), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
}

CSingleInstance::~CSingleInstance() = default;

QString CSingleInstance::ServerPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return folder + QStringLiteral("/parlivento-instance");
}

bool CSingleInstance::HandOff(const QStringList& absolutePaths, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(ServerPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(EncodePaths(absolutePaths));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    char answer = 0;
    return socket.getChar(&answer) && answer == kAccepted;
}

bool CSingleInstance::Listen()
{
    const QString path = ServerPath();
    if (m_server->listen(path))
        return true;
    // A socket file that no instance answers is left from one that was killed: remove it and try again.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(path);
    return m_server->listen(path);
}

void CSingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // The socket goes only through deleteLater and only once its handler has returned: nothing that runs
        // inside the read handler may open a dialog (whose event loop would see the other side hang up).
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(*socket); });
    }
}

void CSingleInstance::OnReadyRead(QLocalSocket& socket)
{
    QByteArray buffer = socket.property("received").toByteArray() + socket.readAll();
    QStringList paths;
    const Parse result = buffer.size() > kMaxMessage ? Parse::Bad : DecodePaths(buffer, paths);
    if (result == Parse::Incomplete) {
        socket.setProperty("received", buffer);
        return;
    }
    socket.setProperty("received", QVariant());
    // One message per connection: whatever follows is not read.
    socket.disconnect(this);
    if (result == Parse::Bad) {
        socket.abort();
        return;
    }
    socket.putChar(kAccepted);
    socket.flush();
    // The files open after this handler returned: opening may ask the user, and a question runs an event loop.
    QMetaObject::invokeMethod(this, [this, paths] { Q_EMIT FilesReceived(paths); }, Qt::QueuedConnection);
}
