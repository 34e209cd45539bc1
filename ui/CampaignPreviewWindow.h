#pragma once

#include "ui/CampaignPreviewContent.h"

#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QScrollArea;

// "Kampagnenvorschau": the ten missions of one campaign before it is installed. A list of
// "Mission 1" to "Mission 10", each with a small picture of its map and the map's title; the
// chosen mission's map large (scaled by whole factors, so that it stays sharp and keeps its
// shape), its title, size, landscape, author and computer opponents, and its opening letter and
// first task. A missing or damaged file shows as such for its mission alone.
//
// The window reads nothing on the GUI thread: each campaign is read and drawn on a worker, and
// a result that arrives after another campaign (or a hint) was asked for is dropped. It knows
// nothing of the catalogue; the main window tells it what to show.
class CampaignPreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit CampaignPreviewWindow(QWidget* parent = nullptr);
    ~CampaignPreviewWindow() override;

    // Shows the campaign of that name from its folder, once a worker has read it.
    void showCampaign(const QString& name, const std::string& folder);
    // Shows a hint instead of a campaign, such as "Kein Knoten ausgewählt".
    void showHint(const QString& text);

    // What was asked for last: the campaign's name and folder (empty for a hint).
    const QString& campaignName() const { return m_name; }
    const std::string& campaignFolder() const { return m_folder; }
    // True from showCampaign until its content is shown.
    bool isLoading() const { return m_loading; }

    // Test seam: stands in for loadCampaignPreview on the worker; an empty function restores it.
    using Loader = std::function<CampaignPreviewContent(const std::string& folder,
                                                        const std::atomic<bool>* stop)>;
    static void setLoader(Loader loader);

    QLabel* Heading;          // the campaign's name, or the hint
    QListWidget* MissionList; // "Mission 1" to "Mission 10"
    QScrollArea* PictureArea;
    QLabel* Picture; // the chosen mission's map, or why there is none
    QLabel* TitleValue;
    QLabel* SizeValue;
    QLabel* LandscapeValue;
    QLabel* AuthorValue;
    QLabel* OpponentsValue;
    QPlainTextEdit* Letter; // slot 0 of the mission's text table
    QPlainTextEdit* Task;   // slot 1

signals:
    // The content of the campaign asked for last is shown.
    void contentShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startLoading();
    void contentArrived(quint64 request, const CampaignPreviewContent& content);
    void clearContent(const QString& pictureText);
    void showMission(int row);
    void scalePicture();

    QString m_name;
    std::string m_folder;
    bool m_loading = false;
    // Counts the requests; a result carries the number of its own.
    quint64 m_request = 0;
    std::shared_ptr<std::atomic<bool>> m_stop;
    CampaignPreviewContent m_content;
};
