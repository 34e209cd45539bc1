/*
 * Picks the few facts a preview needs out of a mission script and builds the file names its
 * numbers stand for. readMissionScript cuts the bytes into lines and hands them one after another
 * to readCommand, which splits a line into words, turns the words after the keyword into numbers
 * and fills the shared MissionScript. Lines it does not understand leave that result untouched.
 */
#include "preview/MissionScript.h"

#include "preview/InputFile.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace tavrolin::preview {

namespace {

constexpr char EndOfFile = 0x1A;
constexpr int HeadquartersHouse = 24;

bool isSeparator(char c)
{
    // Counting CR as a separator lets lines that end in CR LF read like those that end in LF.
    return c == ' ' || c == '\t' || c == ',' || c == '\r';
}

bool sameKeyword(std::string_view word, std::string_view keyword)
{
    // Only word is raised to capitals, so keyword must be passed in capitals.
    return std::equal(word.begin(), word.end(), keyword.begin(), keyword.end(), [](char a, char b) {
        return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
    });
}

// The words of a line after its keyword as numbers; none when one of them is no number.
std::optional<std::vector<int>> numbersOf(const std::vector<std::string_view>& words)
{
    std::vector<int> numbers;
    for (std::size_t i = 1; i < words.size(); ++i) {
        int value = 0;
        const char* end = words[i].data() + words[i].size();
        const auto [stop, error] = std::from_chars(words[i].data(), end, value);
        // A number must use up its whole word: "12a" stops early and a value too large for int
        // gives an error, and either one voids the command.
        if (error != std::errc() || stop != end)
            return std::nullopt;
        numbers.push_back(value);
    }
    return numbers;
}

void readCommand(std::string_view line, MissionScript& script)
{
    line = line.substr(0, line.find('#'));
    std::vector<std::string_view> words;
    for (std::size_t i = 0; i < line.size();) {
        if (isSeparator(line[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && !isSeparator(line[end]))
            ++end;
        words.push_back(line.substr(i, end - i));
        i = end;
    }
    if (words.empty() || words[0].size() < 2 || words[0][0] != '!')
        return;
    const std::string_view keyword = words[0].substr(1);
    const auto numbers = numbersOf(words);
    if (!numbers)
        return;
    if (sameKeyword(keyword, "GLOBAL_SET_MAP")) {
        // The first number wins; a command without one leaves the field empty for a later command.
        if (!script.map && !numbers->empty())
            script.map = numbers->front();
    } else if (sameKeyword(keyword, "LOAD_MISSION_TEXTS")) {
        if (!script.missionTexts && !numbers->empty())
            script.missionTexts = numbers->front();
    } else if (sameKeyword(keyword, "GLOBAL_ADD_COMPUTER_PLAYER")) {
        ++script.computerPlayers;
    } else if (sameKeyword(keyword, "SET_HOUSE")) {
        if (!script.headquarters && numbers->size() >= 3 && (*numbers)[0] == HeadquartersHouse)
            script.headquarters = NodePosition{(*numbers)[1], (*numbers)[2]};
    }
}

std::string threeDigits(int number)
{
    std::string digits = std::to_string(number);
    // The length is capped at 3, so the unsigned subtraction cannot wrap: 7 becomes "007", 1234
    // stays as it is.
    return std::string(3 - std::min<std::size_t>(3, digits.size()), '0') + digits;
}

} // namespace

MissionScript readMissionScript(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find(EndOfFile));
    MissionScript script;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // The last line may lack its line feed.
        if (end == std::string_view::npos)
            end = bytes.size();
        readCommand(bytes.substr(start, end - start), script);
        start = end + 1;
    }
    return script;
}

MissionScript readMissionScriptFile(const std::string& utf8Path)
{
    return readMissionScript(readSmallFile(utf8Path, "Skript", MaxScriptFileBytes));
}

std::optional<std::string> mapFileName(int number)
{
    if (number < 200 || number > 209)
        return std::nullopt;
    return "MISS" + std::to_string(number) + ".WLD";
}

std::optional<std::string> textFileName(int number)
{
    if (number < 0 || number > 999)
        return std::nullopt;
    return "MISS_" + threeDigits(number) + ".GER";
}

} // namespace tavrolin::preview
