/*
 * Fills message templates by plain text search, without printf, so a placeholder missing from the
 * pattern is no error and its value is simply dropped.
 */
#include "base/Errors.h"

namespace tavrolin {

namespace {

// Replaces the first occurrence of placeholder in text, if any.
void replaceFirst(std::string& text, std::string_view placeholder, std::string_view value)
{
    const auto position = text.find(placeholder);
    if (position != std::string::npos)
        text.replace(position, placeholder.size(), value);
}

} // namespace

std::string formatMessage(std::string_view pattern, std::string_view argument)
{
    std::string text(pattern);
    replaceFirst(text, "%s", argument);
    return text;
}

// The number goes in first, so a "%d" inside argument is never taken for the placeholder.
std::string formatMessage(std::string_view pattern, long long number, std::string_view argument)
{
    std::string text(pattern);
    replaceFirst(text, "%d", std::to_string(number));
    replaceFirst(text, "%s", argument);
    return text;
}

} // namespace tavrolin
