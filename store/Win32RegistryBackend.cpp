#include "store/Win32RegistryBackend.h"

#include "base/Errors.h"
#include "base/WideText.h"
#include "store/RegistryNames.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <cstdlib>
#include <cstring>
#include <utility>
#include <windows.h>

namespace tavrolin {

namespace {

// Full access, in the registry view of 32-bit programs. On 64-bit Windows the game's entry and
// the settings of the 32-bit releases of this program lie there (below Wow6432Node); on 32-bit
// Windows, and for the current user's software keys, which both views share, the flag changes
// nothing.
constexpr REGSAM FullAccess = KEY_ALL_ACCESS | KEY_WOW64_32KEY;
// What a read-only store asks for: a standard user may read the machine's keys, not write them.
constexpr REGSAM ReadAccess = KEY_READ | KEY_WOW64_32KEY;

std::string& defaultRootPath()
{
    static std::string path;
    return path;
}

HKEY toHkey(RegistryBackend::KeyHandle key)
{
    return reinterpret_cast<HKEY>(key);
}

RegistryBackend::KeyHandle toHandle(HKEY key)
{
    return reinterpret_cast<RegistryBackend::KeyHandle>(key);
}

// The UTF-16 form of a value name, or nullopt for bytes that are no valid UTF-8: a replacement
// character in their place would reach another value. Like every caller of the registry's
// C-string functions, the registry sees the name up to its first zero.
std::optional<std::wstring> wideName(std::string_view utf8)
{
    return wideFromUtf8(upToFirstZero(utf8));
}

// The UTF-16 form of a key's sub-path. A sub-path of more than 260 characters is refused, as
// the registry's 8-bit functions of earlier releases refused it and as every store does, so that
// a path the program makes holds on every platform.
std::optional<std::wstring> widePath(std::string_view utf8)
{
    const std::string_view path = upToFirstZero(utf8);
    if (characterCount(path) > MaxSubPathLength)
        return std::nullopt;
    return wideFromUtf8(path);
}

bool isText(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Text data travel as UTF-8 through the store's interface and as UTF-16 in the registry, each
// with its zero characters. Windows hands what an earlier release stored through the 8-bit
// functions over in UTF-16 as well.
std::vector<std::uint8_t> textDataFromWide(const std::vector<std::uint8_t>& data)
{
    std::wstring wide(data.size() / sizeof(wchar_t), L'\0');
    if (!wide.empty())
        std::memcpy(wide.data(), data.data(), wide.size() * sizeof(wchar_t));
    const std::string utf8 = utf8FromWide(wide);
    return {utf8.begin(), utf8.end()};
}

std::optional<std::vector<std::uint8_t>> textDataToWide(const std::vector<std::uint8_t>& data)
{
    const auto wide =
        wideFromUtf8(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!wide)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(wide->size() * sizeof(wchar_t));
    if (!bytes.empty())
        std::memcpy(bytes.data(), wide->data(), bytes.size());
    return bytes;
}

// The longest subkey name and value name (in characters) and value data (in bytes) of a key.
struct KeyLimits {
    DWORD subkeyNameLength = 0;
    DWORD valueNameLength = 0;
    DWORD valueDataSize = 0;
};

std::optional<KeyLimits> queryLimits(HKEY key)
{
    KeyLimits limits;
    const LONG result =
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &limits.subkeyNameLength, nullptr,
                         nullptr, &limits.valueNameLength, &limits.valueDataSize, nullptr, nullptr);
    if (result != ERROR_SUCCESS)
        return std::nullopt;
    return limits;
}

// The name of a value as it was created, which a lookup by another case does not tell: found
// by enumerating the key's values. The looked-up name when enumeration fails.
std::string storedValueName(HKEY key, const std::wstring& wideName)
{
    const std::string wanted = utf8FromWide(wideName);
    const auto limits = queryLimits(key);
    if (limits) {
        std::wstring name(limits->valueNameLength + 1, L'\0');
        for (DWORD index = 0;; ++index) {
            DWORD length = static_cast<DWORD>(name.size());
            const LONG result =
                RegEnumValueW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
            if (result != ERROR_SUCCESS)
                break;
            std::string candidate = utf8FromWide(std::wstring_view(name.data(), length));
            if (registryNamesEqual(candidate, wanted))
                return candidate;
        }
    }
    return wanted;
}

} // namespace

Win32RegistryBackend::Win32RegistryBackend()
    : Win32RegistryBackend(RegistryHive::CurrentUser, {}, false)
{
}

Win32RegistryBackend::Win32RegistryBackend(std::string_view rootPath)
    : Win32RegistryBackend(RegistryHive::CurrentUser, rootPath, false)
{
}

Win32RegistryBackend::Win32RegistryBackend(RegistryHive hive, std::string_view rootPath,
                                           bool readOnly)
    : m_root(toHandle(hive == RegistryHive::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE)),
      m_access(readOnly ? ReadAccess : FullAccess)
{
    if (rootPath.empty())
        return;
    const auto root = readOnly ? openKey(m_root, rootPath) : createKey(m_root, rootPath);
    if (!root)
        throw Error("Registry root " + std::string(rootPath) + " cannot be opened");
    m_root = *root;
    m_ownsRoot = true;
}

Win32RegistryBackend::~Win32RegistryBackend()
{
    if (m_ownsRoot)
        RegCloseKey(toHkey(m_root));
}

std::optional<RegistryBackend::KeyHandle> Win32RegistryBackend::openKey(KeyHandle parent,
                                                                        std::string_view subPath)
{
    const auto path = widePath(subPath);
    if (!path)
        return std::nullopt;
    HKEY key = nullptr;
    if (RegOpenKeyExW(toHkey(parent), path->c_str(), 0, m_access, &key) != ERROR_SUCCESS)
        return std::nullopt;
    return toHandle(key);
}

std::optional<RegistryBackend::KeyHandle> Win32RegistryBackend::createKey(KeyHandle parent,
                                                                          std::string_view subPath)
{
    const auto path = widePath(subPath);
    // The registry refuses a sub-path that begins with a backslash; Wine's 32-bit view would
    // take it, so it is refused here for every implementation alike.
    if (!path || (!path->empty() && path->front() == L'\\') || m_access != FullAccess)
        return std::nullopt;
    HKEY key = nullptr;
    if (RegCreateKeyExW(toHkey(parent), path->c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        FullAccess, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return std::nullopt;
    return toHandle(key);
}

void Win32RegistryBackend::closeKey(KeyHandle key)
{
    // The root stays open for the backend's lifetime; a hive's own key is never closed.
    if (key == 0 || key == m_root)
        return;
    RegCloseKey(toHkey(key));
}

ValueStatus Win32RegistryBackend::queryValue(KeyHandle key, std::string_view name,
                                             RegistryValue& value)
{
    // A name that is no valid UTF-8 cannot name a value written through this store either.
    const auto wide = wideName(name);
    if (!wide)
        return ValueStatus::Missing;
    DWORD type = REG_NONE;
    DWORD size = 0;
    LONG result = RegQueryValueExW(toHkey(key), wide->c_str(), nullptr, &type, nullptr, &size);
    std::vector<std::uint8_t> data;
    // The size can grow between the two calls; then ask again.
    while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
        data.resize(size);
        result = RegQueryValueExW(toHkey(key), wide->c_str(), nullptr, &type,
                                  data.empty() ? nullptr : data.data(), &size);
        if (result == ERROR_SUCCESS) {
            data.resize(size);
            value.name = storedValueName(toHkey(key), *wide);
            value.type = static_cast<ValueType>(type);
            value.data = isText(type) ? textDataFromWide(data) : std::move(data);
            return ValueStatus::Found;
        }
    }
    return result == ERROR_FILE_NOT_FOUND ? ValueStatus::Missing : ValueStatus::Unreadable;
}

bool Win32RegistryBackend::setValue(KeyHandle key, const RegistryValue& value)
{
    const auto wide = wideName(value.name);
    if (!wide)
        return false;
    const auto type = static_cast<DWORD>(value.type);
    std::vector<std::uint8_t> data = value.data;
    if (isText(type)) {
        auto wideData = textDataToWide(value.data);
        if (!wideData)
            return false;
        data = std::move(*wideData);
    }
    return RegSetValueExW(toHkey(key), wide->c_str(), 0, type,
                          data.empty() ? nullptr : data.data(),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

bool Win32RegistryBackend::deleteValue(KeyHandle key, std::string_view name)
{
    const auto wide = wideName(name);
    return wide && RegDeleteValueW(toHkey(key), wide->c_str()) == ERROR_SUCCESS;
}

bool Win32RegistryBackend::deleteKey(KeyHandle parent, std::string_view subPath)
{
    const auto path = widePath(subPath);
    // An empty sub-path names parent itself, which for the root is refused.
    if (!path || (path->empty() && parent == m_root))
        return false;
    // RegDeleteKeyW takes a path in the 64-bit view, so the key's parent is opened in the view of
    // the other calls first and the last name deleted below it.
    const size_t end = path->find_last_not_of(L'\\');
    const size_t separator =
        end == std::wstring::npos ? std::wstring::npos : path->rfind(L'\\', end);
    if (separator == std::wstring::npos || path->front() == L'\\')
        return RegDeleteKeyW(toHkey(parent), path->c_str()) == ERROR_SUCCESS;
    HKEY keyParent = nullptr;
    const std::wstring parentPath = path->substr(0, separator);
    if (RegOpenKeyExW(toHkey(parent), parentPath.c_str(), 0, m_access, &keyParent) !=
        ERROR_SUCCESS)
        return false;
    const std::wstring name = path->substr(separator + 1);
    const bool deleted = RegDeleteKeyW(keyParent, name.c_str()) == ERROR_SUCCESS;
    RegCloseKey(keyParent);
    return deleted;
}

std::vector<std::string> Win32RegistryBackend::subkeyNames(KeyHandle key)
{
    std::vector<std::string> names;
    const auto limits = queryLimits(toHkey(key));
    if (!limits)
        return names;
    std::wstring buffer(limits->subkeyNameLength + 1, L'\0');
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(buffer.size());
        const LONG result = RegEnumKeyExW(toHkey(key), index, buffer.data(), &length, nullptr,
                                          nullptr, nullptr, nullptr);
        if (result == ERROR_MORE_DATA) {
            // A longer key appeared since the limits were taken: retry this index.
            buffer.resize(buffer.size() * 2);
            --index;
            continue;
        }
        if (result != ERROR_SUCCESS)
            break;
        names.push_back(utf8FromWide(std::wstring_view(buffer.data(), length)));
    }
    return names;
}

std::vector<RegistryValue> Win32RegistryBackend::values(KeyHandle key)
{
    std::vector<RegistryValue> result;
    const auto limits = queryLimits(toHkey(key));
    if (!limits)
        return result;
    std::wstring name(limits->valueNameLength + 1, L'\0');
    std::vector<std::uint8_t> data(limits->valueDataSize + 2);
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = REG_NONE;
        const LONG status = RegEnumValueW(toHkey(key), index, name.data(), &nameLength, nullptr,
                                          &type, data.data(), &dataSize);
        if (status == ERROR_MORE_DATA) {
            // A value grew since the limits were taken: retry this index with larger buffers.
            name.resize(name.size() * 2);
            data.resize(data.size() * 2);
            --index;
            continue;
        }
        if (status != ERROR_SUCCESS)
            break;
        RegistryValue value;
        value.name = utf8FromWide(std::wstring_view(name.data(), nameLength));
        value.type = static_cast<ValueType>(type);
        std::vector<std::uint8_t> bytes(data.begin(), data.begin() + dataSize);
        value.data = isText(type) ? textDataFromWide(bytes) : std::move(bytes);
        result.push_back(std::move(value));
    }
    return result;
}

void setDefaultRegistryRoot(std::string rootPath)
{
    defaultRootPath() = std::move(rootPath);
}

std::unique_ptr<RegistryBackend> openDefaultRegistry()
{
    if (!defaultRootPath().empty())
        return std::make_unique<Win32RegistryBackend>(defaultRootPath());
    const char* fromEnvironment = std::getenv("TAVROLIN_REGISTRY_ROOT");
    if (fromEnvironment && *fromEnvironment)
        return std::make_unique<Win32RegistryBackend>(std::string_view(fromEnvironment));
    return std::make_unique<Win32RegistryBackend>();
}

std::unique_ptr<RegistryBackend> openMachineRegistry()
{
    return std::make_unique<Win32RegistryBackend>(RegistryHive::LocalMachine, "", true);
}

} // namespace tavrolin
