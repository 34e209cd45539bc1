// The reg command on any command line and any answers, against a scratch store that holds a few
// keys: it never crashes, and the store stays a sound database: SQLite's own check passes, and
// every key and value hangs below a key that exists.
// Input: the arguments, one a line, then an empty line, then what is typed at its questions.
#include "FuzzScratch.h"

#include "store/RegCommand.h"
#include "store/SqliteRegistryBackend.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The first column of the first row of a query; "" when there is none.
std::string firstCell(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    std::string cell;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        std::abort();
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        cell = text ? reinterpret_cast<const char*>(text) : "";
    } else if (result != SQLITE_DONE) {
        std::abort();
    }
    sqlite3_finalize(statement);
    return cell;
}

void checkSound(const std::filesystem::path& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        std::abort();
    if (firstCell(db, "PRAGMA integrity_check") != "ok")
        std::abort();
    if (!firstCell(db, "SELECT id FROM registry_key k WHERE parent_id IS NOT NULL AND NOT EXISTS "
                       "(SELECT 1 FROM registry_key p WHERE p.id = k.parent_id)")
             .empty())
        std::abort();
    if (!firstCell(db, "SELECT id FROM registry_value v WHERE NOT EXISTS "
                       "(SELECT 1 FROM registry_key k WHERE k.id = v.key_id AND k.id != 1)")
             .empty())
        std::abort();
    sqlite3_close(db);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find("\n\n");
    const std::string_view commandLine = input.substr(0, split);
    const std::string answers(split == std::string_view::npos ? std::string_view()
                                                              : input.substr(split + 2));
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start <= commandLine.size()) {
        const size_t end = std::min(commandLine.find('\n', start), commandLine.size());
        arguments.emplace_back(commandLine.substr(start, end - start));
        start = end + 1;
    }

    const auto file = tavrolin::fuzz::scratchFolder() / "registry.sqlite3";
    std::filesystem::remove(file);
    {
        tavrolin::SqliteRegistryBackend store(file);
        if (!store.isAvailable())
            std::abort();
        const auto key = store.createKey(store.rootKey(),
                                         "SOFTWARE\\Varnek\\Campaign\\Verzeichnis\\Alpha00");
        const std::string path = "/spiele/alpha";
        tavrolin::RegistryValue value{"Path", tavrolin::ValueType::String,
                                      std::vector<std::uint8_t>(path.begin(), path.end())};
        value.data.push_back(0);
        if (!key || !store.setValue(*key, value))
            std::abort();
        store.closeKey(*key);
        store.createKey(store.rootKey(), "SOFTWARE\\BLUE_BYTE\\SETTLERS2");

        std::istringstream typed(answers);
        std::ostringstream output;
        std::ostringstream errors;
        const int code = tavrolin::RegCommand(store, typed, output, errors).run(arguments);
        if (code != 0 && code != 1)
            std::abort();
    }
    checkSound(file);
    return 0;
}
