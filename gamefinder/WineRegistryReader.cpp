#include "gamefinder/WineRegistryReader.h"

#include "base/UniqueDescriptor.h"

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrolin::gamefinder {

namespace {

constexpr std::string_view Header = "WINE REGISTRY Version 2";
constexpr std::string_view Wow6432Prefix = "software\\wow6432node\\";

char16_t foldCase(char16_t unit)
{
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Wine's escaped strings, read one character (UTF-16 code unit) at a time up to an unescaped
// end character.
class EscapedText {
public:
    EscapedText(std::string_view raw, std::size_t position, char end)
        : m_raw(raw), m_position(position), m_end(end) {}

    // The next character, or nothing at the end character (consumed) or the end of the text.
    std::optional<char16_t> next()
    {
        if (m_position >= m_raw.size())
            return std::nullopt;
        const char c = m_raw[m_position];
        if (c == m_end) {
            ++m_position;
            m_closed = true;
            return std::nullopt;
        }
        ++m_position;
        if (c != '\\' || m_position >= m_raw.size())
            return static_cast<unsigned char>(c);
        const char escaped = m_raw[m_position++];
        switch (escaped) {
        case 'a': return u'\a';
        case 'b': return u'\b';
        case 'e': return u'\x1b';
        case 'f': return u'\f';
        case 'n': return u'\n';
        case 'r': return u'\r';
        case 't': return u'\t';
        case 'v': return u'\v';
        case 'x': {
            int value = 0;
            int digits = 0;
            while (digits < 4 && m_position < m_raw.size() && hexDigit(m_raw[m_position]) >= 0)
                value = value * 16 + hexDigit(m_raw[m_position++]), ++digits;
            return digits == 0 ? u'x' : static_cast<char16_t>(value);
        }
        default:
            if (escaped >= '0' && escaped <= '7') {
                int value = escaped - '0';
                for (int digits = 1; digits < 3 && m_position < m_raw.size() &&
                                     m_raw[m_position] >= '0' && m_raw[m_position] <= '7';
                     ++digits)
                    value = value * 8 + (m_raw[m_position++] - '0');
                return static_cast<char16_t>(value);
            }
            return static_cast<unsigned char>(escaped);
        }
    }

    bool closed() const { return m_closed; }
    std::size_t position() const { return m_position; }

private:
    std::string_view m_raw;
    std::size_t m_position;
    char m_end;
    bool m_closed = false;
};

// The whole escaped string up to its end character; nothing when it is not closed.
std::optional<std::u16string> decodeEscaped(std::string_view raw, std::size_t& position, char end)
{
    EscapedText text(raw, position, end);
    std::u16string decoded;
    while (const auto unit = text.next())
        decoded.push_back(*unit);
    if (!text.closed())
        return std::nullopt;
    position = text.position();
    return decoded;
}

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return foldCase(x) == foldCase(y); });
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// UTF-16 text up to its first zero as UTF-8; nothing for a lone surrogate, which no path holds.
std::optional<std::string> toUtf8(std::u16string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size() && text[i] != 0; ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return std::nullopt;
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string widen(std::string_view ascii)
{
    return {ascii.begin(), ascii.end()};
}

std::string_view trimEnd(std::string_view text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

void skipBlanks(std::string_view text, std::size_t& position)
{
    while (position < text.size() && (text[position] == ' ' || text[position] == '\t'))
        ++position;
}

// "(N):" after str or hex: the type number in hex.
std::optional<unsigned> parseType(std::string_view text, std::size_t& position)
{
    if (position >= text.size() || text[position] != '(')
        return std::nullopt;
    ++position;
    unsigned type = 0;
    int digits = 0;
    while (position < text.size() && hexDigit(text[position]) >= 0 && digits < 8)
        type = type * 16 + hexDigit(text[position++]), ++digits;
    if (digits == 0 || text.substr(position, 2) != "):")
        return std::nullopt;
    position += 2;
    return type;
}

bool isTextType(unsigned type)
{
    return type == 1 || type == 2; // REG_SZ, REG_EXPAND_SZ
}

// Comma-separated bytes in hex, blanks allowed; nothing on any other character.
std::optional<std::string> parseHexBytes(std::string_view text)
{
    std::string bytes;
    std::size_t position = 0;
    while (true) {
        skipBlanks(text, position);
        if (position >= text.size())
            return bytes;
        int value = 0;
        int digits = 0;
        while (position < text.size() && digits < 2 && hexDigit(text[position]) >= 0)
            value = value * 16 + hexDigit(text[position++]), ++digits;
        if (digits == 0)
            return std::nullopt;
        bytes.push_back(static_cast<char>(value));
        skipBlanks(text, position);
        if (position < text.size() && text[position] != ',')
            return std::nullopt;
        ++position;
    }
}

// The text of a value's data, or nothing when the data is no well-formed text.
std::optional<std::string> parseTextData(std::string_view data)
{
    std::size_t position = 0;
    unsigned type = 1;
    if (data.starts_with("str")) {
        position = 3;
        const auto parsed = parseType(data, position);
        if (!parsed)
            return std::nullopt;
        type = *parsed;
    } else if (data.starts_with("hex")) {
        position = 3;
        const auto parsed = parseType(data, position);
        if (!parsed || !isTextType(*parsed))
            return std::nullopt; // hex: is binary data; other types are no text either
        const auto bytes = parseHexBytes(data.substr(position));
        if (!bytes)
            return std::nullopt;
        std::u16string text;
        for (std::size_t i = 0; i + 1 < bytes->size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>((*bytes)[i]) |
                                                 static_cast<unsigned char>((*bytes)[i + 1]) << 8));
        return toUtf8(text);
    }
    if (!isTextType(type) || position >= data.size() || data[position] != '"')
        return std::nullopt;
    ++position;
    const auto text = decodeEscaped(data, position, '"');
    if (!text)
        return std::nullopt;
    skipBlanks(data, position);
    if (position != data.size())
        return std::nullopt;
    return toUtf8(*text);
}

} // namespace

WineRegistryScanner::WineRegistryScanner(const std::vector<std::string>& keyPaths,
                                         std::string_view valueName)
    : m_valueName(widen(valueName))
{
    for (const std::string& path : keyPaths) {
        m_keys.push_back(widen(path));
        m_keyActive.push_back(true);
        m_keySeen.push_back(false);
    }
}

bool WineRegistryScanner::feed(std::string_view piece)
{
    std::size_t position = 0;
    if (m_skippingLine) {
        const void* end = std::memchr(piece.data(), '\n', piece.size());
        if (!end)
            return m_stage != Stage::Done;
        position = static_cast<std::size_t>(static_cast<const char*>(end) - piece.data()) + 1;
        m_skippingLine = false;
    }
    while (m_stage != Stage::Done && position < piece.size()) {
        if (m_stage == Stage::Body && m_currentKey < 0 && m_partial.empty() &&
            !m_partialOverlong && m_continued.empty() && piece[position] != '[') {
            // Outside the wanted keys only section starts matter: go straight to the next
            // "[" at the start of a line, which is most of the file's bytes skipped unlooked.
            if (!skipToSectionStart(piece, position))
                break;
            continue;
        }
        const void* found = std::memchr(piece.data() + position, '\n', piece.size() - position);
        const std::size_t end =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - piece.data())
                  : piece.size();
        const std::string_view part = piece.substr(position, end - position);
        if (!found) {
            // Carry the incomplete line over, unless it has grown too long to matter.
            if (!m_partialOverlong && m_partial.size() + part.size() > MaxLineLength) {
                m_partialOverlong = true;
                m_overlongFirst = m_partial.empty() ? part.front() : m_partial.front();
                m_partial.clear();
            }
            if (!m_partialOverlong)
                m_partial.append(part);
            break;
        }
        position = end + 1;
        if (m_partialOverlong) {
            skipOverlongLine(m_overlongFirst);
            m_partialOverlong = false;
            continue;
        }
        if (!m_partial.empty()) {
            m_partial.append(part);
            if (m_partial.size() <= MaxLineLength)
                processLine(m_partial);
            else
                skipOverlongLine(m_partial.front());
            m_partial.clear();
        } else if (part.size() <= MaxLineLength) {
            processLine(part);
        } else {
            skipOverlongLine(part.front());
        }
    }
    return m_stage != Stage::Done;
}

bool WineRegistryScanner::skipToSectionStart(std::string_view piece, std::size_t& position)
{
    const char* data = piece.data();
    std::size_t from = position;
    while (const void* found = std::memchr(data + from, '[', piece.size() - from)) {
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        if (data[at - 1] == '\n') { // at > position, since the line does not start with "["
            position = at;
            return true;
        }
        from = at + 1;
    }
    // No section starts in the rest of this piece. Its last line, if begun, may still be one.
    const void* lastEnd = ::memrchr(data + position, '\n', piece.size() - position);
    if (!lastEnd) {
        m_skippingLine = true;
        return false;
    }
    const auto tail = static_cast<std::size_t>(static_cast<const char*>(lastEnd) - data) + 1;
    if (tail < piece.size())
        m_skippingLine = true; // begun with something other than "[", or found above
    return false;
}

std::optional<std::string> WineRegistryScanner::finish()
{
    if (m_stage != Stage::Done) {
        // A last line without its line end still counts; a continued value that never ends
        // does not.
        if (!m_partialOverlong && !m_partial.empty())
            processLine(m_partial);
        m_partial.clear();
        m_continued.clear();
        endSection();
        m_stage = Stage::Done;
    }
    return m_bestValue;
}

void WineRegistryScanner::processLine(std::string_view line)
{
    switch (m_stage) {
    case Stage::Header:
        processHeaderLine(line);
        return;
    case Stage::Preamble:
    case Stage::Body:
        break;
    case Stage::Done:
        return;
    }
    if (!m_continued.empty() && !line.starts_with('[')) {
        // A continued line goes on with the value, without its leading blanks.
        std::size_t start = 0;
        skipBlanks(line, start);
        m_continued.append(line.substr(start));
        if (m_continued.size() > MaxLineLength) {
            m_continued.clear();
            return;
        }
        const std::string_view joined = trimEnd(m_continued);
        if (!joined.empty() && joined.back() == '\\') {
            m_continued.resize(joined.size() - 1);
            return;
        }
        const std::string value = std::move(m_continued);
        m_continued.clear();
        processValueLine(value);
        return;
    }
    if (line.empty())
        return;
    if (line.front() == '[') {
        processSectionStart(line);
        return;
    }
    if (m_stage == Stage::Preamble) {
        if (trimEnd(line) == "#arch=win32") {
            // A 32-bit prefix: programs see the keys themselves, no Wow6432Node view.
            for (std::size_t i = 0; i < m_keys.size(); ++i) {
                const std::u16string& key = m_keys[i];
                if (key.size() >= Wow6432Prefix.size() &&
                    equalsIgnoringCase(std::u16string_view(key).substr(0, Wow6432Prefix.size()),
                                       widen(Wow6432Prefix)))
                    m_keyActive[i] = false;
            }
        }
        return;
    }
    if (m_currentKey < 0)
        return;
    const std::string_view trimmed = trimEnd(line);
    if (!trimmed.empty() && trimmed.back() == '\\') {
        m_continued.assign(trimmed.substr(0, trimmed.size() - 1));
        if (m_continued.empty())
            m_continued.push_back(' '); // keeps the continuation going
        return;
    }
    processValueLine(line);
}

void WineRegistryScanner::skipOverlongLine(char first)
{
    if (m_stage == Stage::Header)
        m_stage = Stage::Done; // no header of Wine's
    else if (first == '[')
        endSection(); // a section too long to be ours begins
}

void WineRegistryScanner::processHeaderLine(std::string_view line)
{
    if (trimEnd(line) != Header) {
        m_stage = Stage::Done;
        return;
    }
    m_stage = Stage::Preamble;
}

void WineRegistryScanner::processSectionStart(std::string_view line)
{
    endSection();
    if (m_stage == Stage::Done)
        return;
    m_stage = Stage::Body;
    // Compare the escaped name with each wanted key as it is decoded: most sections differ in
    // their first characters, and the whole name is decoded only for a match.
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (!m_keyActive[i] || m_keySeen[i])
            continue;
        const std::u16string& key = m_keys[i];
        EscapedText name(line, 1, ']');
        std::size_t matched = 0;
        bool equal = true;
        while (const auto unit = name.next()) {
            if (matched >= key.size() || foldCase(*unit) != foldCase(key[matched])) {
                equal = false;
                break;
            }
            ++matched;
        }
        if (equal && name.closed() && matched == key.size()) {
            m_currentKey = static_cast<int>(i);
            m_currentValue.reset();
            return;
        }
    }
}

void WineRegistryScanner::processValueLine(std::string_view line)
{
    std::size_t position = 0;
    std::u16string name;
    if (!line.empty() && line.front() == '@') {
        position = 1;
    } else if (!line.empty() && line.front() == '"') {
        position = 1;
        auto decoded = decodeEscaped(line, position, '"');
        if (!decoded)
            return;
        name = std::move(*decoded);
    } else {
        return; // comments (;), #time= and other annotations
    }
    if (!equalsIgnoringCase(name, m_valueName))
        return;
    skipBlanks(line, position);
    if (position >= line.size() || line[position] != '=')
        return;
    ++position;
    skipBlanks(line, position);
    // Like the registry itself, a later value of the same name replaces an earlier one.
    m_currentValue = parseTextData(trimEnd(line.substr(position)));
}

void WineRegistryScanner::endSection()
{
    m_continued.clear();
    if (m_currentKey < 0)
        return;
    const int key = m_currentKey;
    m_keySeen[key] = true;
    if (m_currentValue && (m_bestKey < 0 || key < m_bestKey)) {
        m_bestKey = key;
        m_bestValue = std::move(m_currentValue);
    }
    m_currentKey = -1;
    m_currentValue.reset();
    // Settled when the best key still looked for has answered, or none is left.
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (!m_keyActive[i])
            continue;
        if (static_cast<int>(i) == m_bestKey || !m_keySeen[i]) {
            if (static_cast<int>(i) == m_bestKey)
                m_stage = Stage::Done;
            return;
        }
    }
    m_stage = Stage::Done;
}

namespace {

// The stamp of a regular file from the result of stat or fstat; none for anything else.
std::optional<FileStamp> stampFromStatus(int result, const struct stat& status)
{
    if (result != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(status.st_dev),
                     static_cast<std::uint64_t>(status.st_ino),
                     static_cast<std::uint64_t>(status.st_size),
                     static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                         status.st_mtim.tv_nsec};
}

} // namespace

std::optional<FileStamp> stampOf(const std::string& path)
{
    struct stat status {};
    const int result = ::stat(path.c_str(), &status);
    return stampFromStatus(result, status);
}

namespace {

std::optional<FileStamp> stampOfOpen(int descriptor)
{
    struct stat status {};
    const int result = ::fstat(descriptor, &status);
    return stampFromStatus(result, status);
}

} // namespace

RegistryFileRead readWineRegistryFile(const std::string& path,
                                      const std::vector<std::string>& keyPaths,
                                      std::string_view valueName,
                                      const std::function<void()>& afterFirstPiece)
{
    // Non-blocking, so that a pipe or device in the file's place cannot hold the open.
    const UniqueDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return {};
    const auto before = stampOfOpen(file.get());
    if (!before || before->size > MaxRegistryFileSize)
        return {};

    WineRegistryScanner scanner(keyPaths, valueName);
    std::string buffer(256 * 1024, '\0');
    std::uint64_t total = 0;
    bool first = true;
    while (true) {
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return {};
        }
        if (got == 0)
            break;
        total += static_cast<std::uint64_t>(got);
        if (total > MaxRegistryFileSize)
            return {}; // grown while being read
        const bool wantsMore = scanner.feed(std::string_view(buffer.data(), got));
        if (first && afterFirstPiece) {
            afterFirstPiece();
        }
        first = false;
        if (!wantsMore)
            break;
    }
    // Wine replaces the file by renaming a new one over it, which leaves this open copy whole;
    // a file changed in place while being read gives no answer.
    const auto after = stampOfOpen(file.get());
    if (!after || *after != *before)
        return {};
    return {scanner.finish(), before};
}

} // namespace tavrolin::gamefinder
