// Installing through the windows as a user does: a campaign with a backup of the game, then the
// backup, which brings the game's own files back.
#include "catalogue/CatalogueTree.h"
#include "install/InstallRun.h"
#include "ui/Forms.h"
#include "ui/MessageDialog.h"
#include "ui/Unit1.h"
#include "ui/Unit6.h"
#include "ui/support/DetailsPanelControls.h"
#include "ui/support/MissionFolders.h"
#include "ui/support/UiTestEnvironment.h"
#include "ui/widgets/FlatLineEdit.h"
#include "ui/support/UiTestMain.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

const std::string NodeKeys = "SOFTWARE\\Varnek\\Campaign\\Verzeichnis\\";
const QString Success = QString::fromUtf8(tavrolin::install::install_messages::Success);

void clickNode(tavrolin::CatalogueNode* node)
{
    Form1->setSelectedNode(node);
    const QRect place = Form1->TreeView1->visualRect(Form1->catalogueModel()->indexOf(node));
    QTest::mouseClick(Form1->TreeView1->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
}

// Chooses the install command and, while the dialog is open, runs whileOpen. Returns whether
// the dialog closed by itself, as it does after a successful install.
bool installThroughDialog(const std::function<void()>& whileOpen)
{
    bool fired = false;
    bool closedByRun = false;
    QTimer::singleShot(0, Form1, [&] {
        fired = true;
        if (!Form6->isVisible())
            return;
        whileOpen();
        closedByRun = !Form6->isVisible();
        if (Form6->isVisible())
            Form6->ToolButton3Click();
    });
    Form1->Installieren1->trigger();
    return QTest::qWaitFor([&] { return fired; }, 5000) && closedByRun;
}

} // namespace

class InstallRoundTripTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void campaignWithBackup_thenBackup_restoresTheGame();
    void markedMissionsOnly_areInstalled();
    void installWithBackup_thenInstallAgainWithoutAClick_restoresTheBackup();
    void installWithBackup_afterTheCatalogueChangedOnDisk_keepsGroupsOpenAndShowsTheBackup();

private:
    // Every member of the game folder holds the bytes written for the tag.
    void compareGameWith(const QByteArray& tag);

    std::unique_ptr<UiTestEnvironment> m_env;
};

void InstallRoundTripTest::init()
{
    m_env = std::make_unique<UiTestEnvironment>();
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), "Alternative Kampagnen\r\n"
                                                            "\tMorvanta\r\n");
    MissionFolders::writeGameFolder(*m_env, QStringLiteral("spiel"), "original");
    MissionFolders::writeCampaignFolder(*m_env, QStringLiteral("kampagnen/morvanta"), "morvanta");
    UiTestEnvironment::writeSetting("SOFTWARE\\BLUE_BYTE\\SETTLERS2", "PATH",
                                    m_env->path("spiel").toStdString());
    UiTestEnvironment::writeSetting(NodeKeys + "Morvanta10", "Path",
                                    m_env->path("kampagnen/morvanta").toStdString());
    QVERIFY(m_env->startApplication());
}

void InstallRoundTripTest::cleanup()
{
    const QString problems = UiTestEnvironment::tearDown(m_env);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void InstallRoundTripTest::compareGameWith(const QByteArray& tag)
{
    for (int member = 0; member < MissionFolders::memberCount(); ++member)
        QCOMPARE(m_env->readFile(MissionFolders::gameFile(QStringLiteral("spiel"), member)),
                 MissionFolders::content(tag, MissionFolders::fileName(member)));
}

void InstallRoundTripTest::campaignWithBackup_thenBackup_restoresTheGame()
{
    clickNode(Form1->catalogue().topLevelNode(0)->child(0));
    QCOMPARE(panel::Kam_Verz()->text(), m_env->path("kampagnen/morvanta"));

    // Install with a backup into a folder that does not exist yet, two levels deep.
    const QString backupFolder = m_env->path(QStringLiteral("sicherung/alt"));
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QVERIFY(installThroughDialog([&] {
        QVERIFY(Form6->CheckBox1->isChecked());
        Form6->Edit1->clear(); // instead of the folder proposed beside the catalogue
        QTest::keyClicks(Form6->Edit1, backupFolder);
        QTest::mouseClick(Form6->ToolButton2, Qt::LeftButton);
    }));
    QCOMPARE(MessageDialog::history().size(), 1);
    QCOMPARE(MessageDialog::history().first().text, Success);
    compareGameWith("morvanta");
    for (int member = 0; member < MissionFolders::memberCount(); ++member)
        QCOMPARE(
            m_env->readFile(MissionFolders::campaignFile(QStringLiteral("sicherung/alt"), member)),
            MissionFolders::content("original", MissionFolders::fileName(member)));

    // The backup is a new campaign, selected, stored and saved.
    tavrolin::CatalogueNode* backups = Form1->catalogue().topLevelNode(1);
    QVERIFY(backups);
    QCOMPARE(backups->text(), std::string("Backups"));
    QCOMPARE(backups->childCount(), 1);
    tavrolin::CatalogueNode* backup = backups->child(0);
    QCOMPARE(backup->text(), std::string("Backup0"));
    QCOMPARE(Form1->selectedNode(), backup);
    QCOMPARE(UiTestEnvironment::readSetting(NodeKeys + "Backup010", "Path"),
             backupFolder.toStdString());
    QCOMPARE(m_env->readFile(QStringLiteral("start/Campaigns.itm")),
             QByteArray("Alternative Kampagnen\r\n\tMorvanta\r\nBackups\r\n\tBackup0\r\n"));
    // The panel shows the selected backup as a click on it would.
    QTRY_COMPARE(panel::Kam_Verz()->text(), backupFolder);

    // Install the backup, this time without a backup of its own.
    clickNode(backup);
    QCOMPARE(panel::Kam_Verz()->text(), backupFolder);
    QVERIFY(Form1->Installieren1->isEnabled());
    MessageDialog::clearHistory();
    MessageDialog::setNextAnswer(MessageDialog::ResultOk); // the warning without backup
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QVERIFY(installThroughDialog([&] {
        // The field is new at each opening: it proposes the next backup beside the catalogue.
        QCOMPARE(
            Form6->Edit1->text(),
            QDir::toNativeSeparators(m_env->workingFolder() + QStringLiteral("/Backups/Backup1")));
        QTest::mouseClick(Form6->CheckBox1, Qt::LeftButton);
        QVERIFY(!Form6->Edit1->isEnabled());
        // Enter on the box is OK.
        QTest::keyClick(Form6->CheckBox1, Qt::Key_Return);
    }));
    QCOMPARE(MessageDialog::history().size(), 2);
    QCOMPARE(MessageDialog::history().last().text, Success);
    compareGameWith("original");
    QCOMPARE(Form1->catalogue().nodeCount(), 4);
}

void InstallRoundTripTest::markedMissionsOnly_areInstalled()
{
    clickNode(Form1->catalogue().topLevelNode(0)->child(0));
    QTest::mouseClick(panel::CheckBox2(), Qt::LeftButton);
    // "Mission 1" and "Mission 10" stay marked: missions 0 and 9.
    for (int row = 1; row < 9; ++row)
        panel::CheckListBox1()->item(row)->setCheckState(Qt::Unchecked);

    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QVERIFY(installThroughDialog([] {
        QTest::mouseClick(Form6->CheckBox1, Qt::LeftButton);
        QTest::mouseClick(Form6->ToolButton2, Qt::LeftButton);
    }));

    const auto missionOf = [](int member) { return member < 30 ? member % 10 : -1; };
    for (int member = 0; member < MissionFolders::memberCount(); ++member) {
        const int mission = missionOf(member);
        const bool installed = mission == 0 || mission == 9 || mission == -1;
        QCOMPARE(m_env->readFile(MissionFolders::gameFile(QStringLiteral("spiel"), member)),
                 MissionFolders::content(installed ? "morvanta" : "original",
                                         MissionFolders::fileName(member)));
    }
}

// The install selects its new backup node, and the panel follows: the next install, chosen without
// a click into the tree, installs what the panel shows for the selected node, the backup, and not
// the campaign installed before.
void InstallRoundTripTest::installWithBackup_thenInstallAgainWithoutAClick_restoresTheBackup()
{
    clickNode(Form1->catalogue().topLevelNode(0)->child(0));
    const QString backupFolder = m_env->path(QStringLiteral("sicherung"));
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QVERIFY(installThroughDialog([&] {
        Form6->Edit1->clear(); // instead of the folder proposed beside the catalogue
        QTest::keyClicks(Form6->Edit1, backupFolder);
        QTest::mouseClick(Form6->ToolButton2, Qt::LeftButton);
    }));
    compareGameWith("morvanta");
    QCOMPARE(QString::fromStdString(Form1->selectedNode()->text()), QStringLiteral("Backup0"));

    QString caption;
    MessageDialog::setNextAnswer(MessageDialog::ResultOk); // the warning without backup
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QVERIFY(installThroughDialog([&] {
        caption = Form6->GroupBox1->title();
        QTest::mouseClick(Form6->CheckBox1, Qt::LeftButton);
        QTest::mouseClick(Form6->ToolButton2, Qt::LeftButton);
    }));
    QCOMPARE(caption, QStringLiteral("Installation von \"Backup0\":"));
    compareGameWith("original");
}

// The install loads the catalogue anew, which another program changed: the groups that were
// open stay open, the other program's entry is there, and the tree scrolls to the new backup
// entry it selects.
void InstallRoundTripTest::
    installWithBackup_afterTheCatalogueChangedOnDisk_keepsGroupsOpenAndShowsTheBackup()
{
    QByteArray catalogue = "Alternative Kampagnen\r\n\tMorvanta\r\n";
    for (int part = 1; part <= 40; ++part)
        catalogue += "\tTeil " + QByteArray::number(part) + "\r\n";
    m_env->stopApplication();
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), catalogue);
    QVERIFY(m_env->startApplication());
    tavrolin::CatalogueNode* group = Form1->catalogue().topLevelNode(0);
    Form1->TreeView1->expand(Form1->catalogueModel()->indexOf(group));
    clickNode(group->child(0));
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), catalogue + "Neu\r\n");

    // Loaded anew before anything is copied, without a question: the install then adds its
    // backup to the file as the other program left it.
    MessageDialog::setNextAnswer(MessageDialog::ResultOk); // installed
    QVERIFY(installThroughDialog([&] { QTest::mouseClick(Form6->ToolButton2, Qt::LeftButton); }));
    QCOMPARE(MessageDialog::history().last().text, Success);

    tavrolin::CatalogueNode* backup = Form1->catalogue().topLevelNode(2)->child(0);
    QCOMPARE(backup->text(), std::string("Backup0"));
    QCOMPARE(Form1->selectedNode(), backup);
    const QModelIndex groupIndex =
        Form1->catalogueModel()->indexOf(Form1->catalogue().topLevelNode(0));
    QTRY_VERIFY(Form1->TreeView1->isExpanded(groupIndex));
    const QRect shown = Form1->TreeView1->visualRect(Form1->catalogueModel()->indexOf(backup));
    QVERIFY(Form1->TreeView1->viewport()->rect().contains(shown.center()));
}

TAVROLIN_UI_TEST_MAIN(InstallRoundTripTest)
#include "InstallRoundTripTest.moc"
