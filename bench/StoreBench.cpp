// The settings store on SQLite with a key of 1,000 subkeys, each holding a "Path": writing them
// (one transaction), reading every "Path" back, and moving the key with all of them, as a rename
// of a catalogue group does. No reference tool does the same; the rows give our times.
#include "bench/Comparison.h"

#include "store/RegistryKey.h"
#include "store/RegistryTransaction.h"
#include "store/SettingsAccessor.h"
#include "store/SqliteRegistryBackend.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tavrolin;
using namespace tavrolin::bench;

namespace {

constexpr int Subkeys = 1000;
constexpr const char* NodeKeys = "SOFTWARE\\Varnek\\Campaign\\Verzeichnis";

// A fresh store file, removed with its folder at the end.
class ScratchStore {
public:
    ScratchStore()
    {
        // The process id keeps two runs at the same time apart. Within one run every ScratchStore
        // gets the same folder, so one must be gone before the next is made.
        m_folder = fs::temp_directory_path() / ("tavrolin-store-bench-" + std::to_string(getpid()));
        fs::create_directories(m_folder);
        m_store = std::make_unique<SqliteRegistryBackend>(m_folder / "registry.sqlite3");
        if (!m_store->isAvailable())
            throw std::runtime_error("no store");
    }
    ~ScratchStore()
    {
        // The store goes first, since members are destroyed only after this body has run and the
        // folder would otherwise be removed under an open store.
        m_store.reset();
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    SqliteRegistryBackend& store() { return *m_store; }

private:
    fs::path m_folder;
    std::unique_ptr<SqliteRegistryBackend> m_store;
};

// Creates the subkeys below key and ends in a single commit; a throw leaves before that commit.
// StoreRead and StoreMove fill their store with it outside the timed part.
void writeSubkeys(SqliteRegistryBackend& store, const std::string& key)
{
    RegistryTransaction transaction(store);
    for (int sub = 0; sub < Subkeys; ++sub) {
        SettingsAccessor registry(store);
        // The number goes in twice with a 1 between: sub 7 gives Kampagne717, and sub 999 gives
        // Kampagne9991999, the name StoreMove looks for. A change to this pattern or to Subkeys
        // needs a change there too.
        if (!registry.openKey(std::string(NodeKeys) + "\\" + key + "\\Kampagne" +
                                  std::to_string(sub) + "1" + std::to_string(sub),
                              true))
            throw std::runtime_error("cannot create a subkey");
        registry.writeString("Path", "/home/spieler/kampagnen/kampagne-" + std::to_string(sub));
    }
    if (!transaction.commit())
        throw std::runtime_error("cannot commit");
}

void StoreWrite(benchmark::State& state)
{
    for (auto _ : state) {
        // Made before the clock starts, so the time covers creating the keys, writing the values
        // and the commit, but not setting up the store.
        ScratchStore scratch;
        reportAbsolute(state, secondsOf([&] { writeSubkeys(scratch.store(), "Gruppe0"); }));
    }
}

void StoreRead(benchmark::State& state)
{
    for (auto _ : state) {
        ScratchStore scratch;
        writeSubkeys(scratch.store(), "Gruppe0");
        size_t bytes = 0;
        reportAbsolute(state, secondsOf([&] {
                           SqliteRegistryBackend& store = scratch.store();
                           RegistryKey group(store, store.openKey(store.rootKey(),
                                                                  std::string(NodeKeys) +
                                                                      "\\Gruppe0"));
                           // The names come from the group's handle, but each subkey is then
                           // opened by its full path through an accessor of its own, so the time
                           // includes 1,000 openings by path.
                           for (const auto& name : store.subkeyNames(group.handle())) {
                               SettingsAccessor registry(store);
                               registry.openKey(std::string(NodeKeys) + "\\Gruppe0\\" + name,
                                                false);
                               // The lengths are summed to give the reads a result to check: a
                               // total of 0 marks the row as an error.
                               bytes += registry.readString("Path").size();
                           }
                       }));
        if (bytes == 0)
            state.SkipWithError("nothing read");
    }
}

void StoreMove(benchmark::State& state)
{
    for (auto _ : state) {
        ScratchStore scratch;
        writeSubkeys(scratch.store(), "Gruppe0");
        reportAbsolute(state, secondsOf([&] {
                           SettingsAccessor registry(scratch.store());
                           registry.openKey(NodeKeys, false);
                           // Both names are relative to the parent key opened above.
                           registry.moveKey("Gruppe0", "Gruppe neu0");
                       }));
        // Checked after the clock has stopped: the subkey written last must be found under the new
        // name, which shows that the subkeys moved along.
        SettingsAccessor check(scratch.store());
        if (!check.keyExists(std::string(NodeKeys) + "\\Gruppe neu0\\Kampagne9991999"))
            state.SkipWithError("the move did not happen");
    }
}

} // namespace

BENCHMARK(StoreWrite)->UseManualTime()->Iterations(3);
BENCHMARK(StoreRead)->UseManualTime()->Iterations(3);
BENCHMARK(StoreMove)->UseManualTime()->Iterations(3);
