#pragma once

#include <QByteArray>
#include <QString>

class UiTestEnvironment;

// Game and campaign folders with the 31 mission files, each file's bytes naming the folder's
// tag and the file, so that a test can tell whose copy lies where.
namespace MissionFolders {

// The bytes of one member as writeGameFolder or writeCampaignFolder wrote them for the tag.
QByteArray content(const QByteArray& tag, const QString& fileName);

// A game folder below the temporary folder: "S2.exe" and the 31 files under "Data".
void writeGameFolder(const UiTestEnvironment& env, const QString& relative, const QByteArray& tag);
// A campaign folder below the temporary folder: the 31 files under "Maps", "Missions", "Txt".
void writeCampaignFolder(const UiTestEnvironment& env, const QString& relative,
                         const QByteArray& tag);

// The file of a member, relative to the temporary folder: in a game folder below "Data", in a
// campaign or backup folder directly below it. member is 0 to 30 in the order maps, scripts,
// texts, shared text.
QString gameFile(const QString& gameFolder, int member);
QString campaignFile(const QString& campaignFolder, int member);
QString fileName(int member);
int memberCount();

} // namespace MissionFolders
