#pragma once

// The node keys in the test's settings store, written and read as "key=folder" lines.
#include <QString>
#include <QStringList>
#include <string>

namespace StoredNodeKeys {

// The store path of a node key.
std::string keyPath(const QString& nodeKey);

// Writes each "key=folder" as a node key with its folder.
void writeKeys(const QStringList& keys);

// Every node key with its folder as "key=folder", in the order the store lists them.
QStringList storedKeys();

} // namespace StoredNodeKeys
