#include "ui/CampaignPreviewContent.h"

#include "preview/CampaignPreview.h"

#include <QRegularExpression>

namespace preview = tavrolin::preview;

namespace {

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A text field lays out a paragraph as a whole, in time that grows faster than its length: a
// paragraph of 16,000 characters without a blank took a quarter of a second. No letter of the
// game comes near this length.
constexpr qsizetype MaxParagraphChars = 1000;

// A letter or task ready to show. The game marks paragraphs with three line breaks and more;
// one blank line reads better. A paragraph longer than MaxParagraphChars goes on in a new line
// after its last blank within the limit, or at the limit when it has none there.
QString shownText(const QString& text)
{
    static const QRegularExpression manyBreaks(QStringLiteral("\n{3,}"));
    const QString paragraphs = QString(text).replace(manyBreaks, QStringLiteral("\n\n")).trimmed();
    QString shown;
    shown.reserve(paragraphs.size() + paragraphs.size() / MaxParagraphChars);
    qsizetype paragraphStart = 0;
    for (qsizetype at = 0; at < paragraphs.size(); ++at) {
        const QChar character = paragraphs.at(at);
        if (character == QLatin1Char('\n')) {
            shown += character;
            paragraphStart = shown.size();
            continue;
        }
        if (shown.size() - paragraphStart >= MaxParagraphChars) {
            // A blank in the second half of the line, looked for from its end.
            qsizetype blank = shown.size() - 1;
            while (blank > paragraphStart + MaxParagraphChars / 2 &&
                   shown.at(blank) != QLatin1Char(' '))
                --blank;
            if (shown.at(blank) == QLatin1Char(' ')) {
                shown[blank] = QLatin1Char('\n');
                paragraphStart = blank + 1;
            } else {
                shown += QLatin1Char('\n');
                paragraphStart = shown.size();
            }
        }
        shown += character;
    }
    return shown;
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
    content.letter = shownText(fromUtf8(mission.letter));
    content.task = shownText(fromUtf8(mission.task));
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
