// The directory chooser: its modes, the folder list, the drive box, the keys and the state it
// keeps between showings.
#include "ui/Forms.h"
#include "ui/MessageDialog.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit6.h"
#include "ui/support/DetailsPanelControls.h"
#include "ui/support/UiTestEnvironment.h"
#include "ui/widgets/DirectoryListBox.h"
#include "ui/widgets/DriveComboBox.h"
#include "ui/widgets/FlatTabBar.h"
#include "ui/widgets/FlatToolBar.h"
#include "ui/widgets/TabControl.h"
#include "ui/support/UiTestMain.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {

// The expected texts are compared character by character with what MessageDialog recorded, umlauts
// included, so a reworded message in the dialog has to be changed here as well. This one is
// expected when the campaign tab refuses a folder.
const QString CampaignMessage =
    QStringLiteral("Kampagne nicht gefunden! Bitte das Verzeichnis überprüfen!");
const QString GameMessage =
    QStringLiteral("S2-Daten nicht gefunden! Bitte das Verzeichnis überprüfen!");
const QString DriveMessage = QStringLiteral("Das Laufwerk ist nicht bereit!");

// A folder as the fields show it: as the system writes it, with backslashes on Windows.
QString asShown(const QString& folder)
{
    // On Linux this returns the text unchanged, so only a Windows run can tell a field filled with
    // forward slashes from one filled in the system's own way.
    return QDir::toNativeSeparators(folder);
}

// Gives the texts in the order they were recorded since the last clearHistory(). Comparing the
// whole list checks the number and order of the messages along with their wording.
QStringList messageTexts()
{
    QStringList texts;
    for (const MessageDialog::Record& record : MessageDialog::history())
        texts << record.text;
    return texts;
}

// The system drive's root: "/" on Linux, "C:/" on Windows.
QString systemRoot()
{
    return DriveComboBox::systemDrive();
}

// The folders from the root down to folder ("/", "/a", "/a/b"; "C:/", "C:/a", ...), root first.
QStringList pathSteps(const QString& folder)
{
    // Skipping empty parts drops the one before a leading slash: "/a/b" gives "a" and "b", and "/"
    // gives no parts at all, which leaves the root as the single step.
    QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    QStringList steps;
    if (!parts.isEmpty() && parts.first().endsWith(QLatin1Char(':'))) {
        path = parts.takeFirst().toUpper();
        steps << path + QLatin1Char('/');
    } else {
        steps << QStringLiteral("/");
    }
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        steps << path;
    }
    return steps;
}

// The row of the list that stands for the folder, or -1.
int rowOf(const QString& folder)
{
    // Compares whole path strings, so the folder has to be written as the list writes it: cleaned
    // and with forward slashes, as makeFolder() returns it. A trailing slash or a backslash would
    // give -1.
    for (int row = 0; row < Form2->DirectoryListBox1->count(); ++row) {
        if (Form2->DirectoryListBox1->folderAt(row) == folder)
            return row;
    }
    return -1;
}

// Moves the highlight to the folder's row with the arrow keys.
bool highlightWithArrows(const QString& folder)
{
    // At most one of the two loops runs, depending on whether the target lies below or above the
    // highlight. Both count on a key press moving the highlight by one row. A folder without a row
    // gives false before any key is sent.
    DirectoryListBox* list = Form2->DirectoryListBox1;
    const int target = rowOf(folder);
    if (target < 0)
        return false;
    while (list->currentRow() < target)
        QTest::keyClick(list, Qt::Key_Down);
    while (list->currentRow() > target)
        QTest::keyClick(list, Qt::Key_Up);
    return list->currentRow() == target;
}

// The dialog has become the application's active window, so that focus and shortcuts work.
// (Its QWindow counts as active as soon as its parent's is, which is not enough.)
bool waitUntilActive()
{
    // qWaitFor() keeps processing events while it waits, which the activation needs to arrive. It
    // gives up after two seconds and returns false, so callers have to look at the result.
    return QTest::qWaitFor([] { return QApplication::activeWindow() == Form2; }, 2000);
}

// Moves the mouse over a point of one of the dialog's controls, through the window as the window
// system would, so that the event reaches whatever control lies there.
void moveMouseOver(QWidget* control, QPoint pos)
{
    // mapTo() requires the control to be a descendant of Form2, and the window handle exists only
    // once the dialog has a native window, so the dialog has to be shown before this is called.
    QTest::mouseMove(Form2->windowHandle(), control->mapTo(Form2, pos));
}

} // namespace

// Drives the one chooser, Form2, through its controls and handlers, and reads the outcome from
// three places: the destination fields on the other forms, the MessageDialog history and the state
// of the dialog itself. Qt Test calls init() and cleanup() around every test function and every
// data row, so nothing may be carried from one row to the next. Tests that need a plain visible
// dialog use showOn(); those that need the real modal loop and its callers use runModal().
class DirectoryChooserTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layout_controlsStandAtTheirPlaces();
    void startState_standsOnWorkingFolderAndItsDrive();
    void folderList_showsPathThenSortedSubFolders();
    void folderList_doubleClickAndKeysOpenRows();

    void ok_testsTheModeAndWritesItsField_data();
    void ok_testsTheModeAndWritesItsField();
    void ok_sameTextAsField_raisesNoChangeEvent();
    void tabSwitchedInDialog_decidesTestAndDestination_data();
    void tabSwitchedInDialog_decidesTestAndDestination();
    void reopening_keepsFolderAndDriveAndTakesTheCallersTab();

    void enter_actsOnCurrentFolderNotHighlightedRow();
    void ok_gameFolderClickedOnceIsTakenWhereTheCurrentFolderIsNone_data();
    void ok_gameFolderClickedOnceIsTakenWhereTheCurrentFolderIsNone();
    void escAndEnter_actOnlyOnFolderListAndDriveBox_data();
    void escAndEnter_actOnlyOnFolderListAndDriveBox();
    void closing_alwaysGivesCancel();
    void keyboardAlone_browsesFromRootToFolderAndConfirms_data();
    void keyboardAlone_browsesFromRootToFolderAndConfirms();
    void mouseOverTabStrip_returnsFocusToFolderList();
    void newFolder_isMadeAndBecomesTheCurrentFolder_data();
    void newFolder_isMadeAndBecomesTheCurrentFolder();

    void driveChange_movesToFolderLastUsedOnDrive();
    void unreadableDrive_reportsAndFallsBackToRoot();
    void mountedDrives_listRootButNoPseudoFileSystems();
    void driveOf_takesTheLongestRootAboveTheFolder();

private:
    // A folder below the test's temporary folder with the given sub-folders; an entry
    // starting with "file:" is made as a plain file.
    QString makeFolder(const QString& relative, const QStringList& entries = {});
    // Shows the dialog without its own event loop, activated, on the given tab and folder.
    void showOn(int tab, const QString& folder);
    // Opens the dialog through open() and runs whileOpen inside its modal loop. Closes the
    // dialog if whileOpen left it open, and returns false then.
    bool runModal(const std::function<void()>& open, const std::function<void()>& whileOpen);
    // Replaces the drives offered by the drive box with the given ones. Ordinary folders below the
    // temporary folder can play drives this way, so no real second drive is needed.
    void useDrives(const QList<DriveEntry>& drives);

    // Owns the temporary folder and the started application of the current test. The paths from
    // makeFolder() and the form pointers are used only between init() and cleanup().
    std::unique_ptr<UiTestEnvironment> m_env;
};

// Starts the application afresh for each test or data row. The campaign list is written first
// because the application is started on the prepared folder. The history is cleared last, so that
// a count of one message in a test means one message raised by that test.
void DirectoryChooserTest::init()
{
    m_env = std::make_unique<UiTestEnvironment>();
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), "Kampagnen\r\n");
    QVERIFY(m_env->startApplication());
    MessageDialog::clearHistory();
}

// Catches what a test body may overlook. An answer still pending means that a test prepared for a
// message that never came, and an unanswered dialog means that one came unexpectedly. Both are
// checked while the environment still exists.
void DirectoryChooserTest::cleanup()
{
    QVERIFY(m_env->unansweredDialogs().isEmpty());
    QCOMPARE(MessageDialog::pendingAnswers(), 0);
    m_env.reset();
    // The drive source is set on the class and not on one box, so a list given by useDrives()
    // would otherwise still be in force for the next test.
    DriveComboBox::setDriveSource({});
}

// Works relative to the temporary folder and returns the cleaned path with forward slashes, the
// form in which the list reports folders. mkpath() accepts a folder that already exists, so
// overlapping trees can be built by several calls, as with "eltern" and "eltern/kampagne".
QString DirectoryChooserTest::makeFolder(const QString& relative, const QStringList& entries)
{
    const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(m_env->path(relative)));
    QDir().mkpath(folder);
    for (const QString& entry : entries) {
        // The prefix has five characters, hence mid(5): "file:Maps" makes a file called "Maps".
        // Other entries may be nested, so "Data/Maps" makes both levels.
        if (entry.startsWith(QLatin1String("file:")))
            m_env->writeFile(relative + QLatin1Char('/') + entry.mid(5), "x");
        else
            QDir(folder).mkpath(entry);
    }
    return folder;
}

// Uses show() instead of exec(), so control returns at once and the test can go on step by step.
// Tab and folder are set directly on the controls, which leaves openInMode() out of the picture;
// tests about opening go through runModal() instead.
void DirectoryChooserTest::showOn(int tab, const QString& folder)
{
    Form2->TabControl1->setCurrentIndex(tab);
    Form2->DirectoryListBox1->setDirectory(folder);
    Form2->show();
    Form2->activateWindow();
    QVERIFY(waitUntilActive());
}

// Since open() blocks until the dialog closes, the actions are queued beforehand with a zero timer
// and run inside the modal loop. The lambda may capture local variables by reference because
// open() has not returned while it runs.
bool DirectoryChooserTest::runModal(const std::function<void()>& open,
                                    const std::function<void()>& whileOpen)
{
    bool leftOpen = false;
    QTimer::singleShot(0, Form2, [&] {
        if (waitUntilActive())
            whileOpen();
        // Also reached when the dialog never became active and whileOpen was skipped. Rejecting it
        // lets open() return, so a failed step shows up as a false result and not as a test that
        // hangs.
        if (Form2->isVisible()) {
            leftOpen = true;
            Form2->reject();
        }
    });
    open();
    return !leftOpen;
}

void DirectoryChooserTest::newFolder_isMadeAndBecomesTheCurrentFolder_data()
{
    QTest::addColumn<QString>("typed");  // what the user types; empty: the question is cancelled
    QTest::addColumn<QString>("made");   // below the temporary folder; empty: nothing is made
    QTest::addColumn<bool>("refused");

    // The typed name is taken relative to the current folder "neu", while the "made" column is
    // relative to the temporary folder, which is why "neu/" stands in front here.
    QTest::newRow("name") << QStringLiteral("Sicherung 1") << QStringLiteral("neu/Sicherung 1")
                          << false;
    QTest::newRow("path below") << QStringLiteral("a/b") << QStringLiteral("neu/a/b") << false;
    // The expected place lies below the test's temporary folder: the environment's "home" folder
    // stands in for "~" there.
    QTest::newRow("home folder") << QStringLiteral("~/Sicherungen")
                                 << QStringLiteral("home/Sicherungen") << false;
    // ABSOLUTE is a placeholder. The temporary folder is not known when the data rows are built,
    // so the test puts its path in before typing. The result lies beside "neu" and not below it.
    QTest::newRow("absolute") << QStringLiteral("ABSOLUTE/anderswo/x")
                              << QStringLiteral("anderswo/x") << false;
    // Naming an existing folder is no error: the chooser simply moves into it. A plain file of the
    // typed name, as in the next row, blocks the folder and has to raise the message.
    QTest::newRow("folder that exists") << QStringLiteral("da") << QStringLiteral("neu/da")
                                        << false;
    QTest::newRow("a file of that name") << QStringLiteral("datei") << QString() << true;
    QTest::newRow("cancelled") << QString() << QString() << false;
}

// "&Neuer Ordner" asks for a name, makes the folder in the current folder (a path works too,
// "~" being the home folder) and makes it the current folder, ready for OK.
void DirectoryChooserTest::newFolder_isMadeAndBecomesTheCurrentFolder()
{
    QFETCH(QString, typed);
    QFETCH(QString, made);
    QFETCH(bool, refused);
#ifdef Q_OS_WIN
    if (typed.startsWith(QLatin1Char('~')))
        QSKIP("The home folder is the user's profile on Windows, not the test's.");
#endif
    // The parent holds one folder and one file, so that a typed name can meet either of them.
    const QString parent =
        makeFolder(QStringLiteral("neu"), {QStringLiteral("da"), QStringLiteral("file:datei")});
    typed.replace(QStringLiteral("ABSOLUTE"), QDir::fromNativeSeparators(m_env->path(QString())));
    QCOMPARE(Form2->ToolButton3->text(), QStringLiteral("&Neuer Ordner"));
    QVERIFY(Form2->ToolBar2->rect().contains(Form2->ToolButton3->geometry()));

    QString asked;
    // Backup mode accepts any folder, so the OK at the end closes the dialog whatever was made,
    // and its field shows which folder was current.
    QVERIFY(runModal([] { Form2->openInMode(TForm2::BackupFolder); }, [&] {
        Form2->DirectoryListBox1->setDirectory(parent);
        // The click on the button blocks in a second modal loop, that of the name question. Its
        // answer therefore has to be queued before the click, in the same way as runModal() queues
        // the outer steps. If no question appears, asked stays empty and the check on the label
        // fails later.
        QTimer::singleShot(0, Form2, [&] {
            auto* question = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!question)
                return;
            asked = question->labelText();
            if (typed.isEmpty()) {
                question->reject();
                return;
            }
            question->setTextValue(typed);
            question->accept();
        });
        // The refusal is shown while the click is still being handled, so its answer has to be
        // ready beforehand. In the other rows no answer is set, because cleanup() would find it
        // unused.
        if (refused)
            MessageDialog::setNextAnswer(MessageDialog::ResultOk);
        QTest::mouseClick(Form2->ToolButton3, Qt::LeftButton);
        // By now the question and any refusal have been answered. The chooser itself must have
        // stayed open, since making a folder is not yet a choice.
        QVERIFY(Form2->isVisible());
        Form2->ToolButton1Click();
    }));
    QVERIFY2(asked.contains(parent), qPrintable(asked));
    // For a refused or cancelled question the current folder stays the parent, and OK delivers
    // that one.
    const QString expected =
        made.isEmpty() ? parent : QDir::cleanPath(QDir::fromNativeSeparators(m_env->path(made)));
    QVERIFY(QFileInfo(expected).isDir());
    QCOMPARE(Form2->DirectoryListBox1->directory(), expected);
    QCOMPARE(Form6->Edit1->text(), asShown(expected));
    QCOMPARE(messageTexts(), refused ? QStringList{QStringLiteral(
                                           "Der Ordner \"%1/datei\" konnte nicht angelegt "
                                           "werden!")
                                                      .arg(parent)}
                                     : QStringList{});
    // Nothing else was made in the folder.
    QStringList inParent = QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList expectedInParent = {QStringLiteral("da")};
    // Section 1 is the folder directly below "neu": "neu/a/b" gives "a" and "neu/Sicherung 1"
    // gives "Sicherung 1". "neu/da" is left out because "da" is already listed, and the home and
    // absolute rows make nothing in this folder.
    if (made.startsWith(QLatin1String("neu/")) && made != QLatin1String("neu/da"))
        expectedInParent << made.section(QLatin1Char('/'), 1, 1);
    // Both lists are sorted by the same rule before comparing. QDir ignores case by default and
    // would put "da" before "Sicherung 1", while QStringList::sort() puts the capital first.
    inParent.sort();
    expectedInParent.sort();
    QCOMPARE(inParent, expectedInParent);
}

// The lambda holds its own copy of the list, as it is called after this function has returned. The
// box takes up a new source on refresh(), so setting the source alone would leave the old entries
// showing. The system drive may be missing from the list; the tests expect the box to offer it all
// the same.
void DirectoryChooserTest::useDrives(const QList<DriveEntry>& drives)
{
    DriveComboBox::setDriveSource([drives] { return drives; });
    Form2->DriveComboBox1->refresh();
}

void DirectoryChooserTest::layout_controlsStandAtTheirPlaces()
{
    QCOMPARE(Form2->windowTitle(), QStringLiteral("Verzeichnis wählen"));
    QCOMPARE(Form2->size(), QSize(311, 183));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog, which the fixed
    // positions below depend on.
    QCOMPARE(Form2->minimumSize(), Form2->maximumSize());
    QCOMPARE(Form2->TabControl1->geometry(), QRect(0, 0, 311, 183));
    const QStringList tabs = {QStringLiteral("&Verzeichnis"), QStringLiteral("&S2-Verzeichnis"),
                              QStringLiteral("&Backup-Verzeichnis")};
    QCOMPARE(Form2->TabControl1->count(), 3);
    for (int index = 0; index < 3; ++index)
        QCOMPARE(Form2->TabControl1->tabBar()->tabText(index), tabs[index]);
    // The panel leaves a margin of 4 pixels inside the 311 by 183 tab control: 4 + 303 = 307 and
    // 27 + 152 = 179. mouseOverTabStrip_returnsFocusToFolderList() aims at this margin.
    QCOMPARE(Form2->Panel1->geometry(), QRect(4, 27, 303, 152));
    // The tab strip lies above the panel and shows every tab in full.
    const FlatTabBar* strip = Form2->TabControl1->tabBar();
    QVERIFY(strip->geometry().bottom() < 27);
    QVERIFY(strip->tabRect(2).right() <= Form2->width());
    QCOMPARE(Form2->DirectoryListBox1->geometry(), QRect(2, 2, 160, 148));
    QCOMPARE(Form2->DriveComboBox1->geometry(), QRect(164, 2, 136, 19));
    QCOMPARE(Form2->ToolBar1->pos(), QPoint(175, 116));
    // The blanks around OK belong to the text and are compared too.
    QCOMPARE(Form2->ToolButton1->text(), QStringLiteral("      OK      "));
    QCOMPARE(Form2->ToolButton2->text(), QStringLiteral("Abbruch"));
    for (QToolButton* button : {Form2->ToolButton1, Form2->ToolButton2}) {
        QCOMPARE(button->size(), QSize(58, 21));
        QCOMPARE(button->font().pixelSize(), 12);
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextOnly);
        QVERIFY(Form2->ToolBar1->rect().contains(button->geometry()));
    }
    Form2->show();
    DirectoryListBox* list = Form2->DirectoryListBox1;
    QCOMPARE(list->visualItemRect(list->item(0)).height(), 16);
}

// The expected drive is asked of driveOf() and not assumed to be the root, because the temporary
// folder may lie on a mounted file system of its own.
void DirectoryChooserTest::startState_standsOnWorkingFolderAndItsDrive()
{
    const QString start = QDir::cleanPath(QDir::fromNativeSeparators(m_env->workingFolder()));
    QCOMPARE(Form2->DirectoryListBox1->directory(), start);
    QCOMPARE(Form2->DriveComboBox1->drive(), Form2->DriveComboBox1->driveOf(start));
    QCOMPARE(Form2->DirectoryListBox1->currentRow(), Form2->DirectoryListBox1->directoryRow());
}

void DirectoryChooserTest::folderList_showsPathThenSortedSubFolders()
{
    // The names are chosen so that order and filter show: a case-sensitive sort would put "Gamma"
    // before "beta", the hidden folder has to be listed, and the plain file must not be.
    const QString folder =
        makeFolder(QStringLiteral("liste/Kampagnen"),
                   {QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral(".versteckt"),
                    QStringLiteral("Gamma"), QStringLiteral("file:datei.txt")});
    DirectoryListBox* list = Form2->DirectoryListBox1;
    list->setDirectory(folder);

    // The path rows come first and end with the current folder itself; its sub-folders follow
    // directly. The list is compared as a whole, so an extra or missing row fails as well.
    QStringList expected = pathSteps(folder);
    for (const QString& name : {QStringLiteral(".versteckt"), QStringLiteral("Alpha"),
                                QStringLiteral("beta"), QStringLiteral("Gamma")})
        expected << folder + QLatin1Char('/') + name;

    QStringList shown;
    for (int row = 0; row < list->count(); ++row)
        shown << list->folderAt(row);
    QCOMPARE(shown, expected);
    // A row shows just the folder's own name, while folderAt() gives its full path.
    QCOMPARE(list->item(list->directoryRow())->text(), QStringLiteral("Kampagnen"));
    QCOMPARE(list->currentRow(), list->directoryRow());
    QVERIFY(list->item(list->directoryRow())->isSelected());
}

void DirectoryChooserTest::folderList_doubleClickAndKeysOpenRows()
{
    const QString parent = makeFolder(QStringLiteral("oeffnen"), {QStringLiteral("a/b")});
    showOn(TForm2::CampaignFolder, parent);
    DirectoryListBox* list = Form2->DirectoryListBox1;
    // Counts the real changes of folder, so that moves of the highlight can be told from them in
    // the total below.
    QSignalSpy moves(list, &DirectoryListBox::directoryChanged);

    // The arrow keys only move the highlight.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->directory(), parent);
    QCOMPARE(list->currentRow(), rowOf(parent + QStringLiteral("/a")));

    // A single click highlights, a double-click opens.
    const int rowA = rowOf(parent + QStringLiteral("/a"));
    const QPoint centre = list->visualItemRect(list->item(rowA)).center();
    // Item views receive mouse events on their viewport, and visualItemRect() is given in viewport
    // coordinates, so the clicks go there and not to the list widget.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(list->directory(), parent);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(list->directory(), parent + QStringLiteral("/a"));
    QCOMPARE(list->currentRow(), list->directoryRow());

    // The right arrow opens the highlighted row, the left arrow goes up one level.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Right);
    QCOMPARE(list->directory(), parent + QStringLiteral("/a/b"));
    QTest::keyClick(list, Qt::Key_Left);
    QTest::keyClick(list, Qt::Key_Left);
    QCOMPARE(list->directory(), parent);
    // The double-click, one right arrow and two left arrows make four. The arrow keys up and down
    // and the single click have added nothing.
    QCOMPARE(moves.count(), 4);

    // A folder removed meanwhile is not entered; the list is read again.
    QDir(parent).rmpath(QStringLiteral("a/b"));
    // The row for "a" can still be reached although the folder is gone from the disk: the list has
    // not noticed the removal yet. It finds out when the row is to be opened.
    QVERIFY(highlightWithArrows(parent + QStringLiteral("/a")));
    QTest::keyClick(list, Qt::Key_Right);
    QCOMPARE(list->directory(), parent);
    QCOMPARE(rowOf(parent + QStringLiteral("/a")), -1);
    QVERIFY(MessageDialog::history().isEmpty());
}

// The tab numbers are 0 for campaign, 1 for game folder and 2 for backup. The rows fix what
// counts: a campaign needs the folders Maps and Missions directly inside it, a game folder needs
// them below Data, letter case does not matter, Txt is optional, and a plain file of the right
// name does not do. Backup takes any folder.
void DirectoryChooserTest::ok_testsTheModeAndWritesItsField_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("message"); // empty: accepted

    const auto files = [](std::initializer_list<const char*> names) {
        QStringList list;
        for (const char* name : names)
            list << QString::fromLatin1(name);
        return list;
    };
    QTest::newRow("campaign") << 0 << files({"Maps", "Missions", "Txt"}) << QString();
    QTest::newRow("campaign without Txt") << 0 << files({"Maps", "Missions"}) << QString();
    QTest::newRow("campaign in capitals") << 0 << files({"MAPS", "missions"}) << QString();
    QTest::newRow("campaign without Missions") << 0 << files({"Maps", "Txt"}) << CampaignMessage;
    QTest::newRow("campaign without Maps") << 0 << files({"Missions", "Txt"}) << CampaignMessage;
    QTest::newRow("campaign with Maps a file")
        << 0 << files({"file:Maps", "Missions"}) << CampaignMessage;
    QTest::newRow("campaign given a game folder")
        << 0 << files({"Data/Maps", "Data/Missions"}) << CampaignMessage;
    QTest::newRow("game folder") << 1 << files({"Data/Maps", "Data/Missions", "Data/Txt"})
                                 << QString();
    QTest::newRow("game folder in capitals")
        << 1 << files({"DATA/MAPS", "DATA/MISSIONS"}) << QString();
    QTest::newRow("game folder without Data/Missions") << 1 << files({"Data/Maps"}) << GameMessage;
    QTest::newRow("game folder with Data a file") << 1 << files({"file:Data"}) << GameMessage;
    QTest::newRow("game folder given a campaign")
        << 1 << files({"Maps", "Missions"}) << GameMessage;
    QTest::newRow("backup, empty folder") << 2 << QStringList() << QString();
    QTest::newRow("backup, the game folder itself")
        << 2 << files({"Data/Maps", "Data/Missions"}) << QString();
    // The single entry "/" is a marker for the system drive's root, not a folder to be made; the
    // test recognises it and leaves makeFolder() out.
    QTest::newRow("backup, the root") << 2 << QStringList{QStringLiteral("/")} << QString();
}

void DirectoryChooserTest::ok_testsTheModeAndWritesItsField()
{
    QFETCH(int, tab);
    QFETCH(QStringList, entries);
    QFETCH(QString, message);

    const bool root = entries == QStringList{QStringLiteral("/")};
    const QString folder =
        root ? systemRoot() : makeFolder(QStringLiteral("gewaehlt"), entries);
    // The fields stand in the order of the tabs, so that the tab's number is also the index of the
    // field it writes.
    QLineEdit* fields[] = {panel::Kam_Verz(), panel::Edit2(), Form6->Edit1};
    // Three different old texts make a wrong destination visible: a write to another field, or a
    // field cleared by a refusal, would differ from its entry here.
    const QStringList before = {QStringLiteral("alte Kampagne"), QStringLiteral("altes S2"),
                                QStringLiteral("altes Backup")};
    for (int index = 0; index < 3; ++index)
        fields[index]->setText(before[index]);
    showOn(tab, folder);
    // The message box would wait for an answer within the OK handler, so the answer is set before
    // the click. Accepted rows set none.
    if (!message.isEmpty())
        MessageDialog::setNextAnswer(MessageDialog::ResultOk);

    Form2->ToolButton1Click();

    for (int index = 0; index < 3; ++index) {
        const bool written = message.isEmpty() && index == tab;
        QCOMPARE(fields[index]->text(), written ? asShown(folder) : before[index]);
    }
    if (message.isEmpty()) {
        QVERIFY(MessageDialog::history().isEmpty());
        QVERIFY(!Form2->isVisible());
        // The result is Cancel even though the folder was accepted. Callers learn of the choice
        // from the field alone; closing_alwaysGivesCancel() checks the same for the modal loop.
        QCOMPARE(Form2->result(), TForm2::ModalResultCancel);
    } else {
        QCOMPARE(MessageDialog::history().size(), 1);
        const MessageDialog::Record& shown = MessageDialog::history().first();
        QCOMPARE(shown.text, message);
        QCOMPARE(shown.kind, MessageDialog::Kind::Error);
        QCOMPARE(shown.buttons, MessageDialog::Buttons(MessageDialog::Ok));
        // The dialog stays open on the same tab and folder.
        QVERIFY(Form2->isVisible());
        QCOMPARE(Form2->TabControl1->currentIndex(), tab);
        QCOMPARE(Form2->DirectoryListBox1->directory(), folder);
        // A refused OK leaves the dialog open, so it is closed here through its cancel handler.
        Form2->ToolButton2Click();
    }
}

// Code connected to a field's textChanged must not be set off when the user confirms what is
// already there. The check is made for each of the three destinations; the campaign folder serves
// for backup too, as that mode accepts any folder.
void DirectoryChooserTest::ok_sameTextAsField_raisesNoChangeEvent()
{
    const QString campaign = makeFolder(QStringLiteral("kampagne"),
                                        {QStringLiteral("Maps"), QStringLiteral("Missions")});
    const QString game = makeFolder(QStringLiteral("s2"),
                                    {QStringLiteral("Data/Maps"), QStringLiteral("Data/Missions")});
    const struct {
        int tab;
        QString folder;
        QLineEdit* field;
    } cases[] = {{TForm2::CampaignFolder, campaign, panel::Kam_Verz()},
                 {TForm2::GameFolder, game, panel::Edit2()},
                 {TForm2::BackupFolder, campaign, Form6->Edit1}};
    for (const auto& row : cases) {
        row.field->setText(asShown(row.folder));
        QSignalSpy changes(row.field, &QLineEdit::textChanged);
        showOn(row.tab, row.folder);
        Form2->ToolButton1Click();
        QVERIFY(!Form2->isVisible());
        QCOMPARE(row.field->text(), asShown(row.folder));
        QCOMPARE(changes.count(), 0);

        // A different text does change the field, once.
        row.field->setText(QStringLiteral("anders"));
        // Setting "anders" has itself been recorded by the spy, so the count starts again here.
        // Exactly one change is then expected: clearing the field first and filling it afterwards
        // would give two.
        changes.clear();
        showOn(row.tab, row.folder);
        Form2->ToolButton1Click();
        QCOMPARE(changes.count(), 1);
    }
}

void DirectoryChooserTest::tabSwitchedInDialog_decidesTestAndDestination_data()
{
    // The letters are the mnemonics of the tab titles: V, S and B. The layout names the folders to
    // make, separated by "|", and fits the tab switched to, not the one opened. "Maps|Missions"
    // would fail the game folder test, so a test made for the wrong tab is noticed.
    QTest::addColumn<int>("openedIn");
    QTest::addColumn<int>("altLetter");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("destination");

    QTest::newRow("backup caller, confirmed as campaign")
        << int(TForm2::BackupFolder) << int(Qt::Key_V) << QStringLiteral("Maps|Missions")
        << int(TForm2::CampaignFolder);
    // The registry box is ticked at start: Edit2 is disabled and written all the same.
    QTest::newRow("campaign caller, confirmed as game folder")
        << int(TForm2::CampaignFolder) << int(Qt::Key_S)
        << QStringLiteral("Data/Maps|Data/Missions") << int(TForm2::GameFolder);
    QTest::newRow("game caller, confirmed as backup")
        << int(TForm2::GameFolder) << int(Qt::Key_B) << QString() << int(TForm2::BackupFolder);
}

void DirectoryChooserTest::tabSwitchedInDialog_decidesTestAndDestination()
{
    QFETCH(int, openedIn);
    QFETCH(int, altLetter);
    QFETCH(QString, layout);
    QFETCH(int, destination);

    const QString folder = makeFolder(QStringLiteral("umgeschaltet"),
                                      layout.split(QLatin1Char('|'), Qt::SkipEmptyParts));
    // Set before the dialog opens, which also requires openInMode() to leave the current folder
    // alone.
    Form2->DirectoryListBox1->setDirectory(folder);
    QLineEdit* fields[] = {panel::Kam_Verz(), panel::Edit2(), Form6->Edit1};
    QSignalSpy edit2Changes(panel::Edit2(), &QLineEdit::textChanged);
    // No tab has the index -1, so the comparison below fails if the steps in the modal loop never
    // ran.
    int tabWhenOpened = -1;

    QVERIFY(runModal([&] { Form2->openInMode(openedIn); },
                     [&] {
                         tabWhenOpened = Form2->TabControl1->currentIndex();
                         // The shortcut goes to the dialog and switches the tab. The mouse is then
                         // moved over the strip, which hands the focus to the folder list, and
                         // Enter there confirms on the new tab.
                         QTest::keyClick(Form2, Qt::Key(altLetter), Qt::AltModifier);
                         moveMouseOver(Form2->TabControl1->tabBar(), QPoint(5, 5));
                         QTest::keyClick(Form2->DirectoryListBox1, Qt::Key_Return);
                     }));

    QCOMPARE(tabWhenOpened, openedIn);
    QCOMPARE(Form2->TabControl1->currentIndex(), destination);
    for (int index = 0; index < 3; ++index)
        QCOMPARE(fields[index]->text(), index == destination ? asShown(folder) : QString());
    QCOMPARE(edit2Changes.count(), destination == TForm2::GameFolder ? 1 : 0);
    QVERIFY(MessageDialog::history().isEmpty());
}

void DirectoryChooserTest::reopening_keepsFolderAndDriveAndTakesTheCallersTab()
{
    // A plain temporary folder plays drive D, with the system drive beside it. "Spiele" holds
    // neither Maps nor Missions, so confirming it as a campaign is bound to be refused.
    const QString driveD = makeFolder(QStringLiteral("laufwerkD"), {QStringLiteral("Spiele")});
    useDrives({{systemRoot(), QStringLiteral("System")}, {driveD, QStringLiteral("D")}});
    const QString chosen = driveD + QStringLiteral("/Spiele");

    // First opening from the campaign button: change drive, browse, refuse OK, cancel.
    QVERIFY(runModal([] { Form1->ToolButton8Click(); },
                     [&] {
                         QCOMPARE(Form2->TabControl1->currentIndex(), 0);
                         Form2->DriveComboBox1->setDrive(driveD);
                         // The row can be looked up at this point because changing the drive has
                         // already put the list on the root of D, where "Spiele" is a sub-folder.
                         Form2->DirectoryListBox1->openRow(rowOf(chosen));
                         MessageDialog::setNextAnswer(MessageDialog::ResultOk);
                         // Enter uses up the prepared answer and leaves the dialog open; the Esc
                         // after it is what closes it. Without the Esc, runModal() would return
                         // false.
                         QTest::keyClick(Form2->DirectoryListBox1, Qt::Key_Return);
                         QTest::keyClick(Form2->DirectoryListBox1, Qt::Key_Escape);
                     }));
    QCOMPARE(messageTexts(), QStringList{CampaignMessage});
    QCOMPARE(panel::Kam_Verz()->text(), QString());

    // Next opening from the S2 entry: its own tab, the folder and drive left behind.
    QString folderShown;
    // The values are copied inside the modal loop and compared after it, since they have to
    // describe the dialog as the second caller opened it.
    QString driveShown;
    int tabShown = -1;
    QVERIFY(runModal([] { Form1->S2Verzeichnisfestlegen1Click(); },
                     [&] {
                         tabShown = Form2->TabControl1->currentIndex();
                         folderShown = Form2->DirectoryListBox1->directory();
                         driveShown = Form2->DriveComboBox1->drive();
                         QTest::keyClick(Form2->DriveComboBox1, Qt::Key_Escape);
                     }));
    QCOMPARE(tabShown, 1);
    QCOMPARE(folderShown, chosen);
    QCOMPARE(driveShown, driveD);
    QCOMPARE(panel::Edit2()->text(), QString());
}

void DirectoryChooserTest::enter_actsOnCurrentFolderNotHighlightedRow()
{
    const QString parent = makeFolder(QStringLiteral("eltern"));
    const QString campaign = makeFolder(QStringLiteral("eltern/kampagne"),
                                        {QStringLiteral("Maps"), QStringLiteral("Missions")});
    DirectoryListBox* list = Form2->DirectoryListBox1;

    // Current folder not a campaign, the campaign highlighted: the current folder is refused,
    // and the dialog stays on the same tab and folder with the same row highlighted.
    showOn(TForm2::CampaignFolder, parent);
    QVERIFY(highlightWithArrows(campaign));
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(messageTexts(), QStringList{CampaignMessage});
    QCOMPARE(panel::Kam_Verz()->text(), QString());
    QVERIFY(Form2->isVisible());
    QCOMPARE(Form2->TabControl1->currentIndex(), int(TForm2::CampaignFolder));
    QCOMPARE(list->directory(), parent);
    QCOMPARE(list->currentRow(), rowOf(campaign));

    // Current folder a campaign, one of its sub-folders highlighted: the campaign is taken.
    QTest::keyClick(list, Qt::Key_Right);
    QCOMPARE(list->directory(), campaign);
    QVERIFY(highlightWithArrows(campaign + QStringLiteral("/Maps")));
    // Key_Enter is the key on the number pad; the refusal above used Key_Return. Both have to
    // confirm.
    QTest::keyClick(list, Qt::Key_Enter);
    QCOMPARE(panel::Kam_Verz()->text(), asShown(campaign));
    QVERIFY(!Form2->isVisible());
    // Closing left the folder where it was delivered.
    QCOMPARE(list->directory(), campaign);
    QCOMPARE(MessageDialog::history().size(), 1);
}

void DirectoryChooserTest::ok_gameFolderClickedOnceIsTakenWhereTheCurrentFolderIsNone_data()
{
    // Folders below "wahl": "spiel" and "spiel/zweites" are game folders, "kampagne" a
    // campaign, "leer" neither.
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("taken"); // empty: refused

    // In the second row the clicked folder lies above the current one, so the path rows count as
    // well as the sub-folders. In the fourth both folders are game folders and the current one
    // wins. The last shows that the campaign tab has no such second chance.
    QTest::newRow("game folder below") << 1 << "wahl" << "wahl/spiel" << "wahl/spiel";
    QTest::newRow("game folder above") << 1 << "wahl/spiel/Data" << "wahl/spiel" << "wahl/spiel";
    QTest::newRow("no game folder") << 1 << "wahl" << "wahl/leer" << "";
    QTest::newRow("the current folder a game") << 1 << "wahl/spiel" << "wahl/spiel/zweites"
                                               << "wahl/spiel";
    QTest::newRow("campaign page") << 0 << "wahl" << "wahl/kampagne" << "";
}

// A game folder clicked once (not opened) and confirmed with OK is taken when the current
// folder is none; any other choice is tested on the current folder, as always.
void DirectoryChooserTest::ok_gameFolderClickedOnceIsTakenWhereTheCurrentFolderIsNone()
{
    QFETCH(int, tab);
    QFETCH(QString, current);
    QFETCH(QString, clicked);
    QFETCH(QString, taken);
    const QStringList game = {QStringLiteral("Data/Maps"), QStringLiteral("Data/Missions")};
    makeFolder(QStringLiteral("wahl/spiel"), game);
    makeFolder(QStringLiteral("wahl/spiel/zweites"), game);
    makeFolder(QStringLiteral("wahl/kampagne"), {QStringLiteral("Maps"), QStringLiteral("Missions")});
    makeFolder(QStringLiteral("wahl/leer"));
    // Turns a relative name from the data rows into the form the list uses, without making the
    // folder.
    const auto full = [this](const QString& relative) {
        return QDir::cleanPath(QDir::fromNativeSeparators(m_env->path(relative)));
    };
    panel::Edit2()->setText(QStringLiteral("altes S2"));
    showOn(tab, full(current));
    DirectoryListBox* list = Form2->DirectoryListBox1;
    const int row = rowOf(full(clicked));
    QVERIFY(row >= 0);
    // The list is 148 pixels high with rows of 16, so it shows about nine rows. Below a deep
    // temporary folder the wanted row may lie outside the view, and a click at its centre would
    // then miss it.
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(row)).center());
    // These two checks secure the starting point: the click has moved the highlight, while the
    // current folder is still the old one. Without them a click that opened the folder would pass
    // for the rule under test.
    QCOMPARE(list->currentRow(), row);
    QCOMPARE(list->directory(), full(current));
    if (taken.isEmpty())
        MessageDialog::setNextAnswer(MessageDialog::ResultOk);

    QTest::mouseClick(Form2->ToolButton1, Qt::LeftButton);

    if (taken.isEmpty()) {
        // The message follows the tab. After a refusal the current folder and both fields are as
        // they were, so the clicked row has left no trace.
        QCOMPARE(messageTexts(), QStringList{tab == 1 ? GameMessage : CampaignMessage});
        QVERIFY(Form2->isVisible());
        QCOMPARE(list->directory(), full(current));
        QCOMPARE(panel::Edit2()->text(), QStringLiteral("altes S2"));
        QCOMPARE(panel::Kam_Verz()->text(), QString());
        Form2->ToolButton2Click();
        return;
    }
    QCOMPARE(messageTexts(), QStringList());
    QVERIFY(!Form2->isVisible());
    QCOMPARE(panel::Edit2()->text(), asShown(full(taken)));
    // The next showing stands on the folder that was taken.
    QCOMPARE(list->directory(), full(taken));
}

void DirectoryChooserTest::escAndEnter_actOnlyOnFolderListAndDriveBox_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("closes");

    // The control is given by a word because the widgets do not exist yet when the rows are built;
    // the test turns "list" and "drive" into them and takes the tab strip otherwise. Modifiers
    // make no difference to the two keys.
    QTest::newRow("Esc on the folder list") << "list" << int(Qt::Key_Escape) << 0 << true;
    QTest::newRow("Esc on the drive box") << "drive" << int(Qt::Key_Escape) << 0 << true;
    QTest::newRow("Shift+Esc on the drive box")
        << "drive" << int(Qt::Key_Escape) << int(Qt::ShiftModifier) << true;
    QTest::newRow("Enter on the drive box") << "drive" << int(Qt::Key_Return) << 0 << true;
    QTest::newRow("Ctrl+Enter on the folder list")
        << "list" << int(Qt::Key_Return) << int(Qt::ControlModifier) << true;
    QTest::newRow("Esc on the tab strip") << "tabs" << int(Qt::Key_Escape) << 0 << false;
    QTest::newRow("Enter on the tab strip") << "tabs" << int(Qt::Key_Return) << 0 << false;
}

void DirectoryChooserTest::escAndEnter_actOnlyOnFolderListAndDriveBox()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, closes);

    // Backup mode, so that Enter confirms whatever the folder.
    const QString folder = makeFolder(QStringLiteral("tasten"));
    showOn(TForm2::BackupFolder, folder);
    QWidget* target = Form2->TabControl1->tabBar();
    if (control == QLatin1String("list"))
        target = Form2->DirectoryListBox1;
    else if (control == QLatin1String("drive"))
        target = Form2->DriveComboBox1;
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(Form2->isVisible(), !closes);
    // Both keys close the dialog, but only Return writes the field. For Esc, and for keys on the
    // tab strip, the backup field has to stay empty.
    const bool confirmed = closes && key == Qt::Key_Return;
    QCOMPARE(Form6->Edit1->text(), confirmed ? asShown(folder) : QString());
    // The tab strip rows leave the dialog open; for the others this changes nothing.
    Form2->hide();
}

void DirectoryChooserTest::closing_alwaysGivesCancel()
{
    const QString campaign = makeFolder(QStringLiteral("schliessen"),
                                        {QStringLiteral("Maps"), QStringLiteral("Missions")});
    Form2->DirectoryListBox1->setDirectory(campaign);
    const std::function<void()> ways[] = {
        [] { Form2->ToolButton1->click(); },
        [] { Form2->ToolButton2->click(); },
        [] { Form2->close(); }, // the title bar's close box
        [] { QTest::keyClick(Form2->DirectoryListBox1, Qt::Key_Escape); },
    };
    for (const auto& way : ways) {
        int result = -1;
        // Queued before exec() for the same reason as in runModal(): the chosen way of closing has
        // to run inside the loop that exec() starts.
        QTimer::singleShot(0, Form2, way);
        Form2->TabControl1->setCurrentIndex(TForm2::CampaignFolder);
        result = Form2->exec();
        QCOMPARE(result, TForm2::ModalResultCancel);
    }
    // The first way, the OK button, wrote this text. The other three close without confirming and
    // must not have changed or cleared it.
    QCOMPARE(panel::Kam_Verz()->text(), asShown(campaign));
}

void DirectoryChooserTest::keyboardAlone_browsesFromRootToFolderAndConfirms_data()
{
    // Enter confirms the current folder and never opens a row, so folders are opened with the
    // right arrow.
    QTest::addColumn<int>("tab");
    // The same folder serves both rows, since it is a valid campaign and backup takes anything.
    // What differs is the field that is written.
    QTest::newRow("campaign") << int(TForm2::CampaignFolder);
    QTest::newRow("backup") << int(TForm2::BackupFolder);
}

void DirectoryChooserTest::keyboardAlone_browsesFromRootToFolderAndConfirms()
{
    QFETCH(int, tab);

    const QString target = makeFolder(QStringLiteral("Tastatur/Meine Kampagne"),
                                      {QStringLiteral("Maps"), QStringLiteral("Missions")});
    QStringList steps = pathSteps(target);
    // takeFirst() removes the root from the steps and makes it the starting folder, so steps then
    // holds just the folders that have to be opened one after another.
    Form2->DirectoryListBox1->setDirectory(steps.takeFirst());
    QStringList visited;

    QVERIFY(runModal([&] { Form2->openInMode(tab); },
                     [&] {
                         DirectoryListBox* list = Form2->DirectoryListBox1;
                         // The list must have the focus as soon as the dialog opens, or the
                         // keyboard alone would not do. Returning early leaves the dialog open,
                         // which runModal() reports as a failure.
                         if (QApplication::focusWidget() != list)
                             return;
                         for (const QString& step : steps) {
                             if (!highlightWithArrows(step))
                                 return;
                             QTest::keyClick(list, Qt::Key_Right);
                             // Records where each right arrow really led, so that a failing
                             // comparison shows the step at which the path was left.
                             visited << list->directory();
                         }
                         QTest::keyClick(list, Qt::Key_Return);
                     }));

    QCOMPARE(visited, steps);
    QLineEdit* field = tab == TForm2::CampaignFolder ? panel::Kam_Verz() : Form6->Edit1;
    QCOMPARE(field->text(), asShown(target));
    QVERIFY(MessageDialog::history().isEmpty());
}

void DirectoryChooserTest::mouseOverTabStrip_returnsFocusToFolderList()
{
    showOn(TForm2::CampaignFolder, makeFolder(QStringLiteral("maus")));
    FlatTabBar* strip = Form2->TabControl1->tabBar();

    // Clicking a tab takes the focus; the next move over the strip gives it back to the list.
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(1).center());
    QCOMPARE(Form2->TabControl1->currentIndex(), 1);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(strip));
    // One pixel beside the click, so that the position differs from the last one and counts as a
    // move.
    moveMouseOver(strip, strip->tabRect(1).center() + QPoint(1, 0));
    // The move passes through the window and may be delivered later, so the focus is polled and
    // not read once.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form2->DirectoryListBox1));

    // The margin around the panel belongs to the tab control too.
    Form2->DriveComboBox1->setFocus();
    // The panel starts at x = 4 and the strip ends above y = 27, so the point (1, 100) lies on the
    // bare left margin of the tab control.
    moveMouseOver(Form2->TabControl1, QPoint(1, 100));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form2->DirectoryListBox1));

    // Moves over the panel are the panel's own.
    Form2->DriveComboBox1->setFocus();
    // By the positions checked in layout_controlsStandAtTheirPlaces(), this point lies to the
    // right of the list, below the drive box and above the OK bar.
    moveMouseOver(Form2->Panel1, QPoint(200, 60));
    // That nothing happens cannot be polled for. The short wait gives the move time to arrive, so
    // that a wrong change of focus would show in the next line.
    QTest::qWait(20);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form2->DriveComboBox1));
    Form2->hide();
}

void DirectoryChooserTest::driveChange_movesToFolderLastUsedOnDrive()
{
    const QString start = Form2->DirectoryListBox1->directory();
    const QString driveD = makeFolder(QStringLiteral("laufwerkD"), {QStringLiteral("Ordner")});
    const QString driveE = makeFolder(QStringLiteral("laufwerkE"));
    // The system drive is left out on purpose and still has to be the box's choice at the start,
    // because the start folder lies on neither D nor E.
    useDrives({{driveD, QStringLiteral("D")}, {driveE, QStringLiteral("E")}});
    showOn(TForm2::BackupFolder, start);
    DriveComboBox* drives = Form2->DriveComboBox1;
    DirectoryListBox* list = Form2->DirectoryListBox1;
    QCOMPARE(drives->drive(), systemRoot());

    // A drive not used yet: its root. Browsing on it is remembered for it.
    QVERIFY(drives->setDrive(driveD));
    QCOMPARE(list->directory(), driveD);
    list->openRow(rowOf(driveD + QStringLiteral("/Ordner")));
    QCOMPARE(drives->drive(), driveD); // browsing never changes the drive box

    // Returning to the system drive restores the folder left there, and returning to D restores
    // "Ordner", not its root. Each drive keeps a place of its own.
    QVERIFY(drives->setDrive(systemRoot()));
    QCOMPARE(list->directory(), start);
    QVERIFY(drives->setDrive(driveD));
    QCOMPARE(list->directory(), driveD + QStringLiteral("/Ordner"));

    // Browsed onto drive E through the list, then E chosen: the list stays where it is.
    list->setDirectory(driveE);
    QVERIFY(drives->setDrive(driveE));
    QCOMPARE(list->directory(), driveE);
    QVERIFY(MessageDialog::history().isEmpty());
    Form2->hide();
}

void DirectoryChooserTest::unreadableDrive_reportsAndFallsBackToRoot()
{
    const QString start = Form2->DirectoryListBox1->directory();
    const QString driveD = makeFolder(QStringLiteral("laufwerkD"));
    // This path is never made, so the drive can be chosen in the box but not read, like a drive
    // without a medium.
    const QString missing = QDir::cleanPath(QDir::fromNativeSeparators(m_env->path("ohneMedium")));
    useDrives({{systemRoot(), QStringLiteral("System")},
               {driveD, QStringLiteral("D")},
               {missing, QStringLiteral("Leer")}});
    showOn(TForm2::CampaignFolder, start);
    DriveComboBox* drives = Form2->DriveComboBox1;
    DirectoryListBox* list = Form2->DirectoryListBox1;

    // From drive D: the message, then the root drive in the box and in the list.
    QVERIFY(drives->setDrive(driveD));
    QCOMPARE(list->directory(), driveD);
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    // setDrive() returns true even here: the drive was found in the box and chosen. The failure
    // shows in the message and in the fallback to the system drive.
    QVERIFY(drives->setDrive(missing));
    QCOMPARE(MessageDialog::history().size(), 1);
    const MessageDialog::Record& shown = MessageDialog::history().first();
    QCOMPARE(shown.text, DriveMessage);
    QCOMPARE(shown.kind, MessageDialog::Kind::Error);
    QCOMPARE(shown.buttons, MessageDialog::Buttons(MessageDialog::Ok));
    QCOMPARE(drives->drive(), systemRoot());
    // The fallback goes by the folder last used on the system drive, which is the start folder,
    // and not to the top of that drive.
    QCOMPARE(list->directory(), start);
    QVERIFY(Form2->isVisible());

    // From the root drive: the list stays where it is.
    MessageDialog::clearHistory();
    const QString elsewhere = makeFolder(QStringLiteral("woanders"));
    // The folder is not below D, so it belongs to the system drive, on which the box already
    // stands. The failed change must therefore not move the list back to an older folder.
    list->setDirectory(elsewhere);
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QVERIFY(drives->setDrive(missing));
    QCOMPARE(messageTexts(), QStringList{DriveMessage});
    QCOMPARE(drives->drive(), systemRoot());
    QCOMPARE(list->directory(), elsewhere);
    Form2->hide();
}

void DirectoryChooserTest::mountedDrives_listRootButNoPseudoFileSystems()
{
    // This asks the real machine, whose drives differ from one to the next. The test therefore
    // checks rules that hold everywhere: the system root is among them, every drive has a name,
    // and the kernel's own file systems are left out.
    const QList<DriveEntry> mounted = DriveComboBox::mountedDrives();
    bool hasRoot = false;
    for (const DriveEntry& drive : mounted) {
        hasRoot = hasRoot || drive.rootPath == systemRoot();
        QVERIFY2(!drive.name.isEmpty(), qPrintable(drive.rootPath));
        for (const char* pseudo : {"/proc", "/sys", "/dev", "/run/user"})
            QVERIFY2(!drive.rootPath.startsWith(QLatin1String(pseudo)), qPrintable(drive.rootPath));
    }
    QVERIFY(hasRoot);
    // The box shows each drive by its root path and its name, the system drive first.
    DriveComboBox* box = Form2->DriveComboBox1;
    box->refresh();
    // The root as the system writes it: "C:\" on Windows, "/" elsewhere; the folder list's first
    // row the same.
    QVERIFY2(box->itemText(0).startsWith(QDir::toNativeSeparators(systemRoot()) +
                                         QLatin1String("  [")),
             qPrintable(box->itemText(0)));
    // The shown text is in the system's form, but the data behind it keeps forward slashes, since
    // it is compared with paths and must match them.
    QCOMPARE(box->itemData(0).toString(), systemRoot());
#ifdef Q_OS_WIN
    QVERIFY(!box->itemText(0).contains(QLatin1Char('/')));
#endif
    DirectoryListBox* list = Form2->DirectoryListBox1;
    list->setDirectory(systemRoot());
    QCOMPARE(list->item(0)->text(), QDir::toNativeSeparators(systemRoot()));
}

void DirectoryChooserTest::driveOf_takesTheLongestRootAboveTheFolder()
{
#ifdef Q_OS_WIN
    // Drive letters, in either case; a folder on a drive not listed counts to the system drive.
    useDrives({{QStringLiteral("D:/"), QStringLiteral("Daten")}});
    const struct {
        const char* folder;
        const char* drive;
    } letters[] = {
        {"C:/Spiele", "C:/"}, {"d:/Spiele/S2", "D:/"}, {"D:/", "D:/"}, {"D:", "D:/"},
        {"E:/Spiele", "C:/"},
    };
    for (const auto& row : letters) {
        QCOMPARE(Form2->DriveComboBox1->driveOf(QString::fromLatin1(row.folder)),
                 QString::fromLatin1(row.drive));
    }
    return;
#endif
    // One root is the beginning of another, and some folders merely begin with the same letters. A
    // comparison of text alone would take "/media/usb2/Spiele" and "/media/usbstick" for folders
    // on "/media/usb", and "/homework" for one on "/home".
    useDrives({{QStringLiteral("/media/usb"), QStringLiteral("USB")},
               {QStringLiteral("/media/usb2"), QStringLiteral("USB2")},
               {QStringLiteral("/home"), QStringLiteral("home")}});
    const struct {
        const char* folder;
        const char* drive;
    } cases[] = {
        {"/", "/"},
        {"/media", "/"},
        {"/media/usb", "/media/usb"},
        {"/media/usb/Spiele/S2", "/media/usb"},
        {"/media/usb2/Spiele", "/media/usb2"},
        {"/media/usbstick", "/"},
        {"/home/spieler", "/home"},
        {"/homework", "/"},
    };
    // A root matches if it is the folder itself or ends where a folder name ends. For
    // "/media/usb/Spiele/S2" both "/" and "/media/usb" match and the longer one wins; for
    // "/media/usbstick" only "/" is left.
    for (const auto& row : cases) {
        QCOMPARE(Form2->DriveComboBox1->driveOf(QString::fromLatin1(row.folder)),
                 QString::fromLatin1(row.drive));
    }
}

// The generated moc file is included after this because the class with Q_OBJECT is declared in a
// source file and not in a header; without it the program would not link.
TAVROLIN_UI_TEST_MAIN(DirectoryChooserTest)
#include "DirectoryChooserTest.moc"
