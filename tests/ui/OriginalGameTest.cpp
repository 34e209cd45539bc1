// The original game back in one step, what a backup held, and a campaign's folder opened from its
// entry, used through the windows as a user does.
#include "catalogue/CatalogueTree.h"
#include "install/InstallRun.h"
#include "ui/Forms.h"
#include "ui/InstalledCampaignMarker.h"
#include "ui/MessageDialog.h"
#include "ui/Unit1.h"
#include "ui/Unit6.h"
#include "ui/UrlOpener.h"
#include "ui/support/DetailsPanelControls.h"
#include "ui/support/MissionFolders.h"
#include "ui/support/UiTestEnvironment.h"

#include <QCheckBox>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <memory>

using tavrolin::CatalogueNode;

namespace {

const std::string NodeKeys = "SOFTWARE\\Varnek\\Campaign\\Verzeichnis\\";
const QString Success = QString::fromUtf8(tavrolin::install::install_messages::Success);

void clickNode(CatalogueNode* node)
{
    Form1->setSelectedNode(node);
    const QRect place = Form1->TreeView1->visualRect(Form1->catalogueModel()->indexOf(node));
    QTest::mouseClick(Form1->TreeView1->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
}

// Triggers the command and, while the install dialog is open, presses OK with its backup box as
// it stands. Returns whether the dialog closed by itself, as it does after a successful install.
bool installThroughDialog(QAction* command)
{
    bool fired = false;
    bool closedByRun = false;
    QTimer::singleShot(0, Form1, [&] {
        fired = true;
        if (!Form6->isVisible())
            return;
        QTest::mouseClick(Form6->ToolButton2, Qt::LeftButton);
        closedByRun = !Form6->isVisible();
        if (Form6->isVisible())
            Form6->ToolButton3Click();
    });
    command->trigger();
    return QTest::qWaitFor([&] { return fired; }, 5000) && closedByRun;
}

// Waits until the marker has answered and marks exactly the node as holding the game's files.
bool markerShows(const CatalogueNode* node)
{
    return QTest::qWaitFor(
        [node] {
            const InstalledCampaignMarker* marker = Form1->installedMarker();
            return marker->isSettled() &&
                   marker->installedNodes() == std::vector<const CatalogueNode*>{node};
        },
        10000);
}

// The position of an action in a menu, -1 when it is not there.
qsizetype placeIn(const QMenu* menu, QAction* action)
{
    return menu->actions().indexOf(action);
}

} // namespace

class OriginalGameTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void originalAfterTwoInstalls_isTheFirstBackup_andRestoresTheWholeGame();
    void folderCommand_opensTheSelectedFolder_andNamesOneThatIsGone();

private:
    CatalogueNode* campaign(int row) const
    {
        return Form1->catalogue().topLevelNode(0)->child(row);
    }
    void compareGameWith(const QByteArray& tag);

    std::unique_ptr<UiTestEnvironment> m_env;
};

void OriginalGameTest::init()
{
    m_env = std::make_unique<UiTestEnvironment>();
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), "Alternative Kampagnen\r\n"
                                                            "\tMorvanta\r\n"
                                                            "\tSelwaric\r\n");
    MissionFolders::writeGameFolder(*m_env, QStringLiteral("spiel"), "original");
    MissionFolders::writeCampaignFolder(*m_env, QStringLiteral("kampagnen/morvanta"), "morvanta");
    MissionFolders::writeCampaignFolder(*m_env, QStringLiteral("kampagnen/selwaric"), "selwaric");
    UiTestEnvironment::writeSetting("SOFTWARE\\BLUE_BYTE\\SETTLERS2", "PATH",
                                    m_env->path("spiel").toStdString());
    UiTestEnvironment::writeSetting(NodeKeys + "Morvanta10", "Path",
                                    m_env->path("kampagnen/morvanta").toStdString());
    UiTestEnvironment::writeSetting(NodeKeys + "Selwaric11", "Path",
                                    m_env->path("kampagnen/selwaric").toStdString());
    QVERIFY(m_env->startApplication());
}

void OriginalGameTest::cleanup()
{
    UrlOpener::setRecorder({});
    const QString problems = UiTestEnvironment::tearDown(m_env);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void OriginalGameTest::compareGameWith(const QByteArray& tag)
{
    for (int member = 0; member < MissionFolders::memberCount(); ++member)
        QCOMPARE(m_env->readFile(MissionFolders::gameFile(QStringLiteral("spiel"), member)),
                 MissionFolders::content(tag, MissionFolders::fileName(member)));
}

// Morvanta is installed over the game's own files, then Selwaric over Morvanta, each with a
// backup: the first backup holds the original, the second Morvanta. The command installs the
// first, with all its files although the panel had only one mission marked, and is disabled once
// the game holds them again.
void OriginalGameTest::originalAfterTwoInstalls_isTheFirstBackup_andRestoresTheWholeGame()
{
    QAction* restore = Form1->OriginalWiederherstellen1;
    QVERIFY(QTest::qWaitFor([] { return Form1->installedMarker()->isSettled(); }, 10000));
    QTRY_VERIFY(restore->toolTip().contains(QStringLiteral("kein Backup der Originaldateien")));
    QVERIFY(!restore->isEnabled());

    clickNode(campaign(0));
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QVERIFY(installThroughDialog(Form1->Installieren1));
    compareGameWith("morvanta");
    QVERIFY(markerShows(campaign(0)));

    clickNode(campaign(1));
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QVERIFY(installThroughDialog(Form1->Installieren1));
    compareGameWith("selwaric");
    QVERIFY(markerShows(campaign(1)));
    QCOMPARE(MessageDialog::history().size(), 2);

    CatalogueNode* backups = Form1->catalogue().topLevelNode(1);
    QCOMPARE(backups->childCount(), 2);
    // The panel shows what each backup held, beside its folder.
    QCOMPARE(Form1->selectedNode(), backups->child(1));
    QTRY_VERIFY(panel::BackupNotice()->isVisible());
    QVERIFY(panel::BackupNotice()->toolTip().contains(
        QStringLiteral("die Kampagne \"Alternative Kampagnen > Morvanta\"")));
    QVERIFY(panel::BackupNotice()->toolTip().contains(QStringLiteral("31 Dateien")));
    clickNode(backups->child(0));
    QVERIFY(panel::BackupNotice()->isVisible());
    QVERIFY(panel::BackupNotice()->text().startsWith(QStringLiteral("Backup vom ")));
    QVERIFY(panel::BackupNotice()->toolTip().contains(
        QStringLiteral("enthielt damals seine eigenen Dateien (Original)")));
    clickNode(campaign(0));
    QVERIFY(!panel::BackupNotice()->isVisible());

    QTRY_VERIFY(restore->isEnabled());
    QVERIFY(restore->toolTip().contains(QStringLiteral("\"Backups > Backup0\"")));

    // The user left only "Mission 1" marked.
    clickNode(campaign(1));
    QTest::mouseClick(panel::CheckBox2(), Qt::LeftButton);
    for (int row = 1; row < 10; ++row)
        panel::CheckListBox1()->item(row)->setCheckState(Qt::Unchecked);

    MessageDialog::clearHistory();
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QVERIFY(installThroughDialog(restore));
    QCOMPARE(MessageDialog::history().size(), 1);
    QCOMPARE(MessageDialog::history().first().text, Success);
    compareGameWith("original");
    // Through the same install as any entry: its backup of Selwaric came along.
    QCOMPARE(backups->childCount(), 3);

    QVERIFY(markerShows(backups->child(0)));
    QTRY_VERIFY(!restore->isEnabled());
    QVERIFY(restore->toolTip().contains(QStringLiteral("bereits")));
}

// "Ordner &öffnen" stands after the preview in "&Datei" and in the context menu, hands an existing
// folder to the file manager, and names a folder that is gone instead.
void OriginalGameTest::folderCommand_opensTheSelectedFolder_andNamesOneThatIsGone()
{
    QAction* open = Form1->OrdnerOeffnen1;
    QCOMPARE(placeIn(Form1->Kampagne1, open),
             placeIn(Form1->Kampagne1, Form1->Kampagnenvorschau1) + 1);
    QCOMPARE(placeIn(Form1->PopupMenu1, open),
             placeIn(Form1->PopupMenu1, Form1->Kampagnenvorschau1) + 1);
    QCOMPARE(placeIn(Form1->Kampagne1, Form1->OriginalWiederherstellen1),
             placeIn(Form1->Kampagne1, Form1->Installieren1) + 1);

    QList<QUrl> opened;
    UrlOpener::setRecorder([&](const QUrl& url) {
        opened << url;
        return true;
    });

    clickNode(Form1->catalogue().topLevelNode(0));
    QTRY_VERIFY(!open->isEnabled());

    clickNode(campaign(0));
    QTRY_VERIFY(open->isEnabled());
    open->trigger();
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(m_env->path("kampagnen/morvanta"))});
    QVERIFY(MessageDialog::history().isEmpty());

    const QString gone = m_env->path("kampagnen/weg");
    UiTestEnvironment::writeSetting(NodeKeys + "Selwaric11", "Path", gone.toStdString());
    clickNode(campaign(1));
    QTRY_VERIFY(open->isEnabled());
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    open->trigger();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(MessageDialog::history().size(), 1);
    QCOMPARE(MessageDialog::history().first().kind, MessageDialog::Kind::Warning);
    QVERIFY2(
        MessageDialog::history().first().text.contains(QLatin1Char('"') + gone + QLatin1Char('"')),
        qPrintable(MessageDialog::history().first().text));
    QVERIFY(MessageDialog::history().first().text.contains(
        QStringLiteral("\"Alternative Kampagnen > Selwaric\"")));
}

QTEST_MAIN(OriginalGameTest)
#include "OriginalGameTest.moc"
