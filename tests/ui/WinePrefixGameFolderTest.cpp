// The game folder from a Wine prefix, as a Linux player has it: no entry in our store, the
// game's key in the prefix's registry. The install dialog takes it without a word and the
// install writes there; the registry box's tip names the folder and where it came from.
#include "install/InstallRun.h"
#include "store/RegistryBackend.h"
#include "store/SettingsKeys.h"
#include "store/SqliteRegistryBackend.h"
#include "ui/ErrorBox.h"
#include "ui/Forms.h"
#include "ui/MessageDialog.h"
#include "ui/Unit1.h"
#include "ui/Unit6.h"
#include "ui/support/DetailsPanelControls.h"
#include "ui/support/MissionFolders.h"
#include "ui/support/UiTestEnvironment.h"
#include "ui/support/UiTestMain.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

const QByteArray SampleCatalogue = "Kampagnen\r\n"
                                   "\tMorvanta\r\n";
const std::string NodeKeys = "SOFTWARE\\Varnek\\Campaign\\Verzeichnis\\";
// The game's folder inside the prefix, in the case the installer gave it.
const QString PrefixGame = QStringLiteral("home/.wine/drive_c/Program Files/BlueByte/S2");

void clickNode(tavrolin::CatalogueNode* node)
{
    Form1->setSelectedNode(node);
    const QRect place = Form1->TreeView1->visualRect(Form1->catalogueModel()->indexOf(node));
    QTest::mouseClick(Form1->TreeView1->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
}

// The registry box's tip as it is about to show.
QString toolTip()
{
    QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), panel::CheckBox1()->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(panel::CheckBox1(), &event);
    return panel::CheckBox1()->toolTip();
}

} // namespace

class WinePrefixGameFolderTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void install_usesThePrefixsGameFolderWithoutError();
    void toolTip_namesFolderAndSource_current();
    void install_nothingFound_namesThePlacesSearchedAndTheWayOut();

private:
    std::unique_ptr<UiTestEnvironment> m_env;
};

void WinePrefixGameFolderTest::init()
{
    m_env = std::make_unique<UiTestEnvironment>();
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), SampleCatalogue);
    MissionFolders::writeCampaignFolder(*m_env, QStringLiteral("morvanta"), "morvanta");
    UiTestEnvironment::writeSetting(NodeKeys + "Morvanta10", "Path",
                                    m_env->path("morvanta").toStdString());

    // ~/.wine as Wine lays it out, the key written by the game's 32-bit installer.
    QDir().mkpath(m_env->path(QStringLiteral("home/.wine/dosdevices")));
    QVERIFY(QFile::link(QStringLiteral("../drive_c"),
                        m_env->path(QStringLiteral("home/.wine/dosdevices/c:"))));
    m_env->writeFile(QStringLiteral("home/.wine/system.reg"),
                     "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n"
                     "#arch=win64\n\n"
                     "[Software\\\\Wow6432Node\\\\BLUE_BYTE\\\\SETTLERS2] 1797398786\n"
                     "#time=1dd8d1dff0b6ea2\n"
                     "\"PATH\"=\"C:\\\\Program Files\\\\BlueByte\\\\S2\"\n");
    MissionFolders::writeGameFolder(*m_env, PrefixGame, "spiel");

    QVERIFY(m_env->startApplication());
    clickNode(Form1->catalogue().topLevelNode(0)->child(0));
    QVERIFY(panel::CheckBox1()->isChecked());
}

void WinePrefixGameFolderTest::cleanup()
{
    const QString problems = UiTestEnvironment::tearDown(m_env);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void WinePrefixGameFolderTest::install_usesThePrefixsGameFolderWithoutError()
{
    bool opened = false;
    QString settled;
    QTimer::singleShot(0, Form1, [&] {
        opened = Form6->isVisible();
        if (!opened)
            return;
        settled = QString::fromStdString(Form6->gameDirectory());
        QVERIFY(MessageDialog::history().isEmpty());
        QTest::mouseClick(Form6->CheckBox1, Qt::LeftButton); // no backup
        MessageDialog::setNextAnswer(MessageDialog::ResultOk);
        MessageDialog::setNextAnswer(MessageDialog::ResultOk);
        QTest::mouseClick(Form6->ToolButton2, Qt::LeftButton);
        if (Form6->isVisible())
            Form6->ToolButton3Click();
    });
    Form1->Installieren1->trigger();
    QTRY_VERIFY(opened);

    QCOMPARE(settled, m_env->path(PrefixGame));
    QCOMPARE(ErrorBox::history(), QStringList());
    QCOMPARE(MessageDialog::history().last().text,
             QString::fromUtf8(tavrolin::install::install_messages::Success));
    for (int member = 0; member < MissionFolders::memberCount(); ++member)
        QCOMPARE(m_env->readFile(MissionFolders::gameFile(PrefixGame, member)),
                 MissionFolders::content("morvanta", MissionFolders::fileName(member)));
    // Nothing found in the prefix was kept in our store.
    QVERIFY(!UiTestEnvironment::keyExists(tavrolin::settings::GameRegistryKey));
}

void WinePrefixGameFolderTest::toolTip_namesFolderAndSource_current()
{
    QString tip = toolTip();
    QVERIFY2(tip.contains(m_env->path(PrefixGame)), qPrintable(tip));
    QVERIFY2(tip.contains(QStringLiteral("Wine-Präfix ") + m_env->path(QStringLiteral("home/.wine"))),
             qPrintable(tip));
    QVERIFY2(!tip.contains(QStringLiteral("keine S2.exe")), qPrintable(tip));

    // A value set in our store wins, and the tip says so at once.
    UiTestEnvironment::writeSetting(tavrolin::settings::GameRegistryKey, "PATH",
                                    m_env->path(QStringLiteral("anderswo")).toStdString());
    tip = toolTip();
    QVERIFY2(tip.contains(m_env->path(QStringLiteral("anderswo"))), qPrintable(tip));
    QVERIFY2(tip.contains(QStringLiteral("eigene Registry")), qPrintable(tip));
    QVERIFY2(tip.contains(QStringLiteral("keine S2.exe")), qPrintable(tip));

    // Nothing anywhere.
    const auto backend = tavrolin::openDefaultRegistry();
    QVERIFY(backend->deleteKey(backend->rootKey(), tavrolin::settings::GameRegistryKey));
    QFile::remove(m_env->path(QStringLiteral("home/.wine/system.reg")));
    tip = toolTip();
    QVERIFY2(tip.startsWith(QStringLiteral("Kein S2-Verzeichnis gefunden")), qPrintable(tip));
}

// With no entry in our store nor in any prefix, the install dialog tells a Linux player where it
// looked and what to do, instead of sending them to a Windows registry and a manual.
void WinePrefixGameFolderTest::install_nothingFound_namesThePlacesSearchedAndTheWayOut()
{
    QVERIFY(QFile::remove(m_env->path(QStringLiteral("home/.wine/system.reg"))));
    bool opened = false;
    QTimer::singleShot(0, Form1, [&] {
        opened = Form6->isVisible();
        if (opened)
            Form6->ToolButton3Click();
    });
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    Form1->Installieren1->trigger();
    QTRY_VERIFY(opened);

    QCOMPARE(MessageDialog::history().size(), 1);
    const MessageDialog::Record& shown = MessageDialog::history().first();
    QCOMPARE(shown.kind, MessageDialog::Kind::Error);
    for (const QString& part :
         {QStringLiteral("S2 wurde nicht gefunden."),
          QString::fromStdString(tavrolin::defaultRegistryFile().string()),
          QStringLiteral("    ~/.wine (Wine)\n"), QStringLiteral("    ~/Games/* (Lutris)\n"),
          QStringLiteral("    ~/.steam/steam/steamapps/compatdata/*/pfx (Steam)\n"),
          QStringLiteral("\"S2-Verzeichnis festlegen...\""), QStringLiteral("tavrolin-reg add")})
        QVERIFY2(shown.text.contains(part), qPrintable(part + QStringLiteral(" in ") + shown.text));
    QVERIFY2(!shown.text.contains(QStringLiteral("Handbuch")), qPrintable(shown.text));
    QVERIFY(Form6->gameDirectory().empty());
}

TAVROLIN_UI_TEST_MAIN(WinePrefixGameFolderTest)
#include "WinePrefixGameFolderTest.moc"
