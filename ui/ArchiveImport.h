#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class TForm1;
namespace tavrolin {
class CatalogueNode;
}

// Adds campaigns to the catalogue straight from their downloads: archives picked through the
// "&Datei" menu, and archives or campaign folders dropped onto the tree. An archive is unpacked
// off the GUI thread into the catalogue folder's "Kampagnen"; a dropped folder stays where it is.
// Each new node goes last into the top-level group of the target node; without a target node,
// into the first top-level group other than "Backups", or to the top level when there is none.
class ArchiveImport : public QObject {
    Q_OBJECT
public:
    // Takes drops on the main window's tree.
    explicit ArchiveImport(TForm1& form);

    // Opens the file dialog in the download folder and adds the chosen archive's campaign into
    // the selected node's group.
    void chooseAndAdd();
    // Adds each archive or folder in turn; target's top-level group receives them, or with an
    // invalid index the default group.
    void addPaths(const QStringList& paths, const QPersistentModelIndex& target);

    // Whether an archive is being unpacked.
    bool isBusy() const { return m_busy; }

    // The file dialog's filter: a German name listing the formats, then all files.
    static QString fileFilter();

    // Test seam: stands in for the file dialog and returns the chosen file, empty for none.
    using FileChooser = std::function<QString(QWidget* parent, const QString& caption,
                                              const QString& folder, const QString& filter)>;
    static void setFileChooser(FileChooser chooser);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addArchive(const QString& file, const QPersistentModelIndex& group);
    void addFolder(const QString& folder, const QPersistentModelIndex& group);
    // Asks whether a campaign whose files equal those of folder, which a node of the catalogue
    // has, is to be added once more, naming that node; true for yes.
    bool confirmSecondCopy(const QString& archiveFile, const std::string& folder);
    // Adds the node for a campaign folder, stores its folder, saves and selects it, and warns
    // about missing files.
    void addCampaignNode(const QPersistentModelIndex& group, const std::string& name,
                         const std::string& folder, bool removeFolderOnFailure);
    QPersistentModelIndex topLevelGroupOf(const QModelIndex& index) const;
    // The first top-level node that is neither "Backups" nor a campaign of its own (a node
    // without children whose folder is stored); the invalid index, for the top level, when
    // there is none.
    QPersistentModelIndex defaultGroup() const;
    // A leaf with a folder stored: a campaign, no group to import into.
    bool isCampaign(const tavrolin::CatalogueNode& node) const;

    TForm1& m_form;
    bool m_busy = false;
};
