/*
 * Collects the bytes of a stream in m_pending and passes them on in larger pieces. The stream
 * buffer sets up no put area, so characters arrive through overflow or xsputn; writePending
 * empties the store when it reaches 4096 bytes, on a flush and at destruction. It adds the
 * carriage returns and then writes UTF-16 to a console or the bytes themselves to anything else.
 */
#include "ConsoleOutput.h"

#ifdef _WIN32

#include "base/WideText.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace tavrolin {

namespace {

// Where the last whole UTF-8 character of text ends: before a lead byte whose sequence is not
// complete yet.
std::size_t wholeCharactersEnd(const std::string& text)
{
    const std::size_t size = text.size();
    // Three bytes back are enough, as a UTF-8 character has at most four and a cut one therefore
    // shows at most three.
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for its lead
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        // For "a" followed by E2 82, the lead E2 is found at back 2 but needs 3 bytes, so the end
        // is 3 - 2 = 1 and both bytes wait. Once AC follows, back is 3 and the end is the full
        // size, 4.
        return length > back ? size - back : size;
    }
    return size;
}

} // namespace

ConsoleOutput::ConsoleOutput(unsigned long standardHandle)
    : m_handle(GetStdHandle(standardHandle))
{
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console, which is how a file or pipe is told apart.
    m_console = m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr &&
                GetConsoleMode(m_handle, &mode);
}

ConsoleOutput::~ConsoleOutput()
{
    // No more bytes can follow, so a cut character is written as it is instead of waiting.
    writePending(true);
}

ConsoleOutput::int_type ConsoleOutput::overflow(int_type character)
{
    // There is no character to store here, and returning eof would report a failure.
    if (traits_type::eq_int_type(character, traits_type::eof()))
        return traits_type::not_eof(character);
    m_pending.push_back(traits_type::to_char_type(character));
    if (m_pending.size() >= 4096 && !writePending(false))
        return traits_type::eof();
    return character;
}

std::streamsize ConsoleOutput::xsputn(const char* text, std::streamsize count)
{
    m_pending.append(text, static_cast<std::size_t>(count));
    if (m_pending.size() >= 4096 && !writePending(false))
        return 0;
    return count;
}

int ConsoleOutput::sync()
{
    return writePending(false) ? 0 : -1;
}

bool ConsoleOutput::writePending(bool all)
{
    // Without a standard handle the text is dropped and success reported, so the stream does not
    // go into an error state.
    if (m_handle == INVALID_HANDLE_VALUE || m_handle == nullptr) {
        m_pending.clear();
        return true;
    }
    const std::size_t end = all ? m_pending.size() : wholeCharactersEnd(m_pending);
    if (end == 0)
        return true;
    // Lines end in CR LF, as those of every Windows command do, in a file as on the console.
    std::string text;
    text.reserve(end + end / 16);
    for (std::size_t index = 0; index < end; ++index) {
        // Each line feed gets its carriage return here, so texts have to come in with a bare "\n".
        if (m_pending[index] == '\n')
            text.push_back('\r');
        text.push_back(m_pending[index]);
    }
    bool written = true;
    if (m_console) {
        // Bytes that are no UTF-8 (which the program never writes) are shown as U+FFFD.
        const auto wide = wideFromUtf8(text);
        std::wstring shown;
        if (wide) {
            shown = *wide;
        } else {
            for (const char byte : text)
                shown.push_back(static_cast<unsigned char>(byte) < 0x80
                                    ? static_cast<wchar_t>(byte)
                                    : L'\xFFFD');
        }
        std::size_t done = 0;
        // One call may take only part of the text, so the loop goes on from done. A count of 0 is
        // treated as failure, or the loop might never end.
        while (written && done < shown.size()) {
            DWORD count = 0;
            written = WriteConsoleW(m_handle, shown.data() + done,
                                    static_cast<DWORD>(shown.size() - done), &count, nullptr) &&
                      count > 0;
            done += count;
        }
    } else {
        std::size_t done = 0;
        while (written && done < text.size()) {
            DWORD count = 0;
            written = WriteFile(m_handle, text.data() + done,
                                static_cast<DWORD>(text.size() - done), &count, nullptr) &&
                      count > 0;
            done += count;
        }
    }
    // Counts bytes of m_pending, not of the longer text with its carriage returns. They go even
    // after a failed write, so nothing is written twice.
    m_pending.erase(0, end);
    return written;
}

} // namespace tavrolin

#endif
