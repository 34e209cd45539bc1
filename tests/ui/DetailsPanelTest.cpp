// The details panel: its refresh for each kind of node, the save, the two boxes and the
// alternative game folder field.
#include "catalogue/CatalogueTree.h"
#include "catalogue/NodeKey.h"
#include "store/RegistryBackend.h"
#include "ui/ErrorBox.h"
#include "ui/Forms.h"
#include "ui/MessageDialog.h"
#include "ui/Unit1.h"
#include "ui/support/DetailsPanelControls.h"
#include "ui/support/MissionFolders.h"
#include "ui/support/UiTestEnvironment.h"

#include "ui/Unit2.h"
#include "ui/Unit5.h"
#include "ui/widgets/FlatLineEdit.h"
#include "ui/support/UiTestMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// Levels and indexes give the node keys: "Die Siedler II10", "Alternative Kampagnen01",
// "Morvanta10", "Selwaric11", "Teil 120", "Einzeln02".
const QByteArray SampleCatalogue = "Originalkampagne\r\n"
                                   "\tDie Siedler II\r\n"
                                   "Alternative Kampagnen\r\n"
                                   "\tMorvanta\r\n"
                                   "\tSelwaric\r\n"
                                   "\t\tTeil 1\r\n"
                                   "Einzeln\r\n";

const std::string NodeKeys = "SOFTWARE\\Varnek\\Campaign\\Verzeichnis\\";
const std::string GameFolderKey = "SOFTWARE\\Varnek\\Campaign\\S2-Verzeichnis";

const QString Unconfigured =
    QStringLiteral("Sie haben noch keine Angaben zur gewählten Kampagne gemacht!");

enum class NodeClass { NoNode, Group, Configured, Unconfigured };

// The node at the rows given from the top level down; none for an empty list.
tavrolin::CatalogueNode* nodeAt(const QList<int>& rows)
{
    tavrolin::CatalogueNode* node = nullptr;
    for (int row : rows)
        node = Form1->catalogue().childOf(node, row);
    return node;
}

// A click of the primary button on the node, as the user makes it; nullptr clicks empty space
// below the nodes with nothing selected.
void clickNode(tavrolin::CatalogueNode* node)
{
    CatalogueTreeView* tree = Form1->TreeView1;
    if (!node) {
        Form1->clearSelection();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(10, tree->viewport()->height() - 5));
        return;
    }
    Form1->setSelectedNode(node);
    const QRect place = tree->visualRect(Form1->catalogueModel()->indexOf(node));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
}

QStringList messageTexts()
{
    QStringList texts;
    for (const MessageDialog::Record& record : MessageDialog::history())
        texts << record.text;
    return texts;
}

} // namespace

Q_DECLARE_METATYPE(NodeClass)

class DetailsPanelTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refresh_setsThePanelByNodeClass_data();
    void refresh_setsThePanelByNodeClass();
    void refresh_unconfiguredCampaignAsksAtEveryClick();
    void refresh_unreadableFolderValueStopsWithEmptyField();
    void refresh_followsKeysAndRightClicks();
    void delete_ofTheShownCampaign_thePanelShowsTheNewSelection();
    void save_storesTheFolderAndEnablesTheInstall();
    void save_ofANewEntry_enablesTheInstallAtOnce();
    void save_refusesEmptyFieldAndMissingNode();
    void save_saysWhatTheFolderLacks_data();
    void save_saysWhatTheFolderLacks();
    void registryBox_isKeptAcrossStarts_data();
    void registryBox_isKeptAcrossStarts();
    void checkBox1_switchesTheAlternativeGameFolder();
    void checkBox2_switchesTheMissionList();
    void edit2_storesEveryChange_aResetKeepsItAndStoresNothing();
    void refresh_namesTheOtherNodeThatSharesTheKey();

private:
    std::unique_ptr<UiTestEnvironment> m_env;
};

void DetailsPanelTest::init()
{
    m_env = std::make_unique<UiTestEnvironment>();
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), SampleCatalogue);
    UiTestEnvironment::writeSetting(NodeKeys + "Die Siedler II10", "Path", "/spiele/original");
    UiTestEnvironment::writeSetting(NodeKeys + "Alternative Kampagnen01", "Path", "/kampagnen");
    UiTestEnvironment::writeSetting(NodeKeys + "Teil 120", "Path", "/kampagnen/teil1");
    QVERIFY(m_env->startApplication());
}

void DetailsPanelTest::cleanup()
{
    const QString problems = UiTestEnvironment::tearDown(m_env);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void DetailsPanelTest::refresh_setsThePanelByNodeClass_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<NodeClass>("nodeClass");
    QTest::addColumn<QString>("folder");

    QTest::newRow("no node") << QList<int>{} << NodeClass::NoNode << QString();
    QTest::newRow("top level with children") << QList<int>{0} << NodeClass::Group << QString();
    QTest::newRow("top level without children") << QList<int>{2} << NodeClass::Group << QString();
    QTest::newRow("level 1 with children") << QList<int>{1, 1} << NodeClass::Group << QString();
    QTest::newRow("configured at level 2")
        << QList<int>{1, 1, 0} << NodeClass::Configured << QStringLiteral("/kampagnen/teil1");
    QTest::newRow("configured with children")
        << QList<int>{1} << NodeClass::Configured << QStringLiteral("/kampagnen");
    QTest::newRow("unconfigured campaign")
        << QList<int>{1, 0} << NodeClass::Unconfigured << QString();
}

// Starts from a configured campaign with every option changed, then clicks the node: only a
// configured campaign keeps the options.
void DetailsPanelTest::refresh_setsThePanelByNodeClass()
{
    QFETCH(QList<int>, rows);
    QFETCH(NodeClass, nodeClass);
    QFETCH(QString, folder);

    clickNode(nodeAt({0, 0}));
    QCOMPARE(panel::Kam_Verz()->text(), QStringLiteral("/spiele/original"));
    panel::CheckBox2()->setChecked(false);
    panel::CheckListBox1()->item(2)->setCheckState(Qt::Unchecked);
    panel::CheckBox1()->setChecked(false);
    panel::Edit2()->setText(QStringLiteral("/spiele/s2"));
    MessageDialog::clearHistory();

    tavrolin::CatalogueNode* node = nodeAt(rows);
    if (nodeClass == NodeClass::Unconfigured)
        MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    clickNode(node);
    QCOMPARE(Form1->selectedNode(), node);

    const bool configured = nodeClass == NodeClass::Configured;
    const bool folderField = configured || nodeClass == NodeClass::Unconfigured;
    QCOMPARE(messageTexts(),
             nodeClass == NodeClass::Unconfigured ? QStringList{Unconfigured} : QStringList{});
    if (nodeClass == NodeClass::Unconfigured)
        QCOMPARE(MessageDialog::history().first().kind, MessageDialog::Kind::Information);

    QCOMPARE(panel::Kam_Verz()->isEnabled(), folderField);
    QCOMPARE(panel::Kam_Verz()->text(), folder);
    QCOMPARE(panel::ToolButton8()->isEnabled(), folderField);
    QCOMPARE(panel::ToolButton9()->isEnabled(), configured);
    QCOMPARE(panel::CheckBox2()->isEnabled(), configured);
    QCOMPARE(panel::CheckBox2()->isChecked(), !configured);
    QCOMPARE(panel::CheckListBox1()->isEnabled(), configured);
    for (int row = 0; row < 10; ++row)
        QCOMPARE(panel::CheckListBox1()->item(row)->checkState(),
                 configured && row == 2 ? Qt::Unchecked : Qt::Checked);
    // The game folder choice stays what the user made it; only a campaign lets it be changed.
    QCOMPARE(panel::CheckBox1()->isEnabled(), configured);
    QVERIFY(!panel::CheckBox1()->isChecked());
    QCOMPARE(panel::Label1()->isEnabled(), configured);
    QCOMPARE(panel::Edit2()->isEnabled(), configured);
    QCOMPARE(panel::Edit2()->text(), QStringLiteral("/spiele/s2"));
    QCOMPARE(UiTestEnvironment::readSetting(GameFolderKey, "S2-Path"), std::string("/spiele/s2"));
    QCOMPARE(Form1->Installieren1->isEnabled(), configured);
    QCOMPARE(Form1->ToolButton5->isEnabled(), configured);
    QCOMPARE(Form1->S2Verzeichnisfestlegen1->isEnabled(), configured);
    QCOMPARE(Form1->ToolButton6->isEnabled(), configured);
}

void DetailsPanelTest::refresh_unconfiguredCampaignAsksAtEveryClick()
{
    for (int click = 1; click <= 2; ++click) {
        MessageDialog::setNextAnswer(MessageDialog::ResultOk);
        clickNode(nodeAt({1, 0}));
        QCOMPARE(MessageDialog::history().size(), click);
    }
    // The user types the folder: "Sp&eichern" follows the text.
    QTest::keyClicks(panel::Kam_Verz(), QStringLiteral("/kampagnen/morvanta"));
    QVERIFY(panel::ToolButton9()->isEnabled());
    QVERIFY(!Form1->Installieren1->isEnabled());
}

void DetailsPanelTest::refresh_unreadableFolderValueStopsWithEmptyField()
{
    // A "Path" that is no text.
    {
        const auto backend = tavrolin::openDefaultRegistry();
        const auto key = backend->createKey(backend->rootKey(), NodeKeys + "Morvanta10");
        QVERIFY(key);
        tavrolin::RegistryValue value{"Path", tavrolin::ValueType::Dword, {1, 0, 0, 0}};
        QVERIFY(backend->setValue(*key, value));
        backend->closeKey(*key);
    }
    clickNode(nodeAt({1, 0}));
    QCOMPARE(ErrorBox::history().size(), 1);
    QVERIFY2(ErrorBox::history().first().contains(QStringLiteral("Ungültiger Datentyp")),
             qPrintable(ErrorBox::history().first()));
    QVERIFY(panel::Kam_Verz()->isEnabled());
    QCOMPARE(panel::Kam_Verz()->text(), QString());
    QVERIFY(!panel::ToolButton9()->isEnabled());
    QVERIFY(!Form1->Installieren1->isEnabled());
}

// Keys and right clicks change the selected node as clicks do, and the panel follows as after a
// click, without the question a click on a campaign without folder asks.
void DetailsPanelTest::refresh_followsKeysAndRightClicks()
{
    clickNode(nodeAt({0, 0}));
    Form1->TreeView1->setFocus();
    QTest::keyClick(Form1->TreeView1, Qt::Key_Down);
    QCOMPARE(Form1->selectedNode(), nodeAt({1}));
    QTRY_COMPARE(panel::Kam_Verz()->text(), QStringLiteral("/kampagnen"));
    QVERIFY(Form1->Installieren1->isEnabled());

    Form1->TreeView1->expand(Form1->catalogueModel()->indexOf(nodeAt({1})));
    QTest::keyClick(Form1->TreeView1, Qt::Key_Down);
    QCOMPARE(Form1->selectedNode(), nodeAt({1, 0}));
    QTRY_VERIFY(!Form1->Installieren1->isEnabled());
    QVERIFY(panel::Kam_Verz()->isEnabled());
    QCOMPARE(panel::Kam_Verz()->text(), QString());

    // A right click onto a group.
    const QRect selwaric =
        Form1->TreeView1->visualRect(Form1->catalogueModel()->indexOf(nodeAt({1, 1})));
    QTest::mouseClick(Form1->TreeView1->viewport(), Qt::RightButton, Qt::NoModifier,
                      QPoint(selwaric.left() + 8, selwaric.center().y()));
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QCOMPARE(Form1->selectedNode(), nodeAt({1, 1}));
    QTRY_VERIFY(!panel::Kam_Verz()->isEnabled());
    QCOMPARE(panel::Kam_Verz()->text(), QString());
    QVERIFY(MessageDialog::history().isEmpty());

    // Back to the campaign without folder by key: its folder is typed and saved under its key.
    Form1->TreeView1->setFocus();
    QTest::keyClick(Form1->TreeView1, Qt::Key_Up);
    QTRY_VERIFY(panel::Kam_Verz()->isEnabled());
    QTest::keyClicks(panel::Kam_Verz(), QStringLiteral("/kampagnen/morvanta"));
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QTest::mouseClick(panel::ToolButton9(), Qt::LeftButton);
    QCOMPARE(UiTestEnvironment::readSetting(NodeKeys + "Morvanta10", "Path"),
             std::string("/kampagnen/morvanta"));
}

// The deleted campaign's folder leaves the panel with it: the panel shows the node selected
// after the delete, and nothing of the deleted campaign can be installed.
void DetailsPanelTest::delete_ofTheShownCampaign_thePanelShowsTheNewSelection()
{
    UiTestEnvironment::writeSetting(NodeKeys + "Morvanta10", "Path", "/kampagnen/morvanta");
    clickNode(nodeAt({1, 0}));
    QCOMPARE(panel::Kam_Verz()->text(), QStringLiteral("/kampagnen/morvanta"));
    MessageDialog::setNextAnswer(MessageDialog::ResultYes);
    Form1->GewhltenKnotenlschen1->trigger();

    tavrolin::CatalogueNode* selected = Form1->selectedNode();
    QVERIFY(selected);
    QTRY_VERIFY(panel::Kam_Verz()->text() != QStringLiteral("/kampagnen/morvanta"));
    const QString shown = panel::Kam_Verz()->text();
    const bool installable = Form1->Installieren1->isEnabled();
    // As a click on the node selected now shows it.
    clickNode(selected);
    QCOMPARE(shown, panel::Kam_Verz()->text());
    QCOMPARE(installable, Form1->Installieren1->isEnabled());
}

void DetailsPanelTest::save_storesTheFolderAndEnablesTheInstall()
{
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    clickNode(nodeAt({1, 0}));
    QVERIFY(!panel::ToolButton9()->isEnabled());
    QTest::keyClicks(panel::Kam_Verz(), QStringLiteral("C:\\gibt es nicht\\"));

    MessageDialog::clearHistory();
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QTest::mouseClick(panel::ToolButton9(), Qt::LeftButton);

    // Stored as typed, and the user hears that the folder is not there.
    QCOMPARE(messageTexts(),
             QStringList{QStringLiteral("Gespeichert! Den Ordner \"C:\\gibt es nicht\\\" gibt es "
                                        "aber nicht: Die Installation fände die Kampagne dort "
                                        "nicht.")});
    QCOMPARE(MessageDialog::history().first().kind, MessageDialog::Kind::Warning);
    QCOMPARE(UiTestEnvironment::readSetting(NodeKeys + "Morvanta10", "Path"),
             std::string("C:\\gibt es nicht\\"));
    // Installable at once, with the boxes still ticked.
    for (QCheckBox* box : {panel::CheckBox1(), panel::CheckBox2()}) {
        QVERIFY(box->isEnabled());
        QVERIFY(box->isChecked());
    }
    QVERIFY(Form1->Installieren1->isEnabled());
    QVERIFY(Form1->ToolButton5->isEnabled());
    QVERIFY(!Form1->S2Verzeichnisfestlegen1->isEnabled());
}

// A new entry, made with "Neuer &Unterknoten...", chosen and given its folder: the install is
// offered at once, in the menu and on the tool bar, without choosing the entry again.
void DetailsPanelTest::save_ofANewEntry_enablesTheInstallAtOnce()
{
    MissionFolders::writeCampaignFolder(*m_env, QStringLiteral("neu"), "neu");
    Form1->setSelectedNode(nodeAt({1}));
    QTimer::singleShot(0, [] {
        QTest::keyClicks(UnterItem->Txt, QStringLiteral("Neue Kampagne"));
        QTest::keyClick(UnterItem->Txt, Qt::Key_Return);
    });
    Form1->NeuerUnterknoten1->trigger();
    tavrolin::CatalogueNode* added = nodeAt({1, 2});
    QCOMPARE(added->text(), std::string("Neue Kampagne"));

    MessageDialog::setNextAnswer(MessageDialog::ResultOk); // no folder yet
    clickNode(added);
    QVERIFY(!Form1->Installieren1->isEnabled());
    QTest::keyClicks(panel::Kam_Verz(), m_env->path(QStringLiteral("neu")));
    MessageDialog::setNextAnswer(MessageDialog::ResultOk); // "Gespeichert!"
    QTest::mouseClick(panel::ToolButton9(), Qt::LeftButton);
    QVERIFY(Form1->Installieren1->isEnabled());
    QVERIFY(Form1->ToolButton5->isEnabled());
    QCOMPARE(Form1->selectedNode(), added);
}

void DetailsPanelTest::save_saysWhatTheFolderLacks_data()
{
    QTest::addColumn<int>("removedFiles"); // of the campaign's 31, from the last
    QTest::addColumn<QString>("expected"); // the message, "%1" for the folder
    QTest::addColumn<bool>("warning");

    QTest::newRow("a whole campaign") << 0 << QStringLiteral("Gespeichert!") << false;
    QTest::newRow("two files missing: named")
        << 2
        << QStringLiteral("Gespeichert! Im Ordner \"%1\" fehlen aber Dateien der Kampagne: "
                          "Txt%2Miss_009.ger, Txt%2Ongame.ger")
        << true;
    QTest::newRow("a folder without a campaign")
        << MissionFolders::memberCount()
        << QStringLiteral("Gespeichert! Im Ordner \"%1\" liegt aber keine Kampagne: Es fehlen die "
                          "Ordner Maps, Missions und Txt mit den Dateien der Missionen.")
        << true;
}

// "Sp&eichern" stores what the field holds, and says what the folder lacks of a campaign, naming
// the files, instead of a plain "Gespeichert!".
void DetailsPanelTest::save_saysWhatTheFolderLacks()
{
    QFETCH(int, removedFiles);
    QFETCH(QString, expected);
    QFETCH(bool, warning);
    MissionFolders::writeCampaignFolder(*m_env, QStringLiteral("kampagne"), "k");
    for (int member = MissionFolders::memberCount() - removedFiles;
         member < MissionFolders::memberCount(); ++member)
        QVERIFY(QFile::remove(
            m_env->path(MissionFolders::campaignFile(QStringLiteral("kampagne"), member))));
    const QString folder = m_env->path(QStringLiteral("kampagne"));
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    clickNode(nodeAt({1, 0}));
    panel::Kam_Verz()->setText(folder);
    MessageDialog::clearHistory();
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QTest::mouseClick(panel::ToolButton9(), Qt::LeftButton);
    QCOMPARE(messageTexts(), QStringList{QString(expected)
                                             .replace(QStringLiteral("%1"), folder)
                                             .replace(QStringLiteral("%2"), QDir::separator())});
    QCOMPARE(MessageDialog::history().first().kind,
             warning ? MessageDialog::Kind::Warning : MessageDialog::Kind::Information);
    QCOMPARE(QString::fromStdString(
                 UiTestEnvironment::readSetting(NodeKeys + "Morvanta10", "Path")),
             folder);
    QVERIFY(Form1->Installieren1->isEnabled());
}

void DetailsPanelTest::registryBox_isKeptAcrossStarts_data()
{
    QTest::addColumn<bool>("byTheStatusLine");
    QTest::newRow("unticked by a click") << false;
    QTest::newRow("unticked by the status line's fix") << true;
}

// The registry box keeps the user's choice across starts, beside "S2-Path": unticked, the next
// start uses "&Andere:" again instead of the registry's game.
void DetailsPanelTest::registryBox_isKeptAcrossStarts()
{
    QFETCH(bool, byTheStatusLine);
    clickNode(nodeAt({0, 0}));
    QVERIFY(panel::CheckBox1()->isChecked());
    if (byTheStatusLine) {
        QTimer::singleShot(0, [] { Form2->ToolButton2->click(); }); // "Abbruch" of the chooser
        Form1->StatusBar1LinkClick();
    } else {
        QTest::mouseClick(panel::CheckBox1(), Qt::LeftButton);
    }
    QVERIFY(!panel::CheckBox1()->isChecked());
    QCOMPARE(UiTestEnvironment::readSetting(GameFolderKey, "Registry verwenden"), std::string("0"));

    m_env->stopApplication();
    QVERIFY(m_env->startApplication());
    QVERIFY(!panel::CheckBox1()->isChecked());
    clickNode(nodeAt({0, 0}));
    QVERIFY(panel::Edit2()->isEnabled());
    QVERIFY(Form1->S2Verzeichnisfestlegen1->isEnabled());

    // Ticked again, and so at the next start.
    QTest::mouseClick(panel::CheckBox1(), Qt::LeftButton);
    m_env->stopApplication();
    QVERIFY(m_env->startApplication());
    QVERIFY(panel::CheckBox1()->isChecked());
}

void DetailsPanelTest::save_refusesEmptyFieldAndMissingNode()
{
    // A configured campaign whose key holds no "Path".
    UiTestEnvironment::writeSetting(NodeKeys + "Morvanta10", "Anderes", "x");
    clickNode(nodeAt({1, 0}));
    QCOMPARE(panel::Kam_Verz()->text(), QString());
    QVERIFY(panel::ToolButton9()->isEnabled());
    QVERIFY(Form1->Installieren1->isEnabled());

    const QString noFolder = QStringLiteral("Keine Verzeichnisangabe vorhanden!");
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QTest::mouseClick(panel::ToolButton9(), Qt::LeftButton);
    QCOMPARE(messageTexts(), QStringList{noFolder});
    QVERIFY(!UiTestEnvironment::hasValue(NodeKeys + "Morvanta10", "Path"));

    // Text typed and removed again: the button stays, the save refuses.
    QTest::keyClicks(panel::Kam_Verz(), QStringLiteral("ab"));
    panel::Kam_Verz()->clear();
    QVERIFY(panel::ToolButton9()->isEnabled());
    MessageDialog::clearHistory();
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QTest::mouseClick(panel::ToolButton9(), Qt::LeftButton);
    QCOMPARE(messageTexts(), QStringList{noFolder});

    // No node selected (a right click beside the nodes): the panel follows, and a save chosen
    // before it caught up only brings it up to date. Nothing is written.
    clickNode(nodeAt({0, 0}));
    Form1->clearSelection();
    panel::Kam_Verz()->setText(QStringLiteral("/woanders"));
    MessageDialog::clearHistory();
    Form1->ToolButton9Click();
    QVERIFY(!panel::ToolButton9()->isEnabled());
    QVERIFY(!panel::Kam_Verz()->isEnabled());
    QVERIFY(MessageDialog::history().isEmpty());
    QCOMPARE(UiTestEnvironment::readSetting(NodeKeys + "Die Siedler II10", "Path"),
             std::string("/spiele/original"));
}

void DetailsPanelTest::checkBox1_switchesTheAlternativeGameFolder()
{
    clickNode(nodeAt({0, 0}));
    QTest::mouseClick(panel::CheckBox1(), Qt::LeftButton);
    QVERIFY(!panel::CheckBox1()->isChecked());
    for (bool enabled :
         {panel::Label1()->isEnabled(), panel::Edit2()->isEnabled(),
          Form1->S2Verzeichnisfestlegen1->isEnabled(), Form1->ToolButton6->isEnabled()})
        QVERIFY(enabled);
    // Read-only: the folder comes from the directory chooser.
    QVERIFY(panel::Edit2()->isReadOnly());

    QTest::mouseClick(panel::CheckBox1(), Qt::LeftButton);
    for (bool enabled :
         {panel::Label1()->isEnabled(), panel::Edit2()->isEnabled(),
          Form1->S2Verzeichnisfestlegen1->isEnabled(), Form1->ToolButton6->isEnabled()})
        QVERIFY(!enabled);
}

void DetailsPanelTest::checkBox2_switchesTheMissionList()
{
    clickNode(nodeAt({0, 0}));
    QTest::mouseClick(panel::CheckBox2(), Qt::LeftButton);
    QVERIFY(panel::CheckListBox1()->isEnabled());
    // The user starts from all ten marked and unmarks some.
    for (int row = 0; row < 10; ++row)
        QCOMPARE(panel::CheckListBox1()->item(row)->checkState(), Qt::Checked);
    panel::CheckListBox1()->item(0)->setCheckState(Qt::Unchecked);
    panel::CheckListBox1()->item(9)->setCheckState(Qt::Unchecked);

    QTest::mouseClick(panel::CheckBox2(), Qt::LeftButton);
    QVERIFY(!panel::CheckListBox1()->isEnabled());
    for (int row = 0; row < 10; ++row)
        QCOMPARE(panel::CheckListBox1()->item(row)->checkState(), Qt::Checked);
}

void DetailsPanelTest::edit2_storesEveryChange_aResetKeepsItAndStoresNothing()
{
    clickNode(nodeAt({0, 0}));
    QTest::mouseClick(panel::CheckBox1(), Qt::LeftButton);
    panel::Edit2()->setText(QStringLiteral("/spiele/s2"));
    QCOMPARE(UiTestEnvironment::readSetting(GameFolderKey, "S2-Path"), std::string("/spiele/s2"));

    // A group and no node at all disable the choice and leave it, in the field and the store,
    // which a reset does not write.
    {
        const auto backend = tavrolin::openDefaultRegistry();
        QVERIFY(backend->deleteKey(backend->rootKey(), GameFolderKey));
    }
    for (const QList<int>& rows : {QList<int>{0}, QList<int>{}, QList<int>{2}}) {
        clickNode(nodeAt(rows));
        QVERIFY(!panel::CheckBox1()->isEnabled());
        QVERIFY(!panel::CheckBox1()->isChecked());
        QVERIFY(!panel::Edit2()->isEnabled());
        QVERIFY(!panel::Label1()->isEnabled());
        QVERIFY(!Form1->S2Verzeichnisfestlegen1->isEnabled());
        QCOMPARE(panel::Edit2()->text(), QStringLiteral("/spiele/s2"));
    }
    QVERIFY(!UiTestEnvironment::keyExists(GameFolderKey));

    // Back on a campaign the choice shows again, ready to change.
    clickNode(nodeAt({1, 1, 0}));
    QVERIFY(panel::CheckBox1()->isEnabled());
    QVERIFY(!panel::CheckBox1()->isChecked());
    for (bool enabled :
         {panel::Label1()->isEnabled(), panel::Edit2()->isEnabled(),
          Form1->S2Verzeichnisfestlegen1->isEnabled(), Form1->ToolButton6->isEnabled()})
        QVERIFY(enabled);
    QCOMPARE(panel::Edit2()->text(), QStringLiteral("/spiele/s2"));

    // So it is after saving the folder of a campaign that had none.
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    clickNode(nodeAt({1, 0}));
    QVERIFY(!panel::Edit2()->isEnabled());
    QTest::keyClicks(panel::Kam_Verz(), QStringLiteral("/kampagnen/morvanta"));
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QTest::mouseClick(panel::ToolButton9(), Qt::LeftButton);
    QVERIFY(!panel::CheckBox1()->isChecked());
    QVERIFY(panel::Edit2()->isEnabled());
    QVERIFY(Form1->S2Verzeichnisfestlegen1->isEnabled());
    QVERIFY(Form1->ToolButton6->isEnabled());
}

// Two nodes that a catalogue brings along with one key between them: the panel of each names the
// other; a node of a key of its own shows no notice.
void DetailsPanelTest::refresh_namesTheOtherNodeThatSharesTheKey()
{
    m_env->stopApplication();
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), "Gruppe A\r\n"
                                                            "\tInselwelt\r\n"
                                                            "Gruppe B\r\n"
                                                            "\tinselwelt\r\n"
                                                            "\tAndere\r\n");
    UiTestEnvironment::writeSetting(NodeKeys + "Inselwelt10", "Path", "/kampagnen/insel");
    UiTestEnvironment::writeSetting(NodeKeys + "Andere11", "Path", "/kampagnen/andere");
    QVERIFY(m_env->startApplication());

    const struct {
        QList<int> rows;
        QString other; // empty: no notice
    } cases[] = {
        {{0, 0}, QStringLiteral("Gruppe B > inselwelt")},
        {{0}, QString()},
        {{1, 0}, QStringLiteral("Gruppe A > Inselwelt")},
        {{1, 1}, QString()},
    };
    for (const auto& row : cases) {
        clickNode(nodeAt(row.rows));
        QCOMPARE(panel::KeyClashNotice()->isVisible(), !row.other.isEmpty());
        if (!row.other.isEmpty()) {
            const QString notice = panel::KeyClashNotice()->text() + panel::KeyClashNotice()->toolTip();
            QVERIFY2(notice.contains(QLatin1Char('"') + row.other + QLatin1Char('"')),
                     qPrintable(notice));
            QCOMPARE(panel::Kam_Verz()->text(), QStringLiteral("/kampagnen/insel"));
        }
    }
    QVERIFY(MessageDialog::history().isEmpty());
}

TAVROLIN_UI_TEST_MAIN(DetailsPanelTest)
#include "DetailsPanelTest.moc"
