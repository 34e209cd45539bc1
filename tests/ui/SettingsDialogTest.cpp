// "Einstellungen...": the game an install uses, the catalogue folder and the backups folder, set
// in one window; the rest of the program follows.
#include "catalogue/CatalogueFile.h"
#include "store/SettingsKeys.h"
#include "ui/DetailsPanel.h"
#include "ui/Forms.h"
#include "ui/GameFolderStatusLine.h"
#include "ui/MessageDialog.h"
#include "ui/SettingsDialog.h"
#include "ui/Unit1.h"
#include "ui/Unit6.h"
#include "ui/support/DetailsPanelControls.h"
#include "ui/support/MissionFolders.h"
#include "ui/support/UiTestEnvironment.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace settings = tavrolin::settings;

namespace {

// Two groups, of which the first holds two campaigns, four nodes in all; tabs give the depth. The
// move test counts these nodes, and the folder test compares the old file with these bytes, so a
// change here touches both.
const QByteArray SampleCatalogue = "Kampagnen\r\n"
                                   "\tMorvanta\r\n"
                                   "\tInselwelt\r\n"
                                   "Backups\r\n";
// An entry's name and two digits complete the key: "Morvanta10" for the first child of the first
// group, "Inselwelt11" for the second.
const std::string NodeKeys = "SOFTWARE\\Varnek\\Campaign\\Verzeichnis\\";
// Relative to the test environment's root. It is the same folder that the registry text written in
// init() calls C:\Program Files\BlueByte\S2.
const QString PrefixGame = QStringLiteral("home/.wine/drive_c/Program Files/BlueByte/S2");

// Looks a child of the settings window up by object name and type, and gives null when either
// differs. The window must exist already, so tests call this after opening it.
template <typename T>
T* control(const char* name)
{
    return Form1->settingsDialog()->findChild<T*>(QLatin1String(name));
}

} // namespace

// Qt Test runs each private slot as a test, with init() before it and cleanup() after it, so every
// test gets its own folders, settings and application. The tests reach the program through the
// global Form1, which is usable once init() has started it.
class SettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuEntry_standsBeforeQuitAndOpensTheWindowByItsKey();
    void gameList_showsEachGameFound_andTheChoiceSteersInstallAndStatusLine();
    void moveCatalogue_takesFilesAndFolders_andTheWindowFollows();
    void changeFolder_opensAnotherCatalogueOrStartsOne();
    void backupsFolder_isKeptAndProposedByTheInstallDialog();

private:
    void open();

    // Made anew in init() and given up in cleanup(); paths taken from it hold for one test.
    std::unique_ptr<UiTestEnvironment> m_env;
};

void SettingsDialogTest::init()
{
    m_env = std::make_unique<UiTestEnvironment>();
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), SampleCatalogue);
    m_env->writeFile(QStringLiteral("start/Readme.txt"), "Lies mich\r\n");
    // Morvanta lies inside the catalogue folder "start" and Inselwelt outside it. The move test
    // needs one of each to show which stored path is rewritten.
    MissionFolders::writeCampaignFolder(*m_env, QStringLiteral("start/Kampagnen/Morvanta"),
                                        "morvanta");
    UiTestEnvironment::writeSetting(NodeKeys + "Morvanta10", "Path",
                                    m_env->path("start/Kampagnen/Morvanta").toStdString());
    MissionFolders::writeCampaignFolder(*m_env, QStringLiteral("insel"), "insel");
    UiTestEnvironment::writeSetting(NodeKeys + "Inselwelt11", "Path",
                                    m_env->path("insel").toStdString());

    // ~/.wine with the game's entry, and the same game's folder in our own store as well.
    QDir().mkpath(m_env->path(QStringLiteral("home/.wine/dosdevices")));
    // A relative link target is resolved from the link's own folder, so c: leads to
    // home/.wine/drive_c. That folder comes into being with the game files below.
    QVERIFY(QFile::link(QStringLiteral("../drive_c"),
                        m_env->path(QStringLiteral("home/.wine/dosdevices/c:"))));
    // Wine doubles backslashes in this file and C++ doubles them again, hence four here for one in
    // the real path. In a 64-bit prefix the keys of 32-bit programs stand under Wow6432Node.
    m_env->writeFile(QStringLiteral("home/.wine/system.reg"),
                     "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n"
                     "#arch=win64\n\n"
                     "[Software\\\\Wow6432Node\\\\BLUE_BYTE\\\\SETTLERS2] 1797398786\n"
                     "\"PATH\"=\"C:\\\\Program Files\\\\BlueByte\\\\S2\"\n");
    MissionFolders::writeGameFolder(*m_env, PrefixGame, "spiel");
    // Started last, so that the program finds the catalogue, the settings and the Wine prefix in
    // place.
    QVERIFY(m_env->startApplication());
}

void SettingsDialogTest::cleanup()
{
    // The tests' choosers capture local variables by reference, which are gone by now. Resetting
    // here also covers a test that a failed check ended early.
    SettingsDialog::setFolderChooser({});
    const QString problems = UiTestEnvironment::tearDown(m_env);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// Opens the window through its menu action and waits until it reports itself settled, so that the
// tests read finished contents.
void SettingsDialogTest::open()
{
    Form1->Einstellungen1->trigger();
    QVERIFY(Form1->settingsDialog());
    QTRY_VERIFY(Form1->settingsDialog()->isVisible());
    QTRY_VERIFY(Form1->settingsDialog()->isSettled());
}

void SettingsDialogTest::menuEntry_standsBeforeQuitAndOpensTheWindowByItsKey()
{
    // value() gives null for a position outside the list, so a missing entry fails the comparison
    // instead of reading out of range.
    const QList<QAction*> entries = Form1->Kampagne1->actions();
    const qsizetype quit = entries.indexOf(Form1->Beenden1);
    QCOMPARE(entries.value(quit - 1), Form1->N8);
    QCOMPARE(entries.value(quit - 2), Form1->Einstellungen1);
    QCOMPARE(Form1->Einstellungen1->text(), QStringLiteral("Einstellungen..."));
    QVERIFY(!Form1->Einstellungen1->shortcut().isEmpty());

    // The key is taken from the action itself, so another shortcut needs no change here. It is
    // sent to the tree, which shows that it works from the main window without the menu open.
    const QKeyCombination keys = Form1->Einstellungen1->shortcut()[0];
    QTest::keyClick(Form1->TreeView1, keys.key(), keys.keyboardModifiers());
    QTRY_VERIFY(Form1->settingsDialog() && Form1->settingsDialog()->isVisible());
    QTRY_VERIFY(Form1->settingsDialog()->isSettled());
    QCOMPARE(control<QLineEdit>("CatalogueFolderField")->text(), m_env->workingFolder());
}

// The registry entry, the prefix and another folder each stand in the list with what they hold;
// the one chosen is the install's, the status line's, and kept for the next start.
void SettingsDialogTest::gameList_showsEachGameFound_andTheChoiceSteersInstallAndStatusLine()
{
#ifdef Q_OS_WIN
    QSKIP("The list's Wine prefix and its registry entry exist on Linux only");
#endif
    MissionFolders::writeGameFolder(*m_env, QStringLiteral("anderes"), "anderes");
    // Without this file the third row has something to report: "S2.exe fehlt".
    QFile::remove(m_env->path(QStringLiteral("anderes/S2.exe")));
    // Set before the window opens, so that the list has this folder as a row of its own from the
    // start.
    Form1->detailsPanel()->setOtherGameFolder(m_env->path(QStringLiteral("anderes")));
    open();

    auto* list = control<QListWidget>("GameList");
    // The registry entry and the prefix lead to the same folder but count as two sources;
    // "anderes" is the third.
    QCOMPARE(list->count(), 3);
    QVERIFY2(list->item(0)->text().startsWith(QStringLiteral("Registry-Eintrag (Wine-Präfix ~/.wine)")),
             qPrintable(list->item(0)->text()));
    QVERIFY2(list->item(1)->text().startsWith(QStringLiteral("Wine-Präfix ~/.wine (Wine)\n~/.wine/drive_c/")),
             qPrintable(list->item(1)->text()));
    QVERIFY(list->item(1)->text().endsWith(QStringLiteral("S2.exe und Data vorhanden")));
    QCOMPARE(list->item(2)->text(), QStringLiteral("Anderer Ordner\n%1 – S2.exe fehlt")
                                        .arg(m_env->path(QStringLiteral("anderes"))));
    // The registry box is ticked, as at a first start.
    QCOMPARE(list->currentRow(), 0);

    // Changing the row is enough: the panel and the stored setting are checked at once, with no
    // button pressed in between.
    list->setCurrentRow(2);
    QVERIFY(!Form1->detailsPanel()->usesRegistryGameFolder());
    QCOMPARE(QString::fromStdString(Form1->detailsPanel()->gameFolderForInstall()),
             m_env->path(QStringLiteral("anderes")));
    QCOMPARE(UiTestEnvironment::readSetting(settings::GameFolderKey,
                                            settings::UseRegistryGameFolderValue),
             std::string("0"));
    // The status line works its folder out in its own time, so it must settle before its status is
    // read.
    QTRY_VERIFY(Form1->StatusBar1->isSettled());
    QVERIFY2(Form1->StatusBar1->status().source == GameFolderStatus::Source::Other,
             qPrintable(Form1->StatusBar1->status().folder));

    // Choosing the prefix's row stores its folder as the "other" one in place of "anderes". That
    // is why the list shrinks from three rows to two further down.
    list->setCurrentRow(1);
    QCOMPARE(Form1->detailsPanel()->otherGameFolder(), m_env->path(PrefixGame));
    QCOMPARE(UiTestEnvironment::readSetting(settings::GameFolderKey, settings::GameFolderValue),
             m_env->path(PrefixGame).toStdString());
    QTRY_VERIFY(Form1->StatusBar1->isSettled());
    QCOMPARE(Form1->StatusBar1->status().folder, m_env->path(PrefixGame));
    // The list follows: the prefix's folder is no "other" folder of its own any more.
    QTRY_COMPARE(list->count(), 2);
    // The rebuilt list must keep the choice on row 1 and not fall back to the registry entry,
    // which names the same folder.
    QTRY_VERIFY(Form1->settingsDialog()->isSettled());
    QCOMPARE(list->currentRow(), 1);

    list->setCurrentRow(0);
    QVERIFY(Form1->detailsPanel()->usesRegistryGameFolder());
    QCOMPARE(UiTestEnvironment::readSetting(settings::GameFolderKey,
                                            settings::UseRegistryGameFolderValue),
             std::string("1"));
}

void SettingsDialogTest::moveCatalogue_takesFilesAndFolders_andTheWindowFollows()
{
    open();
    const QString target = m_env->path(QStringLiteral("home/Katalog"));
    // Stands in for the system's folder dialog and answers with the target at once.
    SettingsDialog::setFolderChooser([&](QWidget*, const QString&, const QString&) { return target; });
    // Answers are queued in the order the messages appear, and before the click, because both
    // messages have come and gone when the click returns.
    MessageDialog::setNextAnswer(MessageDialog::ResultYes); // verschieben?
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);  // what moved

    QTest::mouseClick(control<QPushButton>("MoveCatalogueButton"), Qt::LeftButton);

    QCOMPARE(MessageDialog::history().size(), 2);
    const MessageDialog::Record told = MessageDialog::history().last();
    QCOMPARE(told.kind, MessageDialog::Kind::Information);
    QVERIFY2(told.text.contains(QStringLiteral("Campaigns.itm, Readme.txt und der Ordner Kampagnen")),
             qPrintable(told.text));
    // One of the two stored paths counts: Morvanta's lay under "start", while Inselwelt's folder
    // is elsewhere and its path stays as it was.
    QVERIFY2(told.text.contains(QStringLiteral("1 gespeicherte Verzeichnisangabe zeigt")),
             qPrintable(told.text));
    QCOMPARE(Form1->catalogueDirectory(), target.toStdString());
    QCOMPARE(control<QLineEdit>("CatalogueFolderField")->text(), target);
    QCOMPARE(UiTestEnvironment::readSetting(settings::CatalogueDirectoryKey,
                                            settings::CatalogueDirectoryValue),
             target.toStdString());
    QVERIFY(QFileInfo::exists(target + QStringLiteral("/Kampagnen/Morvanta")));
    // The file has left its old place, so this was a move and not a copy.
    QVERIFY(!QFileInfo::exists(m_env->path(QStringLiteral("start/Campaigns.itm"))));
    QCOMPARE(UiTestEnvironment::readSetting(NodeKeys + "Morvanta10", "Path"),
             QDir::toNativeSeparators(target + QStringLiteral("/Kampagnen/Morvanta")).toStdString());
    QCOMPARE(UiTestEnvironment::readSetting(NodeKeys + "Inselwelt11", "Path"),
             m_env->path("insel").toStdString());
    // The tree shows the catalogue from its new place, and an edit saves it there.
    QCOMPARE(Form1->catalogue().nodeCount(), 4);
    // The file is read straight after this call, so the edit has to be saved before addEntry
    // returns.
    const auto result = Form1->session().addEntry({}, "Neu");
    QVERIFY(result.made());
    QVERIFY(m_env->readFile(QStringLiteral("home/Katalog/Campaigns.itm")).contains("Neu\r\n"));
}

void SettingsDialogTest::changeFolder_opensAnotherCatalogueOrStartsOne()
{
    open();
    // Nothing has been written to this folder, so there is no catalogue to open and the program
    // has to start one with its two groups.
    const QString other = m_env->path(QStringLiteral("leer"));
    SettingsDialog::setFolderChooser([&](QWidget*, const QString&, const QString&) { return other; });

    QTest::mouseClick(control<QPushButton>("ChangeCatalogueButton"), Qt::LeftButton);

    QCOMPARE(Form1->catalogueDirectory(), other.toStdString());
    QCOMPARE(m_env->readFile(QStringLiteral("leer/Campaigns.itm")),
             QByteArray("Alternative Kampagnen\r\nBackups\r\n"));
    // The node count tells the catalogues apart, four before and two now. The model's top-level
    // rows number two in both.
    QCOMPARE(Form1->catalogue().nodeCount(), 2);
    QCOMPARE(Form1->catalogueModel()->rowCount(), 2);
    QCOMPARE(UiTestEnvironment::readSetting(settings::CatalogueDirectoryKey,
                                            settings::CatalogueDirectoryValue),
             other.toStdString());
    // The old catalogue is left as it was.
    QCOMPARE(m_env->readFile(QStringLiteral("start/Campaigns.itm")), SampleCatalogue);
}

void SettingsDialogTest::backupsFolder_isKeptAndProposedByTheInstallDialog()
{
    open();
    auto* field = control<QLineEdit>("BackupsFolderField");
    // An empty field means that no folder was chosen; the placeholder then shows the default,
    // "Backups" inside the catalogue folder.
    QCOMPARE(field->text(), QString());
    QCOMPARE(field->placeholderText(), m_env->path(QStringLiteral("start/Backups")));

    // setText() emits textChanged but not editingFinished, so the setting is checked after the
    // window has been closed.
    field->setText(m_env->path(QStringLiteral("sicher")));
    QTest::mouseClick(control<QPushButton>("CloseButton"), Qt::LeftButton);
    QVERIFY(!Form1->settingsDialog()->isVisible());

    QCOMPARE(UiTestEnvironment::readSetting(settings::CatalogueDirectoryKey,
                                            settings::BackupsFolderValue),
             m_env->path(QStringLiteral("sicher")).toStdString());
    // The proposal is the chosen folder plus the next backup's name, Backup0 here since the
    // catalogue lists no backup yet.
    QCOMPARE(QString::fromStdString(Form1->session().proposedBackupFolder()),
             m_env->path(QStringLiteral("sicher/Backup0")));
}

// Supplies main(). The moc file is included below because the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_MAIN(SettingsDialogTest)
#include "SettingsDialogTest.moc"
