#pragma once

#include "catalogue/CatalogueObserver.h"
#include "fingerprint/GameMatch.h"
#include "fingerprint/NodeFolders.h"
#include "ui/CatalogueModel.h"

#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TForm1;

// Shows in the catalogue which campaign the game holds: the node whose folder equals the game's
// 31 mission files in bold with a small mark and the tool tip "Im Spiel installiert"; a node
// that shares the shared text and some missions with a tool tip naming them. The tool tip is
// also the item's accessible description. No answer (game folder unknown or unreadable) marks
// nothing and says nothing.
//
// The answer is worked out again whenever the catalogue session announces a change (loaded,
// edited, a folder stored), when the details panel's game folder choice changes, when the status
// line finds another game folder (the game's registry entry changed), and when the game's mission
// files change on disk. Hashing runs on a worker thread through the fingerprint cache; a result is matched
// against the tree as it is when the result arrives. The main window owns the marker; it must go
// before the window's model and catalogue.
class InstalledCampaignMarker : public QObject,
                                public CatalogueNodeDecoration,
                                private tavrolin::CatalogueObserver {
    Q_OBJECT
public:
    explicit InstalledCampaignMarker(TForm1& form);
    ~InstalledCampaignMarker() override;

    // Works the answer out again on the next turn of the event loop; requests coalesce.
    void refresh();
    // True while no scan runs and none is due.
    bool isSettled() const;

    QVariant nodeData(const tavrolin::CatalogueNode& node, int role) const override;
    // The nodes marked as holding all of the game's mission files now, in tree order.
    std::vector<const tavrolin::CatalogueNode*> installedNodes() const;
    // Whether the marks are an answer for the game folder an install would use now: false while
    // that folder is unknown or unreadable, and before its first scan has ended.
    bool answersCurrentGame() const;

signals:
    // A scan's answer is shown.
    void updated();

private:
    void startScan();
    void scanFinished();
    // Marks the nodes of the current tree from the last answer; asks for a new scan when the
    // game folder changed or a node has a folder the answer does not know.
    void showMarks();
    std::string currentGameFolder() const;
    std::vector<tavrolin::fingerprint::NodeFolder> currentNodeFolders() const;
    void watchGameFolder(const std::string& gameFolder);

    void nodeAboutToBeAdded(tavrolin::CatalogueNode* parent, int row) override;
    void nodeAdded(tavrolin::CatalogueNode* node) override;
    void nodeAboutToBeRemoved(tavrolin::CatalogueNode* node) override;
    void nodeRemoved(tavrolin::CatalogueNode* parent, int row) override;
    void textChanged(tavrolin::CatalogueNode* node) override;
    void nodeMoved(tavrolin::CatalogueNode* node) override;
    void aboutToBeCleared() override;
    void cleared() override;

    TForm1& m_form;
    // Starts a scan once the current handler is done.
    QTimer m_refreshDelay;
    // Follows a change of the tree once the handler that made it (and moved its keys) is done.
    QTimer m_treeChangeDelay;
    // Gathers the file events of one copy into one scan.
    QTimer m_diskChangeDelay;
    QFileSystemWatcher m_diskWatcher;
    QFutureWatcher<tavrolin::fingerprint::GameScanResult> m_scan;
    std::shared_ptr<std::atomic<bool>> m_stopScan;
    bool m_scanAgain = false;
    // From the start of a scan until its answer is handled.
    bool m_scanning = false;

    // The request of the running scan, and the last answer: folder text to match.
    tavrolin::fingerprint::GameScanRequest m_request;
    bool m_answered = false;
    std::string m_answeredGameFolder;
    std::map<std::string, tavrolin::fingerprint::GameMatch> m_matchByFolder;
    // What each marked node shows.
    QHash<const tavrolin::CatalogueNode*, tavrolin::fingerprint::GameMatch> m_marks;
};
