/*
 * Converts between "key=folder" lines and the settings store, where each node key is a subkey of
 * NodeKeysRoot and its folder is the value NodePathValue.
 */
#include "ui/support/StoredNodeKeys.h"

#include "store/RegistryBackend.h"
#include "store/SettingsKeys.h"
#include "ui/support/UiTestEnvironment.h"

namespace StoredNodeKeys {

namespace settings = tavrolin::settings;

std::string keyPath(const QString& nodeKey)
{
    return std::string(settings::NodeKeysRoot) + "\\" + nodeKey.toStdString();
}

void writeKeys(const QStringList& keys)
{
    // Splits at the first "=" only: "K=C:\a=b" gives the key "K" and the folder "C:\a=b". Without
    // a "=" the folder is empty.
    for (const QString& key : keys)
        UiTestEnvironment::writeSetting(keyPath(key.section(QLatin1Char('='), 0, 0)),
                                        settings::NodePathValue,
                                        key.section(QLatin1Char('='), 1).toStdString());
}

QStringList storedKeys()
{
    QStringList keys;
    const auto backend = tavrolin::openDefaultRegistry();
    const auto root = backend->openKey(backend->rootKey(), settings::NodeKeysRoot);
    // A root that cannot be opened, as before the first key is written, counts as no keys.
    if (!root)
        return keys;
    for (const std::string& name : backend->subkeyNames(*root)) {
        const QString key = QString::fromStdString(name);
        keys << key + QLatin1Char('=') +
                    QString::fromStdString(
                        UiTestEnvironment::readSetting(keyPath(key), settings::NodePathValue));
    }
    backend->closeKey(*root);
    return keys;
}

} // namespace StoredNodeKeys
