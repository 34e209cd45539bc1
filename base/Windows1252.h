#pragma once

#include <string>
#include <string_view>

namespace tavrolin {

// Windows-1252 <-> UTF-8. Every byte maps to one code point and back; the five bytes the code
// page leaves undefined map to U+0081, U+008D, U+008F, U+0090 and U+009D.
std::string windows1252ToUtf8(std::string_view bytes);
// Characters outside Windows-1252 become '?'; encodable reports whether any did.
std::string utf8ToWindows1252(std::string_view text, bool* encodable = nullptr);
bool isWindows1252Encodable(std::string_view utf8Text);
// The same conversions, appending to out; for writers that assemble one large text.
void appendWindows1252AsUtf8(std::string& out, std::string_view bytes);
void appendUtf8AsWindows1252(std::string& out, std::string_view text, bool* encodable = nullptr);

} // namespace tavrolin
