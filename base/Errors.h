#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace tavrolin {

// A failure whose message (UTF-8, German) is meant for the application error box.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// Ends a handler without any message; raised where the handler has already told the user.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "silent abort"; }
};

// A refused file-system request. The system's error code travels along but is never shown.
class IoFailure : public Error {
public:
    IoFailure(const std::string& operation, std::error_code code)
        : Error(operation + ": " + code.message()), m_code(code) {}
    std::error_code code() const { return m_code; }

private:
    std::error_code m_code;
};

// printf-style substitution of one %s or %d into the system's message templates.
std::string formatMessage(std::string_view pattern, std::string_view argument);
std::string formatMessage(std::string_view pattern, long long number, std::string_view argument);

} // namespace tavrolin
