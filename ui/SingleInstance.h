#pragma once

#include <QtGlobal>
#ifndef Q_OS_WIN
#include <QLocalServer>
#include <QLockFile>
#endif
#include <QObject>
#include <QString>
#include <QStringList>

// One program per user, so that no two windows hold copies of one catalogue. The first start
// takes the lock file "tavrolin.lock" in the user's runtime folder ($XDG_RUNTIME_DIR) and listens
// on the local socket "tavrolin.socket" beside it. A later start finds the lock taken, connects
// and hands over its request: the files and folders named on its command line, as absolute
// paths. The running program answers at once and takes the request on; the later start ends.
//
// The request is a QDataStream (Qt 6.0 format) of the text "Tavrolin-Start 1" and the list of
// paths; the answer is the one byte '1'. A lock left by a program that was killed is stale
// (its process is gone) and taken over, and the socket it left is replaced.
//
// On Windows, whose Qt has no local sockets, the same with the system's own means: the lock is
// "tavrolin.lock" in %LOCALAPPDATA%\Tavrolin, opened with no sharing, which the system lets go
// when the process ends however it ends; the running program owns a message-only window named
// after that lock's path, and a later start finds it and sends the same request in a
// WM_COPYDATA message, whose result 1 is the answer. The later start first allows the running
// program to bring its window to the front.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        First,      // this start runs the program; requests arrive through requestReceived
        HandedOver, // the running program took the request: this start ends
        NoAnswer    // a running program holds the lock but took no request
    };

    // folder: where the lock and the socket lie.
    explicit SingleInstance(const QString& folder = runtimeFolder(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, or hands paths to the program that holds it. Waits a few seconds for a
    // program that is still starting or just ending. Where the folder allows no lock at all,
    // this start runs as the first, alone in that it cannot receive requests.
    Role start(const QStringList& paths);

    // The user's runtime folder; on Windows %LOCALAPPDATA%\Tavrolin.
    static QString runtimeFolder();
    // The arguments after the program's name as absolute paths, relative ones taken in the
    // working folder; empty arguments are dropped.
    static QStringList pathsOf(const QStringList& arguments);

signals:
    // A later start handed over these paths.
    void requestReceived(const QStringList& paths);

private:
    bool handOver(const QStringList& paths) const;
    void listen();

    QString m_folder;
#ifdef Q_OS_WIN
    void* m_lockFile = nullptr; // the open lock file's handle while this start holds it
    void* m_window = nullptr;   // the message-only window that receives requests
#else
    void takeConnection();

    QLockFile m_lock;
    QLocalServer m_server;
#endif
};
