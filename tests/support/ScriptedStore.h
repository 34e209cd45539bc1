#pragma once

// A settings store that passes every call to the platform's store, but fails writes on cue: the
// store of a test that wants to see an edit meet a busy or failing store at a given moment.
#include "store/RegistryBackend.h"

#include <functional>
#include <memory>
#include <optional>

namespace tavrolin::testing {

// What the stores opened for one test share: the count of writes and when to fail.
struct StoreScript {
    // Writes (key creations and deletions, value writes and deletions) so far, from 0.
    int writes = 0;
    // The write of this number and every later one fail; -1 for none.
    int failFrom = -1;
    // Only the write of failFrom fails.
    bool once = false;
    // Transactions cannot begin, as while another program holds the store's write lock.
    bool busy = false;
    // Called once the outermost transaction has committed.
    std::function<void()> afterCommit;

    void failAt(int write, bool onlyOnce = false)
    {
        writes = 0;
        failFrom = write;
        once = onlyOnce;
    }
    void heal()
    {
        failFrom = -1;
        busy = false;
    }
};

class ScriptedStore : public RegistryBackend {
public:
    explicit ScriptedStore(std::shared_ptr<StoreScript> script)
        : m_store(openDefaultRegistry()), m_script(std::move(script))
    {
    }

    // An opener for a catalogue session: every store it opens follows the script.
    static std::function<std::unique_ptr<RegistryBackend>()>
    opener(const std::shared_ptr<StoreScript>& script)
    {
        return [script] { return std::make_unique<ScriptedStore>(script); };
    }

    KeyHandle rootKey() const override { return m_store->rootKey(); }
    std::optional<KeyHandle> openKey(KeyHandle parent, std::string_view subPath) override
    {
        return m_store->openKey(parent, subPath);
    }
    std::optional<KeyHandle> createKey(KeyHandle parent, std::string_view subPath) override
    {
        // Opening a key that exists is no write.
        if (auto existing = m_store->openKey(parent, subPath))
            return existing;
        if (!write())
            return std::nullopt;
        return m_store->createKey(parent, subPath);
    }
    void closeKey(KeyHandle key) override { m_store->closeKey(key); }
    ValueStatus queryValue(KeyHandle key, std::string_view name, RegistryValue& value) override
    {
        return m_store->queryValue(key, name, value);
    }
    bool setValue(KeyHandle key, const RegistryValue& value) override
    {
        return write() && m_store->setValue(key, value);
    }
    bool deleteValue(KeyHandle key, std::string_view name) override
    {
        return write() && m_store->deleteValue(key, name);
    }
    bool deleteKey(KeyHandle parent, std::string_view subPath) override
    {
        return write() && m_store->deleteKey(parent, subPath);
    }
    std::vector<std::string> subkeyNames(KeyHandle key) override
    {
        return m_store->subkeyNames(key);
    }
    std::vector<RegistryValue> values(KeyHandle key) override { return m_store->values(key); }
    bool beginTransaction() override
    {
        if (m_script->busy)
            return false;
        if (!m_store->beginTransaction())
            return false;
        ++m_depth;
        return true;
    }
    bool commitTransaction() override
    {
        const bool outermost = --m_depth == 0;
        const bool committed = m_store->commitTransaction();
        if (outermost && committed && m_script->afterCommit)
            m_script->afterCommit();
        return committed;
    }
    void rollbackTransaction() override
    {
        --m_depth;
        m_store->rollbackTransaction();
    }

private:
    bool write()
    {
        const int number = m_script->writes++;
        if (m_script->failFrom < 0)
            return true;
        return m_script->once ? number != m_script->failFrom : number < m_script->failFrom;
    }

    std::unique_ptr<RegistryBackend> m_store;
    std::shared_ptr<StoreScript> m_script;
    int m_depth = 0;
};

} // namespace tavrolin::testing
