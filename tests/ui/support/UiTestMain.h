#pragma once

// The main function of a window test: what QTEST_MAIN does, and on Windows an end of the process
// right after the tests have run and the application is gone.
//
// Under Wine, a test process that had a second top-level window open (the campaign preview)
// now and then never ended: every test had passed and every thread had ended, and the process
// waited for good in the C++ runtime's DLL clean-up, after main had returned. CTest then took
// the run for a timeout. Nothing is left to write at that point, so the process ends without
// the DLLs' clean-up, as TerminateProcess does; the C streams are flushed first.
#include <QApplication>
#include <QTest>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tavrolin::testing {

inline int endTestProcess(int status)
{
#ifdef Q_OS_WIN
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
#endif
    return status;
}

} // namespace tavrolin::testing

#define TAVROLIN_UI_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        int status = 0;                                                                            \
        {                                                                                          \
            QApplication app(argc, argv);                                                          \
            app.setAttribute(Qt::AA_Use96Dpi, true);                                               \
            TestObject test;                                                                       \
            QTEST_SET_MAIN_SOURCE_PATH                                                             \
            status = QTest::qExec(&test, argc, argv);                                              \
        }                                                                                          \
        return tavrolin::testing::endTestProcess(status);                                          \
    }
