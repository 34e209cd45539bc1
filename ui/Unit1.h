#pragma once

#include "catalogue/CatalogueSession.h"
#include "catalogue/CatalogueTree.h"
#include "ui/CatalogueModel.h"
#include "ui/CatalogueTreeView.h"
#include "ui/widgets/BevelPanel.h"
#include "ui/widgets/FlatLineEdit.h"
#include "ui/widgets/FlatToolBar.h"
#include "ui/widgets/ToolBarButton.h"
#include "ui/widgets/ToolBarMenuBar.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ArchiveImport;
class CatalogueAnnouncements;
class DetailsPanel;
class GameFolderStatusLine;
class CampaignPreviewWindow;
class InPlaceEditorGuard;
class InstalledCampaignMarker;
class MissionListToolTips;
class QSessionManager;
class ReadmeWindow;
class SettingsDialog;

// The main window: the catalogue tree, the details panel of the selected campaign, the lower
// tool bar and the top bar with the menus "&Datei", "&Internet" and "&Hilfe". It owns the tree
// and its commands; the details panel owns its fields and is told which entry to show.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The size the window opens with, which is also its smallest: the classic 600 x 409 of the
    // menus, the tree, the details panel and the tool bar, and below them the status line that
    // names the game folder.
    static constexpr int DefaultWidth = 600;
    static constexpr int ClassicHeight = 409;
    static constexpr int StatusLineHeight = 20;
    static constexpr int DefaultHeight = ClassicHeight + StatusLineHeight;

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The catalogue: its tree, its file and the folders of its entries. Every command that
    // changes it goes through the session's operations; the tree control shows its tree.
    tavrolin::CatalogueSession& session() { return *m_session; }
    // What the session announces, as signals: every view of the catalogue follows these.
    CatalogueAnnouncements* announcements() const { return m_announcements; }
    // The session's tree, for reading.
    tavrolin::CatalogueTree& catalogue() { return m_session->tree(); }
    const tavrolin::CatalogueTree& catalogue() const { return m_session->tree(); }
    CatalogueModel* catalogueModel() const { return m_model.get(); }
    InstalledCampaignMarker* installedMarker() const { return m_installedMarker.get(); }
    // The folder of Campaigns.itm and Readme.txt, settled by FormCreate; "Einstellungen..."
    // changes it through the session.
    const std::string& catalogueDirectory() const { return m_session->directory(); }
    // The catalogue directory joined with "Campaigns.itm".
    std::string catalogueFilePath() const;
    // Tells the user what an edit of the catalogue came to: what finishing a waiting rename
    // came to, a refusal, a file loaded anew; and selects its entry where one is given and
    // selectEntry is set. True when the edit was made.
    bool tellEditResult(const tavrolin::EditResult& result, bool selectEntry = false);
    // The renames waiting for Timer1 are saved and their keys moved now, so that a command that
    // changes the catalogue next has no unsaved rename to lose to a reload.
    void finishPendingRenames();
    // Keys of no entry that an edit set aside: the details panel names them once, when it shows
    // the entry that the edit made or changed.
    void noteSetAsideKeys(const tavrolin::EditResult& result);


    // The node selected in the tree, or nullptr.
    tavrolin::CatalogueNode* selectedNode() const;
    // Selects the node, expanding its ancestors and scrolling it into view; nullptr clears.
    void setSelectedNode(tavrolin::CatalogueNode* node);
    void clearSelection();

    // Brings the details panel up to the selected node, as a click on it would but without the
    // question for a campaign without folder, unless the panel shows that node already. Every
    // change of the selection does this right after the handler that made it.
    void followSelection();

    // True once FormActivate has run (it runs once per program run).
    bool firstActivationDone() const { return m_firstActivationDone; }

    // Size, place and maximised state of the window as the user last left it, kept in the
    // settings store. restoreWindowGeometry returns false when nothing usable is stored.
    void saveWindowGeometry();
    bool restoreWindowGeometry();

    // Top bar, acting as the menu bar.
    ToolBarMenuBar* MainMenu1;
    FlatToolBar* ToolBar2;
    QToolButton* ToolButton3;  // "&Datei"
    QToolButton* ToolButton10; // "&Internet"
    QToolButton* ToolButton4;  // "&Hilfe"

    BevelPanel* Panel1;
    QToolButton* SpeedButton1;
    CatalogueTreeView* TreeView1;

    // Lower tool bar, bound to the entries of "&Datei".
    FlatToolBar* ToolBar1;
    ToolBarButton* ToolButton1;
    ToolBarButton* ToolButton2;
    ToolBarButton* ToolButton5;
    ToolBarButton* ToolButton6;
    ToolBarButton* ToolButton7;

    // "Daten zur gewählten Kampagne...": the campaign folder, the install options and the game
    // folder an install uses (object name "GroupBox1").
    DetailsPanel* detailsPanel() const { return m_details; }

    // The status line under the window: the game folder an install would use now.
    GameFolderStatusLine* StatusBar1;

    // Menu "&Datei".
    QMenu* Kampagne1;
    QAction* NeuerHauptknoten1;
    QAction* NeuerUnterknoten1;
    QAction* GewhltenKnotenumbenennen1;
    QAction* GewhltenKnotenlschen2;
    QAction* KampagneausArchiv1; // "Kampagne aus &Archiv hinzufügen..."
    QAction* Kampagnenvorschau1; // "Kampagnen&vorschau...", also in the tree's context menu
    // "Ordner &öffnen": the selected entry's folder in the file manager; also in the tree's
    // context menu, and disabled while the selected entry has no folder.
    QAction* OrdnerOeffnen1;
    QAction* N1;
    QAction* Installieren1;
    // "&Original wiederherstellen": installs the backup of the game's own files; disabled, with
    // its tool tip saying why, while the game holds them or there is no such backup.
    QAction* OriginalWiederherstellen1;
    QAction* N2;
    QAction* S2Verzeichnisfestlegen1;
    // "Einstellungen...": the game, the catalogue folder and the backups folder in one window;
    // QKeySequence::Preferences where the platform has it, else Strg+Komma.
    QAction* Einstellungen1;
    QAction* N8;
    QAction* Beenden1;

    // Context menu of the tree; its shortcuts act while the tree has the focus.
    QMenu* PopupMenu1;
    QAction* GewhltenKnotenbearbeiten1;
    QAction* GewhltenKnotenlschen1;
    // Strg+Umschalt+Pfeil hoch/runter: the selected node changes places with its sibling.
    QAction* EintragNachOben1;
    QAction* EintragNachUnten1;

    // Menu "&Hilfe".
    QMenu* Hilfe1;
    QAction* Readmelesen1;
    QAction* Info1;

    // Menu "&Internet"; the entries with submenus are those submenus' own entries.
    QMenu* Internet1;
    QAction* MorvantaDownload1;
    QAction* S2Page2;
    QAction* S2PageohneZubehr1;
    QAction* TessikSoftware2;
    QAction* NSelwaricDownload1;
    QAction* TessikSoftware3;
    QAction* S2Page1;
    QAction* TessikSoftware1;
    QAction* S2Forum1;
    QAction* eMail1;
    QAction* Programmautor1;
    QAction* AutorenvonSelwaric1;
    QAction* Kampagnenautor1;
    QAction* Kampagnenautor2;
    QAction* Kampagnenautor3;

    // One-shot delay of 2500 ms that finishes an in-place rename; stopped at start.
    QTimer* Timer1;

    // Start-up, activation and closing.
    void FormCreate();
    void FormActivate();
    void FormCloseQuery(bool& canClose);
    void Beenden1Click();
    void Info1Click();

    // Details panel: a click into the tree shows the node there; "Sp&eichern" stores its folder.
    void TreeView1Click();
    void ToolButton9Click();
    void Installieren1Click();

    // Directory chooser.
    void ToolButton8Click();
    void S2Verzeichnisfestlegen1Click();
    // The status line's link "S2-Verzeichnis festlegen...": the registry box is unticked, and the
    // chooser opens on its game folder page where the game most likely is.
    void StatusBar1LinkClick();

    // Catalogue editing.
    void NeuerHauptknoten1Click();
    void NeuerUnterknoten1Click();
    void GewhltenKnotenbearbeiten1Click();
    void GewhltenKnotenlschen1Click();
    // pos in the tree's viewport coordinates.
    void TreeView1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos);
    // An in-place edit was accepted; runs before the node takes newText.
    void TreeView1Edited(tavrolin::CatalogueNode* node, const QString& newText);
    void Timer1Timer();

    // Moving nodes: by the keys among their siblings, or by a drag anywhere in the tree.
    void EintragNachOben1Click();
    void EintragNachUnten1Click();
    // Moves the node with its subtree to row among the children of newParent (nullptr: the top
    // level), row counted without the node. Every node key that the move changes is renamed in
    // one transaction of the store first, and the catalogue is saved. A move that would give
    // two nodes one key is refused with a message; where the keys cannot be renamed, nothing
    // moves. The node stays selected, in view.
    void moveNode(tavrolin::CatalogueNode* node, tavrolin::CatalogueNode* newParent, int row);

    // Which groups are expanded, kept in the settings store beside the window's size and
    // place, each as the texts of its node from the top level down.
    void saveTreeExpansion();
    void restoreTreeExpansion();

    // Campaigns from downloaded archives and dropped folders.
    void KampagneausArchiv1Click();
    ArchiveImport* archiveImport() const { return m_archiveImport; }

    // The campaign preview: a window of its own that follows the tree's selection while it is
    // open, and the map titles as tool tips of the mission list.
    void Kampagnenvorschau1Click();
    // nullptr until the window is first opened.
    CampaignPreviewWindow* previewWindow() const { return m_previewWindow; }
    MissionListToolTips* missionToolTips() const;

    // The original game back: the backup made first while the game held its own files, installed
    // through the install dialog like any entry, with all ten missions.
    void OriginalWiederherstellen1Click();
    // The selected entry's folder, opened in the file manager; a folder that is gone is named in
    // a message instead.
    void OrdnerOeffnen1Click();
    // "Einstellungen...": opens the settings window, nullptr until it was first opened.
    void Einstellungen1Click();
    SettingsDialog* settingsDialog() const { return m_settingsDialog; }

    // Help and links. The readme opens with the desktop's program for text files, or, where the
    // desktop has none, in a window of the program's own.
    void Readmelesen1Click();
    // nullptr until the readme was first shown in it.
    ReadmeWindow* readmeWindow() const { return m_readmeWindow; }
    void S2Page2Click();
    void S2PageohneZubehr1Click();
    void TessikSoftware2Click();
    void TessikSoftware3Click();
    void S2Page1Click();
    void TessikSoftware1Click();
    void S2Forum1Click();
    void Programmautor1Click();
    void Kampagnenautor1Click();
    void Kampagnenautor2Click();
    void Kampagnenautor3Click();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createMenus();
    void createTopBar();
    void createPanel();
    // Places the controls for the window's size: at the default size exactly as they always
    // stood; a larger window gives the tree the extra width and height, and the mission list the
    // extra height, while the details panel keeps to the right edge.
    void layOutControls();
    void connectHandlers();
    // The in-place editing of node texts (catalogue editing).
    void setUpCatalogueEditing();
    // False, after telling the user, when the node cannot take the text: a name the store would
    // read as another key, or the key of another node.
    bool renameKeepsKeysApart(const tavrolin::CatalogueNode& node, const QString& newText);
    // The node's folder when an import unpacked it into "Kampagnen" in the catalogue folder and
    // no other node uses it or a folder inside it; else empty.
    QString unpackedFolderOf(const tavrolin::CatalogueNode& node) const;
    void settleCatalogueDirectory();
    // At the very first start: the working folder, or where it holds no catalogue and the user
    // agrees, the user's data folder (made with the starting catalogue).
    std::string firstCatalogueDirectory();
    // A value below the window's key of the settings store: the window's place, the open groups.
    // Conveniences both: a store that cannot be read gives empty, one that cannot be written
    // keeps the last.
    static std::string readWindowSetting(const char* name);
    static void writeWindowSetting(const char* name, const std::string& value);
    // Moves, kept expansion and the group of the installed campaign opened at start.
    void setUpArranging();
    void moveSelectedBy(int step);
    QStringList expandedPaths() const;
    void expandPaths(const QStringList& paths);
    void expandInstalledGroupsAtStart();
    // The details panel: follows every change of the selected node.
    void setUpDetailsPanel();
    void queuePanelFollow();
    bool panelShowsSelection() const;
    // The refresh of a click into the tree; askForFolder: whether a campaign without folder asks
    // for one with its message.
    void refreshDetailsPanel(bool askForFolder);
    // The commands that act on what the panel shows follow it: "Gewählte Kampagne
    // i&nstallieren..." and "&S2-Verzeichnis festlegen...", with their tool buttons.
    void followPanelCommands();
    void queueFirstActivation();
    void runFirstActivation();
    void sessionEnding(QSessionManager& manager);
    // Shows the selected node in the preview window while it is open.
    void followSelectionInPreview();
    // "&Original wiederherstellen" and "Ordner &öffnen": made, placed, and following the
    // catalogue, the marker and the panel.
    void setUpOriginalAndFolder();
    void followOriginalAndFolder();
    void queueOriginalAndFolderFollow();
    bool m_originalAndFolderFollowQueued = false;

    // Goes after the model, which observes its tree.
    std::unique_ptr<tavrolin::CatalogueSession> m_session;
    CatalogueAnnouncements* m_announcements = nullptr;
    std::unique_ptr<CatalogueModel> m_model;
    // Prepares the tree's in-place editors; a child of the tree.
    InPlaceEditorGuard* m_inPlaceEditors = nullptr;
    DetailsPanel* m_details = nullptr;
    ArchiveImport* m_archiveImport = nullptr;
    CampaignPreviewWindow* m_previewWindow = nullptr;
    ReadmeWindow* m_readmeWindow = nullptr;
    SettingsDialog* m_settingsDialog = nullptr;
    // The node whose data the details panel shows; m_panelShowsNode tells a node since removed
    // apart from no node at all.
    QPersistentModelIndex m_panelNode;
    bool m_panelShowsNode = false;
    bool m_panelFollowQueued = false;
    bool m_firstActivationQueued = false;
    bool m_firstActivationDone = false;
    // The expanded groups before the catalogue was loaded anew, expanded again once it is.
    QStringList m_expandedBeforeReload;
    bool m_reexpandQueued = false;
    // Until the installed campaign is first known after the start, its group opens for it.
    bool m_expandInstalledGroup = false;
    // Marks the campaign the game holds; goes before the model and the catalogue.
    std::unique_ptr<InstalledCampaignMarker> m_installedMarker;
};
