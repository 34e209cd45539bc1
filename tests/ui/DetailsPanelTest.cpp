// The details panel: its refresh for each kind of node, the save, the two boxes and the
// alternative game folder field.
#include "catalogue/CatalogueTree.h"
#include "catalogue/NodeKey.h"
#include "store/RegistryBackend.h"
#include "ui/ErrorBox.h"
#include "ui/Forms.h"
#include "ui/MessageDialog.h"
#include "ui/Unit1.h"
#include "ui/support/UiTestEnvironment.h"

#include <QApplication>
#include <QTest>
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
    void save_refusesEmptyFieldAndMissingNode();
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
    QCOMPARE(Form1->Kam_Verz->text(), QStringLiteral("/spiele/original"));
    Form1->CheckBox2->setChecked(false);
    Form1->CheckListBox1->item(2)->setCheckState(Qt::Unchecked);
    Form1->CheckBox1->setChecked(false);
    Form1->Edit2->setText(QStringLiteral("/spiele/s2"));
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

    QCOMPARE(Form1->Kam_Verz->isEnabled(), folderField);
    QCOMPARE(Form1->Kam_Verz->text(), folder);
    QCOMPARE(Form1->ToolButton8->isEnabled(), folderField);
    QCOMPARE(Form1->ToolButton9->isEnabled(), configured);
    QCOMPARE(Form1->CheckBox2->isEnabled(), configured);
    QCOMPARE(Form1->CheckBox2->isChecked(), !configured);
    QCOMPARE(Form1->CheckListBox1->isEnabled(), configured);
    for (int row = 0; row < 10; ++row)
        QCOMPARE(Form1->CheckListBox1->item(row)->checkState(),
                 configured && row == 2 ? Qt::Unchecked : Qt::Checked);
    // The game folder choice stays what the user made it; only a campaign lets it be changed.
    QCOMPARE(Form1->CheckBox1->isEnabled(), configured);
    QVERIFY(!Form1->CheckBox1->isChecked());
    QCOMPARE(Form1->Label1->isEnabled(), configured);
    QCOMPARE(Form1->Edit2->isEnabled(), configured);
    QCOMPARE(Form1->Edit2->text(), QStringLiteral("/spiele/s2"));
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
    QTest::keyClicks(Form1->Kam_Verz, QStringLiteral("/kampagnen/morvanta"));
    QVERIFY(Form1->ToolButton9->isEnabled());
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
    QVERIFY(Form1->Kam_Verz->isEnabled());
    QCOMPARE(Form1->Kam_Verz->text(), QString());
    QVERIFY(!Form1->ToolButton9->isEnabled());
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
    QTRY_COMPARE(Form1->Kam_Verz->text(), QStringLiteral("/kampagnen"));
    QVERIFY(Form1->Installieren1->isEnabled());

    Form1->TreeView1->expand(Form1->catalogueModel()->indexOf(nodeAt({1})));
    QTest::keyClick(Form1->TreeView1, Qt::Key_Down);
    QCOMPARE(Form1->selectedNode(), nodeAt({1, 0}));
    QTRY_VERIFY(!Form1->Installieren1->isEnabled());
    QVERIFY(Form1->Kam_Verz->isEnabled());
    QCOMPARE(Form1->Kam_Verz->text(), QString());

    // A right click onto a group.
    const QRect selwaric =
        Form1->TreeView1->visualRect(Form1->catalogueModel()->indexOf(nodeAt({1, 1})));
    QTest::mouseClick(Form1->TreeView1->viewport(), Qt::RightButton, Qt::NoModifier,
                      QPoint(selwaric.left() + 8, selwaric.center().y()));
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QCOMPARE(Form1->selectedNode(), nodeAt({1, 1}));
    QTRY_VERIFY(!Form1->Kam_Verz->isEnabled());
    QCOMPARE(Form1->Kam_Verz->text(), QString());
    QVERIFY(MessageDialog::history().isEmpty());

    // Back to the campaign without folder by key: its folder is typed and saved under its key.
    Form1->TreeView1->setFocus();
    QTest::keyClick(Form1->TreeView1, Qt::Key_Up);
    QTRY_VERIFY(Form1->Kam_Verz->isEnabled());
    QTest::keyClicks(Form1->Kam_Verz, QStringLiteral("/kampagnen/morvanta"));
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QTest::mouseClick(Form1->ToolButton9, Qt::LeftButton);
    QCOMPARE(UiTestEnvironment::readSetting(NodeKeys + "Morvanta10", "Path"),
             std::string("/kampagnen/morvanta"));
}

// The deleted campaign's folder leaves the panel with it: the panel shows the node selected
// after the delete, and nothing of the deleted campaign can be installed.
void DetailsPanelTest::delete_ofTheShownCampaign_thePanelShowsTheNewSelection()
{
    UiTestEnvironment::writeSetting(NodeKeys + "Morvanta10", "Path", "/kampagnen/morvanta");
    clickNode(nodeAt({1, 0}));
    QCOMPARE(Form1->Kam_Verz->text(), QStringLiteral("/kampagnen/morvanta"));
    MessageDialog::setNextAnswer(MessageDialog::ResultYes);
    Form1->GewhltenKnotenlschen1->trigger();

    tavrolin::CatalogueNode* selected = Form1->selectedNode();
    QVERIFY(selected);
    QTRY_VERIFY(Form1->Kam_Verz->text() != QStringLiteral("/kampagnen/morvanta"));
    const QString shown = Form1->Kam_Verz->text();
    const bool installable = Form1->Installieren1->isEnabled();
    // As a click on the node selected now shows it.
    clickNode(selected);
    QCOMPARE(shown, Form1->Kam_Verz->text());
    QCOMPARE(installable, Form1->Installieren1->isEnabled());
}

void DetailsPanelTest::save_storesTheFolderAndEnablesTheInstall()
{
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    clickNode(nodeAt({1, 0}));
    QVERIFY(!Form1->ToolButton9->isEnabled());
    QTest::keyClicks(Form1->Kam_Verz, QStringLiteral("C:\\gibt es nicht\\"));

    MessageDialog::clearHistory();
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QTest::mouseClick(Form1->ToolButton9, Qt::LeftButton);

    QCOMPARE(messageTexts(), QStringList{QStringLiteral("Gespeichert!")});
    QCOMPARE(MessageDialog::history().first().kind, MessageDialog::Kind::Information);
    // Stored as typed, without a test of the folder.
    QCOMPARE(UiTestEnvironment::readSetting(NodeKeys + "Morvanta10", "Path"),
             std::string("C:\\gibt es nicht\\"));
    // Installable at once, with the boxes still ticked.
    for (QCheckBox* box : {Form1->CheckBox1, Form1->CheckBox2}) {
        QVERIFY(box->isEnabled());
        QVERIFY(box->isChecked());
    }
    QVERIFY(Form1->Installieren1->isEnabled());
    QVERIFY(Form1->ToolButton5->isEnabled());
    QVERIFY(!Form1->S2Verzeichnisfestlegen1->isEnabled());
}

void DetailsPanelTest::save_refusesEmptyFieldAndMissingNode()
{
    // A configured campaign whose key holds no "Path".
    UiTestEnvironment::writeSetting(NodeKeys + "Morvanta10", "Anderes", "x");
    clickNode(nodeAt({1, 0}));
    QCOMPARE(Form1->Kam_Verz->text(), QString());
    QVERIFY(Form1->ToolButton9->isEnabled());
    QVERIFY(Form1->Installieren1->isEnabled());

    const QString noFolder = QStringLiteral("Keine Verzeichnisangabe vorhanden!");
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QTest::mouseClick(Form1->ToolButton9, Qt::LeftButton);
    QCOMPARE(messageTexts(), QStringList{noFolder});
    QVERIFY(!UiTestEnvironment::hasValue(NodeKeys + "Morvanta10", "Path"));

    // Text typed and removed again: the button stays, the save refuses.
    QTest::keyClicks(Form1->Kam_Verz, QStringLiteral("ab"));
    Form1->Kam_Verz->clear();
    QVERIFY(Form1->ToolButton9->isEnabled());
    MessageDialog::clearHistory();
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QTest::mouseClick(Form1->ToolButton9, Qt::LeftButton);
    QCOMPARE(messageTexts(), QStringList{noFolder});

    // No node selected (a right click beside the nodes): the panel follows, and a save chosen
    // before it caught up only brings it up to date. Nothing is written.
    clickNode(nodeAt({0, 0}));
    Form1->clearSelection();
    Form1->Kam_Verz->setText(QStringLiteral("/woanders"));
    MessageDialog::clearHistory();
    Form1->ToolButton9Click();
    QVERIFY(!Form1->ToolButton9->isEnabled());
    QVERIFY(!Form1->Kam_Verz->isEnabled());
    QVERIFY(MessageDialog::history().isEmpty());
    QCOMPARE(UiTestEnvironment::readSetting(NodeKeys + "Die Siedler II10", "Path"),
             std::string("/spiele/original"));
}

void DetailsPanelTest::checkBox1_switchesTheAlternativeGameFolder()
{
    clickNode(nodeAt({0, 0}));
    QTest::mouseClick(Form1->CheckBox1, Qt::LeftButton);
    QVERIFY(!Form1->CheckBox1->isChecked());
    for (bool enabled :
         {Form1->Label1->isEnabled(), Form1->Edit2->isEnabled(),
          Form1->S2Verzeichnisfestlegen1->isEnabled(), Form1->ToolButton6->isEnabled()})
        QVERIFY(enabled);
    // Read-only: the folder comes from the directory chooser.
    QVERIFY(Form1->Edit2->isReadOnly());

    QTest::mouseClick(Form1->CheckBox1, Qt::LeftButton);
    for (bool enabled :
         {Form1->Label1->isEnabled(), Form1->Edit2->isEnabled(),
          Form1->S2Verzeichnisfestlegen1->isEnabled(), Form1->ToolButton6->isEnabled()})
        QVERIFY(!enabled);
}

void DetailsPanelTest::checkBox2_switchesTheMissionList()
{
    clickNode(nodeAt({0, 0}));
    QTest::mouseClick(Form1->CheckBox2, Qt::LeftButton);
    QVERIFY(Form1->CheckListBox1->isEnabled());
    // The user starts from all ten marked and unmarks some.
    for (int row = 0; row < 10; ++row)
        QCOMPARE(Form1->CheckListBox1->item(row)->checkState(), Qt::Checked);
    Form1->CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
    Form1->CheckListBox1->item(9)->setCheckState(Qt::Unchecked);

    QTest::mouseClick(Form1->CheckBox2, Qt::LeftButton);
    QVERIFY(!Form1->CheckListBox1->isEnabled());
    for (int row = 0; row < 10; ++row)
        QCOMPARE(Form1->CheckListBox1->item(row)->checkState(), Qt::Checked);
}

void DetailsPanelTest::edit2_storesEveryChange_aResetKeepsItAndStoresNothing()
{
    clickNode(nodeAt({0, 0}));
    QTest::mouseClick(Form1->CheckBox1, Qt::LeftButton);
    Form1->Edit2->setText(QStringLiteral("/spiele/s2"));
    QCOMPARE(UiTestEnvironment::readSetting(GameFolderKey, "S2-Path"), std::string("/spiele/s2"));

    // A group and no node at all disable the choice and leave it, in the field and the store,
    // which a reset does not write.
    {
        const auto backend = tavrolin::openDefaultRegistry();
        QVERIFY(backend->deleteKey(backend->rootKey(), GameFolderKey));
    }
    for (const QList<int>& rows : {QList<int>{0}, QList<int>{}, QList<int>{2}}) {
        clickNode(nodeAt(rows));
        QVERIFY(!Form1->CheckBox1->isEnabled());
        QVERIFY(!Form1->CheckBox1->isChecked());
        QVERIFY(!Form1->Edit2->isEnabled());
        QVERIFY(!Form1->Label1->isEnabled());
        QVERIFY(!Form1->S2Verzeichnisfestlegen1->isEnabled());
        QCOMPARE(Form1->Edit2->text(), QStringLiteral("/spiele/s2"));
    }
    QVERIFY(!UiTestEnvironment::keyExists(GameFolderKey));

    // Back on a campaign the choice shows again, ready to change.
    clickNode(nodeAt({1, 1, 0}));
    QVERIFY(Form1->CheckBox1->isEnabled());
    QVERIFY(!Form1->CheckBox1->isChecked());
    for (bool enabled :
         {Form1->Label1->isEnabled(), Form1->Edit2->isEnabled(),
          Form1->S2Verzeichnisfestlegen1->isEnabled(), Form1->ToolButton6->isEnabled()})
        QVERIFY(enabled);
    QCOMPARE(Form1->Edit2->text(), QStringLiteral("/spiele/s2"));

    // So it is after saving the folder of a campaign that had none.
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    clickNode(nodeAt({1, 0}));
    QVERIFY(!Form1->Edit2->isEnabled());
    QTest::keyClicks(Form1->Kam_Verz, QStringLiteral("/kampagnen/morvanta"));
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QTest::mouseClick(Form1->ToolButton9, Qt::LeftButton);
    QVERIFY(!Form1->CheckBox1->isChecked());
    QVERIFY(Form1->Edit2->isEnabled());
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
        QCOMPARE(Form1->KeyClashNotice->isVisible(), !row.other.isEmpty());
        if (!row.other.isEmpty()) {
            const QString notice = Form1->KeyClashNotice->text() + Form1->KeyClashNotice->toolTip();
            QVERIFY2(notice.contains(QLatin1Char('"') + row.other + QLatin1Char('"')),
                     qPrintable(notice));
            QCOMPARE(Form1->Kam_Verz->text(), QStringLiteral("/kampagnen/insel"));
        }
    }
    QVERIFY(MessageDialog::history().isEmpty());
}

QTEST_MAIN(DetailsPanelTest)
#include "DetailsPanelTest.moc"
