// The catalogue shows which campaign the game holds, whichever way its files got there.
#include "catalogue/CatalogueTree.h"
#include "ui/ErrorBox.h"
#include "ui/Forms.h"
#include "ui/GameFolderStatusLine.h"
#include "ui/InstalledCampaignMarker.h"
#include "ui/MessageDialog.h"
#include "ui/Unit1.h"
#include "ui/Unit6.h"
#include "ui/support/DetailsPanelControls.h"
#include "ui/support/MissionFolders.h"
#include "ui/support/UiTestEnvironment.h"
#include "ui/widgets/FlatLineEdit.h"
#include "ui/support/UiTestMain.h"

#include <QCheckBox>
#include <QFont>
#include <QHelpEvent>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <functional>
#include <memory>

namespace {

// The campaign's own key name is appended to this prefix, so it has to keep its closing backslash.
const std::string NodeKeys = "SOFTWARE\\Varnek\\Campaign\\Verzeichnis\\";
// Compared for equality, so the text of a partly installed campaign never passes for it.
const QString Installed = QStringLiteral("Im Spiel installiert");

// Reads Form1 at each call, so the helpers built on it work only once the application has been
// started.
QModelIndex indexOf(const tavrolin::CatalogueNode* node)
{
    return Form1->catalogueModel()->indexOf(node);
}

// What the node's tool tip says; empty without a mark.
QString markOf(const tavrolin::CatalogueNode* node)
{
    // A role without a value converts to an empty string, which is why the tests compare with
    // QString() for "no mark".
    return indexOf(node).data(Qt::ToolTipRole).toString();
}

bool isBold(const tavrolin::CatalogueNode* node)
{
    return qvariant_cast<QFont>(indexOf(node).data(Qt::FontRole)).bold();
}

// Fits the catalogue that init() writes, where Morvanta is the first child of the first group. The
// last test writes another catalogue and looks up its node itself.
tavrolin::CatalogueNode* morvanta()
{
    return Form1->catalogue().topLevelNode(0)->child(0);
}

// Selecting first opens the node's ancestors; a row inside a closed group would have no rectangle
// to click. The real click follows because selecting in code does not count as a click.
void clickNode(tavrolin::CatalogueNode* node)
{
    Form1->setSelectedNode(node);
    const QRect place = Form1->TreeView1->visualRect(indexOf(node));
    QTest::mouseClick(Form1->TreeView1->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
}

// Runs the install dialog with whileOpen, which starts the install.
void installThroughDialog(const std::function<void()>& whileOpen)
{
    // Queued before trigger(), so that it runs from the dialog's event loop while trigger() has
    // not returned yet. The lambda keeps its own copy of whileOpen.
    QTimer::singleShot(0, Form1, [whileOpen] {
        // If the dialog did not open, nothing is clicked and the caller's later comparison fails
        // instead.
        if (!Form6->isVisible())
            return;
        whileOpen();
        if (Form6->isVisible())
            Form6->ToolButton3Click();
    });
    Form1->Installieren1->trigger();
}

// Handles events for up to 10 seconds and returns false if the marker is still busy then. Tests
// that expect no mark need it, because a check that has not finished shows no mark either.
bool settled()
{
    return QTest::qWaitFor([] { return Form1->installedMarker()->isSettled(); }, 10000);
}

} // namespace

// init() prepares folders and settings but does not start the application, so that a test can
// still change them and then call start(). The mark appears some time after its cause, so the
// tests wait for it with a time limit.
class InstalledCampaignMarkerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void installCampaign_thenBackup_markerMoves();
    void someMissionsInstalled_toolTipNamesThem();
    void filesCopiedByHand_areNoticed();
    void gameFolder_followsTheDetailsPanel();
    void registryEntryChangedToAnotherGame_tickFollowsTheStatusLine();
    void atStart_theGroupOfTheInstalledCampaignOpens_andItsTickShowsWhenSelected();

private:
    void start(bool gameInRegistry);

    // Lives for one test: made in init(), handed to tearDown() in cleanup().
    std::unique_ptr<UiTestEnvironment> m_env;
};

// The game folder gets the content "original" and the campaign folder "morvanta". They differ, so
// Morvanta has no mark until a test changes the game's files or its folder.
void InstalledCampaignMarkerTest::init()
{
    m_env = std::make_unique<UiTestEnvironment>();
    // A leading tab puts an entry one level below the line before it, so Morvanta becomes a child
    // of the group.
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), "Alternative Kampagnen\r\n"
                                                            "\tMorvanta\r\n");
    MissionFolders::writeGameFolder(*m_env, QStringLiteral("spiel"), "original");
    MissionFolders::writeCampaignFolder(*m_env, QStringLiteral("kampagnen/morvanta"), "morvanta");
    UiTestEnvironment::writeSetting(NodeKeys + "Morvanta10", "Path",
                                    m_env->path("kampagnen/morvanta").toStdString());
}

// The registry value has to be written before the start, so that the application finds its game
// folder from the beginning.
void InstalledCampaignMarkerTest::start(bool gameInRegistry)
{
    if (gameInRegistry)
        UiTestEnvironment::writeSetting("SOFTWARE\\BLUE_BYTE\\SETTLERS2", "PATH",
                                        m_env->path("spiel").toStdString());
    QVERIFY(m_env->startApplication());
}

void InstalledCampaignMarkerTest::cleanup()
{
    const QString problems = UiTestEnvironment::tearDown(m_env);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void InstalledCampaignMarkerTest::installCampaign_thenBackup_markerMoves()
{
    start(true);
    // Without this wait the empty mark below could just mean that the first check is still
    // running.
    QVERIFY(settled());
    QCOMPARE(markOf(morvanta()), QString());

    clickNode(morvanta());
    // The answer is laid down beforehand, because the message comes up while the install is still
    // running and the test cannot act then.
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    installThroughDialog([&] {
        Form6->Edit1->clear(); // instead of the folder proposed beside the catalogue
        QTest::keyClicks(Form6->Edit1, m_env->path(QStringLiteral("sicherung")));
        QTest::mouseClick(Form6->ToolButton2, Qt::LeftButton);
    });
    // The catalogue began with one group, so a second top-level node exists only because the
    // install has entered the backup.
    tavrolin::CatalogueNode* backup = Form1->catalogue().topLevelNode(1)->child(0);
    QTRY_COMPARE_WITH_TIMEOUT(markOf(morvanta()), Installed, 10000);
    // Not waited for: once the tool tip has its text, font, picture and description must have
    // changed with it.
    QVERIFY(isBold(morvanta()));
    QVERIFY(!indexOf(morvanta()).data(Qt::DecorationRole).value<QIcon>().isNull());
    QCOMPARE(indexOf(morvanta()).data(Qt::AccessibleDescriptionRole).toString(), Installed);
    QCOMPARE(markOf(backup), QString());
    QVERIFY(!isBold(backup));

    // The tree shows the mark's text as a tool tip.
    const QRect place = Form1->TreeView1->visualRect(indexOf(morvanta()));
    // Sent by hand in place of resting the pointer on the row. The position is in the viewport's
    // coordinates, as visualRect() gives them, and so the viewport receives the event.
    QHelpEvent help(QEvent::ToolTip, place.center(),
                    Form1->TreeView1->viewport()->mapToGlobal(place.center()));
    QCoreApplication::sendEvent(Form1->TreeView1->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), Installed);
    QToolTip::hideText();

    clickNode(backup);
    // Answers queue up, one for each message. The install with a backup above needed one, this one
    // needs two.
    MessageDialog::setNextAnswer(MessageDialog::ResultOk); // no backup: overwrite anyway
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    installThroughDialog([] {
        QTest::mouseClick(Form6->CheckBox1, Qt::LeftButton);
        QTest::mouseClick(Form6->ToolButton2, Qt::LeftButton);
    });
    QTRY_COMPARE_WITH_TIMEOUT(markOf(backup), Installed, 10000);
    QVERIFY(isBold(backup));
    // Checked without waiting, so the mark has to leave the old node in the same step in which the
    // new one gets it.
    QCOMPARE(markOf(morvanta()), QString());
    QVERIFY(!isBold(morvanta()));
    QVERIFY(indexOf(morvanta()).data(Qt::DecorationRole).isNull());
    QCOMPARE(ErrorBox::history(), QStringList());
}

void InstalledCampaignMarkerTest::someMissionsInstalled_toolTipNamesThem()
{
    start(true);
    clickNode(morvanta());
    // CheckBox2 starts out ticked and this click unticks it before single missions are chosen.
    // Rows count from 0, so rows 1 and 4 are missions 2 and 5.
    QTest::mouseClick(panel::CheckBox2(), Qt::LeftButton);
    // "Mission 2" and "Mission 5" stay marked.
    for (int row = 0; row < 10; ++row)
        if (row != 1 && row != 4)
            panel::CheckListBox1()->item(row)->setCheckState(Qt::Unchecked);
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    installThroughDialog([] {
        QTest::mouseClick(Form6->CheckBox1, Qt::LeftButton);
        QTest::mouseClick(Form6->ToolButton2, Qt::LeftButton);
    });
    QTRY_COMPARE_WITH_TIMEOUT(markOf(morvanta()), QStringLiteral("Im Spiel: Missionen 2, 5"),
                              10000);
    QCOMPARE(indexOf(morvanta()).data(Qt::AccessibleDescriptionRole).toString(),
             QStringLiteral("Im Spiel: Missionen 2, 5"));
    // Bold type is kept for a campaign that is installed as a whole.
    QVERIFY(!isBold(morvanta()));
}

void InstalledCampaignMarkerTest::filesCopiedByHand_areNoticed()
{
    start(true);
    // The first check must be over before the files change, so that the mark can come only from
    // noticing the change.
    QVERIFY(settled());
    QCOMPARE(markOf(morvanta()), QString());
    // Over the game's files in place, as a file manager copies them.
    MissionFolders::writeGameFolder(*m_env, QStringLiteral("spiel"), "morvanta");
    QTRY_COMPARE_WITH_TIMEOUT(markOf(morvanta()), Installed, 10000);
}

void InstalledCampaignMarkerTest::gameFolder_followsTheDetailsPanel()
{
    // The campaign is in the game folder from the start, so only the missing path keeps the mark
    // away.
    MissionFolders::writeGameFolder(*m_env, QStringLiteral("spiel"), "morvanta");
    // No game entry in the registry: no answer, and not a word about it.
    start(false);
    QVERIFY(settled());
    QCOMPARE(markOf(morvanta()), QString());

    clickNode(morvanta());
    QTest::mouseClick(panel::CheckBox1(), Qt::LeftButton);
    // Makes sure that the click took effect: the box is disabled until a campaign has been
    // clicked.
    QVERIFY(!panel::CheckBox1()->isChecked());
    QVERIFY(settled());
    QCOMPARE(markOf(morvanta()), QString());
    // The directory chooser writes the chosen folder into "&Andere:".
    panel::Edit2()->setText(m_env->path(QStringLiteral("spiel")));
    QTRY_COMPARE_WITH_TIMEOUT(markOf(morvanta()), Installed, 10000);

    // Ticked again, the registry's empty entry counts.
    QTest::mouseClick(panel::CheckBox1(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(markOf(morvanta()), QString(), 10000);
    // A missing game folder must not bring up a message, neither at the start nor after the box is
    // ticked again.
    QCOMPARE(MessageDialog::history().size(), 0);
    QCOMPARE(ErrorBox::history(), QStringList());
}

// The game's registry entry is changed, by another program, to another copy of the game: the
// status line notices within its few seconds, and the tick follows it, without a click.
void InstalledCampaignMarkerTest::registryEntryChangedToAnotherGame_tickFollowsTheStatusLine()
{
    MissionFolders::writeGameFolder(*m_env, QStringLiteral("spiel"), "morvanta");
    // Both folders exist before the start; later only the path in the registry changes, no file
    // does.
    MissionFolders::writeGameFolder(*m_env, QStringLiteral("anderes-spiel"), "original");
    start(true);
    QTRY_COMPARE_WITH_TIMEOUT(markOf(morvanta()), Installed, 10000);

    UiTestEnvironment::writeSetting("SOFTWARE\\BLUE_BYTE\\SETTLERS2", "PATH",
                                    m_env->path("anderes-spiel").toStdString());
    // The old path ends in "spiel", which the new name contains as well, so the longer name is
    // looked for.
    QTRY_VERIFY_WITH_TIMEOUT(Form1->StatusBar1->text().contains(QStringLiteral("anderes-spiel")),
                             10000);
    QTRY_COMPARE_WITH_TIMEOUT(markOf(morvanta()), QString(), 10000);
    QCOMPARE(ErrorBox::history(), QStringList());
}

// At start the group that holds the campaign the game holds is expanded, another is not; on the
// selected row the tick keeps its own picture, not one tinted in the selection's colour.
void InstalledCampaignMarkerTest::atStart_theGroupOfTheInstalledCampaignOpens_andItsTickShowsWhenSelected()
{
    // Replaces the catalogue from init() before the start. The second group is the one to open, so
    // opening the first by default would not pass.
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), "Andere\r\n"
                                                            "\tLeer\r\n"
                                                            "Alternative Kampagnen\r\n"
                                                            "\tMorvanta\r\n");
    // start() would enter the folder "spiel", so this test writes the registry value and starts
    // the application itself.
    MissionFolders::writeGameFolder(*m_env, QStringLiteral("spiel-morvanta"), "morvanta");
    UiTestEnvironment::writeSetting("SOFTWARE\\BLUE_BYTE\\SETTLERS2", "PATH",
                                    m_env->path("spiel-morvanta").toStdString());
    QVERIFY(m_env->startApplication());
    tavrolin::CatalogueNode* group = Form1->catalogue().topLevelNode(1);
    tavrolin::CatalogueNode* installed = group->child(0);

    QTRY_COMPARE_WITH_TIMEOUT(markOf(installed), Installed, 10000);
    QTRY_VERIFY(Form1->TreeView1->isExpanded(indexOf(group)));
    QVERIFY(!Form1->TreeView1->isExpanded(indexOf(Form1->catalogue().topLevelNode(0))));

    clickNode(installed);
    QCOMPARE(Form1->selectedNode(), installed);
    const QIcon tick = indexOf(installed).data(Qt::DecorationRole).value<QIcon>();
    // Qt tints an icon's normal picture for a selected row if the icon has none for that mode, so
    // equal pixels show that it brings its own.
    QCOMPARE(tick.pixmap(16, QIcon::Selected).toImage(), tick.pixmap(16, QIcon::Normal).toImage());
    QCOMPARE(ErrorBox::history(), QStringList());
}

// The class is declared in a .cpp file, so the .moc file with its meta-object code has to be
// included after it.
TAVROLIN_UI_TEST_MAIN(InstalledCampaignMarkerTest)
#include "InstalledCampaignMarkerTest.moc"
