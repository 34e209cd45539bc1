// The status line under the main window: the game folder an install would use and where it came
// from, the link that lets a player choose one where the game is likely, and that the line
// follows every change of the answer.
#include "store/RegistryBackend.h"
#include "store/SettingsKeys.h"
#include "ui/ErrorBox.h"
#include "ui/Forms.h"
#include "ui/GameFolderStatusLine.h"
#include "ui/MessageDialog.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/support/DetailsPanelControls.h"
#include "ui/support/MissionFolders.h"
#include "ui/support/UiTestEnvironment.h"
#include "ui/widgets/DirectoryListBox.h"
#include "ui/widgets/LinkButton.h"
#include "ui/widgets/TabControl.h"
#include "ui/support/UiTestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// The game's folder inside a prefix, in the case the installer gave it.
const QString PrefixGame = QStringLiteral("home/.wine/drive_c/Program Files/BlueByte/S2");

// A prefix as Wine lays it out, with the game's key written by its 32-bit installer, or with
// some other key only.
void writePrefix(const UiTestEnvironment& env, const QString& relative, bool withGameKey)
{
    QDir().mkpath(env.path(relative + QStringLiteral("/drive_c")));
    QDir().mkpath(env.path(relative + QStringLiteral("/dosdevices")));
    QFile::link(QStringLiteral("../drive_c"), env.path(relative + QStringLiteral("/dosdevices/c:")));
    env.writeFile(relative + QStringLiteral("/system.reg"),
                  QByteArray("WINE REGISTRY Version 2\n;; All keys relative to "
                             "REGISTRY\\\\Machine\n\n#arch=win64\n\n") +
                      (withGameKey ? "[Software\\\\Wow6432Node\\\\BLUE_BYTE\\\\SETTLERS2] 1\n"
                                     "\"PATH\"=\"C:\\\\Program Files\\\\BlueByte\\\\S2\"\n"
                                   : "[Software\\\\Microsoft] 1\n@=\"x\"\n"));
}

void writeStoreEntry(const QString& folder)
{
    UiTestEnvironment::writeSetting(tavrolin::settings::GameRegistryKey,
                                    tavrolin::settings::GameRegistryValue, folder.toStdString());
}

GameFolderStatusLine* line()
{
    return Form1->StatusBar1;
}

// A row of the chooser's folder list clicked once.
bool clickRow(const QString& folder)
{
    DirectoryListBox* list = Form2->DirectoryListBox1;
    for (int row = 0; row < list->count(); ++row) {
        if (list->folderAt(row) != folder)
            continue;
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(row)).center());
        return list->currentRow() == row;
    }
    return false;
}

} // namespace

class GameFolderStatusLineTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void line_namesTheFolderAndWhereItCameFrom_data();
    void line_namesTheFolderAndWhereItCameFrom();
    void line_followsTheBoxTheFieldTheStoreAndThePrefixes();
    void link_opensTheChooserOnTheGamePageWhereTheGameIsLikely_data();
    void link_opensTheChooserOnTheGamePageWhereTheGameIsLikely();

private:
    // The test's temporary folder, for "%T" in the tables.
    QString root() const { return QDir::cleanPath(m_env->path(QString())); }

    std::unique_ptr<UiTestEnvironment> m_env;
};

void GameFolderStatusLineTest::init()
{
    m_env = std::make_unique<UiTestEnvironment>();
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), "Kampagnen\r\n");
}

void GameFolderStatusLineTest::cleanup()
{
    const QString problems = UiTestEnvironment::tearDown(m_env);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void GameFolderStatusLineTest::line_namesTheFolderAndWhereItCameFrom_data()
{
    // "%T" is the test's temporary folder, whose "home" is the home folder.
    QTest::addColumn<QString>("storeEntry");   // empty: none
    QTest::addColumn<bool>("prefixHoldsGame"); // ~/.wine with the game and its key
    QTest::addColumn<QString>("otherFolder");  // null: registry box ticked
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("link");

    QTest::newRow("our store") << "%T/spiel" << false << QString()
                               << "Spiel: %T/spiel (Registry)" << false;
    QTest::newRow("our store before a prefix")
        << "%T/spiel" << true << QString() << "Spiel: %T/spiel (Registry)" << false;
    QTest::newRow("store entry without S2.exe")
        << "%T/leer" << false << QString() << "Spiel: %T/leer (Registry) – S2.exe fehlt" << true;
    QTest::newRow("Wine prefix")
        << "" << true << QString()
        << "Spiel: ~/.wine/drive_c/Program Files/BlueByte/S2 (Wine-Präfix ~/.wine)" << false;
    QTest::newRow("Andere") << "%T/spiel" << true << "%T/anderes"
                            << "Spiel: %T/anderes (Andere)" << false;
    QTest::newRow("Andere left empty")
        << "%T/spiel" << false << "" << "Spiel nicht gefunden" << true;
    QTest::newRow("nothing anywhere") << "" << false << QString() << "Spiel nicht gefunden"
                                      << true;
}

// Each source of the game folder shows as the player would name it, the home folder as "~";
// where there is no usable folder, the link to choose one shows beside the text.
void GameFolderStatusLineTest::line_namesTheFolderAndWhereItCameFrom()
{
    QFETCH(QString, storeEntry);
    QFETCH(bool, prefixHoldsGame);
    QFETCH(QString, otherFolder);
    QFETCH(QString, expected);
    QFETCH(bool, link);
#ifdef Q_OS_WIN
    if (expected.contains(QStringLiteral("Wine-Präfix")))
        QSKIP("Wine prefixes are a Linux matter.");
#endif
    MissionFolders::writeGameFolder(*m_env, QStringLiteral("spiel"), "spiel");
    MissionFolders::writeGameFolder(*m_env, QStringLiteral("anderes"), "anderes");
    QDir().mkpath(m_env->path(QStringLiteral("leer/Data")));
    if (!storeEntry.isEmpty())
        writeStoreEntry(storeEntry.replace(QStringLiteral("%T"), root()));
    if (prefixHoldsGame) {
        writePrefix(*m_env, QStringLiteral("home/.wine"), true);
        MissionFolders::writeGameFolder(*m_env, PrefixGame, "prefix");
    }
    expected.replace(QStringLiteral("%T"), root());

    QVERIFY(m_env->startApplication());
    if (!otherFolder.isNull()) {
        panel::CheckBox1()->setChecked(false);
        panel::Edit2()->setText(otherFolder.replace(QStringLiteral("%T"), root()));
    }
    QTRY_COMPARE(line()->text(), expected);
    QTRY_VERIFY(line()->isSettled());
    QCOMPARE(line()->text(), expected);
    QCOMPARE(line()->Link->isVisible(), link);
    QCOMPARE(line()->Link->text(), QStringLiteral("S2-Verzeichnis festlegen..."));
    // The text fits beside the icon and the link; the tool tip has the whole folder.
    QCOMPARE(line()->Label->text(), expected);
    QVERIFY(!line()->Icon->pixmap().isNull());
    if (link)
        QVERIFY(line()->Label->geometry().right() < line()->Link->geometry().left());
    if (expected.startsWith(QStringLiteral("Spiel: ~")))
        QVERIFY2(line()->toolTip().contains(m_env->path(PrefixGame)),
                 qPrintable(line()->toolTip()));
    // The line lies under the classic window, across its whole width.
    QCOMPARE(line()->geometry(), QRect(0, 409, Form1->width(), 20));
    QCOMPARE(ErrorBox::history(), QStringList());
}

// The line follows the registry box and "&Andere:" at once, and the store and the prefixes,
// which other programs change, within a few seconds; the window waits for none of it.
void GameFolderStatusLineTest::line_followsTheBoxTheFieldTheStoreAndThePrefixes()
{
    MissionFolders::writeGameFolder(*m_env, QStringLiteral("spiel"), "spiel");
    MissionFolders::writeGameFolder(*m_env, QStringLiteral("anderes"), "anderes");
    QVERIFY(m_env->startApplication());
    QTRY_COMPARE(line()->text(), QStringLiteral("Spiel nicht gefunden"));
    constexpr int Recheck = 3 * GameFolderStatusLine::RecheckMilliseconds;

    // tavrolin-reg, run in a terminal meanwhile.
    writeStoreEntry(m_env->path(QStringLiteral("spiel")));
    QTRY_COMPARE_WITH_TIMEOUT(line()->text(),
                              QStringLiteral("Spiel: %1 (Registry)").arg(m_env->path("spiel")),
                              Recheck);
    QVERIFY(!line()->Link->isVisible());

    panel::CheckBox1()->setChecked(false);
    QTRY_COMPARE(line()->text(), QStringLiteral("Spiel nicht gefunden"));
    panel::Edit2()->setText(m_env->path(QStringLiteral("anderes")));
    QTRY_COMPARE(line()->text(), QStringLiteral("Spiel: %1 (Andere)").arg(m_env->path("anderes")));
    panel::CheckBox1()->setChecked(true);
    QTRY_COMPARE(line()->text(), QStringLiteral("Spiel: %1 (Registry)").arg(m_env->path("spiel")));

    // The entry gone from our store, and the game installed under Wine meanwhile.
#ifdef Q_OS_WIN
    return; // Wine prefixes are a Linux matter.
#endif
    const auto store = tavrolin::openDefaultRegistry();
    QVERIFY(store->deleteKey(store->rootKey(), tavrolin::settings::GameRegistryKey));
    writePrefix(*m_env, QStringLiteral("home/.wine"), true);
    MissionFolders::writeGameFolder(*m_env, PrefixGame, "prefix");
    QTRY_COMPARE_WITH_TIMEOUT(
        line()->text(),
        QStringLiteral("Spiel: ~/.wine/drive_c/Program Files/BlueByte/S2 (Wine-Präfix ~/.wine)"),
        Recheck);

    // Wider, the window gives the line its width.
    Form1->resize(800, 500);
    QTRY_COMPARE(line()->geometry(), QRect(0, 409 + 500 - 429, 800, 20));
}

void GameFolderStatusLineTest::link_opensTheChooserOnTheGamePageWhereTheGameIsLikely_data()
{
    QTest::addColumn<bool>("prefix");     // ~/.wine without the game's key
    QTest::addColumn<QString>("opensIn"); // below the temporary folder

    QTest::newRow("a Wine prefix") << true << QStringLiteral("home/.wine/drive_c");
    QTest::newRow("no prefix") << false << QStringLiteral("home");
}

// "S2-Verzeichnis festlegen..." unticks the registry box and opens the chooser on its game page
// where a game most likely is; a game folder clicked there once and confirmed becomes "Andere".
void GameFolderStatusLineTest::link_opensTheChooserOnTheGamePageWhereTheGameIsLikely()
{
    QFETCH(bool, prefix);
    QFETCH(QString, opensIn);
#ifdef Q_OS_WIN
    QSKIP("The chooser opens in a Wine prefix or in the home folder, which on Windows is the "
          "user's profile, not the test's.");
#endif
    if (prefix)
        writePrefix(*m_env, QStringLiteral("home/.wine"), false);
    const QString start = QDir::cleanPath(m_env->path(opensIn));
    const QString game = start + QStringLiteral("/S2");
    MissionFolders::writeGameFolder(*m_env, opensIn + QStringLiteral("/S2"), "spiel");
    QDir().mkpath(start + QStringLiteral("/Anderes"));
    QVERIFY(m_env->startApplication());
    QTRY_VERIFY(line()->Link->isVisible());
    QVERIFY(panel::CheckBox1()->isChecked());

    bool opened = false;
    bool boxTicked = true;
    int tab = -1;
    QString shown;
    QTimer::singleShot(0, Form1, [&] {
        opened = Form2->isVisible();
        if (!opened)
            return;
        boxTicked = panel::CheckBox1()->isChecked();
        tab = Form2->TabControl1->currentIndex();
        shown = Form2->DirectoryListBox1->directory();
        if (clickRow(game))
            QTest::mouseClick(Form2->ToolButton1, Qt::LeftButton);
        if (Form2->isVisible())
            Form2->reject();
    });
    QTest::mouseClick(line()->Link, Qt::LeftButton);
    QVERIFY(opened);
    QVERIFY(!boxTicked);
    QCOMPARE(tab, int(TForm2::GameFolder));
    QCOMPARE(shown, start);
    QCOMPARE(panel::Edit2()->text(), game);
    // No campaign is selected: the panel keeps the choice but leaves it disabled.
    QVERIFY(!panel::Edit2()->isEnabled());
    QVERIFY(!Form1->S2Verzeichnisfestlegen1->isEnabled());
    QTRY_COMPARE(line()->text(), QStringLiteral("Spiel: %1 (Andere)")
                                     .arg(prefix ? QStringLiteral("~/.wine/drive_c/S2")
                                                 : QStringLiteral("~/S2")));
    QVERIFY(!line()->Link->isVisible());
    QCOMPARE(MessageDialog::history().size(), 0);
}

TAVROLIN_UI_TEST_MAIN(GameFolderStatusLineTest)
#include "GameFolderStatusLineTest.moc"
