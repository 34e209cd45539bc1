/*
 * Works out what the game holds from two sources, the nodes that the marker reports as installed
 * and the backup records that the session keeps for them, and words such records for the user.
 * Both lookups first ask whether the marker has an answer for the current game, since without one
 * an empty list of installed nodes would prove nothing. The text functions need only the record:
 * notice and noticeToolTip both take the time from madeAtText, but phrase the held content
 * differently.
 */
#include "ui/OriginalGame.h"

#include "catalogue/CatalogueNode.h"
#include "catalogue/CatalogueSession.h"
#include "catalogue/KeyPlan.h"
#include "ui/InstalledCampaignMarker.h"

#include <QDateTime>

using tavrolin::BackupRecord;
using tavrolin::CatalogueNode;

namespace OriginalGame {

BackupRecord gameHeldNow(const tavrolin::CatalogueSession& session,
                         const InstalledCampaignMarker& marker)
{
    // Only gameHeld and campaign are filled in here; the time and the file count of the record are
    // not set.
    BackupRecord held;
    if (!marker.answersCurrentGame())
        return held;
    const std::vector<const CatalogueNode*> installed = marker.installedNodes();
    // A campaign wins over a backup wherever it stands in the list: with a backup first and a
    // campaign second, the campaign is returned.
    for (const CatalogueNode* node : installed) {
        if (!session.isBackupEntry(*node)) {
            held.gameHeld = BackupRecord::GameHeld::Campaign;
            held.campaign = tavrolin::key_plan::entryName(*node);
            return held;
        }
    }
    // A backup in the game holds what the game held when it was made.
    for (const CatalogueNode* node : installed) {
        const auto record = session.backupRecordOf(*node);
        if (record && record->gameHeld != BackupRecord::GameHeld::Unknown) {
            held.gameHeld = record->gameHeld;
            held.campaign = record->campaign;
            return held;
        }
    }
    // Every node left here is a backup whose record is absent or says Unknown, so the first one is
    // named itself.
    if (!installed.empty()) {
        held.gameHeld = BackupRecord::GameHeld::Campaign;
        held.campaign = tavrolin::key_plan::entryName(*installed.front());
        return held;
    }
    // Reached only with an answer from the marker and no installed node at all.
    held.gameHeld = BackupRecord::GameHeld::Original;
    return held;
}

const CatalogueNode* installedOriginal(const tavrolin::CatalogueSession& session,
                                       const InstalledCampaignMarker& marker)
{
    if (!marker.answersCurrentGame())
        return nullptr;
    for (const CatalogueNode* node : marker.installedNodes()) {
        const auto record = session.backupRecordOf(*node);
        if (record && record->gameHeld == BackupRecord::GameHeld::Original)
            return node;
    }
    return nullptr;
}

QString madeAtText(const BackupRecord& record)
{
    const QString stored = QString::fromStdString(record.madeAt);
    const QDateTime time = QDateTime::fromString(stored, Qt::ISODate);
    if (!time.isValid())
        return stored;
    // A stored time with an offset is converted: "2024-05-03T12:22:00Z" reads "03.05.2024, 14:22"
    // where local time is two hours ahead of UTC.
    return time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy, HH:mm"));
}

QString gameHeldText(const BackupRecord& record)
{
    switch (record.gameHeld) {
    case BackupRecord::GameHeld::Original:
        return QStringLiteral("Original");
    case BackupRecord::GameHeld::Campaign:
        return QString::fromStdString(record.campaign);
    case BackupRecord::GameHeld::Unknown:
        break;
    }
    return QStringLiteral("unbekannt");
}

QString notice(const BackupRecord& record)
{
    return QStringLiteral("Backup vom %1: %2, %3 Dateien")
        .arg(madeAtText(record), gameHeldText(record))
        .arg(record.fileCount);
}

QString noticeToolTip(const BackupRecord& record)
{
    // Each wording has to fit as the object of "Das Spiel enthielt damals", which is why
    // gameHeldText is not used here.
    QString held;
    switch (record.gameHeld) {
    case BackupRecord::GameHeld::Original:
        held = QStringLiteral("seine eigenen Dateien (Original)");
        break;
    case BackupRecord::GameHeld::Campaign:
        held = QStringLiteral("die Kampagne \"%1\"").arg(QString::fromStdString(record.campaign));
        break;
    case BackupRecord::GameHeld::Unknown:
        held = QStringLiteral("unbekannte Dateien (das S2-Verzeichnis war nicht bekannt)");
        break;
    }
    return QStringLiteral("Dieses Backup wurde am %1 Uhr angelegt. Das Spiel enthielt damals %2. "
                          "Das Backup umfasst %3 Dateien.")
        .arg(madeAtText(record), held)
        .arg(record.fileCount);
}

} // namespace OriginalGame
