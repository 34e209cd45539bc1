#pragma once

// Runs test work in a forked child, so that a crash, a hang or a kill on purpose ends the child
// only, and the test can look at what it left behind. POSIX only.
#ifndef _WIN32

#include <csignal>
#include <cstring>
#include <functional>
#include <pthread.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrolin::testing {

// How a child ended.
struct ChildEnd {
    bool exited = false;
    int exitCode = -1;
    int signal = 0;

    bool succeeded() const { return exited && exitCode == 0; }
    std::string describe() const
    {
        return exited ? "exit code " + std::to_string(exitCode)
                      : "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    }
};

inline ChildEnd waitForChild(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    ChildEnd end;
    end.exited = WIFEXITED(status);
    end.exitCode = end.exited ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

// Forks a child that runs work and exits with its result; work never returns into the test.
// A child still running after timeoutSeconds gets SIGALRM.
inline pid_t startChild(const std::function<int()>& work, unsigned timeoutSeconds = 0)
{
    const pid_t child = fork();
    if (child == 0) {
        if (timeoutSeconds > 0)
            alarm(timeoutSeconds);
        int code = 99;
        try {
            code = work();
        } catch (...) {
            code = 98;
        }
        _exit(code);
    }
    return child;
}

inline ChildEnd runInChild(const std::function<int()>& work, unsigned timeoutSeconds = 0)
{
    const pid_t child = startChild(work, timeoutSeconds);
    if (child < 0)
        return {};
    return waitForChild(child);
}

// Runs work on a thread with a stack of stackBytes and returns its result, -2 when the thread
// cannot start. Work that needs a deeper stack crashes the process: run it in a child.
inline int onSmallStack(size_t stackBytes, const std::function<int()>& work)
{
    struct Call {
        const std::function<int()>* work;
        int result;
    } call{&work, -2};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread;
    const auto run = [](void* argument) -> void* {
        auto* started = static_cast<Call*>(argument);
        started->result = (*started->work)();
        return nullptr;
    };
    if (pthread_create(&thread, &attributes, run, &call) == 0)
        pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return call.result;
}

// Another program that does its work when the test cues it, at the very moment the test
// chooses (from inside a store's commit, a dialog's file work ...), and reports back when done.
class CuedChild {
public:
    explicit CuedChild(const std::function<void()>& work)
    {
        if (pipe(m_cue) != 0 || pipe(m_done) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            char byte = 0;
            int code = 1;
            if (read(m_cue[0], &byte, 1) == 1) {
                try {
                    work();
                    code = 0;
                } catch (...) {
                }
                byte = static_cast<char>(code);
                (void)!write(m_done[1], &byte, 1);
            }
            _exit(code);
        }
    }
    ~CuedChild()
    {
        for (int* ends : {m_cue, m_done})
            for (int index = 0; index < 2; ++index)
                if (ends[index] >= 0)
                    close(ends[index]);
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitForChild(m_pid);
        }
    }
    CuedChild(const CuedChild&) = delete;
    CuedChild& operator=(const CuedChild&) = delete;

    // Lets the child do its work and waits for it to end; true when the work succeeded.
    bool cue()
    {
        if (m_pid <= 0 || m_ended)
            return false;
        const char byte = 1;
        if (write(m_cue[1], &byte, 1) != 1)
            return false;
        char answer = 1;
        const bool answered = read(m_done[0], &answer, 1) == 1;
        m_ended = true;
        return answered && answer == 0 && waitForChild(m_pid).succeeded();
    }
    bool cued() const { return m_ended; }

private:
    pid_t m_pid = -1;
    int m_cue[2] = {-1, -1};
    int m_done[2] = {-1, -1};
    bool m_ended = false;
};

} // namespace tavrolin::testing

#endif
