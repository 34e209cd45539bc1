// The item model over the catalogue tree, checked by Qt's model tester while the tree changes.
#include "ui/CatalogueModel.h"

#include "catalogue/CatalogueFile.h"
#include "catalogue/CatalogueNode.h"
#include "catalogue/CatalogueTree.h"
#include "ui/support/UiTestMain.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <fstream>

using tavrolin::CatalogueNode;
using tavrolin::CatalogueTree;

// Each test slot builds its own CatalogueTree with a CatalogueModel over it, changes the tree
// directly or through the model's setData, and compares what the model reports with the nodes. The
// model gets the tree once, at construction, so later changes have to reach it without help from
// the test. The slots share no state and can run alone. In each, the tree is declared before the
// model and so outlives it.
class CatalogueModelTest : public QObject {
    Q_OBJECT

private slots:
    void changesOfTheTree_keepTheModelConsistent();
    void indexes_pointAtTheirNodes();
    void acceptedEdit_isAnnouncedBeforeTheNodeTakesTheText();
    void editRemovingTheNode_isNotApplied();
    void wideGroup_staysCheapToShow();
};

void CatalogueModelTest::changesOfTheTree_keepTheModelConsistent()
{
    CatalogueTree tree;
    CatalogueModel model(tree);
    // The tester checks the model again whenever it signals a change; Fatal ends the whole run at
    // the first inconsistency instead of recording a failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTreeView view; // a real view follows along as well
    view.setModel(&model);

    // Builds A with the children B and C, D below B, and E beside A: two rows at the top and two
    // under A.
    CatalogueNode* a = tree.addLastChild(nullptr, "A");
    CatalogueNode* b = tree.addLastChild(a, "B");
    tree.addLastChild(b, "D");
    CatalogueNode* c = tree.addLastSibling(b, "C");
    CatalogueNode* e = tree.addLastSibling(a, "E");
    view.expandAll();
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.rowCount(model.indexOf(a)), 2);

    tree.setText(c, "C neu");
    QCOMPARE(model.data(model.indexOf(c)).toString(), QStringLiteral("C neu"));

    tree.remove(b); // with its child
    QCOMPARE(model.rowCount(model.indexOf(a)), 1);
    // C stood at row 1 behind B, so a row remembered from its insertion would be wrong here.
    QCOMPARE(model.indexOf(c).row(), 0);
    // Takes C along: of the nodes named above only E may still be used, now at row 0 instead of 1.
    tree.remove(a);
    QCOMPARE(model.indexOf(e).row(), 0);

    tree.clear();
    QCOMPARE(model.rowCount(), 0);

    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("Campaigns.itm")).toStdString();
    // Leading tabs give the level, so Drei lands below Zwei. The unnamed stream closes at the end
    // of the statement, which puts the text on disk before the load.
    std::ofstream(file, std::ios::binary) << "Gruppe\r\n\tEins\r\n\tZwei\r\n\t\tDrei\r\nAndere\r\n";
    tavrolin::catalogue_file::load(tree, file);
    view.expandAll();
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.rowCount(model.index(0, 0)), 2);
    QCOMPARE(model.index(1, 0, model.index(0, 0)).data().toString(), QStringLiteral("Zwei"));

    // Loading over a filled tree replaces it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "Nur\r\n";
    tavrolin::catalogue_file::load(tree, file);
    QCOMPARE(model.rowCount(), 1);
}

void CatalogueModelTest::indexes_pointAtTheirNodes()
{
    CatalogueTree tree;
    CatalogueModel model(tree);
    CatalogueNode* a = tree.addLastChild(nullptr, "Ä-Gruppe");
    CatalogueNode* b = tree.addLastChild(a, "B");
    CatalogueNode* c = tree.addLastChild(a, "C");

    const QModelIndex cIndex = model.index(1, 0, model.index(0, 0));
    QCOMPARE(CatalogueModel::nodeAt(cIndex), c);
    QCOMPARE(model.indexOf(c), cIndex);
    QCOMPARE(model.parent(model.indexOf(b)), model.indexOf(a));
    QCOMPARE(model.indexOf(nullptr), QModelIndex());
    QCOMPARE(CatalogueModel::nodeAt(QModelIndex()), nullptr);
    // The umlaut takes two bytes in UTF-8, so a conversion byte by byte would show here.
    QCOMPARE(model.data(model.indexOf(a)).toString(), QStringLiteral("Ä-Gruppe"));
    QVERIFY(model.flags(cIndex).testFlag(Qt::ItemIsEditable));
    QVERIFY(!model.data(cIndex, Qt::ToolTipRole).isValid());
    QVERIFY(!model.data(cIndex, Qt::DecorationRole).isValid());
    // A has the rows 0 and 1 and the model a single column, so both requests lie just past the
    // end.
    QVERIFY(!model.index(2, 0, model.indexOf(a)).isValid());
    QVERIFY(!model.index(0, 1).isValid());
}

void CatalogueModelTest::acceptedEdit_isAnnouncedBeforeTheNodeTakesTheText()
{
    CatalogueTree tree;
    CatalogueModel model(tree);
    CatalogueNode* node = tree.addLastChild(nullptr, "Alt");
    std::string textDuringSignal;
    QString announced;
    // The connection is direct: the lambda runs inside setData and sees the node as it is at that
    // moment.
    connect(&model, &CatalogueModel::textEditAccepted, this,
            [&](CatalogueNode* edited, const QString& newText) {
                textDuringSignal = edited->text();
                announced = newText;
            });
    // Created after the node was added, so it counts the edit alone; one edit must give exactly
    // one dataChanged.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    QVERIFY(model.setData(model.indexOf(node), QStringLiteral("Neu")));

    QCOMPARE(textDuringSignal, std::string("Alt"));
    QCOMPARE(announced, QStringLiteral("Neu"));
    QCOMPARE(node->text(), std::string("Neu"));
    QCOMPARE(changed.size(), 1);

    // The same text again is still an accepted edit.
    QVERIFY(model.setData(model.indexOf(node), QStringLiteral("Neu")));
    QCOMPARE(announced, QStringLiteral("Neu"));
    QVERIFY(!model.setData(model.indexOf(node), QStringLiteral("X"), Qt::DisplayRole));
}

void CatalogueModelTest::editRemovingTheNode_isNotApplied()
{
    CatalogueTree tree;
    CatalogueModel model(tree);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    CatalogueNode* node = tree.addLastChild(nullptr, "Weg");
    tree.addLastChild(nullptr, "Bleibt");
    // The handler deletes the node while setData is still at work on it; setData must notice,
    // leave the node alone and return false.
    connect(&model, &CatalogueModel::textEditAccepted, this,
            [&](CatalogueNode* edited, const QString&) { tree.remove(edited); });
    QVERIFY(!model.setData(model.indexOf(node), QStringLiteral("Neu")));
    QCOMPARE(tree.topLevelCount(), 1);
    QCOMPARE(tree.topLevelNode(0)->text(), std::string("Bleibt"));
}

void CatalogueModelTest::wideGroup_staysCheapToShow()
{
    // A group with many children: the view asks for every row's parent and row; both must be
    // constant-time, or showing and filling the group grows quadratic.
    CatalogueTree tree;
    CatalogueModel model(tree);
    QTreeView view;
    view.setModel(&model);
    // Lets the view measure one row for all, which keeps the measured time on the model.
    view.setUniformRowHeights(true);
    CatalogueNode* group = tree.addLastChild(nullptr, "Gruppe");
    view.expand(model.indexOf(group));
    QElapsedTimer timer;
    timer.start();
    // If each addition scanned its siblings for a row, this loop would visit 0 + 1 + ... + 9999 =
    // 49,995,000 nodes.
    for (int i = 0; i < 10000; ++i)
        tree.addLastChild(group, "Kind " + std::to_string(i));
    for (int row = 0; row < 10000; ++row)
        QCOMPARE(model.parent(model.index(row, 0, model.indexOf(group))), model.indexOf(group));
    // Makes the view carry out its pending layout while the timer still runs.
    view.scrollToBottom();
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
}

TAVROLIN_UI_TEST_MAIN(CatalogueModelTest)
#include "CatalogueModelTest.moc"
