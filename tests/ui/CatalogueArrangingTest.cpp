// Arranging the catalogue by hand: nodes moved by the keys and by a drop, with their keys in the
// settings store and the saved file; groups kept expanded across starts; long names.
#include "catalogue/CatalogueNode.h"
#include "catalogue/CatalogueTree.h"
#include "store/RegistryBackend.h"
#include "store/SettingsKeys.h"
#include "ui/ErrorBox.h"
#include "ui/Forms.h"
#include "ui/MessageDialog.h"
#include "ui/NodeKeyClashTexts.h"
#include "ui/Unit1.h"
#include "ui/support/CatalogueOutline.h"
#include "ui/support/StoredNodeKeys.h"
#include "ui/support/UiTestEnvironment.h"
#include "ui/support/UiTestMain.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QMenu>
#include <memory>

using tavrolin::CatalogueNode;
namespace settings = tavrolin::settings;

namespace {

// Keys: Gruppe00, A10, B11, C12; Zweite01, X10, X1 as X120, Y11; Einzeln02.
const QByteArray SampleCatalogue = "Gruppe\r\n"
                                   "\tA\r\n"
                                   "\tB\r\n"
                                   "\tC\r\n"
                                   "Zweite\r\n"
                                   "\tX\r\n"
                                   "\t\tX1\r\n"
                                   "\tY\r\n"
                                   "Einzeln\r\n";

const QStringList SampleKeys{"A10=a",  "B11=b", "C12=c",        "X10=x",
                             "X120=x1", "Y11=y", "Einzeln02=einzeln"};

const QString CatalogueFile = QStringLiteral("start/Campaigns.itm");

using CatalogueOutline::node;
QStringList outline() { return CatalogueOutline::lines(); }

using CatalogueOutline::fileOf;

using StoredNodeKeys::keyPath;
using StoredNodeKeys::writeKeys;

// Every node key with its "Path" as "name=path", sorted.
QStringList storedKeys()
{
    QStringList keys = StoredNodeKeys::storedKeys();
    keys.sort();
    return keys;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QModelIndex indexOf(const QString& line)
{
    return Form1->catalogueModel()->indexOf(line.isEmpty() ? nullptr : node(line));
}

bool isShown(const QString& line)
{
    const QRect place = Form1->TreeView1->visualRect(indexOf(line));
    return place.isValid() && Form1->TreeView1->viewport()->rect().contains(place.center());
}

} // namespace

class CatalogueArrangingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keys_moveAmongSiblingsWithTheirKeys_data();
    void keys_moveAmongSiblingsWithTheirKeys();
    void menus_offerTheMovesWithTheirKeys();
    void drop_movesTheNodeWithItsSubtreeAndKeys_data();
    void drop_movesTheNodeWithItsSubtreeAndKeys();
    void drop_ofANodeIntoItsOwnSubtree_isNotTaken();
    void dragInTheTree_betweenTopLevelNodes_isTaken();
    void move_thatWouldGiveTwoNodesOneKey_isRefusedNamingBoth();
    void move_whoseKeysCannotBeRenamed_leavesTreeFileAndKeys();
    void move_afterAnotherProgramChangedTheFile_isMadeOnTheFilesCatalogue();
    void expandedGroups_areRememberedAcrossStarts();
    void longName_isCutShortAndItsToolTipGivesItWhole();

private:
    void start(const QByteArray& catalogue = SampleCatalogue, const QStringList& keys = SampleKeys);

    std::unique_ptr<UiTestEnvironment> m_env;
};

void CatalogueArrangingTest::init()
{
    m_env = std::make_unique<UiTestEnvironment>();
}

void CatalogueArrangingTest::cleanup()
{
    const QString problems = UiTestEnvironment::tearDown(m_env);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void CatalogueArrangingTest::start(const QByteArray& catalogue, const QStringList& keys)
{
    m_env->writeFile(CatalogueFile, catalogue);
    writeKeys(keys);
    QVERIFY(m_env->startApplication());
    Form1->TreeView1->expandAll();
    Form1->TreeView1->setFocus();
}

void CatalogueArrangingTest::keys_moveAmongSiblingsWithTheirKeys_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("outlineAfter");
    QTest::addColumn<QStringList>("keysAfter");
    QTest::newRow("up: the sibling before changes places")
        << ">C" << int(Qt::Key_Up)
        << QStringList{"Gruppe", ">A", ">C", ">B", "Zweite", ">X", ">>X1", ">Y", "Einzeln"}
        << QStringList{"A10=a", "C11=c", "B12=b", "X10=x", "X120=x1", "Y11=y", "Einzeln02=einzeln"};
    QTest::newRow("down: the sibling after changes places")
        << ">A" << int(Qt::Key_Down)
        << QStringList{"Gruppe", ">B", ">A", ">C", "Zweite", ">X", ">>X1", ">Y", "Einzeln"}
        << QStringList{"B10=b", "A11=a", "C12=c", "X10=x", "X120=x1", "Y11=y", "Einzeln02=einzeln"};
    QTest::newRow("a group with its children; their keys stay")
        << "Gruppe" << int(Qt::Key_Down)
        << QStringList{"Zweite", ">X", ">>X1", ">Y", "Gruppe", ">A", ">B", ">C", "Einzeln"}
        << SampleKeys;
    QTest::newRow("up on the first: nothing moves")
        << ">A" << int(Qt::Key_Up)
        << QStringList{"Gruppe", ">A", ">B", ">C", "Zweite", ">X", ">>X1", ">Y", "Einzeln"}
        << SampleKeys;
    QTest::newRow("down on the last: nothing moves")
        << "Einzeln" << int(Qt::Key_Down)
        << QStringList{"Gruppe", ">A", ">B", ">C", "Zweite", ">X", ">>X1", ">Y", "Einzeln"}
        << SampleKeys;
}

// Strg+Umschalt+Pfeil in the tree moves the selected node among its siblings, renames the keys
// that change and saves the file; the node stays selected.
void CatalogueArrangingTest::keys_moveAmongSiblingsWithTheirKeys()
{
    QFETCH(QString, selected);
    QFETCH(int, key);
    QFETCH(QStringList, outlineAfter);
    QFETCH(QStringList, keysAfter);
    start();
    CatalogueNode* moving = node(selected);
    Form1->setSelectedNode(moving);

    QTest::keyClick(Form1->TreeView1, Qt::Key(key), Qt::ControlModifier | Qt::ShiftModifier);

    QCOMPARE(outline(), outlineAfter);
    QCOMPARE(m_env->readFile(CatalogueFile), fileOf(outlineAfter));
    QCOMPARE(storedKeys(), sorted(keysAfter));
    QCOMPARE(Form1->selectedNode(), moving);
    QVERIFY(MessageDialog::history().isEmpty());
    QVERIFY(ErrorBox::history().isEmpty());
}

// The two moves stand in "&Datei" and in the tree's context menu, with their keys shown, and act
// from there as the keys do.
void CatalogueArrangingTest::menus_offerTheMovesWithTheirKeys()
{
    start();
    for (QMenu* menu : {Form1->Kampagne1, Form1->PopupMenu1}) {
        QVERIFY(menu->actions().contains(Form1->EintragNachOben1));
        QVERIFY(menu->actions().contains(Form1->EintragNachUnten1));
    }
    QCOMPARE(Form1->EintragNachOben1->shortcut(),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up));
    QCOMPARE(Form1->EintragNachUnten1->shortcut(),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down));
    QVERIFY(Form1->EintragNachOben1->isShortcutVisibleInContextMenu());
    // After delete in the context menu, before the separator and the preview.
    const QList<QAction*> popup = Form1->PopupMenu1->actions();
    QCOMPARE(popup.indexOf(Form1->EintragNachOben1),
             popup.indexOf(Form1->GewhltenKnotenlschen1) + 1);

    CatalogueNode* moving = node(QStringLiteral(">C"));
    Form1->setSelectedNode(moving);
    Form1->EintragNachOben1->trigger();
    QCOMPARE(outline().mid(0, 4), (QStringList{"Gruppe", ">A", ">C", ">B"}));
    QCOMPARE(Form1->selectedNode(), moving);
}

void CatalogueArrangingTest::drop_movesTheNodeWithItsSubtreeAndKeys_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target"); // the node dropped onto or between whose children
    QTest::addColumn<int>("row");        // -1: onto the target
    QTest::addColumn<QStringList>("outlineAfter");
    QTest::addColumn<QStringList>("keysAfter");
    QTest::newRow("onto another group: its last child, both groups renumbered")
        << ">A" << "Zweite" << -1
        << QStringList{"Gruppe", ">B", ">C", "Zweite", ">X", ">>X1", ">Y", ">A", "Einzeln"}
        << QStringList{"B10=b", "C11=c", "X10=x", "X120=x1", "Y11=y", "A12=a", "Einzeln02=einzeln"};
    QTest::newRow("between the children of another group")
        << ">C" << "Zweite" << 1
        << QStringList{"Gruppe", ">A", ">B", "Zweite", ">X", ">>X1", ">C", ">Y", "Einzeln"}
        << QStringList{"A10=a", "B11=b", "X10=x", "X120=x1", "C11=c", "Y12=y", "Einzeln02=einzeln"};
    QTest::newRow("further down in its own group")
        << ">A" << "Gruppe" << 3
        << QStringList{"Gruppe", ">B", ">C", ">A", "Zweite", ">X", ">>X1", ">Y", "Einzeln"}
        << QStringList{"B10=b", "C11=c", "A12=a", "X10=x", "X120=x1", "Y11=y", "Einzeln02=einzeln"};
    QTest::newRow("a subtree to the top level: its levels follow")
        << ">X" << "" << 0
        << QStringList{"X", ">X1", "Gruppe", ">A", ">B", ">C", "Zweite", ">Y", "Einzeln"}
        << QStringList{"X00=x", "X110=x1", "A10=a", "B11=b", "C12=c", "Y10=y", "Einzeln03=einzeln"};
}

// A node dragged within the tree goes where it is dropped, with the keys of every node whose
// key changes, and the file is saved; the node stays selected and in view.
void CatalogueArrangingTest::drop_movesTheNodeWithItsSubtreeAndKeys()
{
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(int, row);
    QFETCH(QStringList, outlineAfter);
    QFETCH(QStringList, keysAfter);
    start();
    CatalogueNode* moving = node(dragged);
    CatalogueModel* model = Form1->catalogueModel();
    std::unique_ptr<QMimeData> data(model->mimeData({indexOf(dragged)}));
    QVERIFY(data);
    QVERIFY(model->canDropMimeData(data.get(), Qt::MoveAction, row, 0, indexOf(target)));

    QVERIFY(model->dropMimeData(data.get(), Qt::MoveAction, row, 0, indexOf(target)));

    QTRY_COMPARE(outline(), outlineAfter);
    QCOMPARE(m_env->readFile(CatalogueFile), fileOf(outlineAfter));
    QCOMPARE(storedKeys(), sorted(keysAfter));
    QCOMPARE(Form1->selectedNode(), moving);
    QTRY_VERIFY(isShown(outlineAfter.value(moving->absoluteIndex())));
    QVERIFY(MessageDialog::history().isEmpty());
    QVERIFY(ErrorBox::history().isEmpty());
}

// The tree itself takes a drag between two top-level nodes: the top level accepts drops as a
// group does. (A drag made by a test has no source, which the tree's internal moves ask for; the
// tree takes drags of any source here, and the model still refuses what is not its own node.)
void CatalogueArrangingTest::dragInTheTree_betweenTopLevelNodes_isTaken()
{
    start();
    CatalogueTreeView* tree = Form1->TreeView1;
    tree->setDragDropMode(QAbstractItemView::DragDrop);
    std::unique_ptr<QMimeData> data(
        Form1->catalogueModel()->mimeData({indexOf(QStringLiteral("Einzeln"))}));
    const QRect zweite = tree->visualRect(indexOf(QStringLiteral("Zweite")));
    const QPoint aboveZweite(zweite.center().x(), zweite.top() + 1);

    QDragEnterEvent enter(aboveZweite, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(aboveZweite, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(aboveZweite, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &drop);

    const QStringList outlineAfter{"Gruppe", ">A", ">B", ">C", "Einzeln", "Zweite", ">X", ">>X1",
                                   ">Y"};
    QTRY_COMPARE(outline(), outlineAfter);
    QCOMPARE(m_env->readFile(CatalogueFile), fileOf(outlineAfter));
    QCOMPARE(storedKeys(), sorted({"A10=a", "B11=b", "C12=c", "X10=x", "X120=x1", "Y11=y",
                                   "Einzeln01=einzeln"}));
    QVERIFY(MessageDialog::history().isEmpty());
    QVERIFY(ErrorBox::history().isEmpty());
}

// A group cannot go into itself or below itself, nor can a drag from elsewhere move anything.
void CatalogueArrangingTest::drop_ofANodeIntoItsOwnSubtree_isNotTaken()
{
    start();
    CatalogueModel* model = Form1->catalogueModel();
    std::unique_ptr<QMimeData> data(model->mimeData({indexOf(QStringLiteral("Zweite"))}));
    for (const QString& target : {QStringLiteral("Zweite"), QStringLiteral(">X")}) {
        QVERIFY(!model->canDropMimeData(data.get(), Qt::MoveAction, -1, 0, indexOf(target)));
        QVERIFY(!model->dropMimeData(data.get(), Qt::MoveAction, -1, 0, indexOf(target)));
    }
    QMimeData foreign;
    foreign.setData(model->mimeTypes().first(), QByteArray(64, '\0'));
    QVERIFY(!model->dropMimeData(&foreign, Qt::MoveAction, 0, 0, {}));
    QTest::qWait(20);
    QCOMPARE(m_env->readFile(CatalogueFile), SampleCatalogue);
    QCOMPARE(storedKeys(), sorted(SampleKeys));
}

// "A" moved up in "Zweite" would take "A10", the key of the "A" in "Gruppe", and with it that
// node's folder: the move is refused with a message naming both, and nothing changes.
void CatalogueArrangingTest::move_thatWouldGiveTwoNodesOneKey_isRefusedNamingBoth()
{
    const QByteArray catalogue = "Gruppe\r\n\tA\r\n\tB\r\nZweite\r\n\tX\r\n\tA\r\n";
    const QStringList keys{"A10=erstes", "A11=zweites", "B11=b", "X10=x"};
    start(catalogue, keys);
    Form1->setSelectedNode(node(QStringLiteral("Zweite")) ->child(1));
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);

    QTest::keyClick(Form1->TreeView1, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);

    QCOMPARE(MessageDialog::history().size(), 1);
    const MessageDialog::Record refusal = MessageDialog::history().first();
    QCOMPARE(refusal.kind, MessageDialog::Kind::Error);
    QCOMPARE(refusal.text, NodeKeyClashTexts::moveRefusal(*node(QStringLiteral("Zweite"))->child(1),
                                                          *node(QStringLiteral(">A")), false));
    QVERIFY(refusal.text.contains(QStringLiteral("\"Zweite > A\"")));
    QVERIFY(refusal.text.contains(QStringLiteral("\"Gruppe > A\"")));
    QCOMPARE(m_env->readFile(CatalogueFile), catalogue);
    QCOMPARE(storedKeys(), sorted(keys));
    QCOMPARE(outline(), (QStringList{"Gruppe", ">A", ">B", "Zweite", ">X", ">A"}));
}

// While another program holds the store's write lock past its wait, the keys cannot be renamed:
// the error is shown, and the tree, the file and every key stay as they were.
void CatalogueArrangingTest::move_whoseKeysCannotBeRenamed_leavesTreeFileAndKeys()
{
#ifdef Q_OS_WIN
    QSKIP("The settings store is the registry, with no write lock that another program holds.");
#endif
    start();
    const auto otherProgram = tavrolin::openDefaultRegistry();
    QVERIFY(otherProgram->beginTransaction());
    Form1->setSelectedNode(node(QStringLiteral(">A")));

    QTest::keyClick(Form1->TreeView1, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    otherProgram->rollbackTransaction();

    QCOMPARE(ErrorBox::history().size(), 1);
    QVERIFY2(ErrorBox::history().first().contains(QStringLiteral(
                 "Der Katalog und alle Verzeichnisangaben bleiben unverändert")),
             qPrintable(ErrorBox::history().first()));
    QCOMPARE(outline().mid(0, 4), (QStringList{"Gruppe", ">A", ">B", ">C"}));
    QCOMPARE(m_env->readFile(CatalogueFile), SampleCatalogue);
    QCOMPARE(storedKeys(), sorted(SampleKeys));
}

// Where another program changed the file, the move is made on the file's catalogue, and the
// user is told.
void CatalogueArrangingTest::move_afterAnotherProgramChangedTheFile_isMadeOnTheFilesCatalogue()
{
    start();
    const QByteArray changed = SampleCatalogue + "Neu\r\n";
    m_env->writeFile(CatalogueFile, changed);
    Form1->setSelectedNode(node(QStringLiteral(">B")));
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);

    QTest::keyClick(Form1->TreeView1, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);

    const QStringList after{"Gruppe", ">B", ">A", ">C", "Zweite", ">X", ">>X1", ">Y", "Einzeln", "Neu"};
    QCOMPARE(outline(), after);
    QCOMPARE(m_env->readFile(CatalogueFile), fileOf(after));
    QCOMPARE(storedKeys(),
             sorted({"B10=b", "A11=a", "C12=c", "X10=x", "X120=x1", "Y11=y", "Einzeln02=einzeln"}));
    QCOMPARE(MessageDialog::history().size(), 1);
    QCOMPARE(MessageDialog::history().first().kind, MessageDialog::Kind::Warning);
    QCOMPARE(Form1->selectedNode(), node(QStringLiteral(">B")));
}

// The groups the user left expanded are expanded again at the next start, also after a node
// moved (they are found by their texts).
void CatalogueArrangingTest::expandedGroups_areRememberedAcrossStarts()
{
    start();
    Form1->TreeView1->collapseAll();
    Form1->TreeView1->expand(indexOf(QStringLiteral("Zweite")));
    Form1->TreeView1->expand(indexOf(QStringLiteral(">X")));
    Form1->setSelectedNode(node(QStringLiteral("Zweite")));
    QTest::keyClick(Form1->TreeView1, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(outline().first(), QStringLiteral("Zweite"));
    MessageDialog::setNextAnswer(MessageDialog::ResultYes);
    QVERIFY(Form1->close());
    m_env->stopApplication();

    QVERIFY(m_env->startApplication());
    QTRY_VERIFY(Form1->TreeView1->isExpanded(indexOf(QStringLiteral("Zweite"))));
    QVERIFY(Form1->TreeView1->isExpanded(indexOf(QStringLiteral(">X"))));
    QVERIFY(!Form1->TreeView1->isExpanded(indexOf(QStringLiteral("Gruppe"))));
}

// A name wider than the tree ends in "…" and its tool tip gives it whole; a short one has none.
void CatalogueArrangingTest::longName_isCutShortAndItsToolTipGivesItWhole()
{
    const QString longName = QStringLiteral("Eine Kampagne mit einem Namen, der viel zu lang "
                                            "für die Breite des Baums ist");
    start("Gruppe\r\n\t" + longName.toLatin1() + "\r\n\tKurz\r\n", {});
    CatalogueTreeView* tree = Form1->TreeView1;
    const QRect longRow = tree->visualRect(indexOf(QStringLiteral(">") + longName));
    const QRect shortRow = tree->visualRect(indexOf(QStringLiteral(">Kurz")));
    QVERIFY(longRow.right() <= tree->viewport()->width());
    QVERIFY(tree->isElided(indexOf(QStringLiteral(">") + longName)));
    QVERIFY(!tree->isElided(indexOf(QStringLiteral(">Kurz"))));
    QCOMPARE(tree->toolTipAt(longRow.topLeft() + QPoint(5, 3)), longName);
    QCOMPARE(tree->toolTipAt(shortRow.topLeft() + QPoint(5, 3)), QString());
    QCOMPARE(tree->textElideMode(), Qt::ElideRight);
}

TAVROLIN_UI_TEST_MAIN(CatalogueArrangingTest)
#include "CatalogueArrangingTest.moc"
