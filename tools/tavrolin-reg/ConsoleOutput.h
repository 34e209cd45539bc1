#pragma once

// The output of tavrolin-reg on Windows: its texts are UTF-8, which a console shows in its own
// code page as other letters. A console gets them in UTF-16 through WriteConsoleW; output
// redirected into a file or a pipe stays UTF-8. Lines end in CR LF either way.
#ifdef _WIN32

#include <streambuf>
#include <string>

namespace tavrolin {

class ConsoleOutput : public std::streambuf {
public:
    // standardHandle: STD_OUTPUT_HANDLE or STD_ERROR_HANDLE.
    explicit ConsoleOutput(unsigned long standardHandle);
    ~ConsoleOutput() override;
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

protected:
    int_type overflow(int_type character) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    // Writes what is pending up to its last whole UTF-8 character; a character cut by the
    // buffer's end waits for its other bytes.
    bool writePending(bool all);

    void* m_handle;
    bool m_console = false;
    std::string m_pending;
};

} // namespace tavrolin

#endif
