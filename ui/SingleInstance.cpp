#include "ui/SingleInstance.h"

#include <QFileInfo>

QStringList SingleInstance::pathsOf(const QStringList& arguments)
{
    QStringList paths;
    for (qsizetype at = 1; at < arguments.size(); ++at) {
        if (!arguments.at(at).isEmpty())
            paths << QFileInfo(arguments.at(at)).absoluteFilePath();
    }
    return paths;
}

// The Windows implementation is in SingleInstanceWindows.cpp.
#ifndef Q_OS_WIN

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <memory>

namespace {

const QString RequestTag = QStringLiteral("Tavrolin-Start 1");
constexpr char Taken = '1';

// How long a start tries to reach a program that holds the lock, and how long it waits for the
// answer: a running program answers from its event loop, which a long file copy may hold up.
constexpr int ReachMilliseconds = 5000;
constexpr int AnswerMilliseconds = 30000;

QString socketIn(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("tavrolin.socket"));
}

QString lockIn(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("tavrolin.lock"));
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), m_folder(folder), m_lock(lockIn(folder))
{
    // Held for the program's whole run, however long: only a lock whose process is gone is
    // stale.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    m_server.close();
    if (m_lock.isLocked())
        m_lock.unlock();
}

QString SingleInstance::runtimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::Role SingleInstance::start(const QStringList& paths)
{
    const QDeadlineTimer deadline(ReachMilliseconds);
    for (;;) {
        if (m_lock.tryLock(0)) {
            listen();
            return Role::First;
        }
        // No lock can be made here at all: better one more window than none.
        if (m_lock.error() != QLockFile::LockFailedError)
            return Role::First;
        if (handOver(paths))
            return Role::HandedOver;
        // The holder is starting and not yet listening, or ending and no longer: again.
        if (deadline.hasExpired())
            return Role::NoAnswer;
        QThread::msleep(100);
    }
}

void SingleInstance::listen()
{
    // The lock is ours: a socket still there is a killed program's.
    const QString name = socketIn(m_folder);
    QLocalServer::removeServer(name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::takeConnection);
    m_server.listen(name);
}

bool SingleInstance::handOver(const QStringList& paths) const
{
    QLocalSocket socket;
    socket.connectToServer(socketIn(m_folder));
    if (!socket.waitForConnected(1000))
        return false;
    QByteArray request;
    {
        QDataStream out(&request, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << RequestTag << paths;
    }
    socket.write(request);
    if (!socket.waitForBytesWritten(AnswerMilliseconds))
        return false;
    const QDeadlineTimer deadline(AnswerMilliseconds);
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == Taken;
}

void SingleInstance::takeConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Goes with the connection, and so with the socket.
        auto in = std::make_shared<QDataStream>(socket);
        in->setVersion(QDataStream::Qt_6_0);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, in] {
            QString tag;
            QStringList paths;
            in->startTransaction();
            *in >> tag >> paths;
            if (!in->commitTransaction())
                return; // the rest of the request is still on its way
            if (tag != RequestTag) {
                socket->abort();
                return;
            }
            socket->putChar(Taken);
            socket->flush();
            socket->disconnectFromServer();
            emit requestReceived(paths);
        });
    }
}

#endif
