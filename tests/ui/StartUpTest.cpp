// Start-up of the program: the catalogue directory, the first activation and the close question.
#include "catalogue/CatalogueFile.h"
#include "catalogue/CatalogueTree.h"
#include "store/RegistryBackend.h"
#include "store/SettingsKeys.h"
#include "ui/ErrorBox.h"
#include "ui/Forms.h"
#include "ui/MessageDialog.h"
#include "ui/Unit1.h"
#include "ui/support/DetailsPanelControls.h"
#include "ui/support/UiTestEnvironment.h"
#include "ui/support/UiTestMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace settings = tavrolin::settings;

namespace {

// Drives the program's start in a fresh UiTestEnvironment per test and checks what it leaves in
// Form1, the settings store, ErrorBox and MessageDialog. Files, settings and answers that the
// start depends on must be in place before startApplication, because the catalogue is read and the
// data folder question is asked during that call. What varies is mainly what the store holds for
// the catalogue directory and whether the chosen folder has a Campaigns.itm. The close tests queue
// their answer after the start instead, so that it meets the close question.
const QByteArray SampleCatalogue = "Originalkampagne\r\n"
                                   "\tDie Siedler II\r\n"
                                   "Alternative Kampagnen\r\n"
                                   "\tMorvanta\r\n";

QString catalogueFileIn(const QString& folder)
{
    // Separators are made native before pathIn, because the result is compared letter by letter
    // with the path inside error messages.
    return QString::fromStdString(
        tavrolin::catalogue_file::pathIn(QDir::toNativeSeparators(folder).toStdString()));
}

} // namespace

class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStart_takesWorkingFolderAndStoresIt();
    void laterStart_usesStoredFolderNotWorkingFolder();
    void firstStartWithoutCatalogue_offersTheDataFolderOnce_data();
    void firstStartWithoutCatalogue_offersTheDataFolderOnce();
#ifndef _WIN32
    void storedFolderWithTilde_isBelowTheHomeFolder();
#endif
    void keyWithoutPfad_leavesDirectoryEmptyAndWritesNothing();
    void unwritableStore_reportsPfadAndStartsAnyway();
    void pfadOfWrongType_reportsItAndLeavesDirectoryEmpty();
    void missingCatalogue_oneErrorEmptyTreeEmptyField();
    void tooDeepLine_keepsNodesBeforeItAndLeavesFieldEmpty();
    void storedS2Path_isShownAfterStart();
    void firstActivation_runsOncePerRun();
    void startState_ticksAllMissionsAndFocusesTree();

    void closeQuestion_data();
    void closeQuestion();
    void formCloseQuery_clearsFlagOnlyOnNein();

private:
    // Owned for the length of one test: init makes it, cleanup destroys it. Tests may stop and
    // start the application within it, and files and settings outlive such a restart.
    std::unique_ptr<UiTestEnvironment> m_env;
};

void StartUpTest::init()
{
    // Qt Test calls init before each test function and again before each data row, so a row never
    // sees the files or environment object of the row before it.
    m_env = std::make_unique<UiTestEnvironment>();
    QVERIFY(m_env->isValid());
}

void StartUpTest::cleanup()
{
    // The list is asked of the environment, so it has to be checked before reset destroys it. An
    // entry fails the test even when its own checks have passed.
    QVERIFY(m_env->unansweredDialogs().isEmpty());
    m_env.reset();
}

void StartUpTest::firstStart_takesWorkingFolderAndStoresIt()
{
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), SampleCatalogue);
    // The missing key is what makes this a first start. A key that exists without the value takes
    // another path, see keyWithoutPfad_leavesDirectoryEmptyAndWritesNothing.
    QVERIFY(!UiTestEnvironment::keyExists(settings::CatalogueDirectoryKey));

    QVERIFY(m_env->startApplication());

    const std::string workingFolder = QDir::toNativeSeparators(QDir::currentPath()).toStdString();
    QCOMPARE(Form1->catalogueDirectory(), workingFolder);
    QCOMPARE(UiTestEnvironment::readSetting(settings::CatalogueDirectoryKey,
                                            settings::CatalogueDirectoryValue),
             workingFolder);
    // Nodes of both levels count: two groups with one campaign each give 2 + 2 = 4, one per line
    // of SampleCatalogue.
    QCOMPARE(Form1->catalogue().nodeCount(), 4);
    QVERIFY(ErrorBox::history().isEmpty());
}

// catalogueFolder is relative to the environment's root and names the folder that must end up both
// in Form1 and in the store. The data folder's name differs in case between the platforms, which
// matters on a case-sensitive file system.
void StartUpTest::firstStartWithoutCatalogue_offersTheDataFolderOnce_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("catalogueFolder");
#ifdef Q_OS_WIN
    QTest::newRow("Ja") << int(MessageDialog::ResultYes) << QStringLiteral("data/Tavrolin");
#else
    QTest::newRow("Ja") << int(MessageDialog::ResultYes) << QStringLiteral("data/tavrolin");
#endif
    QTest::newRow("Nein") << int(MessageDialog::ResultNo) << QStringLiteral("start");
}

// Started from a folder without catalogue (a terminal in ~/Downloads), the program asks once
// whether to keep its catalogue in the user's data folder instead; the answer is kept.
void StartUpTest::firstStartWithoutCatalogue_offersTheDataFolderOnce()
{
    QFETCH(int, answer);
    QFETCH(QString, catalogueFolder);
    // Queued before the start, since the question comes up inside startApplication.
    MessageDialog::setNextAnswer(answer);

    QVERIFY(m_env->startApplication());

    QCOMPARE(MessageDialog::history().size(), 1);
    QVERIFY2(MessageDialog::history().first().text.contains(m_env->workingFolder()),
             qPrintable(MessageDialog::history().first().text));
    const std::string folder = m_env->path(catalogueFolder).toStdString();
    QCOMPARE(Form1->catalogueDirectory(), folder);
    QCOMPARE(UiTestEnvironment::readSetting(settings::CatalogueDirectoryKey,
                                            settings::CatalogueDirectoryValue),
             folder);
    if (answer == MessageDialog::ResultYes) {
        // The test wrote no catalogue, so these two nodes come from the one the program sets up in
        // the data folder itself.
        QCOMPARE(Form1->catalogue().nodeCount(), 2);
        QVERIFY(ErrorBox::history().isEmpty());
    } else {
        QCOMPARE(Form1->catalogue().nodeCount(), 0);
    }

    // The next start asks nothing.
    MessageDialog::clearAnswers();
    // Both histories still hold the first start's entries. Without clearing them the check for an
    // empty history below would fail on the old question.
    MessageDialog::clearHistory();
    ErrorBox::clearHistory();
    // Stops the application but keeps the environment, so the second start finds the folder that
    // the first one stored. That stored value is what keeps the question from coming back.
    m_env->stopApplication();
    QVERIFY(m_env->startApplication());
    QVERIFY(MessageDialog::history().isEmpty());
    QCOMPARE(Form1->catalogueDirectory(), folder);
}

void StartUpTest::laterStart_usesStoredFolderNotWorkingFolder()
{
    const QString stored = m_env->path(QStringLiteral("catalogue"));
    m_env->writeFile(QStringLiteral("catalogue/Campaigns.itm"), SampleCatalogue);
    // A decoy in the working folder: were it read, the tree would have one node, "Falsch", instead
    // of four nodes beginning with "Originalkampagne".
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), "Falsch\r\n");
    UiTestEnvironment::writeSetting(settings::CatalogueDirectoryKey,
                                    settings::CatalogueDirectoryValue, stored.toStdString());

    QVERIFY(m_env->startApplication());

    QCOMPARE(Form1->catalogueDirectory(), stored.toStdString());
    QCOMPARE(Form1->catalogue().nodeCount(), 4);
    QCOMPARE(Form1->catalogue().topLevelNode(0)->text(), std::string("Originalkampagne"));
    // The start must leave the stored value as it was and not replace it with the working folder.
    QCOMPARE(UiTestEnvironment::readSetting(settings::CatalogueDirectoryKey,
                                            settings::CatalogueDirectoryValue),
             stored.toStdString());
}

#ifndef _WIN32
// "~" at the start of the stored folder is the home folder, not a folder named "~" below the
// working folder.
void StartUpTest::storedFolderWithTilde_isBelowTheHomeFolder()
{
    // The environment's home folder is "home" below its root, so "~/Katalog" has to lead to
    // home/Katalog.
    m_env->writeFile(QStringLiteral("home/Katalog/Campaigns.itm"), SampleCatalogue);
    UiTestEnvironment::writeSetting(settings::CatalogueDirectoryKey,
                                    settings::CatalogueDirectoryValue, "~/Katalog");

    QVERIFY(m_env->startApplication());

    QCOMPARE(Form1->catalogueDirectory(), m_env->path(QStringLiteral("home/Katalog")).toStdString());
    QCOMPARE(Form1->catalogue().nodeCount(), 4);
    QVERIFY(ErrorBox::history().isEmpty());
    // Taking "~" literally could create a folder of that name in the working folder. This catches
    // it even if the catalogue was found.
    QVERIFY(!QFileInfo::exists(m_env->path(QStringLiteral("start/~"))));
}
#endif

void StartUpTest::keyWithoutPfad_leavesDirectoryEmptyAndWritesNothing()
{
    // Writing an unrelated value creates the key but not the value for the directory. The start
    // then no longer counts as the first one: it neither stores the working folder nor offers the
    // data folder.
    UiTestEnvironment::writeSetting(settings::CatalogueDirectoryKey, "Anderes", "x");

    QVERIFY(m_env->startApplication());

    QCOMPARE(Form1->catalogueDirectory(), std::string());
    QVERIFY(!UiTestEnvironment::hasValue(settings::CatalogueDirectoryKey,
                                         settings::CatalogueDirectoryValue));
    // The catalogue is looked for in the root folder.
    QCOMPARE(ErrorBox::history(),
             QStringList{QStringLiteral("Datei %1 kann nicht geöffnet werden.")
                             .arg(QString::fromStdString(tavrolin::catalogue_file::pathIn("")))});
}

void StartUpTest::unwritableStore_reportsPfadAndStartsAnyway()
{
#ifdef Q_OS_WIN
    QSKIP("The settings store is the registry, which a test cannot make unwritable under Wine.");
#endif
    // A settings folder below a plain file can be neither made nor opened, even by root.
    m_env->writeFile(QStringLiteral("blocker"), "file");
    // A folder cannot be created below a plain file, whatever the user's rights, so this fails for
    // root too, where removed write permission would not. It must be set before the start opens
    // the store.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_env->path(QStringLiteral("blocker/config"))));
    // The start folder holds no catalogue: the data folder is offered, and declined.
    MessageDialog::setNextAnswer(MessageDialog::ResultNo);

    QVERIFY(m_env->startApplication());

    QVERIFY(Form1->isVisible());
    // The working folder was chosen but could not be stored, and the directory stays empty instead
    // of keeping the unsaved choice.
    QCOMPARE(Form1->catalogueDirectory(), std::string());
    // The error must not cut the start short: the other forms have to exist as well.
    QVERIFY(Form2 && HauptItem && UnterItem && Form6);
    // value(0) yields an empty string for an empty list, so a missing message fails the comparison
    // instead of stopping the program. Later entries are left open here.
    QCOMPARE(ErrorBox::history().value(0), QStringLiteral("Konnte Daten für 'Pfad' nicht setzen."));
    // FormCreate had ticked the missions before the error.
    QCOMPARE(panel::CheckListBox1()->item(9)->checkState(), Qt::Checked);
}

void StartUpTest::pfadOfWrongType_reportsItAndLeavesDirectoryEmpty()
{
    {
        // The inner block ends this backend before the program opens the store for itself.
        const auto backend = tavrolin::openDefaultRegistry();
        const auto key = backend->createKey(backend->rootKey(), settings::CatalogueDirectoryKey);
        // Guards the dereferences below: without a key the test ends here.
        QVERIFY(key);
        QVERIFY(backend->setValue(
            *key, {settings::CatalogueDirectoryValue, tavrolin::ValueType::Dword, {1, 0, 0, 0}}));
        backend->closeKey(*key);
    }
    // A readable catalogue in the working folder shows that a value of the wrong type is not
    // quietly replaced by that folder.
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), SampleCatalogue);

    QVERIFY(m_env->startApplication());

    QCOMPARE(Form1->catalogueDirectory(), std::string());
    QCOMPARE(ErrorBox::history().value(0),
             QStringLiteral("Ungültiger Datentyp für 'Pfad'")); // ends in ', no full stop
}

void StartUpTest::missingCatalogue_oneErrorEmptyTreeEmptyField()
{
    // A game folder is stored so that the empty field below means something: after a successful
    // load the same setting would be shown, as storedS2Path_isShownAfterStart checks.
    UiTestEnvironment::writeSetting(settings::GameFolderKey, settings::GameFolderValue,
                                    "/spiele/s2");
    // The data folder offered at this first start is declined.
    MessageDialog::setNextAnswer(MessageDialog::ResultNo);

    QVERIFY(m_env->startApplication());

    // Comparing the whole list also proves that the failure is reported exactly once.
    QCOMPARE(ErrorBox::history(), QStringList{QStringLiteral("Datei %1 kann nicht geöffnet werden.")
                                                  .arg(catalogueFileIn(m_env->workingFolder()))});
    QCOMPARE(Form1->catalogue().nodeCount(), 0);
    QCOMPARE(panel::Edit2()->text(), QString());
    QVERIFY(Form1->isVisible());
}

void StartUpTest::tooDeepLine_keepsNodesBeforeItAndLeavesFieldEmpty()
{
    // The number of leading tabs is the level: "Erste" is 0, "Zweite" 1 and "Tief" 3, which skips
    // level 2. Reading stops there, so "Letzte" is lost although its own level is valid. That
    // leaves two nodes, one of them at the top.
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"),
                     "Erste\r\n\tZweite\r\n\t\t\tTief\r\nLetzte\r\n");
    UiTestEnvironment::writeSetting(settings::GameFolderKey, settings::GameFolderValue,
                                    "/spiele/s2");

    QVERIFY(m_env->startApplication());

    // The message says that the file is kept from changes, and where its copy lies.
    QCOMPARE(ErrorBox::history().size(), 1);
    const QString message = ErrorBox::history().first();
    QVERIFY2(message.startsWith(QStringLiteral("Ungültige Ebene (3) für Eintrag \"Tief\"")),
             qPrintable(message));
    QVERIFY2(message.contains(catalogueFileIn(m_env->workingFolder()) + QStringLiteral(".bak")),
             qPrintable(message));
    // The tree holds only part of the file, so saving it would drop the lines from "Tief" on. The
    // session therefore refuses edits.
    QVERIFY(!Form1->session().editable());
    QCOMPARE(Form1->catalogue().nodeCount(), 2);
    QCOMPARE(Form1->TreeView1->model()->rowCount(), 1);
    QCOMPARE(panel::Edit2()->text(), QString());
}

void StartUpTest::storedS2Path_isShownAfterStart()
{
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), SampleCatalogue);
    UiTestEnvironment::writeSetting(settings::GameFolderKey, settings::GameFolderValue,
                                    "/spiele/die siedler 2");

    QVERIFY(m_env->startApplication());

    QCOMPARE(panel::Edit2()->text(), QStringLiteral("/spiele/die siedler 2"));
    // The path is shown for information; the field takes no typing.
    QVERIFY(!panel::Edit2()->isEnabled());
    QCOMPARE(UiTestEnvironment::readSetting(settings::GameFolderKey, settings::GameFolderValue),
             std::string("/spiele/die siedler 2"));
}

void StartUpTest::firstActivation_runsOncePerRun()
{
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), SampleCatalogue);
    QVERIFY(m_env->startApplication());
    QCOMPARE(Form1->catalogue().nodeCount(), 4);
    Form1->TreeView1->expandAll();
    // Selects "Morvanta", the child of the second group. Selection and expansion are view state
    // that a second load would lose, so they reveal a reload as well as the node count does.
    Form1->setSelectedNode(Form1->catalogue().topLevelNode(1)->child(0));

    // Another program changes the file; the window loses and regains the focus, and a message
    // box comes and goes. Nothing is read again and the view stays as it was.
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), "Neu\r\n");
    Form1->hide();
    Form1->show();
    Form1->activateWindow();
    // "Nein" keeps the window open, so that the close question is a message box that merely comes
    // and goes.
    MessageDialog::setNextAnswer(MessageDialog::ResultNo);
    Form1->close();
    // Lets the event loop deliver pending show, activation and focus events. Without the wait a
    // reload set off by them could come after the checks.
    QTest::qWait(50);

    // A second read would give one node, "Neu".
    QCOMPARE(Form1->catalogue().nodeCount(), 4);
    QCOMPARE(Form1->selectedNode(), Form1->catalogue().topLevelNode(1)->child(0));
    QVERIFY(Form1->TreeView1->isExpanded(Form1->TreeView1->model()->index(0, 0)));
    QVERIFY(ErrorBox::history().isEmpty());
}

void StartUpTest::startState_ticksAllMissionsAndFocusesTree()
{
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), SampleCatalogue);
    QVERIFY(m_env->startApplication());

    QCOMPARE(panel::CheckListBox1()->count(), 10);
    for (int row = 0; row < 10; ++row) {
        // Rows count from 0 and captions from 1: row 0 is "Mission 1", row 9 "Mission 10".
        QCOMPARE(panel::CheckListBox1()->item(row)->text(),
                 QStringLiteral("Mission %1").arg(row + 1));
        QCOMPARE(panel::CheckListBox1()->item(row)->checkState(), Qt::Checked);
    }
    // Focus may arrive through the event loop after the start has returned, hence the retrying
    // check. The cast gives both sides the same type, which the comparison needs.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->TreeView1));
    // Loading selects and expands nothing.
    QCOMPARE(Form1->selectedNode(), nullptr);
    QVERIFY(!Form1->TreeView1->isExpanded(Form1->TreeView1->model()->index(0, 0)));
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Tavrolin 1.02"));
    QCOMPARE(QApplication::applicationName(), QStringLiteral("S2-Tavrolin"));
}

void StartUpTest::closeQuestion_data()
{
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");

    // The values travel through the data table as int, and closeQuestion switches on the bare
    // numbers: 0 is CloseBox, 1 is ExitEntry and anything else the tool button. Reordering this
    // list would silently run the wrong path.
    enum Request { CloseBox, ExitEntry, ExitButton };
    // Closing the question itself counts as consent: ResultCancel closes the program just like
    // "Ja", and "Nein" alone keeps it open.
    const struct {
        const char* name;
        Request request;
        int answer;
        bool closes;
    } cases[] = {
        {"close box, Ja", CloseBox, MessageDialog::ResultYes, true},
        {"close box, Nein", CloseBox, MessageDialog::ResultNo, false},
        {"close box, question's close box", CloseBox, MessageDialog::ResultCancel, true},
        {"Beenden entry, Ja", ExitEntry, MessageDialog::ResultYes, true},
        {"Beenden entry, Nein", ExitEntry, MessageDialog::ResultNo, false},
        {"tool button, Nein", ExitButton, MessageDialog::ResultNo, false},
        {"tool button, Ja", ExitButton, MessageDialog::ResultYes, true},
    };
    for (const auto& row : cases)
        QTest::newRow(row.name) << int(row.request) << row.answer << row.closes;
}

void StartUpTest::closeQuestion()
{
    QFETCH(int, request);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), SampleCatalogue);
    QVERIFY(m_env->startApplication());

    // Queued after the start, so that nothing asked during the start can use it up.
    MessageDialog::setNextAnswer(answer);
    switch (request) {
    case 0:
        Form1->close();
        break;
    case 1:
        Form1->Beenden1->trigger();
        break;
    default:
        QTest::mouseClick(Form1->ToolButton7, Qt::LeftButton);
        break;
    }

    // No answer left over and one record together mean that the question came up exactly once,
    // also where the menu entry or the tool button starts the closing.
    QCOMPARE(MessageDialog::pendingAnswers(), 0);
    QCOMPARE(MessageDialog::history().size(), 1);
    const MessageDialog::Record& asked = MessageDialog::history().constFirst();
    QCOMPARE(asked.text, QStringLiteral("Programm verlassen?"));
    QCOMPARE(asked.kind, MessageDialog::Kind::Confirmation);
    QCOMPARE(asked.buttons, MessageDialog::Yes | MessageDialog::No);
    QCOMPARE(Form1->isVisible(), !closes);
    // The catalogue stays loaded whichever way the question is answered.
    QCOMPARE(Form1->catalogue().nodeCount(), 4);
}

void StartUpTest::formCloseQuery_clearsFlagOnlyOnNein()
{
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), SampleCatalogue);
    QVERIFY(m_env->startApplication());
    for (const int answer : {MessageDialog::ResultYes, MessageDialog::ResultCancel}) {
        // Set afresh in each round, because the handler reports through this reference. It starts
        // as true, so the check shows that neither answer clears it.
        bool canClose = true;
        MessageDialog::setNextAnswer(answer);
        // Called directly, so the answer's effect on the flag is seen without the window closing
        // between the rounds.
        Form1->FormCloseQuery(canClose);
        QVERIFY(canClose);
    }
    bool canClose = true;
    MessageDialog::setNextAnswer(MessageDialog::ResultNo);
    Form1->FormCloseQuery(canClose);
    QVERIFY(!canClose);
}

TAVROLIN_UI_TEST_MAIN(StartUpTest)
#include "StartUpTest.moc"
