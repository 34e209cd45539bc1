// The install dialog: its layout, the rules of its opening, the game folder it settles, the
// states it keeps between openings, its keys, and what OK hands on to the install run.
#include "catalogue/CatalogueTree.h"
#include "install/InstallRun.h"
#include "store/RegistryBackend.h"
#include "ui/ErrorBox.h"
#include "ui/Forms.h"
#include "ui/MessageDialog.h"
#include "ui/MessageDialogWindow.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit6.h"
#include "ui/support/DetailsPanelControls.h"
#include "ui/support/MissionFolders.h"
#include "ui/support/UiTestEnvironment.h"
#include "ui/widgets/DirectoryListBox.h"
#include "ui/widgets/FlatLineEdit.h"
#include "ui/widgets/FlatToolBar.h"
#include "ui/widgets/TabControl.h"
#include "ui/widgets/ToolBarButton.h"
#include "ui/support/UiTestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace {

const QByteArray SampleCatalogue = "Kampagnen\r\n"
                                   "\tMorvanta\r\n"
                                   "\tSelwaric\r\n";

const std::string NodeKeys = "SOFTWARE\\Varnek\\Campaign\\Verzeichnis\\";
const std::string GameKey = "SOFTWARE\\BLUE_BYTE\\SETTLERS2";

const QString RegistryFolderMissing = QStringLiteral(
    "Konnte S2-Pfad nicht aus der Registry lesen! Die Registrierungsdatenbank ist eventuell "
    "beschädigt oder nicht mehr aktuell.\r\n\r\nBitte konsultieren Sie Ihr S2-Handbuch oder "
    "wählen Sie manuell den S2-Pfad aus!");

QStringList messageTexts()
{
    QStringList texts;
    for (const MessageDialog::Record& record : MessageDialog::history())
        texts << record.text;
    return texts;
}

QString gameDirectory()
{
    return QString::fromStdString(Form6->gameDirectory());
}

void clickNode(tavrolin::CatalogueNode* node)
{
    Form1->setSelectedNode(node);
    const QRect place = Form1->TreeView1->visualRect(Form1->catalogueModel()->indexOf(node));
    QTest::mouseClick(Form1->TreeView1->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
}

// Chooses the install command. While the dialog is open, runs whileOpen and then cancels the
// dialog if it is still open. Returns whether the dialog opened.
bool chooseInstall(const std::function<void()>& whileOpen = {})
{
    bool fired = false;
    bool opened = false;
    QTimer::singleShot(0, Form1, [&] {
        fired = true;
        opened = Form6->isVisible();
        if (opened && whileOpen)
            whileOpen();
        if (Form6->isVisible())
            Form6->ToolButton3Click();
    });
    Form1->Installieren1->trigger();
    return QTest::qWaitFor([&] { return fired; }, 5000) && opened;
}

void writeDword(const std::string& key, const std::string& name)
{
    const auto backend = tavrolin::openDefaultRegistry();
    const auto handle = backend->createKey(backend->rootKey(), key);
    if (!handle)
        return;
    backend->setValue(*handle,
                      tavrolin::RegistryValue{name, tavrolin::ValueType::Dword, {1, 0, 0, 0}});
    backend->closeKey(*handle);
}

QString separator()
{
    return QString(QDir::separator());
}

// The folder the install dialog proposes for a backup node of that name.
QString proposedFolder(const QString& nodeText)
{
    return QString::fromStdString(Form1->catalogueDirectory()) + separator() +
           QStringLiteral("Backups") + separator() + nodeText;
}

// The Backups group of the catalogue, made at the top level when missing.
tavrolin::CatalogueNode* backupsGroup()
{
    tavrolin::CatalogueTree& tree = Form1->catalogue();
    for (int row = 0; row < tree.topLevelCount(); ++row) {
        if (tree.topLevelNode(row)->text() == "Backups")
            return tree.topLevelNode(row);
    }
    return tree.addLastChild(nullptr, "Backups");
}

} // namespace

class InstallDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layout_placesCaptionsAndFocus();
    void opening_captionNamesTheNodeSelectedNow();
    void opening_centresTheDialogOnTheDesktop();
    void opening_withoutSelectedNode_isNotOffered();
    void opening_alternativeFolderMissingWarns_givenIsTakenUntested();
    void settle_fromTheGameRegistryEntry_data();
    void settle_fromTheGameRegistryEntry();
    void settle_unreadableEntryKeepsTheEarlierFolder();
    void settle_onceAtEachOpening_browseFillsTheBackupField();
    void backupBox_keepsItsStateAcrossOpenings();
    void close_everyWayEmptiesTheBackupField();
    void keys_escAndEnterActFromTheBoxAndTheFolderField_data();
    void keys_escAndEnterActFromTheBoxAndTheFolderField();
    void ok_refusedFolderAndFailureLeaveTheDialogOpen();
    void ok_withoutAGameFolder_namesTheCause();
    void ok_withoutBackupAsksFirstAndClosesOnSuccess();
    void backupField_proposesAFolderBesideTheCatalogue();
    void ok_backupFolderTildeIsHome_catalogueFolderIsRefused();
    void ok_installRunsWhileTheWindowKeepsTurning();
    void ok_progressNeverComesUpOverTheMessageThatFollows();

private:
    std::unique_ptr<UiTestEnvironment> m_env;
    // A folder a case made outside the test's own folder.
    QString m_removedAfterwards;
};

void InstallDialogTest::init()
{
    m_env = std::make_unique<UiTestEnvironment>();
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), SampleCatalogue);
    MissionFolders::writeGameFolder(*m_env, QStringLiteral("spiel"), "spiel");
    MissionFolders::writeCampaignFolder(*m_env, QStringLiteral("morvanta"), "morvanta");
    UiTestEnvironment::writeSetting(GameKey, "PATH", m_env->path("spiel").toStdString());
    UiTestEnvironment::writeSetting(NodeKeys + "Morvanta10", "Path",
                                    m_env->path("morvanta").toStdString());
    QVERIFY(m_env->startApplication());
    clickNode(Form1->catalogue().topLevelNode(0)->child(0));
    QVERIFY(Form1->Installieren1->isEnabled());
}

void InstallDialogTest::cleanup()
{
    const QString problems = UiTestEnvironment::tearDown(m_env);
    if (!m_removedAfterwards.isEmpty())
        QDir(std::exchange(m_removedAfterwards, {})).removeRecursively();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void InstallDialogTest::layout_placesCaptionsAndFocus()
{
    QCOMPARE(Form6->size(), QSize(536, 115));
    QCOMPARE(Form6->minimumSize(), Form6->maximumSize());
    QVERIFY(
        !(Form6->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(Form6->GroupBox1->geometry(), QRect(7, 2, 522, 107));
    QCOMPARE(Form6->GroupBox1->title(), QString());
    QCOMPARE(Form6->Label1->text(), QStringLiteral("&gewünschtes Backupverzeichnis:"));
    QCOMPARE(Form6->Label1->pos(), QPoint(131, 17));
    QCOMPARE(Form6->Label1->buddy(), static_cast<QWidget*>(Form6->Edit1));
    QCOMPARE(Form6->CheckBox1->text(), QStringLiteral("&Backup anlegen"));
    QCOMPARE(Form6->CheckBox1->pos(), QPoint(9, 34));
    QVERIFY(Form6->CheckBox1->isChecked());
    QCOMPARE(Form6->Edit1->geometry(), QRect(131, 32, 307, 21));
    QCOMPARE(Form6->ToolBar1->geometry(), QRect(441, 22, 75, 40));
    QCOMPARE(Form6->ToolBar2->geometry(), QRect(203, 59, 118, 40));

    const struct {
        ToolBarButton* button;
        QString caption;
        QSize size;
    } buttons[] = {
        {Form6->ToolButton1, QStringLiteral("&Durchsuchen"), {77, 36}},
        {Form6->ToolButton2, QStringLiteral("      OK      "), {59, 36}},
        {Form6->ToolButton3, QStringLiteral("  Abbruch  "), {59, 36}},
    };
    for (const auto& row : buttons) {
        QCOMPARE(row.button->text(), row.caption);
        QCOMPARE(row.button->size(), row.size);
        QCOMPARE(row.button->focusPolicy(), Qt::NoFocus);
        QVERIFY(!row.button->icon().isNull());
    }
    // Nothing clipped: the captions fit their controls.
    QVERIFY(Form6->Label1->width() >= Form6->Label1->sizeHint().width());
    QVERIFY(Form6->CheckBox1->width() >= Form6->CheckBox1->sizeHint().width());

    // The focus moves only between the box and the field, and starts on the box.
    QCOMPARE(Form6->CheckBox1->nextInFocusChain(), static_cast<QWidget*>(Form6->Edit1));
    QVERIFY(chooseInstall([] {
        QCOMPARE(Form6->focusWidget(), static_cast<QWidget*>(Form6->CheckBox1));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form6->CheckBox1));
        QTest::keyClick(Form6, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form6->Edit1));
        QTest::keyClick(Form6, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form6->CheckBox1));
    }));
}

void InstallDialogTest::opening_captionNamesTheNodeSelectedNow()
{
    QString caption;
    QVERIFY(chooseInstall([&] { caption = Form6->GroupBox1->title(); }));
    QCOMPARE(caption, QStringLiteral("Installation von \"Morvanta\":"));

    // Another node selected by a command, without a click: the caption and the panel, whose
    // folder the install takes, both follow the selection.
    UiTestEnvironment::writeSetting(NodeKeys + "Selwaric11", "Path",
                                    m_env->path("selwaric").toStdString());
    Form1->setSelectedNode(Form1->catalogue().topLevelNode(0)->child(1));
    QString folder;
    QVERIFY(chooseInstall([&] {
        caption = Form6->GroupBox1->title();
        folder = panel::Kam_Verz()->text();
    }));
    QCOMPARE(caption, QStringLiteral("Installation von \"Selwaric\":"));
    QCOMPARE(folder, m_env->path("selwaric"));
    QVERIFY(MessageDialog::history().isEmpty());

    // An ampersand in the name is shown as written, not taken as a mnemonic.
    Form1->catalogue().setText(Form1->catalogue().topLevelNode(0)->child(1), "Blut & Ehre");
    QVERIFY(chooseInstall([&] { caption = Form6->GroupBox1->title(); }));
    QCOMPARE(caption, QStringLiteral("Installation von \"Blut && Ehre\":"));
}

void InstallDialogTest::opening_centresTheDialogOnTheDesktop()
{
    // The main window away from the middle, so that centring on it would show.
    Form1->move(0, 0);
    QTRY_COMPARE(Form1->pos(), QPoint(0, 0));
    const QPoint desktopCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    for (int opening = 0; opening < 2; ++opening) {
        QPoint centre;
        QVERIFY(chooseInstall([&] { centre = Form6->frameGeometry().center(); }));
        // Placed before the frame is known, so the frame's width may shift it a little.
        QVERIFY2((centre - desktopCentre).manhattanLength() <= 8,
                 qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
    }
}

void InstallDialogTest::opening_withoutSelectedNode_isNotOffered()
{
    // Cleared as a right click beside the nodes clears it: the panel follows, and the command
    // goes off even when chosen before the panel caught up.
    Form1->clearSelection();
    QVERIFY(!chooseInstall());
    QVERIFY(!Form1->Installieren1->isEnabled());
    QVERIFY(!Form1->ToolButton5->isEnabled());
    QCOMPARE(panel::Kam_Verz()->text(), QString());
    QVERIFY(MessageDialog::history().isEmpty());
}

void InstallDialogTest::opening_alternativeFolderMissingWarns_givenIsTakenUntested()
{
    QTest::mouseClick(panel::CheckBox1(), Qt::LeftButton);
    QVERIFY(!panel::CheckBox1()->isChecked());
    QCOMPARE(panel::Edit2()->text(), QString());

    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QVERIFY(!chooseInstall());
    QCOMPARE(messageTexts(),
             QStringList{QStringLiteral("Sie haben kein alternatives S2-Verzeichnis angegeben!")});
    QCOMPARE(MessageDialog::history().first().kind, MessageDialog::Kind::Warning);
    QCOMPARE(ErrorBox::history(), QStringList());
    // The caption was set before the check.
    QCOMPARE(Form6->GroupBox1->title(), QStringLiteral("Installation von \"Morvanta\":"));

    // Any text will do: the chooser tested it when the user chose it.
    MessageDialog::clearHistory();
    panel::Edit2()->setText(QStringLiteral("kein Ordner"));
    QVERIFY(chooseInstall());
    QCOMPARE(gameDirectory(), QStringLiteral("kein Ordner"));
    QVERIFY(MessageDialog::history().isEmpty());
}

void InstallDialogTest::settle_fromTheGameRegistryEntry_data()
{
    QTest::addColumn<QString>("folder"); // below the temporary folder; empty: no entry at all
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("warned");

    QTest::newRow("folder holding S2.exe") << QStringLiteral("spiel") << QString() << false;
    QTest::newRow("with trailing separator") << QStringLiteral("spiel") << separator() << false;
    QTest::newRow("S2.EXE in other case") << QStringLiteral("gross") << QString() << false;
    QTest::newRow("folder without S2.exe") << QStringLiteral("leer") << QString() << true;
    QTest::newRow("no game entry") << QString() << QString() << true;
}

void InstallDialogTest::settle_fromTheGameRegistryEntry()
{
    QFETCH(QString, folder);
    QFETCH(QString, suffix);
    QFETCH(bool, warned);

    m_env->writeFile(QStringLiteral("gross/S2.EXE"), "game");
    QDir().mkpath(m_env->path(QStringLiteral("leer")));
    QString expected;
    if (folder.isEmpty()) {
        const auto backend = tavrolin::openDefaultRegistry();
        QVERIFY(backend->deleteKey(backend->rootKey(), GameKey));
    } else {
        expected = m_env->path(folder) + suffix;
        UiTestEnvironment::writeSetting(GameKey, "PATH", expected.toStdString());
    }
    if (warned)
        MessageDialog::setNextAnswer(MessageDialog::ResultOk);

    QVERIFY(chooseInstall());
    QCOMPARE(gameDirectory(), expected);
    if (folder.isEmpty()) {
#ifdef Q_OS_WIN
        // On Windows the game's own entry is the one place to look, as for a folder without
        // the game.
        QCOMPARE(messageTexts(), QStringList{RegistryFolderMissing});
#else
        // On Linux no entry anywhere is told apart: where we looked, and what to do.
        QCOMPARE(messageTexts().size(), 1);
        QVERIFY(messageTexts().first().startsWith(QStringLiteral("S2 wurde nicht gefunden.")));
#endif
    } else {
        QCOMPARE(messageTexts(), warned ? QStringList{RegistryFolderMissing} : QStringList{});
    }
    if (warned)
        QCOMPARE(MessageDialog::history().first().kind, MessageDialog::Kind::Error);
}

// With no game found, OK says so: the install's own failure message would blame the campaign.
void InstallDialogTest::ok_withoutAGameFolder_namesTheCause()
{
    const auto backend = tavrolin::openDefaultRegistry();
    QVERIFY(backend->deleteKey(backend->rootKey(), GameKey));
    MessageDialog::setNextAnswer(MessageDialog::ResultOk); // the game is not found at opening
    QVERIFY(chooseInstall([] { QTest::mouseClick(Form6->ToolButton2, Qt::LeftButton); }));
    QCOMPARE(ErrorBox::history(),
             QStringList{QString::fromUtf8(tavrolin::install::install_messages::NoGameFolder)});
    for (int member = 0; member < MissionFolders::memberCount(); ++member)
        QCOMPARE(m_env->readFile(MissionFolders::gameFile(QStringLiteral("spiel"), member)),
                 MissionFolders::content("spiel", MissionFolders::fileName(member)));
}

void InstallDialogTest::settle_unreadableEntryKeepsTheEarlierFolder()
{
    QVERIFY(chooseInstall());
    QCOMPARE(gameDirectory(), m_env->path("spiel"));

    writeDword(GameKey, "PATH");
    QVERIFY(chooseInstall());
    QCOMPARE(ErrorBox::history().size(), 1);
    QVERIFY2(ErrorBox::history().first().contains(QStringLiteral("Ungültiger Datentyp")),
             qPrintable(ErrorBox::history().first()));
    QCOMPARE(gameDirectory(), m_env->path("spiel"));
}

void InstallDialogTest::settle_onceAtEachOpening_browseFillsTheBackupField()
{
    MissionFolders::writeGameFolder(*m_env, QStringLiteral("spiel2"), "spiel2");
    QDir().mkpath(m_env->path(QStringLiteral("sicherung")));
    int chooserMode = -1;
    QString field;
    QVERIFY(chooseInstall([&] {
        UiTestEnvironment::writeSetting(GameKey, "PATH", m_env->path("spiel2").toStdString());
        QTimer::singleShot(0, Form1, [&] {
            if (!Form2->isVisible())
                return;
            chooserMode = Form2->TabControl1->currentIndex();
            Form2->DirectoryListBox1->setDirectory(m_env->path(QStringLiteral("sicherung")));
            Form2->ToolButton1Click();
            if (Form2->isVisible())
                Form2->ToolButton2Click();
        });
        QTest::mouseClick(Form6->ToolButton1, Qt::LeftButton);
        field = Form6->Edit1->text();
        // The chooser over the dialog does not settle the game folder again.
        QCOMPARE(gameDirectory(), m_env->path("spiel"));
    }));
    QCOMPARE(chooserMode, static_cast<int>(TForm2::BackupFolder));
    QCOMPARE(field, m_env->path(QStringLiteral("sicherung")));

    // The next opening reads the entry again.
    QVERIFY(chooseInstall());
    QCOMPARE(gameDirectory(), m_env->path("spiel2"));
}

void InstallDialogTest::backupBox_keepsItsStateAcrossOpenings()
{
    const auto backupControlsEnabled = [](bool enabled) {
        return Form6->Edit1->isEnabled() == enabled && Form6->Label1->isEnabled() == enabled &&
               Form6->ToolButton1->isEnabled() == enabled;
    };
    QVERIFY(chooseInstall([&] {
        QVERIFY(backupControlsEnabled(true));
        QTest::mouseClick(Form6->CheckBox1, Qt::LeftButton);
        QVERIFY(!Form6->CheckBox1->isChecked());
        QVERIFY(backupControlsEnabled(false));
    }));
    QVERIFY(chooseInstall([&] {
        QVERIFY(!Form6->CheckBox1->isChecked());
        QVERIFY(backupControlsEnabled(false));
        // The space bar toggles it like the mouse.
        QTest::keyClick(Form6->CheckBox1, Qt::Key_Space);
        QVERIFY(Form6->CheckBox1->isChecked());
        QVERIFY(backupControlsEnabled(true));
    }));
    QVERIFY(Form6->CheckBox1->isChecked());
    QVERIFY(backupControlsEnabled(true));
}

void InstallDialogTest::close_everyWayEmptiesTheBackupField()
{
    const std::function<void()> closeWays[] = {
        [] { QTest::mouseClick(Form6->ToolButton3, Qt::LeftButton); },
        [] { QTest::keyClick(Form6->CheckBox1, Qt::Key_Escape); },
        [] { Form6->close(); }, // the title bar's close box
    };
    for (const auto& closeDialog : closeWays) {
        bool closed = false;
        QVERIFY(chooseInstall([&] {
            // The field holds only the proposal: what was typed before is gone.
            QCOMPARE(Form6->Edit1->text(), proposedFolder(QStringLiteral("Backup0")));
            Form6->Edit1->clear();
            QTest::keyClicks(Form6->Edit1, QStringLiteral("/sicherung"));
            closeDialog();
            closed = !Form6->isVisible();
        }));
        QVERIFY(closed);
        QCOMPARE(Form6->Edit1->text(), QString());
        QCOMPARE(Form6->result(), TForm6::ModalResultCancel);
    }
    QVERIFY(MessageDialog::history().isEmpty());
}

void InstallDialogTest::keys_escAndEnterActFromTheBoxAndTheFolderField_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("the box \"&Backup anlegen\"") << QStringLiteral("CheckBox1");
    QTest::newRow("the backup folder field") << QStringLiteral("Edit1");
}

// Enter is OK and Esc is "Abbruch", from the box and from the folder field alike, as in any
// dialog.
void InstallDialogTest::keys_escAndEnterActFromTheBoxAndTheFolderField()
{
    QFETCH(QString, control);
    QVERIFY(chooseInstall([&] {
        QWidget* focused = Form6->findChild<QWidget*>(control);
        QVERIFY(focused);
        focused->setFocus();
        // Enter is OK: here the run refuses the empty backup folder.
        Form6->Edit1->clear();
        MessageDialog::setNextAnswer(MessageDialog::ResultOk);
        QTest::keyClick(focused, Qt::Key_Return);
        QCOMPARE(messageTexts(),
                 QStringList{QStringLiteral(
                     "Sie haben kein Verzeichnis ausgewählt. Installation wird abgebrochen!")});
        QVERIFY(Form6->isVisible());

        // Esc closes, whatever the modifiers.
        QTest::keyClick(focused, Qt::Key_Escape, Qt::ShiftModifier);
        QVERIFY(!Form6->isVisible());
    }));
}

void InstallDialogTest::ok_refusedFolderAndFailureLeaveTheDialogOpen()
{
    const QString game = m_env->path("spiel");
    QDir().mkpath(m_env->path(QStringLiteral("belegt/Maps")));
    QVERIFY(chooseInstall([&] {
        // A folder that holds a campaign: refused; the field shows the separator the run added.
        const QString taken = m_env->path(QStringLiteral("belegt"));
        Form6->Edit1->setText(taken);
        MessageDialog::setNextAnswer(MessageDialog::ResultOk);
        QTest::mouseClick(Form6->ToolButton2, Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{QString::fromUtf8(
                                     tavrolin::install::install_messages::FolderHoldsCampaign)});
        QVERIFY(Form6->isVisible());
        QCOMPARE(Form6->Edit1->text(), taken + separator());

        // A campaign without its shared text: the error box names the folder and the file, and
        // nothing has been changed.
        QFile::remove(m_env->path(QStringLiteral("morvanta/Txt/Ongame.ger")));
        Form6->Edit1->setText(m_env->path(QStringLiteral("sicherung")));
        QTest::mouseClick(Form6->ToolButton2, Qt::LeftButton);
        QCOMPARE(ErrorBox::history(),
                 QStringList{QStringLiteral("Im Verzeichnis der Kampagne \"%1\" fehlen Dateien: "
                                            "Txt%2Ongame.ger. Bitte überprüfen Sie das Verzeichnis "
                                            "auf Vollständigkeit und ändern Sie die Pfadangabe, "
                                            "wenn nötig!")
                                 .arg(m_env->path(QStringLiteral("morvanta")), separator())});
        QVERIFY(Form6->isVisible());
        QCOMPARE(Form6->Edit1->text(), m_env->path(QStringLiteral("sicherung")) + separator());
    }));
    QVERIFY(!QDir(m_env->path(QStringLiteral("sicherung"))).exists());
    for (int member = 0; member < MissionFolders::memberCount(); ++member)
        QCOMPARE(m_env->readFile(MissionFolders::gameFile(QStringLiteral("spiel"), member)),
                 MissionFolders::content("spiel", MissionFolders::fileName(member)));
    // Neither run got as far as a complete backup: the catalogue has no entry of them.
    QCOMPARE(m_env->readFile(QStringLiteral("start/Campaigns.itm")), SampleCatalogue);
    QVERIFY(!UiTestEnvironment::keyExists(NodeKeys + "Backup010"));
}

void InstallDialogTest::ok_withoutBackupAsksFirstAndClosesOnSuccess()
{
    const QString warning = QString::fromUtf8(tavrolin::install::install_messages::NoBackupWarning);
    QVERIFY(chooseInstall([&] {
        QTest::mouseClick(Form6->CheckBox1, Qt::LeftButton);
        // "&Abbrechen": nothing happens, the dialog stays.
        MessageDialog::setNextAnswer(MessageDialog::ResultAbort);
        QTest::mouseClick(Form6->ToolButton2, Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{warning});
        QCOMPARE(MessageDialog::history().first().kind, MessageDialog::Kind::Warning);
        QCOMPARE(MessageDialog::history().first().buttons,
                 MessageDialog::Buttons(MessageDialog::Ok | MessageDialog::Abort));
        QVERIFY(Form6->isVisible());
        QCOMPARE(m_env->readFile(MissionFolders::gameFile(QStringLiteral("spiel"), 0)),
                 MissionFolders::content("spiel", MissionFolders::fileName(0)));

        // Esc on the warning answers OK: the install runs and the dialog closes.
        MessageDialog::clearHistory();
        MessageDialog::setNextAnswer(MessageDialog::ResultOk);
        MessageDialog::setNextAnswer(MessageDialog::ResultOk);
        QTest::mouseClick(Form6->ToolButton2, Qt::LeftButton);
        QCOMPARE(messageTexts(),
                 (QStringList{warning,
                              QString::fromUtf8(tavrolin::install::install_messages::Success)}));
        QVERIFY(!Form6->isVisible());
    }));
    for (int member = 0; member < MissionFolders::memberCount(); ++member)
        QCOMPARE(m_env->readFile(MissionFolders::gameFile(QStringLiteral("spiel"), member)),
                 MissionFolders::content("morvanta", MissionFolders::fileName(member)));
    // Without a backup the catalogue is not touched.
    QCOMPARE(Form1->catalogue().topLevelCount(), 1);
}

// With "&Backup anlegen" ticked, an empty field proposes Backups/Backup<N> in the catalogue
// folder, N being the number the run gives the new entry, and never a folder that exists
// already. An install that keeps the proposal puts the backup there.
void InstallDialogTest::backupField_proposesAFolderBesideTheCatalogue()
{
    QString proposed;
    QVERIFY(chooseInstall([&] { proposed = Form6->Edit1->text(); }));
    QCOMPARE(proposed, proposedFolder(QStringLiteral("Backup0")));

    // Two backups made before, and a folder of the third's name that is not one of them: the
    // number passes it over, for the entry and the folder alike.
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"),
                     SampleCatalogue + "Backups\r\n\tBackup0\r\n\tBackup1\r\n");
    Form1->session().load();
    clickNode(Form1->catalogue().topLevelNode(0)->child(0));
    QDir().mkpath(proposedFolder(QStringLiteral("Backup2")));
    QVERIFY(chooseInstall([&] { proposed = Form6->Edit1->text(); }));
    QCOMPARE(proposed, proposedFolder(QStringLiteral("Backup3")));

    // Unticked, the box proposes nothing at the next opening; ticked again, it does.
    QVERIFY(chooseInstall([&] { QTest::mouseClick(Form6->CheckBox1, Qt::LeftButton); }));
    QVERIFY(chooseInstall([&] {
        QCOMPARE(Form6->Edit1->text(), QString());
        QTest::mouseClick(Form6->CheckBox1, Qt::LeftButton);
        QCOMPARE(Form6->Edit1->text(), proposedFolder(QStringLiteral("Backup3")));
        // A folder the user typed stays as it is when the box is toggled.
        Form6->Edit1->setText(QStringLiteral("/anderswo"));
        QTest::mouseClick(Form6->CheckBox1, Qt::LeftButton);
        QTest::mouseClick(Form6->CheckBox1, Qt::LeftButton);
        QCOMPARE(Form6->Edit1->text(), QStringLiteral("/anderswo"));
    }));

    // OK with the proposal: the entry Backup3 records it, and the game's files lie in it.
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QVERIFY(chooseInstall([&] {
        proposed = Form6->Edit1->text();
        QTest::mouseClick(Form6->ToolButton2, Qt::LeftButton);
    }));
    QCOMPARE(messageTexts(),
             QStringList{QString::fromUtf8(tavrolin::install::install_messages::Success)});
    const tavrolin::CatalogueNode* group = backupsGroup();
    QCOMPARE(group->childCount(), 3);
    QCOMPARE(group->child(2)->text(), std::string("Backup3"));
    QCOMPARE(QString::fromStdString(UiTestEnvironment::readSetting(NodeKeys + "Backup312", "Path")),
             proposed);
    for (int member = 0; member < MissionFolders::memberCount(); ++member) {
        QFile backup(MissionFolders::campaignFile(proposed, member));
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QCOMPARE(backup.readAll(), MissionFolders::content("spiel", MissionFolders::fileName(member)));
    }
}

// "~" at the start of the field is the home folder, and the field shows the folder it meant.
// The catalogue folder itself is no backup folder: refused before anything changes.
void InstallDialogTest::ok_backupFolderTildeIsHome_catalogueFolderIsRefused()
{
    const QString refusal = QStringLiteral("Das Katalogverzeichnis kann nicht als "
                                           "Backupverzeichnis dienen! Bitte wählen Sie ein "
                                           "anderes Verzeichnis!");
    QVERIFY(chooseInstall([&] {
        for (const QString& catalogue :
             {QString::fromStdString(Form1->catalogueDirectory()),
              QString::fromStdString(Form1->catalogueDirectory()) + separator()}) {
            Form6->Edit1->setText(catalogue);
            MessageDialog::setNextAnswer(MessageDialog::ResultOk);
            QTest::mouseClick(Form6->ToolButton2, Qt::LeftButton);
            QVERIFY(Form6->isVisible());
            QCOMPARE(Form6->Edit1->text(), catalogue);
        }
        QCOMPARE(messageTexts(), (QStringList{refusal, refusal}));
        QCOMPARE(MessageDialog::history().first().kind, MessageDialog::Kind::Warning);
    }));
    QCOMPARE(Form1->catalogue().topLevelCount(), 1);
    QVERIFY(!QDir(m_env->workingFolder() + QStringLiteral("/Maps")).exists());

    MessageDialog::clearHistory();
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
#ifdef Q_OS_WIN
    // Windows' home is the user's profile, which no variable moves: a folder of the test's own
    // name there, removed again.
    const QString name =
        QStringLiteral("Sicherung-") + QFileInfo(m_env->path(QStringLiteral("home"))).dir().dirName();
    const QString home = QDir::toNativeSeparators(QDir::homePath() + QLatin1Char('/') + name);
    // Removed once the program has ended, which watches the folders of its nodes.
    m_removedAfterwards = home;
#else
    const QString name = QStringLiteral("Sicherung");
    const QString home = m_env->path(QStringLiteral("home/Sicherung"));
#endif
    QString shown;
    QVERIFY(chooseInstall([&] {
        Form6->Edit1->setText(QStringLiteral("~/") + name);
        QTest::mouseClick(Form6->ToolButton2, Qt::LeftButton);
        shown = Form6->Edit1->text();
    }));
    QCOMPARE(messageTexts(),
             QStringList{QString::fromUtf8(tavrolin::install::install_messages::Success)});
    QCOMPARE(QString::fromStdString(UiTestEnvironment::readSetting(NodeKeys + "Backup010", "Path")),
             home);
    QVERIFY(QFile::exists(home + QStringLiteral("/Txt/Ongame.ger")));
}

// The run's copying goes on while the dialog's events keep coming: a timer fires meanwhile, sees
// the file being worked on, and nothing the user does closes or restarts the dialog until the
// run has ended with its usual message.
void InstallDialogTest::ok_installRunsWhileTheWindowKeepsTurning()
{
    // Big enough files that the copying takes a while.
    const QByteArray filler(2 * 1024 * 1024, 'x');
    for (int member = 0; member < MissionFolders::memberCount(); ++member) {
        m_env->writeFile(MissionFolders::gameFile(QStringLiteral("spiel"), member),
                         MissionFolders::content("spiel", MissionFolders::fileName(member)) +
                             filler);
        m_env->writeFile(MissionFolders::campaignFile(QStringLiteral("morvanta"), member),
                         MissionFolders::content("morvanta", MissionFolders::fileName(member)) +
                             filler);
    }
    int ticks = 0;
    QStringList seen;
    QTimer ticker;
    ticker.setInterval(2);
    connect(&ticker, &QTimer::timeout, [&] {
        if (!Form6->fileWorkRunning())
            return;
        if (++ticks == 1) {
            // Whatever the user does meanwhile waits for the run.
            QTest::keyClick(Form6->CheckBox1, Qt::Key_Escape);
            QTest::keyClick(Form6->CheckBox1, Qt::Key_Return);
            QTest::mouseClick(Form6->ToolButton3, Qt::LeftButton);
            QTest::mouseClick(Form6->CheckBox1, Qt::LeftButton);
            Form6->close();
        }
        seen << Form6->ProgressLabel->text();
    });

    bool closedByRun = false;
    QVERIFY(chooseInstall([&] {
        Form6->Edit1->setText(m_env->path(QStringLiteral("sicherung")));
        MessageDialog::setNextAnswer(MessageDialog::ResultOk);
        ticker.start();
        QTest::mouseClick(Form6->ToolButton2, Qt::LeftButton);
        ticker.stop();
        closedByRun = !Form6->isVisible();
    }));
    QVERIFY2(ticks >= 2, qPrintable(QString::number(ticks)));
    QVERIFY2(std::any_of(seen.begin(), seen.end(),
                         [](const QString& text) { return text.contains(QStringLiteral("Miss")); }),
             qPrintable(seen.join(QLatin1Char('|'))));
    QVERIFY(closedByRun);
    QVERIFY(Form6->CheckBox1->isChecked());
    QCOMPARE(messageTexts(),
             QStringList{QString::fromUtf8(tavrolin::install::install_messages::Success)});
    for (int member = 0; member < MissionFolders::memberCount(); ++member)
        QVERIFY(m_env->readFile(MissionFolders::gameFile(QStringLiteral("spiel"), member))
                    .startsWith(MissionFolders::content("morvanta",
                                                        MissionFolders::fileName(member))));
}

// A run shorter than the progress area's delay, then the real message of its success: the
// progress area, which would show after a quarter of a second, stays away from it.
void InstallDialogTest::ok_progressNeverComesUpOverTheMessageThatFollows()
{
    m_env->setDialogWatchdog(false);
    bool answered = false;
    bool progressCameUp = false;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* message = qobject_cast<MessageDialogWindow*>(QApplication::activeModalWidget());
        if (!message)
            return;
        poll.stop();
        QTimer::singleShot(800, message, [&, message] {
            progressCameUp =
                Form6->ProgressBar1->isVisible() || Form6->ProgressLabel->isVisible();
            message->button(MessageDialog::Ok)->click();
            answered = true;
        });
    });
    QVERIFY(chooseInstall([&] {
        Form6->Edit1->setText(m_env->path(QStringLiteral("sicherung")));
        poll.start();
        QTest::mouseClick(Form6->ToolButton2, Qt::LeftButton);
    }));
    m_env->setDialogWatchdog(true);
    QVERIFY(answered);
    QVERIFY(!progressCameUp);
    QCOMPARE(messageTexts(),
             QStringList{QString::fromUtf8(tavrolin::install::install_messages::Success)});
}

TAVROLIN_UI_TEST_MAIN(InstallDialogTest)
#include "InstallDialogTest.moc"
