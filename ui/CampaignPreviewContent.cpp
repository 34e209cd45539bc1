#include "ui/CampaignPreviewContent.h"

#include "preview/CampaignPreview.h"

namespace preview = tavrolin::preview;

namespace {

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The picture as an image of its own (the core's pixels are copied).
QImage imageOf(const preview::Picture& picture)
{
    if (picture.rgb.empty())
        return {};
    const QImage view(picture.rgb.data(), picture.width, picture.height, picture.width * 3,
                      QImage::Format_RGB888);
    return view.copy();
}

MissionPreviewContent contentOf(const preview::MissionPreview& mission)
{
    MissionPreviewContent content;
    if (mission.map) {
        content.title = fromUtf8(mission.map->title);
        content.size = QStringLiteral("%1 × %2").arg(mission.map->width).arg(mission.map->height);
        content.landscape = fromUtf8(preview::landscapeName(mission.map->landscape));
        content.author = fromUtf8(mission.map->author);
        content.picture = imageOf(mission.picture);
        content.thumbnail = content.picture.scaled(ThumbnailWidth, ThumbnailHeight,
                                                   Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    content.mapProblem = fromUtf8(mission.mapProblem);
    content.opponents = mission.computerPlayers
                            ? QString::number(*mission.computerPlayers)
                            : QStringLiteral("unbekannt (%1)").arg(fromUtf8(mission.scriptProblem));
    content.letter = fromUtf8(mission.letter);
    content.task = fromUtf8(mission.task);
    content.textProblem = fromUtf8(mission.textProblem);
    return content;
}

} // namespace

CampaignPreviewContent loadCampaignPreview(const std::string& campaignFolder,
                                           const std::atomic<bool>* stop)
{
    CampaignPreviewContent content;
    const preview::CampaignPreview campaign = preview::previewCampaign(campaignFolder, stop);
    if (campaign.stopped)
        return content;
    for (const preview::MissionPreview& mission : campaign.missions)
        content.missions.push_back(contentOf(mission));
    return content;
}
