#pragma once

#include "catalogue/NodePlace.h"
#include "install/MissionFileSet.h"

#include <QGroupBox>
#include <QString>
#include <string>

class FlatLineEdit;
class MissionListToolTips;
class FlatToolBar;
class QCheckBox;
class QLabel;
class QListWidget;
class ToolBarButton;

namespace tavrolin {
class CatalogueNode;
class CatalogueSession;
struct EditResult;
} // namespace tavrolin

// "Daten zur gewählten Kampagne...": the folder of the campaign the window shows, its install
// options and the game folder an install uses. It owns these controls and what they hold; the
// window tells it which entry to show, and everything else asks it (the install dialog, the
// status line, the marker) and follows its announcements.
class DetailsPanel : public QGroupBox {
    Q_OBJECT
public:
    DetailsPanel(tavrolin::CatalogueSession& session, QWidget* parent);
    ~DetailsPanel() override;

    // Shows the entry (nullptr: none): a campaign with its stored folder and the install options
    // as the user left them; a group, or a campaign without a folder (its field stays open for
    // one), with the options disabled and the mission choice reset. With askForFolder, a
    // campaign without a folder asks for one with its message, as a click into the tree does.
    void showEntry(const tavrolin::CatalogueNode* node, bool askForFolder);
    // The place of the entry shown; no steps and showsEntry() false for none.
    const tavrolin::NodePlace& shownEntry() const { return m_shown; }
    bool showsEntry() const { return m_showsEntry; }

    // What an install takes: the campaign folder as the field holds it, the marked missions,
    // and whether an entry whose folder is stored is shown.
    std::string campaignFolder() const;
    tavrolin::install::MissionSelection missions() const;
    bool installable() const;
    // The game folder that an install would use now: the game's own registry entry while the
    // registry box is ticked, else "&Andere:". Empty when none is given. Throws tavrolin::Error
    // when the registry value is not text or cannot be read.
    std::string gameFolderForInstall() const;
    bool usesRegistryGameFolder() const;
    QString otherGameFolder() const;
    // Whether "&S2-Verzeichnis festlegen..." can choose the other game folder now.
    bool gameFolderChoosable() const;

    // The directory chooser's answers.
    void setCampaignFolderText(const QString& folder);
    void setOtherGameFolder(const QString& folder);
    // The status line's fix: the registry box goes off, so that the folder chosen next is the
    // one the install uses; while no campaign is shown the choice stays disabled, as it does.
    void useOtherGameFolder();
    // The registry box goes on: the game's own registry entry is the game folder again.
    void useRegistryGameFolder();

    // At start: all ten missions marked.
    void markAllMissions();
    // "Komplette Ka&mpagne installieren" ticked, and with it all ten missions, as a restore of
    // the game's own files needs them.
    void chooseWholeCampaign();
    // At the first activation: the game folder choice as the user left it, from the settings
    // store ("S2-Path" and the registry box beside it).
    void loadGameFolderChoice();

    // "Sp&eichern": stores the field as the shown entry's folder.
    void storeCampaignFolder();
    // Notes the keys that an edit set aside; the panel names them once, when it shows the entry.
    void noteSetAsideKeys(const tavrolin::EditResult& result);

    // The map titles of the shown campaign, as the mission list's tool tips.
    MissionListToolTips* missionToolTips() const { return m_missionToolTips; }

    // Reads the layout for the panel's height: the mission list and the game folder take what
    // the panel has beyond its smallest height.
    static constexpr int DefaultHeight = 343;

signals:
    // A folder was stored for the entry at place.
    void campaignFolderStored(const tavrolin::NodePlace& place);
    // The registry box or the other game folder changed, whatever changed it.
    void gameFolderChoiceChanged();
    // installable() or gameFolderChoosable() may have changed: the window's commands follow.
    void commandsChanged();
    // The panel shows another entry, or the same one afresh.
    void entryShown();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void createControls();
    void connectControls();
    void layOut();
    // Disables the options and brings the mission choice back to its default; see showEntry.
    void reset(bool keepFolderField);
    void enableInstallOptions();
    void showKeyClash(const tavrolin::CatalogueNode* node);
    // For a backup entry with a record: when it was made, what the game held then, its files.
    void showBackupRecord(const tavrolin::CatalogueNode* node);
    void showSetAsideNotice(const tavrolin::CatalogueNode* node);
    void campaignFolderEdited();
    void registryBoxToggled();
    void wholeCampaignToggled();
    void otherGameFolderEdited();
    // Keeps the registry box's state beside "S2-Path", so that the next start finds it so.
    void storeRegistryBoxState() const;

    // The controls, with their names as object names, by which tests find them; the rest of the
    // program goes through the functions above.
    QGroupBox* GroupBox2;        // "Die Kampagne befindet sich in..."
    FlatLineEdit* Kam_Verz;      // the campaign's folder
    // Above Kam_Verz, shown only for an entry that shares its key with another entry (naming
    // it), or once for an entry whose key an edit had to set aside.
    QLabel* KeyClashNotice;
    // In the same place, for a backup entry, unless a key clash is shown: when it was made, what
    // the game held then and the number of its files.
    QLabel* BackupNotice;
    FlatToolBar* ToolBar3;
    ToolBarButton* ToolButton9;  // "Sp&eichern"
    ToolBarButton* ToolButton8;  // "&Verzeichnis wählen..."
    QGroupBox* GroupBox3;        // "Erweiterte Einstellungen..."
    QCheckBox* CheckBox2;        // "Komplette Ka&mpagne installieren"
    QGroupBox* GroupBox4;        // "Ausgewählte Missionen"
    QListWidget* CheckListBox1;  // "Mission 1" ... "Mission 10"
    QCheckBox* CheckBox1;        // "Verwendet S2-Verzeichnisangabe aus der &Registry"
    QLabel* Label1;              // "&Andere:"
    FlatLineEdit* Edit2;         // the other game folder

private:
    tavrolin::CatalogueSession& m_session;
    MissionListToolTips* m_missionToolTips = nullptr;
    tavrolin::NodePlace m_shown;
    bool m_showsEntry = false;
    // Whether the shown entry has its folder stored: it can be installed.
    bool m_installable = false;
    // What the panel tells once about keys set aside for an entry, and for which entry.
    QString m_setAsideNotice;
    tavrolin::NodePlace m_setAsideEntry;
    // While the settings store is read at start, the box's change is no user's choice to keep.
    bool m_loadingChoice = false;
};
