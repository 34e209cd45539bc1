/*
 * Carries out one query, add or delete command on a settings store and returns 0 or 1 as the exit
 * code. run checks the arguments from left to right into an Options, then hands it to query, add
 * or remove, which reach the store through the backend. Results, questions and help go to the
 * output stream and error messages to the error stream, while confirm reads its answers from the
 * input stream. Questions are asked before a transaction is opened, so the store is not held while
 * the user thinks. A cancelled command counts as success.
 */
#include "store/RegCommand.h"

#include "store/RegistryKey.h"
#include "store/RegistryTransaction.h"
#include "store/RegistryTree.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>

namespace tavrolin {

namespace {

constexpr const char* ProgramName = "tavrolin-reg";
constexpr const char* NotFoundMessage =
    "ERROR: The system was unable to find the specified registry key or value.";
constexpr const char* AccessDeniedMessage = "ERROR: Access is denied.";
constexpr const char* DoneMessage = "The operation completed successfully.";
constexpr const char* CancelledMessage = "The operation was cancelled.";
constexpr const char* DefaultValueName = "(Default)";

// The usage texts are written for HKLM; usageFor must run over them before they are shown, or the
// @ROOTNOTE@ mark would be printed too.
const char* const GeneralUsage =
    R"(tavrolin-reg: reads and changes the settings store, in the syntax of Windows' reg command.

  tavrolin-reg query KEY [/v NAME | /ve] [/s]
  tavrolin-reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]
  tavrolin-reg delete KEY [/v NAME | /ve | /va] [/f]

  KEY   HKLM\path or HKEY_LOCAL_MACHINE\path, e.g. "HKLM\SOFTWARE\BLUE_BYTE\SETTLERS2".
        Names are compared without regard to case.
@ROOTNOTE@
Type "tavrolin-reg OPERATION /?" for the options of one operation.
)";

const char* const QueryUsage = R"(tavrolin-reg query KEY [/v NAME | /ve] [/s]

  Shows the values and subkeys of KEY.

  /v NAME   shows only the value NAME
  /ve       shows only the unnamed value, (Default)
  /s        goes through all subkeys, recursively

Example: tavrolin-reg query "HKLM\SOFTWARE\BLUE_BYTE\SETTLERS2" /v PATH
)";

const char* const AddUsage = R"(tavrolin-reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]

  Creates KEY and the keys along its path, and sets a value in it.

  /v NAME   the value to set
  /ve       sets the unnamed value, (Default)
  /t TYPE   REG_SZ (the default), REG_EXPAND_SZ, REG_DWORD or REG_BINARY
  /d DATA   the data: text; for REG_DWORD a number (decimal or 0x hex); for REG_BINARY hex
            digits such as 01FF
  /f        overwrites an existing value without asking

Example: tavrolin-reg add "HKLM\SOFTWARE\BLUE_BYTE\SETTLERS2" /v PATH /d /games/s2
)";

const char* const DeleteUsage = R"(tavrolin-reg delete KEY [/v NAME | /ve | /va] [/f]

  Deletes KEY with everything below it, or some of its values.

  /v NAME   deletes the value NAME
  /ve       deletes the unnamed value, (Default)
  /va       deletes all values of KEY, but not its subkeys
  /f        deletes without asking

Example: tavrolin-reg delete "HKLM\SOFTWARE\Varnek\Campaign\Verzeichnis\Alpha112" /f
)";

// The usage text for a store of the given root: every "HKLM" and "HKEY_LOCAL_MACHINE" in it
// named as that root, the note on where the store lies put in.
std::string usageFor(std::string text, const RegCommand::Root& root)
{
    // The search goes on behind the text just put in. Without that, replacing "HKLM" by "HKLM", as
    // happens where the root is that one, would never end.
    const auto replaceAll = [&text](const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    replaceAll("HKEY_LOCAL_MACHINE", root.longName);
    replaceAll("HKLM", root.shortName);
    // The note goes in last, so the two replacements above do not touch its wording. An empty note
    // leaves a blank line in its place.
    replaceAll("@ROOTNOTE@", root.note);
    return text;
}

std::string lowerAscii(std::string text)
{
    // The parameter is unsigned char because tolower is undefined for negative values, which bytes
    // from 0x80 up have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string upperAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool isOption(const std::string& argument)
{
    // A lone "/" or "-" is no option. A value such as "/games/s2" looks like one, so run takes the
    // argument of /v, /t and /d without asking here.
    return argument.size() >= 2 && (argument[0] == '/' || argument[0] == '-');
}

bool isHelp(const std::string& argument)
{
    return argument == "/?" || argument == "-?" || argument == "/h" || argument == "-h" ||
           argument == "--help";
}

std::optional<ValueType> typeFromName(const std::string& name)
{
    // Fewer types than typeName knows: REG_NONE and REG_MULTI_SZ can be shown but not written.
    const std::string upper = upperAscii(name);
    if (upper == "REG_SZ")
        return ValueType::String;
    if (upper == "REG_EXPAND_SZ")
        return ValueType::ExpandString;
    if (upper == "REG_DWORD")
        return ValueType::Dword;
    if (upper == "REG_BINARY")
        return ValueType::Binary;
    return std::nullopt;
}

std::string typeName(ValueType type)
{
    switch (type) {
    case ValueType::None:
        return "REG_NONE";
    case ValueType::String:
        return "REG_SZ";
    case ValueType::ExpandString:
        return "REG_EXPAND_SZ";
    case ValueType::Binary:
        return "REG_BINARY";
    case ValueType::Dword:
        return "REG_DWORD";
    case ValueType::MultiString:
        return "REG_MULTI_SZ";
    }
    // Reached for a type number without an enumerator; a stored type 11, if none is named so,
    // shows as REG_TYPE_11.
    return "REG_TYPE_" + std::to_string(static_cast<std::uint32_t>(type));
}

std::string hexBytes(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        // High half first, so that 0x1F gives "1F".
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

// The data as reg shows it: text up to its zero, a number in 0x hex, other bytes in hex pairs.
std::string dataText(const RegistryValue& value)
{
    const std::string bytes(value.data.begin(), value.data.end());
    switch (value.type) {
    case ValueType::String:
    case ValueType::ExpandString:
        // Without a zero, find gives npos and the whole text is kept.
        return bytes.substr(0, bytes.find('\0'));
    case ValueType::Dword: {
        std::uint32_t number = 0;
        // Low byte first, as parseDword writes it: A4 01 00 00 reads as 0x1a4. Data shorter than
        // four bytes leaves the upper bits zero, and bytes after the fourth are ignored.
        for (std::size_t i = 0; i < std::min<std::size_t>(value.data.size(), 4); ++i)
            number |= static_cast<std::uint32_t>(value.data[i]) << (8 * i);
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        // The body runs before the test so that 0 still gets its digit and shows as "0x0".
        do {
            hex.insert(hex.begin(), digits[number & 0x0F]);
            number >>= 4;
        } while (number != 0);
        return "0x" + hex;
    }
    case ValueType::MultiString: {
        // The strings joined by \0, without the closing zeros.
        std::string text = bytes;
        // The closing zeros go first, since the loop below would otherwise show them as
        // separators: "a", 0, "b", 0, 0 becomes a\0b.
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        std::string joined;
        for (const char c : text)
            joined += (c == '\0') ? std::string("\\0") : std::string(1, c);
        return joined;
    }
    default:
        return hexBytes(value.data);
    }
}

std::optional<std::vector<std::uint8_t>> parseDword(const std::string& text)
{
    // No data means zero, so add with /t REG_DWORD and no /d stores 0.
    if (text.empty())
        return std::vector<std::uint8_t>(4, 0);
    // "0x" without digits does not count as hex; it is then read as decimal and refused at the
    // "x".
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    std::uint64_t number = 0;
    for (const char c : digits) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : hex && std::isxdigit(static_cast<unsigned char>(c))
                              ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                              : -1;
        if (digit < 0)
            return std::nullopt;
        number = number * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Tested after every digit: the number before a step is at most 0xFFFFFFFF, so times 16
        // plus 15 still fits 64 bits, and text of any length cannot wrap round to a valid value.
        if (number > 0xFFFFFFFFu)
            return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    // The store's order is low byte first: 258 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
    return bytes;
}

std::optional<std::vector<std::uint8_t>> parseBinary(std::string text)
{
    // An odd count gets a leading zero, so "1FF" is read as "01FF" and gives the bytes 01 and FF.
    // Empty text gives no bytes and is valid.
    if (text.size() % 2 == 1)
        text.insert(text.begin(), '0');
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        // The value of one hex digit, or -1, which makes the whole text invalid.
        const auto nibble = [](char c) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return -1;
            return std::isdigit(static_cast<unsigned char>(c))
                       ? c - '0'
                       : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        };
        const int high = nibble(text[i]);
        const int low = nibble(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::string trim(const std::string& text)
{
    // CR is among the blanks, so an answer from input with CR LF line ends still matches.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

// One command line, taken apart.
struct RegCommand::Options {
    std::string operation;                // query, add or delete
    std::string path;                     // below HKEY_LOCAL_MACHINE, trailing backslashes dropped
    std::string keyName;                  // HKEY_LOCAL_MACHINE\path, as shown
    std::optional<std::string> valueName; // /v NAME, or "" for /ve
    bool allValues = false;               // /va
    bool recurse = false;                 // /s
    bool force = false;                   // /f
    // Stays text unless /t names another type.
    ValueType type = ValueType::String;
    std::string data; // /d
    // These two tell an option given with empty data from one not given; add needs that to know
    // whether a value is to be set at all.
    bool hasType = false;
    bool hasData = false;
};

// These names are for what the user types and reads. The key that is opened comes from the
// backend's rootKey, and nothing here checks that the two belong together.
RegCommand::Root RegCommand::platformRoot()
{
#ifdef _WIN32
    return {"HKEY_CURRENT_USER", "HKCU",
            "        On Windows the store is the current user's part of the registry,\n"
            "        HKEY_CURRENT_USER (HKCU): the program's settings are in\n"
            "        HKCU\\Software\\Varnek\\Campaign.\n"};
#else
    return {"HKEY_LOCAL_MACHINE", "HKLM", ""};
#endif
}

// The streams are not copied, so they must outlive this object.
RegCommand::RegCommand(RegistryBackend& backend, std::istream& input, std::ostream& output,
                       std::ostream& errors, Root root)
    : m_backend(backend), m_input(input), m_output(output), m_errors(errors), m_root(root)
{
}

// Parses the command line in a fixed order: operation, help, key, options. The first mistake ends
// the run with a message, before the store is opened.
int RegCommand::run(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return invalidSyntax("", "No operation given.");
    Options options;
    options.operation = lowerAscii(arguments[0]);
    if (isHelp(arguments[0])) {
        m_output << usageFor(GeneralUsage, m_root);
        return 0;
    }
    // The operation is in lower case by now, so "QUERY" works too. A null pointer marks an unknown
    // one, which lets the code after the options treat whatever is not query or add as delete.
    const char* usage = options.operation == "query"    ? QueryUsage
                        : options.operation == "add"    ? AddUsage
                        : options.operation == "delete" ? DeleteUsage
                                                        : nullptr;
    if (!usage)
        return invalidSyntax("", "Unknown operation: " + arguments[0]);
    // Help wins over a missing or wrong key and over faulty options, as it is looked for before
    // they are checked.
    if (std::any_of(arguments.begin() + 1, arguments.end(), isHelp)) {
        m_output << usageFor(usage, m_root);
        return 0;
    }
    // An option in the key's place, as in "query /s", is reported as a missing key rather than as
    // a bad key name.
    if (arguments.size() < 2 || isOption(arguments[1]))
        return invalidSyntax(options.operation, "No key given.");

    // The key: a root name, then the path below it.
    const std::string& key = arguments[1];
    const auto separator = key.find('\\');
    // A key without a backslash has the separator npos, which makes the whole argument the root
    // name.
    const std::string root = upperAscii(key.substr(0, separator));
    const std::string rootName = m_root.longName;
    const std::string shortName = m_root.shortName;
    if (root != shortName && root != rootName) {
        // Tells a root that Windows knows but this store does not hold from a name that is no root
        // at all; the two get different messages.
        static const char* const knownRoots[] = {
            "HKLM", "HKEY_LOCAL_MACHINE", "HKCU", "HKEY_CURRENT_USER", "HKCR",
            "HKEY_CLASSES_ROOT", "HKU", "HKEY_USERS", "HKCC", "HKEY_CURRENT_CONFIG"};
        if (std::find(std::begin(knownRoots), std::end(knownRoots), root) != std::end(knownRoots))
            return fail("ERROR: The store holds " + rootName + " (" + shortName + ") only.");
        return fail("ERROR: Invalid key name. A key starts with " + shortName + "\\ or " +
                    rootName + "\\.");
    }
    if (separator != std::string::npos)
        options.path = key.substr(separator + 1);
    // Makes "HKLM\" and "HKLM" the same: an empty path, which stands for the root itself.
    while (!options.path.empty() && options.path.back() == '\\')
        options.path.pop_back();
    // Built from the long name whichever form was typed, so "hklm\Software" shows as
    // "HKEY_LOCAL_MACHINE\Software" on a store with that root.
    options.keyName =
        options.path.empty() ? rootName : rootName + "\\" + options.path;

    const bool isQuery = options.operation == "query";
    const bool isAdd = options.operation == "add";
    const bool isDelete = options.operation == "delete";
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!isOption(argument))
            return invalidSyntax(options.operation, "Unexpected argument: " + argument);
        const std::string option = lowerAscii(argument.substr(1));
        // Moves the loop's index past the argument it returns, so the loop does not read it as an
        // option. It takes whatever follows, also text that starts with a slash, as in "/d
        // /games/s2".
        const auto takeArgument = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        // /v and /ve both fill valueName, so one test of it and of allValues catches every pair of
        // the three, and a repeated one as well.
        const auto twice = [&]() {
            return invalidSyntax(options.operation, "More than one of /v, /ve and /va.");
        };
        if (option == "v") {
            if (options.valueName || options.allValues)
                return twice();
            options.valueName = takeArgument();
            if (!options.valueName)
                return invalidSyntax(options.operation, "/v needs a value name.");
        } else if (option == "ve") {
            if (options.valueName || options.allValues)
                return twice();
            // An empty name is the unnamed value; an empty optional means that no value was
            // chosen. Mixing them up would turn "delete KEY /ve" into deleting the key.
            options.valueName = std::string();
        } else if (option == "va" && isDelete) {
            if (options.valueName || options.allValues)
                return twice();
            options.allValues = true;
        } else if (option == "s" && isQuery && !options.recurse) {
            options.recurse = true;
        } else if (option == "f" && !isQuery && !options.force) {
            options.force = true;
        } else if (option == "t" && isAdd && !options.hasType) {
            const auto name = takeArgument();
            if (!name)
                return invalidSyntax(options.operation, "/t needs a type.");
            const auto type = typeFromName(*name);
            if (!type)
                return invalidSyntax(options.operation,
                                     "Unsupported registry data type [" + *name +
                                         "]; use REG_SZ, REG_EXPAND_SZ, REG_DWORD or REG_BINARY.");
            options.type = *type;
            options.hasType = true;
        } else if (option == "d" && isAdd && !options.hasData) {
            const auto data = takeArgument();
            if (!data)
                return invalidSyntax(options.operation, "/d needs the data.");
            options.data = *data;
            options.hasData = true;
        } else {
            // An option given twice fails the condition of its branch and ends here, as does one
            // that belongs to another operation, such as /f with query.
            return invalidSyntax(options.operation, "Unknown or repeated option: " + argument);
        }
    }

    if (isQuery)
        return query(options);
    if (isAdd)
        return add(options);
    return remove(options);
}

// Shows a key's values and subkeys, or one value of it, with /s over the whole tree below.
int RegCommand::query(const Options& options)
{
    RegistryKey key(m_backend, m_backend.openKey(m_backend.rootKey(), options.path));
    if (!key)
        return fail(NotFoundMessage);
    // Looked up before the first blank line is written, so that a missing name leaves the output
    // empty. The unnamed value is left to queryOne, which has a text for it when it is not set,
    // and a search with /s may well find nothing in the top key.
    if (options.valueName && !options.valueName->empty() && !options.recurse) {
        RegistryValue value;
        if (m_backend.queryValue(key.handle(), *options.valueName, value) != ValueStatus::Found)
            return fail(NotFoundMessage);
    }
    m_output << "\n";
    if (!options.valueName) {
        queryAll(key.handle(), options.keyName, options.recurse);
        return 0;
    }
    // Shared by reference through the whole recursion of queryOne, so the closing line counts the
    // matches of all keys visited.
    int matches = 0;
    const int result =
        queryOne(key.handle(), options.keyName, *options.valueName, options.recurse, matches);
    if (options.recurse)
        m_output << "End of search: " << matches << " match(es) found.\n";
    return result;
}

// Prints the key's name and values, then its subkeys: without recursion just their names in one
// block, with it each subkey in full by a call to itself, before the next one is begun.
void RegCommand::queryAll(RegistryBackend::KeyHandle key, const std::string& keyName, bool recurse)
{
    m_output << keyName << "\n";
    const auto values = m_backend.values(key);
    for (const RegistryValue& value : values)
        printValue(value);
    // In a recursive listing the blank line separates keys, so a key without values gets one too.
    if (!values.empty() || recurse)
        m_output << "\n";
    const auto subkeys = m_backend.subkeyNames(key);
    for (const std::string& name : subkeys) {
        const std::string subkeyName = keyName + "\\" + name;
        if (!recurse) {
            m_output << subkeyName << "\n";
            continue;
        }
        // A subkey that cannot be opened is passed over without a message, and its name is not
        // shown.
        RegistryKey subkey(m_backend, m_backend.openKey(key, name));
        if (subkey)
            queryAll(subkey.handle(), subkeyName, recurse);
    }
    if (!subkeys.empty() && !recurse)
        m_output << "\n";
}

// Looks for one value in the key and, with recurse, in every subkey that opens. Without recurse
// the result says whether the value was there; with it the result is 0 even when nothing matched,
// and matches carries the outcome.
int RegCommand::queryOne(RegistryBackend::KeyHandle key, const std::string& keyName,
                         const std::string& valueName, bool recurse, int& matches)
{
    RegistryValue value;
    const ValueStatus status = m_backend.queryValue(key, valueName, value);
    if (status == ValueStatus::Found) {
        m_output << keyName << "\n";
        printValue(value);
        m_output << "\n";
        ++matches;
    }
    if (!recurse) {
        if (status == ValueStatus::Found)
            return 0;
        // An unnamed value that exists but cannot be read must not be shown as "not set", so it
        // fails like a missing named one.
        if (!valueName.empty() || status == ValueStatus::Unreadable)
            return fail(NotFoundMessage);
        // The unnamed value always shows, also when it was never set.
        m_output << keyName << "\n    " << DefaultValueName << "    REG_SZ    (value not set)\n\n";
        return 0;
    }
    for (const std::string& name : m_backend.subkeyNames(key)) {
        RegistryKey subkey(m_backend, m_backend.openKey(key, name));
        // The result can be dropped, since a recursive call returns 0 in every case.
        if (subkey)
            queryOne(subkey.handle(), keyName + "\\" + name, valueName, recurse, matches);
    }
    return 0;
}

void RegCommand::printValue(const RegistryValue& value)
{
    m_output << "    " << (value.name.empty() ? std::string(DefaultValueName) : value.name)
             << "    " << typeName(value.type) << "    " << dataText(value) << "\n";
}

// Creates the key and, if asked to, sets one value in it. The data is converted first, so a
// malformed number or hex text is refused before a question is asked or the store is changed.
int RegCommand::add(const Options& options)
{
    // With none of /v, /ve, /t and /d the key alone is created. /t or /d without a name sets the
    // unnamed value.
    const bool setsValue = options.valueName || options.hasType || options.hasData;
    const std::string valueName = options.valueName.value_or("");
    RegistryValue value{valueName, options.type, {}};
    if (options.type == ValueType::Dword) {
        const auto bytes = parseDword(options.data);
        if (!bytes)
            return invalidSyntax("add", "REG_DWORD data must be a number from 0 to 4294967295, "
                                        "decimal or 0x hex: " +
                                            options.data);
        value.data = *bytes;
    } else if (options.type == ValueType::Binary) {
        const auto bytes = parseBinary(options.data);
        if (!bytes)
            return invalidSyntax("add", "REG_BINARY data must be hex digits: " + options.data);
        value.data = *bytes;
    } else {
        // Text is stored with its closing zero: "abc" takes four bytes. dataText cuts at that zero
        // when it shows the value.
        value.data.assign(options.data.begin(), options.data.end());
        value.data.push_back(0);
    }

    // Creating a key that exists overwrites nothing, so without a value there is no question.
    if (setsValue && !options.force) {
        RegistryKey existingKey(m_backend, m_backend.openKey(m_backend.rootKey(), options.path));
        RegistryValue existing;
        // Compared with Missing rather than Found, so that a value which exists but cannot be read
        // is not overwritten unasked either.
        if (existingKey && m_backend.queryValue(existingKey.handle(), valueName, existing) !=
                               ValueStatus::Missing) {
            const std::string shownName = valueName.empty() ? DefaultValueName : valueName;
            if (!confirm("Value " + shownName + " exists, overwrite(Yes/No)?")) {
                m_output << CancelledMessage << "\n";
                return 0;
            }
        }
    }

    // Opened before the key is created, so that new keys along the path and the value belong to
    // one commit. The failing returns below leave before it is reached.
    RegistryTransaction transaction(m_backend);
    if (!transaction.isOpen())
        return fail(AccessDeniedMessage);
    RegistryKey key(m_backend, m_backend.createKey(m_backend.rootKey(), options.path));
    if (!key)
        return fail("ERROR: The key " + options.keyName +
                    " could not be created. A name holds at most 255 characters, the path "
                    "below " + std::string(m_root.shortName) +
                    " at most 260, and the store must be writable.");
    if (setsValue && !m_backend.setValue(key.handle(), value))
        return fail(AccessDeniedMessage);
    // The key is let go before the commit, which then runs without this handle on the store.
    key.reset();
    if (!transaction.commit())
        return fail(AccessDeniedMessage);
    return succeed();
}

// Deletes a key with its tree, all values of a key, or a single value, depending on which of
// valueName and allValues is set. What is to be deleted is looked up before the question, so
// nobody is asked about a key or named value that does not exist.
int RegCommand::remove(const Options& options)
{
    const auto rootKey = m_backend.rootKey();
    if (!options.valueName && !options.allValues) {
        if (options.path.empty())
            return fail("ERROR: " + std::string(m_root.longName) + " itself cannot be deleted.");
        // The opened key is a temporary that ends with this condition, so it is no longer held
        // when the tree is deleted.
        if (!RegistryKey(m_backend, m_backend.openKey(rootKey, options.path)))
            return fail(NotFoundMessage);
        if (!options.force &&
            !confirm("Delete the registry key " + options.keyName + " (Yes/No)?")) {
            m_output << CancelledMessage << "\n";
            return 0;
        }
        RegistryTransaction transaction(m_backend);
        // The order matters: the tree is touched only in an open transaction, and the commit is
        // reached only when the whole deletion succeeded.
        if (!transaction.isOpen() || !deleteKeyTree(m_backend, rootKey, options.path) ||
            !transaction.commit())
            return fail(AccessDeniedMessage);
        return succeed();
    }

    RegistryKey key(m_backend, m_backend.openKey(rootKey, options.path));
    if (!key)
        return fail(NotFoundMessage);
    if (options.allValues) {
        if (!options.force && !confirm("Delete all values under the registry key " +
                                       options.keyName + " (Yes/No)?")) {
            m_output << CancelledMessage << "\n";
            return 0;
        }
        RegistryTransaction transaction(m_backend);
        bool deleted = transaction.isOpen();
        // After the first failure the remaining values are skipped and the commit below is not
        // reached. A key without values passes straight through and counts as success.
        for (const RegistryValue& value : m_backend.values(key.handle()))
            deleted = deleted && m_backend.deleteValue(key.handle(), value.name);
        if (!deleted || !transaction.commit())
            return fail(AccessDeniedMessage);
        return succeed();
    }

    const std::string& valueName = *options.valueName;
    RegistryValue existing;
    // An unreadable value passes this test, so it can still be deleted.
    if (m_backend.queryValue(key.handle(), valueName, existing) == ValueStatus::Missing)
        return fail(NotFoundMessage);
    const std::string shownName = valueName.empty() ? DefaultValueName : valueName;
    if (!options.force && !confirm("Delete the registry value " + shownName + " (Yes/No)?")) {
        m_output << CancelledMessage << "\n";
        return 0;
    }
    // A single call to the backend, so no transaction is opened around it here.
    if (!m_backend.deleteValue(key.handle(), valueName))
        return fail(AccessDeniedMessage);
    return succeed();
}

// Asks until the answer is y, yes, n or no in either case; an empty line or other text repeats the
// question. The end of the input counts as No, so a script without input changes nothing unless it
// gives /f.
bool RegCommand::confirm(const std::string& question)
{
    for (;;) {
        // The flush makes the question visible before the wait for input, as it does not end in a
        // line break.
        m_output << question << " " << std::flush;
        std::string answer;
        if (!std::getline(m_input, answer)) {
            m_output << "\n";
            return false; // no one to answer: No
        }
        answer = lowerAscii(trim(answer));
        if (answer == "y" || answer == "yes")
            return true;
        if (answer == "n" || answer == "no")
            return false;
    }
}

// Reports a command line that cannot be understood and points to the help of its operation, or to
// the general help when operation is empty. It returns the exit code, so a caller can write the
// message and leave in one statement.
int RegCommand::invalidSyntax(const std::string& operation, const std::string& detail)
{
    m_errors << "ERROR: Invalid syntax.\n" << detail << "\n";
    if (operation.empty())
        m_errors << "Type \"" << ProgramName << " /?\" for usage.\n";
    else
        m_errors << "Type \"" << ProgramName << " " << operation << " /?\" for usage.\n";
    return 1;
}

// For errors that are not a matter of syntax: the message comes without a hint at the help, with
// the same exit code 1.
int RegCommand::fail(const std::string& message)
{
    m_errors << message << "\n";
    return 1;
}

// Called after the change has gone through, so the message is not printed for one that failed.
int RegCommand::succeed()
{
    m_output << DoneMessage << "\n";
    return 0;
}

} // namespace tavrolin
