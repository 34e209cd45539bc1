// Adding campaigns from downloads: through the "&Datei" menu with the file dialog stood in for,
// and by dropping archives and folders onto the tree.
#include "archive/ArchiveWriter.h"
#include "catalogue/CatalogueNode.h"
#include "catalogue/CatalogueTree.h"
#include "store/SettingsKeys.h"
#include "ui/ArchiveImport.h"
#include "ui/Forms.h"
#include "ui/MessageDialog.h"
#include "ui/MessageDialogWindow.h"
#include "ui/Unit1.h"
#include "ui/support/DetailsPanelControls.h"
#include "ui/support/CatalogueOutline.h"
#include "ui/support/MissionFolders.h"
#include "ui/support/UiTestEnvironment.h"
#include "ui/support/UiTestMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

using tavrolin::CatalogueNode;
using tavrolin::testing::campaignItems;
namespace settings = tavrolin::settings;

namespace {

// Tabs give the depth: "Gruppe" holds "A", which holds "A1", and "Einzeln" is an empty second
// top-level node. That makes four nodes, so an outline of size 4 in the tests below means that
// nothing was added.
const QByteArray SampleCatalogue = "Gruppe\r\n"
                                   "\tA\r\n"
                                   "\t\tA1\r\n"
                                   "Einzeln\r\n";

using CatalogueOutline::node;
// One entry per node from top to bottom, with one ">" for each level below the top, so "A1" reads
// ">>A1".
QStringList outline() { return CatalogueOutline::lines(); }

// The folder stored for a node. A node key is the name followed by the level and the position
// among its siblings, both counted from 0: the second child of a top-level group, "Inselwelt", has
// the key "Inselwelt11".
std::string storedPath(const std::string& nodeKey)
{
    return UiTestEnvironment::readSetting(std::string(settings::NodeKeysRoot) + "\\" + nodeKey,
                                          settings::NodePathValue);
}

// Drops local files onto the tree's viewport at pos.
void drop(const QStringList& paths, const QPoint& pos)
{
    // The events carry only a pointer to this object. sendEvent() returns after delivery, so a
    // local lives long enough.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    // The drop is preceded by a drag enter, as in a real drag, and the tree must accept both. Both
    // go to the viewport because a scroll area receives its drag events there, and pos is in
    // viewport coordinates.
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1->TreeView1->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropEvent(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1->TreeView1->viewport(), &dropEvent);
    QVERIFY(dropEvent.isAccepted());
}

} // namespace

class ArchiveImportTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuEntry_standsAfterDeleteAndOpensTheDownloadFolder();
    void menuEntry_addsIntoTheSelectedNodesTopLevelGroupAndShowsIt();
    void menuEntry_withoutSelection_addsIntoTheFirstGroupAndWarnsOfMissingFiles();
    // Qt Test runs a slot ending in _data first and then calls the slot of the same name once per
    // row, with init() and cleanup() around each row.
    void withoutTarget_theFirstGroupButBackupsTakesIt_data();
    void withoutTarget_theFirstGroupButBackupsTakesIt();
    void sameCampaignAgain_asksFirstNamingTheEntry_data();
    void sameCampaignAgain_asksFirstNamingTheEntry();
    void refusedArchive_showsItsReasonAndChangesNothing();
    void drop_ofAnArchiveOntoANode_addsIntoItsTopLevelGroup();
    void drop_ofFoldersBesideTheNodes_addsThemIntoTheFirstGroupWithoutCopying();
    void nameWhoseKeyAnotherNodeHas_getsTheNextFreeNumber_data();
    void nameWhoseKeyAnotherNodeHas_getsTheNextFreeNumber();
    void qtDialogs_speakGerman();
    void progressWindow_neverComesUpOverTheMessageThatFollows_data();
    void progressWindow_neverComesUpOverTheMessageThatFollows();
    void cancel_whileLinksAreCopied_stopsAndAddsNoNode();
    void quitting_whileLinksAreCopied_endsTheUnpackingAtOnce();

private:
    QString writeArchive(const QString& name, const std::vector<tavrolin::testing::ArchiveItem>& items);
    // Chooses a link bomb in the menu and calls act once everything of the archive itself is
    // written, while the copies for its links are made. Returns after the unpacking has ended.
    void addLinkBomb(const std::function<void(QProgressDialog&)>& act);

    // Created in init() and handed to tearDown() in cleanup(), so no state passes from one test to
    // the next.
    std::unique_ptr<UiTestEnvironment> m_env;
    // The folder and filter that the program last passed to the chooser, kept for the tests to
    // compare.
    QString m_chooserFolder;
    QString m_chooserFilter;
    QString m_chosenFile;
};

void ArchiveImportTest::init()
{
    m_env = std::make_unique<UiTestEnvironment>();
    // The catalogue file has to be there before the application starts. A test that needs another
    // catalogue must stop the application, replace the file and start again.
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), SampleCatalogue);
    QVERIFY(m_env->startApplication());
    // visualRect() gives an empty rectangle for a node under a collapsed parent, so the drop tests
    // need "A1" unfolded to aim at it.
    Form1->TreeView1->expandAll();
    // The lambda reads m_chosenFile at the time of the call, so a test may set it at any point
    // before the trigger and change it between two imports.
    ArchiveImport::setFileChooser([this](QWidget*, const QString&, const QString& folder,
                                         const QString& filter) {
        m_chooserFolder = folder;
        m_chooserFilter = filter;
        return m_chosenFile;
    });
}

void ArchiveImportTest::cleanup()
{
    // The chooser captures this test object, so it is taken out before the environment goes.
    ArchiveImport::setFileChooser({});
    // Problems reported by the teardown fail the test even when its own checks passed.
    const QString problems = UiTestEnvironment::tearDown(m_env);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// Writes a zip below "Downloads/" of the test's environment, apart from "start/Kampagnen" where
// the program unpacks, and returns its full path for m_chosenFile or drop().
QString ArchiveImportTest::writeArchive(const QString& name,
                                        const std::vector<tavrolin::testing::ArchiveItem>& items)
{
    const QString file = m_env->path(QStringLiteral("Downloads/") + name);
    // Does nothing when the folder exists already, so a test can write several archives.
    QDir().mkpath(QFileInfo(file).path());
    tavrolin::testing::writeArchive(file.toStdString(), {"zip", "", "", ""}, items);
    return file;
}

void ArchiveImportTest::menuEntry_standsAfterDeleteAndOpensTheDownloadFolder()
{
    const QList<QAction*> entries = Form1->Kampagne1->actions();
    const qsizetype deleteAt = entries.indexOf(Form1->GewhltenKnotenlschen2);
    // value() gives null past the end of the list, so a delete entry standing last fails the
    // comparison instead of reading out of range.
    QCOMPARE(entries.value(deleteAt + 1), Form1->KampagneausArchiv1);
    QCOMPARE(Form1->KampagneausArchiv1->text(), QStringLiteral("Kampagne aus &Archiv hinzufügen..."));
    // Its letter is no other entry's.
    for (QAction* entry : entries) {
        // Menu letters work regardless of case, so "&a" would clash just as "&A" does.
        if (entry != Form1->KampagneausArchiv1)
            QVERIFY2(!entry->text().contains(QStringLiteral("&A"), Qt::CaseInsensitive),
                     qPrintable(entry->text()));
    }

    m_chosenFile.clear(); // the user cancels the dialog
    Form1->KampagneausArchiv1->trigger();
    QCOMPARE(m_chooserFolder, QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    QVERIFY(m_chooserFilter.startsWith(QStringLiteral("Kampagnen-Archive (")));
    for (const char* pattern : {"*.zip", "*.7z", "*.rar", "*.tar.gz", "*.lha", "*.cab", "*.exe"})
        QVERIFY2(m_chooserFilter.contains(QLatin1String(pattern)), pattern);
    // A cancelled dialog leaves the four sample nodes as they were.
    QCOMPARE(outline().size(), 4);
}

void ArchiveImportTest::menuEntry_addsIntoTheSelectedNodesTopLevelGroupAndShowsIt()
{
    m_chosenFile = writeArchive(QStringLiteral("inselwelt.zip"), campaignItems("Inselwelt/"));
    // "A1" lies two levels down. The campaign must still go to the end of "Gruppe", beside "A",
    // and not under "A" or "A1".
    Form1->setSelectedNode(node(QStringLiteral(">>A1")));
    Form1->KampagneausArchiv1->trigger();

    QCOMPARE(outline(), (QStringList{"Gruppe", ">A", ">>A1", ">Inselwelt", "Einzeln"}));
    const QString folder = m_env->path(QStringLiteral("start/Kampagnen/Inselwelt"));
    QVERIFY(QFileInfo(folder + QStringLiteral("/Maps/Miss200.wld")).isFile());
    // Level 1, position 1 after "A": hence the digits 11.
    QCOMPARE(QString::fromStdString(storedPath("Inselwelt11")), folder);
    // One tab stands for level 1. The catalogue file holds the new node right after the import,
    // without the program being closed.
    QVERIFY(m_env->readFile(QStringLiteral("start/Campaigns.itm")).contains("\tInselwelt\r\n"));
    // Selected and shown as after a click: ready to install.
    QCOMPARE(Form1->selectedNode(), node(QStringLiteral(">Inselwelt")));
    QCOMPARE(panel::Kam_Verz()->text(), folder);
    QVERIFY(Form1->Installieren1->isEnabled());
    QVERIFY(MessageDialog::history().isEmpty());
}

void ArchiveImportTest::menuEntry_withoutSelection_addsIntoTheFirstGroupAndWarnsOfMissingFiles()
{
    std::vector<tavrolin::testing::ArchiveItem> items;
    // The empty prefix puts the files at the archive's root, where no folder names the campaign.
    // The node is then named after the archive: "Halb fertig.zip" gives "Halb fertig".
    for (const auto& item : campaignItems("")) {
        if (item.path != "Maps/Miss203.wld" && item.path != "Txt/Ongame.ger")
            items.push_back(item);
    }
    m_chosenFile = writeArchive(QStringLiteral("Halb fertig.zip"), items);
    Form1->clearSelection();
    // The warning comes up inside trigger(), which returns only once it is answered, so the answer
    // is queued first.
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    Form1->KampagneausArchiv1->trigger();

    QCOMPARE(outline(), (QStringList{"Gruppe", ">A", ">>A1", ">Halb fertig", "Einzeln"}));
    QCOMPARE(MessageDialog::history().size(), 1);
    const MessageDialog::Record warning = MessageDialog::history().first();
    QCOMPARE(warning.kind, MessageDialog::Kind::Warning);
    // Missions count from 1 and the map files from 200, so the missing Miss203.wld is mission 4.
    // Mission 5 has its map and must not be named.
    QVERIFY2(warning.text.contains(QStringLiteral("Mission 4")), qPrintable(warning.text));
    QVERIFY2(!warning.text.contains(QStringLiteral("Mission 5")), qPrintable(warning.text));
    QVERIFY(warning.text.contains(QStringLiteral("Ongame.ger")));
    QCOMPARE(QString::fromStdString(storedPath("Halb fertig11")),
             m_env->path(QStringLiteral("start/Kampagnen/Halb fertig")));
}

void ArchiveImportTest::refusedArchive_showsItsReasonAndChangesNothing()
{
    auto items = campaignItems("Camp/");
    // "Camp/.." leads back to the root of the archive and the second ".." one folder above it,
    // outside the unpacking folder. One such entry refuses the whole archive, although the rest is
    // a complete campaign.
    items.push_back(tavrolin::testing::fileItem("Camp/../../boese.txt", "x"));
    m_chosenFile = writeArchive(QStringLiteral("boese.zip"), items);
    const QByteArray before = m_env->readFile(QStringLiteral("start/Campaigns.itm"));
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    Form1->KampagneausArchiv1->trigger();

    QCOMPARE(MessageDialog::history().size(), 1);
    QCOMPARE(MessageDialog::history().first().kind, MessageDialog::Kind::Error);
    QVERIFY(MessageDialog::history().first().text.contains(QStringLiteral("\"..\"")));
    QCOMPARE(outline().size(), 4);
    QCOMPARE(m_env->readFile(QStringLiteral("start/Campaigns.itm")), before);
    // Not even an empty campaign folder stays behind after a refusal.
    QVERIFY(!QFileInfo::exists(m_env->path(QStringLiteral("start/Kampagnen"))));
}

void ArchiveImportTest::drop_ofAnArchiveOntoANode_addsIntoItsTopLevelGroup()
{
    const QString file = writeArchive(QStringLiteral("wueste.zip"), campaignItems("Wüste/"));
    // visualRect() answers in viewport coordinates, the same that drop() expects.
    const QRect target = Form1->TreeView1->visualRect(
        Form1->catalogueModel()->indexOf(node(QStringLiteral(">>A1"))));
    drop({file}, target.center());
    // The adding may still be going on when drop() returns, so the outline is polled while events
    // run. The menu tests compare at once, as trigger() returns after the import.
    QTRY_COMPARE(outline(), (QStringList{"Gruppe", ">A", ">>A1", ">Wüste", "Einzeln"}));
    QCOMPARE(Form1->selectedNode(), node(QStringLiteral(">Wüste")));
    QVERIFY(QFileInfo(m_env->path(QStringLiteral("start/Kampagnen/Wüste/Maps"))).isDir());
}

void ArchiveImportTest::drop_ofFoldersBesideTheNodes_addsThemIntoTheFirstGroupWithoutCopying()
{
    MissionFolders::writeCampaignFolder(*m_env, QStringLiteral("Spiele/Eigene"), "eigene");
    QDir().mkpath(m_env->path(QStringLiteral("Spiele/Leer")));
    // Five pixels above the lower edge, below the last node. The next check makes sure that no
    // node is there, as otherwise this would test a drop onto a node.
    const QPoint below(5, Form1->TreeView1->viewport()->height() - 5);
    QVERIFY(!Form1->TreeView1->indexAt(below).isValid());
    MessageDialog::setNextAnswer(MessageDialog::ResultOk); // the empty folder is no campaign
    // One good and one empty folder in a single drop: the first is added although the second is
    // turned down.
    drop({m_env->path(QStringLiteral("Spiele/Eigene")), m_env->path(QStringLiteral("Spiele/Leer"))},
         below);

    QTRY_COMPARE(outline(), (QStringList{"Gruppe", ">A", ">>A1", ">Eigene", "Einzeln"}));
    QTRY_COMPARE(MessageDialog::history().size(), 1);
    QCOMPARE(MessageDialog::history().first().text,
             QStringLiteral("Kampagne nicht gefunden! Bitte das Verzeichnis überprüfen!"));
    // Compared again once the message has been there: the empty folder added no node of its own.
    QCOMPARE(outline().size(), 5);
    // A dropped folder is used where it lies, so the stored path is the original one and
    // "start/Kampagnen" is never created.
    QCOMPARE(QString::fromStdString(storedPath("Eigene11")), m_env->path(QStringLiteral("Spiele/Eigene")));
    QVERIFY(!QFileInfo::exists(m_env->path(QStringLiteral("start/Kampagnen"))));
}

void ArchiveImportTest::nameWhoseKeyAnotherNodeHas_getsTheNextFreeNumber_data()
{
    QTest::addColumn<bool>("dropFolder");
    QTest::addColumn<QString>("added");
    // The lower-case "a" clashes with the existing "A" too, so names differing only in case count
    // as the same key. The new name keeps the case of its source.
    QTest::newRow("archive through the menu") << false << "a (2)";
    QTest::newRow("folder dropped onto the group") << true << "A (2)";
}

// "A" or "a" as the first child of "Einzeln" would be "A10", the key of the "A" in "Gruppe": the
// new node takes the next free name, and the old node keeps its folder.
void ArchiveImportTest::nameWhoseKeyAnotherNodeHas_getsTheNextFreeNumber()
{
    QFETCH(bool, dropFolder);
    QFETCH(QString, added);
    // Gives the old "A" a folder of its own, so that a new node writing to the same key would show
    // as a changed path.
    UiTestEnvironment::writeSetting(std::string(settings::NodeKeysRoot) + "\\A10",
                                    settings::NodePathValue, "/kampagnen/a");
    QString folder;
    if (dropFolder) {
        MissionFolders::writeCampaignFolder(*m_env, QStringLiteral("Spiele/A"), "a");
        folder = m_env->path(QStringLiteral("Spiele/A"));
        const QRect target = Form1->TreeView1->visualRect(
            Form1->catalogueModel()->indexOf(node(QStringLiteral("Einzeln"))));
        drop({folder}, target.center());
    } else {
        m_chosenFile = writeArchive(QStringLiteral("a.zip"), campaignItems("a/"));
        // Only the node gets the number: the unpacked folder is still called "a", while the node
        // is "a (2)".
        folder = m_env->path(QStringLiteral("start/Kampagnen/a"));
        Form1->setSelectedNode(node(QStringLiteral("Einzeln")));
        Form1->KampagneausArchiv1->trigger();
    }

    QTRY_COMPARE(outline(), (QStringList{"Gruppe", ">A", ">>A1", "Einzeln", ">" + added}));
    // The first child of a top-level node ends in 10, so the key is "a (2)10" or "A (2)10".
    QCOMPARE(QString::fromStdString(storedPath(added.toStdString() + "10")), folder);
    QCOMPARE(storedPath("A10"), std::string("/kampagnen/a"));
    QCOMPARE(Form1->selectedNode(), node(">" + added));
    QVERIFY(MessageDialog::history().isEmpty());
}

// Each row gives a catalogue, the keys of the nodes that have a folder, and the outline expected
// after the import.
void ArchiveImportTest::withoutTarget_theFirstGroupButBackupsTakesIt_data()
{
    QTest::addColumn<QByteArray>("catalogue");
    QTest::addColumn<QStringList>("campaigns"); // top-level nodes whose folder is stored
    QTest::addColumn<QStringList>("outlineAfter");
    QTest::newRow("Backups first: the group after it")
        << QByteArray("Backups\r\n\tBackup0\r\nAlternative Kampagnen\r\nZweite\r\n")
        << QStringList{}
        << QStringList{"Backups", ">Backup0", "Alternative Kampagnen", ">Inselwelt", "Zweite"};
    // The stored folder under "Einzeln00", level 0 and position 0, is what makes "Einzeln" a
    // campaign and not a group, though it has no children. The import goes on to "Gruppe".
    QTest::newRow("a campaign of its own at the top level is passed over")
        << QByteArray("Einzeln\r\nGruppe\r\n\tA\r\n") << QStringList{"Einzeln00"}
        << QStringList{"Einzeln", "Gruppe", ">A", ">Inselwelt"};
    QTest::newRow("only Backups: the top level")
        << QByteArray("Backups\r\n") << QStringList{}
        << QStringList{"Backups", "Inselwelt"};
    QTest::newRow("an empty catalogue: the top level")
        << QByteArray() << QStringList{} << QStringList{"Inselwelt"};
}

// An archive added with nothing selected goes into the first top-level group that is not
// "Backups", or to the top level when there is none.
void ArchiveImportTest::withoutTarget_theFirstGroupButBackupsTakesIt()
{
    QFETCH(QByteArray, catalogue);
    QFETCH(QStringList, campaigns);
    QFETCH(QStringList, outlineAfter);
    // init() has started the application with the sample catalogue already. Both the catalogue and
    // the stored folders are replaced while it is stopped, so that the next start finds them
    // together.
    m_env->stopApplication();
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), catalogue);
    for (const QString& key : campaigns)
        UiTestEnvironment::writeSetting(std::string(settings::NodeKeysRoot) + "\\" +
                                            key.toStdString(),
                                        settings::NodePathValue, "/kampagnen/einzeln");
    QVERIFY(m_env->startApplication());
    m_chosenFile = writeArchive(QStringLiteral("inselwelt.zip"), campaignItems("Inselwelt/"));
    Form1->clearSelection();

    Form1->KampagneausArchiv1->trigger();

    QCOMPARE(outline(), outlineAfter);
    // The expression has to match a whole entry, and ">?" covers both places the node can be in:
    // ">Inselwelt" within a group and "Inselwelt" at the top level. In the first row this finds
    // index 3.
    QCOMPARE(Form1->selectedNode(), node(outlineAfter[outlineAfter.indexOf(QRegularExpression(
                                             QStringLiteral(">?Inselwelt")))]));
    QVERIFY(MessageDialog::history().isEmpty());
}

void ArchiveImportTest::sameCampaignAgain_asksFirstNamingTheEntry_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("outlineAfter");
    QTest::newRow("Nein: nothing added, nothing left on disk")
        << int(MessageDialog::ResultNo)
        << QStringList{"Gruppe", ">A", ">>A1", ">Inselwelt", "Einzeln"};
    QTest::newRow("Ja: added once more")
        << int(MessageDialog::ResultYes)
        << QStringList{"Gruppe", ">A", ">>A1", ">Inselwelt", ">Inselwelt (2)", "Einzeln"};
}

// An archive whose campaign the catalogue holds already, by the content of its files whatever
// its name, is added only when the user says so; the question names the entry.
void ArchiveImportTest::sameCampaignAgain_asksFirstNamingTheEntry()
{
    QFETCH(int, answer);
    QFETCH(QStringList, outlineAfter);
    m_chosenFile = writeArchive(QStringLiteral("inselwelt.zip"), campaignItems("Inselwelt/"));
    // With "A" selected the first import goes into "Gruppe", which the question must later name as
    // part of the entry's path.
    Form1->setSelectedNode(node(QStringLiteral(">A")));
    Form1->KampagneausArchiv1->trigger();
    QVERIFY(MessageDialog::history().isEmpty());

    // Same files, but another archive name and another folder inside, so only the content can give
    // the campaign away.
    m_chosenFile = writeArchive(QStringLiteral("noch einmal.zip"), campaignItems("Anders benannt/"));
    MessageDialog::setNextAnswer(answer);
    Form1->KampagneausArchiv1->trigger();

    QCOMPARE(MessageDialog::history().size(), 1);
    const MessageDialog::Record asked = MessageDialog::history().first();
    QCOMPARE(asked.kind, MessageDialog::Kind::Confirmation);
    QCOMPARE(asked.buttons, MessageDialog::Yes | MessageDialog::No);
    QVERIFY2(asked.text.contains(QStringLiteral("\"noch einmal.zip\"")), qPrintable(asked.text));
    QVERIFY2(asked.text.contains(QStringLiteral("\"Gruppe > Inselwelt\"")), qPrintable(asked.text));
    QStringList expected = outlineAfter;
    // The new node is named after the folder in the second archive. The fifth entry of the row's
    // outline, index 4, therefore becomes ">Anders benannt"; with "Nein" there is no new node to
    // rename.
    if (answer == MessageDialog::ResultYes)
        expected.replace(4, QStringLiteral(">Anders benannt"));
    QCOMPARE(outline(), expected);
    // The folder of the second import exists after "Ja" only. After "Nein" nothing of it is left
    // on disk.
    QCOMPARE(QFileInfo::exists(m_env->path(QStringLiteral("start/Kampagnen/Anders benannt"))),
             answer == MessageDialog::ResultYes);
}

void ArchiveImportTest::qtDialogs_speakGerman()
{
    // translate() returns the source text when no translation is loaded, so "Open" here would mean
    // that Qt's own German texts are missing.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("Öffnen"));
    // The program's own German key names still win.
    QCOMPARE(QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText), QStringLiteral("Entf"));
}

void ArchiveImportTest::progressWindow_neverComesUpOverTheMessageThatFollows_data()
{
    QTest::addColumn<bool>("sameCampaignAgain");
    QTest::newRow("refused archive") << false;
    QTest::newRow("the same campaign again, \"Nein\"") << true;
}

// The unpacking ends within the half second after which the progress window would show, and a
// real message follows: the progress window must not come up over it and take its clicks.
void ArchiveImportTest::progressWindow_neverComesUpOverTheMessageThatFollows()
{
    QFETCH(bool, sameCampaignAgain);
    if (sameCampaignAgain) {
        m_chosenFile = writeArchive(QStringLiteral("inselwelt.zip"), campaignItems("Inselwelt/"));
        // The first import puts the campaign into the catalogue without a message; the second one,
        // triggered below, raises the question.
        Form1->KampagneausArchiv1->trigger();
        m_chosenFile = writeArchive(QStringLiteral("noch einmal.zip"), campaignItems("Anders/"));
    } else {
        auto items = campaignItems("Camp/");
        items.push_back(tavrolin::testing::fileItem("Camp/../../boese.txt", "x"));
        m_chosenFile = writeArchive(QStringLiteral("boese.zip"), items);
    }
    // Taken after that first import, so the comparison at the end covers only the second one.
    const QStringList before = outline();
    // The test answers the message itself, after a while.
    m_env->setDialogWatchdog(false);
    bool answered = false;
    bool progressCameUp = false;
    // Looks for the message without waiting in between, as the unpacking's own event loop runs
    // below this one.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        // The cast gives null while no modal window is open and also while the active one is not
        // the message, so the timer goes on looking.
        auto* message = qobject_cast<MessageDialogWindow*>(QApplication::activeModalWidget());
        if (!message)
            return;
        // Stopped so that the answer is scheduled once only. The message pointer is copied into
        // the next lambda because this one has returned by the time it runs. The message is also
        // the timer's context, so nothing fires if it is closed earlier.
        poll.stop();
        // Longer than the progress window's half second.
        QTimer::singleShot(800, message, [&, message] {
            const auto* progress = Form1->findChild<QProgressDialog*>();
            progressCameUp = progress && progress->isVisible();
            // The question offers "Nein", the refusal only OK.
            message->button(sameCampaignAgain ? MessageDialog::No : MessageDialog::Ok)->click();
            answered = true;
        });
    });
    poll.start();
    // Returns once the message is answered. The flags captured by reference are still alive
    // whenever the timers fire.
    Form1->KampagneausArchiv1->trigger();
    // Switched on again before the checks, as a failing QVERIFY leaves the function at once.
    m_env->setDialogWatchdog(true);
    // Without this, progressCameUp could be false merely because no message was ever seen.
    QVERIFY(answered);
    QVERIFY(!progressCameUp);
    QCOMPARE(outline(), before);
    // The progress window must be deleted, not just hidden: findChild() finds hidden ones too.
    QVERIFY(!Form1->findChild<QProgressDialog*>());
}

void ArchiveImportTest::addLinkBomb(const std::function<void(QProgressDialog&)>& act)
{
    m_chosenFile =
        writeArchive(QStringLiteral("bombe.zip"),
                     tavrolin::testing::linkBomb(16, {tavrolin::testing::folderItem("leer/")}));
    // Set before act is called, so that a tick arriving while act runs events cannot call it a
    // second time.
    bool acted = false;
    QTimer watcher;
    watcher.setInterval(10);
    connect(&watcher, &QTimer::timeout, this, [&] {
        // Full once every byte of the archive is written.
        auto* progress = Form1->findChild<QProgressDialog*>();
        // Before the progress dialog exists and while its bar is still filling there is nothing to
        // do yet; the next tick looks again.
        if (acted || !progress || progress->value() < progress->maximum())
            return;
        acted = true;
        act(*progress);
    });
    watcher.start();
    // Blocks until the unpacking has ended, while its event loop keeps the watcher ticking.
    Form1->KampagneausArchiv1->trigger();
    watcher.stop();
    // An unpacking that ended before the bar was seen full would leave the caller's checks without
    // meaning.
    QVERIFY(acted);
}

void ArchiveImportTest::cancel_whileLinksAreCopied_stopsAndAddsNoNode()
{
    const QByteArray before = m_env->readFile(QStringLiteral("start/Campaigns.itm"));
    // The click comes when the archive's own content is on disk already, so the cancel has to stop
    // the copying and remove what was written.
    addLinkBomb([](QProgressDialog& progress) {
        auto* button = progress.findChild<QPushButton*>();
        QVERIFY(button && button->text() == QStringLiteral("Abbrechen"));
        button->click();
    });
    QCOMPARE(outline().size(), 4);
    QCOMPARE(m_env->readFile(QStringLiteral("start/Campaigns.itm")), before);
    // Cancelling is the user's own wish and brings up no message.
    QVERIFY(MessageDialog::history().isEmpty());
    QVERIFY(!QFileInfo::exists(m_env->path(QStringLiteral("start/Kampagnen"))));
}

void ArchiveImportTest::quitting_whileLinksAreCopied_endsTheUnpackingAtOnce()
{
    QElapsedTimer sinceQuit;
    // Quitting ends every event loop, also the one that waits for the unpacking.
    addLinkBomb([&](QProgressDialog&) {
        // Started just before the exit, so the time covers only what the unpacking still needs to
        // end after the quit.
        sinceQuit.start();
        QCoreApplication::exit(0);
    });
    // Read before the extra event loop below, which would otherwise count as waiting.
    const qint64 waited = sinceQuit.elapsed();
    // Lets event loops run again for the rest of the test: exec() starts afresh.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // A generous bound for a busy machine: it tells an unpacking that stops from one that goes on
    // copying.
    QVERIFY2(waited < 10000, qPrintable(QString::number(waited) + " ms"));
    // Quitting counts as a cancel: no node is added and no folder stays behind.
    QCOMPARE(outline().size(), 4);
    QVERIFY(!QFileInfo::exists(m_env->path(QStringLiteral("start/Kampagnen"))));
}

TAVROLIN_UI_TEST_MAIN(ArchiveImportTest)
#include "ArchiveImportTest.moc"
