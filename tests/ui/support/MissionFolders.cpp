/*
 * Lays out game and campaign folders for tests from the member list of MissionFileSet. The two
 * write functions loop over the same member numbers and take their paths from gameFile and
 * campaignFile, so what they write can be found again with those functions.
 */
#include "ui/support/MissionFolders.h"

#include "install/MissionFileSet.h"
#include "ui/support/UiTestEnvironment.h"

#include <QDir>

namespace {

using tavrolin::install::MissionFileSet;

// A relative path written with backslashes, as the file set gives it, in the portable form.
QString portable(const std::string& relativeWithBackslashes)
{
    return QString::fromStdString(relativeWithBackslashes)
        .replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

namespace MissionFolders {

// The tag "A" and the file "x.txt" give "A:x.txt". Only the bare file name goes in, so a member
// has the same bytes in a game folder and in a campaign folder of the same tag.
QByteArray content(const QByteArray& tag, const QString& fileName)
{
    return tag + ':' + fileName.toUtf8();
}

int memberCount()
{
    return MissionFileSet::MemberCount;
}

QString fileName(int member)
{
    return QString::fromStdString(MissionFileSet::all().at(member).fileName());
}

QString gameFile(const QString& gameFolder, int member)
{
    // The two parts are joined as they are, so the separator between them has to come from one of
    // them.
    return gameFolder + portable(MissionFileSet::all().at(member).gameRelativePath());
}

QString campaignFile(const QString& campaignFolder, int member)
{
    return campaignFolder + portable(MissionFileSet::all().at(member).campaignRelativePath());
}

void writeGameFolder(const UiTestEnvironment& env, const QString& relative, const QByteArray& tag)
{
    env.writeFile(relative + QStringLiteral("/S2.exe"), "game");
    for (int member = 0; member < memberCount(); ++member)
        env.writeFile(gameFile(relative, member), content(tag, fileName(member)));
}

void writeCampaignFolder(const UiTestEnvironment& env, const QString& relative,
                         const QByteArray& tag)
{
    for (int member = 0; member < memberCount(); ++member)
        env.writeFile(campaignFile(relative, member), content(tag, fileName(member)));
}

} // namespace MissionFolders
