#include "store/SettingsAccessor.h"

#include "base/Errors.h"
#include "store/RegistryKey.h"
#include "store/RegistryNames.h"
#include "store/RegistryTransaction.h"
#include "store/RegistryTree.h"

namespace tavrolin {

namespace {

constexpr std::string_view InvalidTypeMessage = "Ungültiger Datentyp für '%s'";
constexpr std::string_view ReadFailedMessage = "Konnte Daten für '%s' nicht holen";
constexpr std::string_view WriteFailedMessage = "Konnte Daten für '%s' nicht setzen";
constexpr std::string_view CreateFailedMessage = "Erzeugung von Schlüssel %s misslungen";

// True when inner names a key below outer (both below the same key): moving outer there would
// copy the key into itself without end and then delete the copy with the original.
bool liesBelow(std::string_view inner, std::string_view outer)
{
    const auto innerNames = splitKeyPath(inner);
    const auto outerNames = splitKeyPath(outer);
    if (!innerNames || !outerNames || innerNames->size() <= outerNames->size())
        return false;
    for (std::size_t i = 0; i < outerNames->size(); ++i) {
        if (!registryNamesEqual((*innerNames)[i], (*outerNames)[i]))
            return false;
    }
    return true;
}

// Copies every value of source, with its type, and every subkey, recursively, into target.
// targetPath names target in messages.
void copyKeyContents(RegistryBackend& backend, RegistryBackend::KeyHandle source,
                     RegistryBackend::KeyHandle target, const std::string& targetPath)
{
    for (const RegistryValue& value : backend.values(source)) {
        if (!backend.setValue(target, value))
            throw Error(formatMessage(WriteFailedMessage, value.name));
    }
    for (const std::string& name : backend.subkeyNames(source)) {
        RegistryKey from(backend, backend.openKey(source, name));
        if (!from)
            throw Error(formatMessage(ReadFailedMessage, name));
        const std::string subkeyPath = targetPath + "\\" + name;
        RegistryKey to(backend, backend.createKey(target, name));
        if (!to)
            throw Error(formatMessage(CreateFailedMessage, subkeyPath));
        copyKeyContents(backend, from.handle(), to.handle(), subkeyPath);
    }
}

} // namespace

SettingsAccessor::SettingsAccessor()
    : m_ownedBackend(openDefaultRegistry()), m_backend(m_ownedBackend.get())
{
}

SettingsAccessor::SettingsAccessor(RegistryBackend& backend) : m_backend(&backend) {}

SettingsAccessor::~SettingsAccessor()
{
    release();
}

RegistryBackend::KeyHandle SettingsAccessor::baseKey() const
{
    return m_currentKey != 0 ? m_currentKey : m_backend->rootKey();
}

bool SettingsAccessor::openKey(std::string_view path, bool create)
{
    if (!m_backend)
        return false;
    const auto opened =
        create ? m_backend->createKey(baseKey(), path) : m_backend->openKey(baseKey(), path);
    if (!opened)
        return false; // the current key stays
    closeCurrentKey();
    m_currentKey = *opened;
    return true;
}

bool SettingsAccessor::keyExists(std::string_view path)
{
    if (!m_backend)
        return false;
    return static_cast<bool>(RegistryKey(*m_backend, m_backend->openKey(baseKey(), path)));
}

std::string SettingsAccessor::readString(std::string_view name)
{
    if (!m_backend || m_currentKey == 0)
        return {};
    RegistryValue value;
    switch (m_backend->queryValue(m_currentKey, name, value)) {
    case ValueStatus::Missing:
        return {};
    case ValueStatus::Unreadable:
        throw Error(formatMessage(ReadFailedMessage, name));
    case ValueStatus::Found:
        break;
    }
    if (value.type == ValueType::String || value.type == ValueType::ExpandString) {
        const std::string text(value.data.begin(), value.data.end());
        return std::string(upToFirstZero(text));
    }
    if (value.data.empty())
        return {};
    throw Error(formatMessage(InvalidTypeMessage, name));
}

void SettingsAccessor::writeString(std::string_view name, std::string_view text)
{
    RegistryValue value{std::string(name), ValueType::String,
                        std::vector<std::uint8_t>(text.begin(), text.end())};
    value.data.push_back(0);
    if (!m_backend || m_currentKey == 0 || !m_backend->setValue(m_currentKey, value))
        throw Error(formatMessage(WriteFailedMessage, name));
}

void SettingsAccessor::deleteKey(std::string_view path)
{
    if (!m_backend)
        return;
    // All or nothing: a tree that cannot be deleted whole stays whole.
    RegistryTransaction transaction(*m_backend);
    if (transaction.isOpen() && deleteKeyTree(*m_backend, baseKey(), path))
        transaction.commit();
}

void SettingsAccessor::moveKey(std::string_view oldPath, std::string_view newPath)
{
    if (!m_backend)
        return;
    // The checks run inside the transaction, so that no other copy of the program can make the
    // new key in between.
    RegistryTransaction transaction(*m_backend);
    if (!keyExists(oldPath) || keyExists(newPath) || liesBelow(newPath, oldPath))
        return;
    const std::string target(newPath);
    if (!transaction.isOpen())
        throw Error(formatMessage(CreateFailedMessage, target));
    {
        RegistryKey source(*m_backend, m_backend->openKey(baseKey(), oldPath));
        if (!source)
            return;
        RegistryKey created(*m_backend, m_backend->createKey(baseKey(), newPath));
        if (!created)
            throw Error(formatMessage(CreateFailedMessage, target));
        copyKeyContents(*m_backend, source.handle(), created.handle(), target);
    }
    // Where the old key cannot go, the copy goes too: the move is not made, as when the new
    // key exists already.
    if (!deleteKeyTree(*m_backend, baseKey(), oldPath))
        return;
    if (!transaction.commit())
        throw Error(formatMessage(CreateFailedMessage, target));
}

void SettingsAccessor::release()
{
    closeCurrentKey();
    m_backend = nullptr;
    m_ownedBackend.reset();
}

void SettingsAccessor::closeCurrentKey()
{
    if (m_backend && m_currentKey != 0)
        m_backend->closeKey(m_currentKey);
    m_currentKey = 0;
}

} // namespace tavrolin
