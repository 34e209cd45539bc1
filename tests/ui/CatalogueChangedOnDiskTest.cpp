// Campaigns.itm changed by another program while the window runs: no command overwrites it. Each
// tells the user, loads the file anew and repeats its change there where the change's place is
// still there, and otherwise leaves the file and the folder settings as the other program left
// them.
#include "archive/ArchiveWriter.h"
#include "catalogue/CatalogueFile.h"
#include "catalogue/CatalogueTree.h"
#include "store/RegistryBackend.h"
#include "store/SettingsKeys.h"
#include "ui/ArchiveImport.h"
#include "ui/ErrorBox.h"
#include "ui/Forms.h"
#include "ui/MessageDialog.h"
#include "ui/Unit1.h"
#include "ui/Unit5.h"
#include "ui/support/CatalogueOutline.h"
#include "ui/support/StoredNodeKeys.h"
#include "ui/support/UiTestEnvironment.h"
#include "ui/widgets/FlatLineEdit.h"
#include "ui/support/UiTestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

namespace settings = tavrolin::settings;
using CatalogueOutline::node;

namespace {

const QByteArray SampleCatalogue = "Gruppe\r\n"
                                   "\tErste\r\n"
                                   "\tZweite\r\n"
                                   "Ende\r\n";

const QString CatalogueFile = QStringLiteral("start/Campaigns.itm");

using StoredNodeKeys::keyPath;
using StoredNodeKeys::storedKeys;

QByteArray fileOf(const QStringList& lines)
{
    QByteArray file;
    for (QString line : lines)
        file += line.replace(QLatin1Char('>'), QLatin1Char('\t')).toUtf8() + "\r\n";
    return file;
}

enum class Command { AddChild, Delete, Rename, Import };

} // namespace

Q_DECLARE_METATYPE(Command)

class CatalogueChangedOnDiskTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void command_afterAnotherProgramSavedTheFile_data();
    void command_afterAnotherProgramSavedTheFile();

private:
    std::unique_ptr<UiTestEnvironment> m_env;
};

void CatalogueChangedOnDiskTest::init()
{
    m_env = std::make_unique<UiTestEnvironment>();
    m_env->writeFile(CatalogueFile, SampleCatalogue);
    UiTestEnvironment::writeSetting(keyPath("Erste10"), settings::NodePathValue, "erste");
    UiTestEnvironment::writeSetting(keyPath("Zweite11"), settings::NodePathValue, "zweite");
    QVERIFY(m_env->startApplication());
    Form1->TreeView1->expandAll();
    ArchiveImport::setFileChooser([this](QWidget*, const QString&, const QString&, const QString&) {
        const QString file = m_env->path(QStringLiteral("Downloads/insel.zip"));
        QDir().mkpath(QFileInfo(file).path());
        tavrolin::testing::writeArchive(file.toStdString(), {"zip", "", "", ""},
                                        tavrolin::testing::campaignItems("Insel/"));
        return file;
    });
}

void CatalogueChangedOnDiskTest::cleanup()
{
    ArchiveImport::setFileChooser({});
    const QString problems = UiTestEnvironment::tearDown(m_env);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void CatalogueChangedOnDiskTest::command_afterAnotherProgramSavedTheFile_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QStringList>("outside"); // what the other program saved
    QTest::addColumn<QStringList>("after");   // the file afterwards; the outside's when empty
    QTest::addColumn<QStringList>("keys");

    const QStringList appended{"Gruppe", ">Erste", ">Zweite", "Ende", "Fremd"};
    const QStringList renamedGroup{"Gruppe X", ">Erste", ">Zweite", "Ende"};
    const QStringList keys{"Erste10=erste", "Zweite11=zweite"};

    // Places that the other program left where they were: the change is made there.
    QTest::newRow("new child, its group still there")
        << Command::AddChild << appended
        << QStringList{"Gruppe", ">Erste", ">Zweite", ">Neu", "Ende", "Fremd"} << keys;
    QTest::newRow("delete, the node still there")
        << Command::Delete << appended << QStringList{"Gruppe", ">Erste", "Ende", "Fremd"}
        << QStringList{"Erste10=erste"};
    QTest::newRow("rename, the node still there")
        << Command::Rename << appended << QStringList{"Gruppe", ">Eins", ">Zweite", "Ende", "Fremd"}
        << QStringList{"Eins10=erste", "Zweite11=zweite"};
    QTest::newRow("import into the group still there")
        << Command::Import << appended
        << QStringList{"Gruppe", ">Erste", ">Zweite", ">Insel", "Ende", "Fremd"}
        << QStringList{"Erste10=erste", "Insel12=<folder>", "Zweite11=zweite"};
    // A group renamed by the other program: the place of the change is gone, and nothing is
    // changed, not a key either. An import goes to the top level, as when its group went away
    // while it was unpacked.
    QTest::newRow("new child, its group renamed")
        << Command::AddChild << renamedGroup << QStringList{} << keys;
    QTest::newRow("delete, its group renamed")
        << Command::Delete << renamedGroup << QStringList{} << keys;
    QTest::newRow("rename, its group renamed")
        << Command::Rename << renamedGroup << QStringList{} << keys;
    QTest::newRow("import, its group renamed")
        << Command::Import << renamedGroup
        << QStringList{"Gruppe X", ">Erste", ">Zweite", "Ende", "Insel"}
        << QStringList{"Erste10=erste", "Insel02=<folder>", "Zweite11=zweite"};
}

void CatalogueChangedOnDiskTest::command_afterAnotherProgramSavedTheFile()
{
    QFETCH(Command, command);
    QFETCH(QStringList, outside);
    QFETCH(QStringList, after);
    QFETCH(QStringList, keys);
    const bool repeated = !after.isEmpty();
    const QString folder = m_env->path(QStringLiteral("start/Kampagnen/Insel"));
    keys.replaceInStrings(QStringLiteral("<folder>"), folder);

    // The other program saves after this window loaded, and after the rename's edit was
    // accepted, which only starts its delay.
    QLineEdit* editor = nullptr;
    if (command == Command::Rename) {
        Form1->setSelectedNode(node(QStringLiteral(">Erste")));
        Form1->GewhltenKnotenbearbeiten1->trigger();
        editor = Form1->TreeView1->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Eins"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(Form1->Timer1->isActive());
    }
    QTest::qWait(20); // a time stamp of its own, on a file system with a coarse clock
    m_env->writeFile(CatalogueFile, fileOf(outside));

    MessageDialog::setNextAnswer(MessageDialog::ResultOk); // the reload's message
    switch (command) {
    case Command::AddChild:
        Form1->setSelectedNode(node(QStringLiteral("Gruppe")));
        QTimer::singleShot(0, [] {
            UnterItem->Txt->setText(QStringLiteral("Neu"));
            UnterItem->OK->click();
        });
        Form1->NeuerUnterknoten1->trigger();
        break;
    case Command::Delete:
        Form1->setSelectedNode(node(QStringLiteral(">Zweite")));
        MessageDialog::clearAnswers();
        MessageDialog::setNextAnswer(MessageDialog::ResultYes);
        MessageDialog::setNextAnswer(MessageDialog::ResultOk);
        Form1->GewhltenKnotenlschen1->trigger();
        break;
    case Command::Rename:
        Form1->Timer1Timer();
        break;
    case Command::Import:
        Form1->setSelectedNode(node(QStringLiteral(">Erste")));
        Form1->KampagneausArchiv1->trigger();
        break;
    }

    const QByteArray file = m_env->readFile(CatalogueFile);
    QCOMPARE(QString::fromUtf8(file), QString::fromUtf8(fileOf(repeated ? after : outside)));
    QCOMPARE(CatalogueOutline::lines(), repeated ? after : outside);
    QCOMPARE(storedKeys(), keys);
    const QString path = QString::fromStdString(Form1->catalogueFilePath());
    const QList<MessageDialog::Record>& messages = MessageDialog::history();
    QVERIFY(!messages.isEmpty());
    const MessageDialog::Record& told = messages.last();
    QCOMPARE(told.kind, MessageDialog::Kind::Warning);
    QCOMPARE(told.text,
             QString::fromStdString(
                 repeated
                     ? tavrolin::catalogue_file::reloadedAndRepeatedMessage(path.toStdString())
                     : tavrolin::catalogue_file::reloadedNotRepeatedMessage(path.toStdString())));
    QVERIFY(ErrorBox::history().isEmpty());
    // A campaign whose place went away leaves nothing behind on the disk either.
    QCOMPARE(QFileInfo::exists(folder), command == Command::Import);
}

TAVROLIN_UI_TEST_MAIN(CatalogueChangedOnDiskTest)
#include "CatalogueChangedOnDiskTest.moc"
