// The campaign preview: opened through the menu, it follows the tree's selection, shows each
// mission's map, facts and texts, and a damaged map for its mission alone. The mission list of
// the main window names the map titles in its tool tips.
#include "ui/CampaignPreviewWindow.h"

#include "catalogue/CatalogueTree.h"
#include "support/CampaignFileWriter.h"
#include "ui/ErrorBox.h"
#include "ui/Forms.h"
#include "ui/MessageDialog.h"
#include "ui/MissionListToolTips.h"
#include "ui/Unit1.h"
#include "ui/Unit6.h"
#include "ui/support/DetailsPanelControls.h"
#include "ui/support/UiTestEnvironment.h"
#include "ui/support/UiTestMain.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSemaphore>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <memory>

using tavrolin::testing::CampaignFileWriter;
using tavrolin::testing::MapFileWriter;

namespace {

const std::string NodeKeys = "SOFTWARE\\Varnek\\Campaign\\Verzeichnis\\";

tavrolin::CatalogueNode* campaignNode(int row)
{
    return Form1->catalogue().topLevelNode(0)->child(row);
}

CampaignPreviewWindow* window()
{
    return Form1->previewWindow();
}

// The list's entries as they read: "Mission 1\nMorvanta 1" and so on.
QStringList missionEntries()
{
    QStringList entries;
    for (int row = 0; row < window()->MissionList->count(); ++row)
        entries << window()->MissionList->item(row)->text();
    return entries;
}

QStringList expectedEntries(const QString& name, int damagedRow = -1,
                            const QString& reason = QString())
{
    QStringList entries;
    for (int row = 0; row < 10; ++row)
        entries << QStringLiteral("Mission %1\n%2")
                       .arg(row + 1)
                       .arg(row == damagedRow ? reason
                                              : QStringLiteral("%1 %2").arg(name).arg(row + 1));
    return entries;
}

bool shown()
{
    return QTest::qWaitFor([] { return window() && !window()->isLoading(); }, 10000);
}

QString toolTipOf(int row)
{
    return panel::CheckListBox1()->item(row)->toolTip();
}

const QString DamagedMap = QStringLiteral("Karte beschädigt: Block 10 ist abgeschnitten");

} // namespace

class CampaignPreviewWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuEntry_opensTheWindow_thatFollowsTheSelection();
    void resultForAnEarlierSelection_isDropped();
    void missionListToolTips_nameTheMapTitles();
    void factValues_areHeardWithTheirCaptions();
    void letterOfMegabytesWithoutLineBreak_showsWithoutStall();
    void renameOfTheShownCampaign_showsTheNewName();
    void installWithBackup_showsTheNewBackupWhole();

private:
    std::unique_ptr<UiTestEnvironment> m_env;
};

void CampaignPreviewWindowTest::init()
{
    m_env = std::make_unique<UiTestEnvironment>();
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), "Alternative Kampagnen\r\n"
                                                            "\tMorvanta\r\n"
                                                            "\tSelwaric\r\n");
    for (const char* name : {"Morvanta", "Selwaric"}) {
        const QString folder = m_env->path(QStringLiteral("kampagnen/%1").arg(name));
        CampaignFileWriter::writeCampaign(folder.toStdString(), name);
    }
    // Morvanta's fourth map is cut short.
    std::filesystem::resize_file(
        CampaignFileWriter::mapFile(m_env->path(QStringLiteral("kampagnen/Morvanta")).toStdString(),
                                    3),
        3000);
    UiTestEnvironment::writeSetting(
        NodeKeys + "Morvanta10", "Path",
        m_env->path(QStringLiteral("kampagnen/Morvanta")).toStdString());
    UiTestEnvironment::writeSetting(
        NodeKeys + "Selwaric11", "Path",
        m_env->path(QStringLiteral("kampagnen/Selwaric")).toStdString());
    QVERIFY(m_env->startApplication());
}

void CampaignPreviewWindowTest::cleanup()
{
    CampaignPreviewWindow::setLoader({});
    const QString problems = UiTestEnvironment::tearDown(m_env);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void CampaignPreviewWindowTest::menuEntry_opensTheWindow_thatFollowsTheSelection()
{
    Form1->setSelectedNode(campaignNode(0));
    Form1->Kampagnenvorschau1->trigger();
    QVERIFY(window() && window()->isVisible());
    QCOMPARE(window()->windowTitle(), QStringLiteral("Kampagnenvorschau"));
    QVERIFY(!window()->isModal());
    QVERIFY(shown());
    QCOMPARE(window()->Heading->text(), QStringLiteral("Kampagne „Morvanta“"));
    // The damaged map shows as such, its reason in full in the tool tip; the other nine still
    // show.
    QCOMPARE(missionEntries(),
             expectedEntries(QStringLiteral("Morvanta"), 3, QStringLiteral("Karte beschädigt")));
    QCOMPARE(window()->MissionList->item(3)->toolTip(), DamagedMap);
    QCOMPARE(window()->MissionList->item(3)->data(Qt::AccessibleDescriptionRole).toString(),
             DamagedMap);

    window()->MissionList->setCurrentRow(2);
    QCOMPARE(window()->TitleValue->text(), QStringLiteral("Morvanta 3"));
    QCOMPARE(window()->SizeValue->text(), QStringLiteral("8 × 6"));
    QCOMPARE(window()->LandscapeValue->text(), QStringLiteral("Grünland"));
    QCOMPARE(window()->AuthorValue->text(), QStringLiteral("Tester"));
    QCOMPARE(window()->OpponentsValue->text(), QStringLiteral("3"));
    QCOMPARE(window()->Letter->toPlainText(), QStringLiteral("Brief 3 von Morvanta"));
    QCOMPARE(window()->Task->toPlainText(), QStringLiteral("Aufgabe 3"));
    QCOMPARE(window()->Picture->accessibleDescription(), QStringLiteral("Morvanta 3, 8 × 6"));
    QCOMPARE(window()->MissionList->item(2)->data(Qt::AccessibleDescriptionRole).toString(),
             QStringLiteral("Morvanta 3, 8 × 6"));
    // 16 × 6 pixels, grown by one whole factor both ways.
    const QSize picture = window()->Picture->pixmap().size();
    QVERIFY2(picture.width() >= 32 && picture.width() % 16 == 0 &&
                 picture.width() / 16 * 6 == picture.height(),
             qPrintable(QStringLiteral("%1 × %2").arg(picture.width()).arg(picture.height())));

    window()->MissionList->setCurrentRow(3);
    QCOMPARE(window()->Picture->text(), DamagedMap);
    QVERIFY(window()->Picture->pixmap().isNull());
    QCOMPARE(window()->TitleValue->text(), QStringLiteral("–"));
    QCOMPARE(window()->Letter->toPlainText(), QStringLiteral("Brief 4 von Morvanta"));

    // Another campaign selected in the tree: its titles, the same mission chosen.
    Form1->setSelectedNode(campaignNode(1));
    QTRY_COMPARE(window()->Heading->text(), QStringLiteral("Kampagne „Selwaric“"));
    QVERIFY(shown());
    QCOMPARE(missionEntries(), expectedEntries(QStringLiteral("Selwaric")));
    QCOMPARE(window()->MissionList->currentRow(), 3);
    QCOMPARE(window()->TitleValue->text(), QStringLiteral("Selwaric 4"));

    // A group has no folder; nothing selected asks for a campaign.
    Form1->setSelectedNode(Form1->catalogue().topLevelNode(0));
    QTRY_COMPARE(window()->Heading->text(),
                 QStringLiteral("Für „Alternative Kampagnen“ ist kein Kampagnenverzeichnis "
                                "gespeichert."));
    QCOMPARE(window()->MissionList->count(), 0);
    Form1->clearSelection();
    QTRY_COMPARE(window()->Heading->text(),
                 QStringLiteral("Wählen Sie im Katalog eine Kampagne aus."));
    QCOMPARE(ErrorBox::history(), QStringList());
}

void CampaignPreviewWindowTest::resultForAnEarlierSelection_isDropped()
{
    // Morvanta's read waits until the test lets it go; Selwaric's runs at once.
    auto release = std::make_shared<QSemaphore>();
    auto morvantaDone = std::make_shared<std::atomic<bool>>(false);
    CampaignPreviewWindow::setLoader(
        [release, morvantaDone](const std::string& folder, const std::atomic<bool>*) {
            if (folder.find("Morvanta") == std::string::npos)
                return loadCampaignPreview(folder);
            release->acquire();
            // Read without the stop flag: it comes back complete, only late.
            CampaignPreviewContent late = loadCampaignPreview(folder);
            morvantaDone->store(true);
            return late;
        });
    Form1->setSelectedNode(campaignNode(0));
    Form1->Kampagnenvorschau1->trigger();
    QVERIFY(window()->isLoading());
    Form1->setSelectedNode(campaignNode(1));
    QVERIFY(shown());
    QCOMPARE(missionEntries(), expectedEntries(QStringLiteral("Selwaric")));

    release->release();
    QTRY_VERIFY(morvantaDone->load());
    // Time for the late result to reach the window's event loop.
    QTest::qWait(200);
    QCOMPARE(window()->Heading->text(), QStringLiteral("Kampagne „Selwaric“"));
    QCOMPARE(missionEntries(), expectedEntries(QStringLiteral("Selwaric")));
}

void CampaignPreviewWindowTest::missionListToolTips_nameTheMapTitles()
{
    const auto settled = [] {
        return QTest::qWaitFor([] { return Form1->missionToolTips()->isSettled(); }, 10000);
    };
    Form1->setSelectedNode(campaignNode(0));
    QTRY_COMPARE_WITH_TIMEOUT(toolTipOf(2), QStringLiteral("Mission 3: Morvanta 3"), 10000);
    QVERIFY(settled());
    QCOMPARE(toolTipOf(0), QStringLiteral("Mission 1: Morvanta 1"));
    QCOMPARE(toolTipOf(9), QStringLiteral("Mission 10: Morvanta 10"));
    // No readable map, no tool tip.
    QCOMPARE(toolTipOf(3), QString());

    Form1->setSelectedNode(campaignNode(1));
    QTRY_COMPARE_WITH_TIMEOUT(toolTipOf(3), QStringLiteral("Mission 4: Selwaric 4"), 10000);
    Form1->setSelectedNode(Form1->catalogue().topLevelNode(0));
    QVERIFY(QTest::qWaitFor([] { return toolTipOf(3).isEmpty(); }, 10000));
    QVERIFY(settled());
    QCOMPARE(toolTipOf(0), QString());
}

void CampaignPreviewWindowTest::factValues_areHeardWithTheirCaptions()
{
    Form1->setSelectedNode(campaignNode(0));
    Form1->Kampagnenvorschau1->trigger();
    QVERIFY(shown());
    const auto heard = [](QWidget* value) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(value);
        return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("(nichts)");
    };
    window()->MissionList->setCurrentRow(2);
    QCOMPARE(heard(window()->TitleValue), QStringLiteral("Titel: Morvanta 3"));
    QCOMPARE(heard(window()->SizeValue), QStringLiteral("Größe: 8 × 6"));
    QCOMPARE(heard(window()->LandscapeValue), QStringLiteral("Landschaft: Grünland"));
    QCOMPARE(heard(window()->AuthorValue), QStringLiteral("Autor: Tester"));
    QCOMPARE(heard(window()->OpponentsValue), QStringLiteral("Computergegner: 3"));
    // The damaged map's mission: no title to hear.
    window()->MissionList->setCurrentRow(3);
    QCOMPARE(heard(window()->TitleValue), QStringLiteral("Titel: –"));
    QCOMPARE(heard(window()->OpponentsValue), QStringLiteral("Computergegner: 0"));
}

// A letter of 15 MB without a line break or a blank, in Selwaric's first mission: the window
// shows its beginning in lines a text field lays out at once, and the GUI thread never stalls
// long, neither while the window opens nor while the missions change. (Before, it froze for
// seconds each time.)
void CampaignPreviewWindowTest::letterOfMegabytesWithoutLineBreak_showsWithoutStall()
{
    const std::filesystem::path folder =
        m_env->path(QStringLiteral("kampagnen/Selwaric")).toStdString();
    std::string letter(15 << 20, 'a');
    for (std::size_t at = 0; at < letter.size(); ++at)
        letter[at] = static_cast<char>('a' + at % 26);
    MapFileWriter::writeBytes(CampaignFileWriter::textFile(folder, 0),
                              CampaignFileWriter::textTable({letter, "Aufgabe 1"}));

    qint64 longestStallMs = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    connect(&ticker, &QTimer::timeout, this, [&] {
        longestStallMs = std::max(longestStallMs, sinceTick.restart() - 5);
    });
    sinceTick.start();
    ticker.start();
    Form1->setSelectedNode(campaignNode(1));
    Form1->Kampagnenvorschau1->trigger();
    QVERIFY(shown());
    window()->MissionList->setCurrentRow(0);
    for (const int row : {1, 0, 1, 0}) {
        QTest::qWait(20);
        window()->MissionList->setCurrentRow(row);
    }
    QTest::qWait(50);
    ticker.stop();
    // The goal is 50 ms (the benchmark measures it); the bound leaves room for a busy machine.
    QVERIFY2(longestStallMs < 300, qPrintable(QStringLiteral("%1 ms").arg(longestStallMs)));

    const QTextDocument* shownLetter = window()->Letter->document();
    QVERIFY(shownLetter->toPlainText().startsWith(QStringLiteral("abcdefghijklmnopqrstuvwxyzabc")));
    QVERIFY(shownLetter->toPlainText().endsWith(QStringLiteral("…")));
    QVERIFY(shownLetter->characterCount() < 70000);
    for (QTextBlock line = shownLetter->begin(); line.isValid(); line = line.next())
        QVERIFY2(line.length() <= 1001, qPrintable(QString::number(line.length())));
    QCOMPARE(window()->Task->toPlainText(), QStringLiteral("Aufgabe 1"));
}

// The open window follows what the catalogue announces: a rename of the campaign it shows gives
// the new name at once, without another click.
void CampaignPreviewWindowTest::renameOfTheShownCampaign_showsTheNewName()
{
    Form1->setSelectedNode(campaignNode(1));
    Form1->Kampagnenvorschau1->trigger();
    QVERIFY(shown());
    QCOMPARE(window()->Heading->text(), QStringLiteral("Kampagne „Selwaric“"));

    QCOMPARE(Form1->session().beginRename(*campaignNode(1), "Selwaric II"), std::string());
    Form1->finishPendingRenames();
    QTRY_COMPARE(window()->Heading->text(), QStringLiteral("Kampagne „Selwaric II“"));
    QVERIFY(shown());
    QCOMPARE(missionEntries(), expectedEntries(QStringLiteral("Selwaric")));
}

// An install with backup selects its new backup entry, which the open window shows: whole, with
// every map and text the backup holds, as the entry comes only once its files are there.
void CampaignPreviewWindowTest::installWithBackup_showsTheNewBackupWhole()
{
    const QString game = m_env->path(QStringLiteral("spiel"));
    CampaignFileWriter::writeCampaign((game + QStringLiteral("/Data")).toStdString(), "Original");
    m_env->writeFile(QStringLiteral("spiel/S2.exe"), "game");
    // The shared text, which the preview does not read, completes the game and the campaign.
    m_env->writeFile(QStringLiteral("spiel/Data/Txt/Ongame.ger"), "Spiel");
    m_env->writeFile(QStringLiteral("kampagnen/Selwaric/Txt/Ongame.ger"), "Selwaric");
    UiTestEnvironment::writeSetting("SOFTWARE\\BLUE_BYTE\\SETTLERS2", "PATH",
                                    game.toStdString());
    Form1->setSelectedNode(campaignNode(1));
    Form1->TreeView1Click();
    Form1->Kampagnenvorschau1->trigger();
    QVERIFY(shown());

    QVERIFY(Form1->Installieren1->isEnabled());
    MessageDialog::setNextAnswer(MessageDialog::ResultOk); // installed
    QTimer::singleShot(0, Form1, [] {
        if (!Form6->isVisible())
            return;
        Form6->ToolButton2->click(); // OK, with the backup folder proposed
        if (Form6->isVisible())
            Form6->ToolButton3Click();
    });
    Form1->Installieren1->trigger();
    QVERIFY2(ErrorBox::history().isEmpty(), qPrintable(ErrorBox::history().join(QLatin1Char('|'))));
    QTRY_COMPARE(window()->Heading->text(), QStringLiteral("Kampagne „Backup0“"));
    QVERIFY(shown());
    QCOMPARE(missionEntries(), expectedEntries(QStringLiteral("Original")));
    QCOMPARE(ErrorBox::history(), QStringList());
}

TAVROLIN_UI_TEST_MAIN(CampaignPreviewWindowTest)
#include "CampaignPreviewWindowTest.moc"
