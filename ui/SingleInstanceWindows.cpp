// One program per user on Windows: the lock file and a message-only window in place of Qt's
// lock file and local socket, which this Qt does not have. The request is the same as on Linux.
#include "ui/SingleInstance.h"

#ifdef Q_OS_WIN

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>
#include <QThread>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

const QString RequestTag = QStringLiteral("Tavrolin-Start 1");
// Marks a WM_COPYDATA message as a start request ("TAVR").
constexpr ULONG_PTR RequestKind = 0x54415652;
constexpr LRESULT Taken = 1;
const wchar_t* const WindowClass = L"TavrolinStartRequests";

// How long a start tries to reach a program that holds the lock, and how long it waits for the
// answer: a running program answers from its event loop, which a long file copy may hold up.
constexpr int ReachMilliseconds = 5000;
constexpr int AnswerMilliseconds = 30000;

QString lockIn(const QString& folder)
{
    return QDir::toNativeSeparators(
        QDir(folder).absoluteFilePath(QStringLiteral("tavrolin.lock")));
}

// The receiving window's name: the lock's path, so that each folder has a program of its own.
std::wstring windowNameFor(const QString& folder)
{
    return (QStringLiteral("Tavrolin ") + lockIn(folder).toLower()).toStdWString();
}

// Takes a request from a later start, in the thread of the program's event loop. The paths go
// on through the event loop, so that the later start has its answer at once and no handler runs
// inside the system's call.
LRESULT CALLBACK receiveRequest(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COPYDATA)
        return DefWindowProcW(window, message, wParam, lParam);
    auto* instance = reinterpret_cast<SingleInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!instance || !data || data->dwData != RequestKind || !data->lpData)
        return 0;
    QByteArray bytes(static_cast<const char*>(data->lpData), qsizetype(data->cbData));
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    QString tag;
    QStringList paths;
    in >> tag >> paths;
    if (in.status() != QDataStream::Ok || tag != RequestTag)
        return 0;
    QMetaObject::invokeMethod(
        instance, [instance, paths] { emit instance->requestReceived(paths); },
        Qt::QueuedConnection);
    return Taken;
}

bool registerWindowClass()
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = receiveRequest;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = WindowClass;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), m_folder(folder)
{
}

SingleInstance::~SingleInstance()
{
    if (m_window)
        DestroyWindow(static_cast<HWND>(m_window));
    if (m_lockFile)
        CloseHandle(static_cast<HANDLE>(m_lockFile));
}

QString SingleInstance::runtimeFolder()
{
    // The environment first, so that a test can give a program a folder of its own.
    QString localData = qEnvironmentVariable("LOCALAPPDATA");
    if (localData.isEmpty())
        localData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(localData).filePath(QStringLiteral("Tavrolin"));
}

SingleInstance::Role SingleInstance::start(const QStringList& paths)
{
    QDir().mkpath(m_folder);
    const std::wstring lock = lockIn(m_folder).toStdWString();
    const QDeadlineTimer deadline(ReachMilliseconds);
    for (;;) {
        // Shared with nobody: while a program holds it open, no other start can open it. The
        // system closes it when that program ends, killed or not, so no lock is ever stale.
        const HANDLE file = CreateFileW(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            m_lockFile = file;
            listen();
            return Role::First;
        }
        // No lock can be made here at all: better one more window than none.
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION)
            return Role::First;
        if (handOver(paths))
            return Role::HandedOver;
        // The holder is starting and has no window yet, or is ending: again.
        if (deadline.hasExpired())
            return Role::NoAnswer;
        QThread::msleep(100);
    }
}

void SingleInstance::listen()
{
    if (!registerWindowClass())
        return;
    const std::wstring name = windowNameFor(m_folder);
    HWND window = CreateWindowExW(0, WindowClass, name.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_window = window;
}

bool SingleInstance::handOver(const QStringList& paths) const
{
    const std::wstring name = windowNameFor(m_folder);
    HWND window = FindWindowExW(HWND_MESSAGE, nullptr, WindowClass, name.c_str());
    if (!window)
        return false;
    // Only the program in the foreground may give it away: this start, just launched by the
    // user, lets the running program bring its window to the front.
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != 0)
        AllowSetForegroundWindow(process);

    QByteArray request;
    {
        QDataStream out(&request, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << RequestTag << paths;
    }
    COPYDATASTRUCT data{};
    data.dwData = RequestKind;
    data.cbData = DWORD(request.size());
    data.lpData = request.data();
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                             SMTO_ABORTIFHUNG, AnswerMilliseconds, &answer))
        return false;
    return answer == DWORD_PTR(Taken);
}

#endif
