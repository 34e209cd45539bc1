// Renaming and deleting catalogue nodes in the main window, the right-click selection, and the
// node keys of the settings store that follow each change.
#include "catalogue/CatalogueNode.h"
#include "catalogue/CatalogueTree.h"
#include "store/RegistryBackend.h"
#include "store/SettingsKeys.h"
#include "ui/ErrorBox.h"
#include "ui/Forms.h"
#include "ui/MessageDialog.h"
#include "ui/MessageDialogWindow.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"
#include "ui/Unit5.h"
#include "ui/support/DetailsPanelControls.h"
#include "ui/support/CatalogueOutline.h"
#include "ui/support/StoredNodeKeys.h"
#include "ui/support/UiTestEnvironment.h"
#include "ui/support/UiTestMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

using tavrolin::CatalogueNode;
namespace settings = tavrolin::settings;

namespace {

// Keys: A10, B11, C12 below Gruppe; Einzeln01 and Ende02 at the top level; the long child of
// Ende makes the tree's column wider than the short labels.
const QByteArray SampleCatalogue = "Gruppe\r\n"
                                   "\tA\r\n"
                                   "\tB\r\n"
                                   "\tC\r\n"
                                   "Einzeln\r\n"
                                   "Ende\r\n"
                                   "\tKind mit einem recht langen Namen\r\n";

// Each entry is key=value, and the key is the node's text followed by its level and its position
// among its siblings: "B" at level 1, position 1, has the key B11. The parent's text is no part of
// it. The entries stand in name order, the order in which storedKeys() is compared with them.
const QStringList SampleKeys{"A10=a", "B11=b", "C12=c", "Einzeln01=einzeln", "Ende02=ende"};

// Relative to the folder of the test environment; writeFile(), readFile() and path() of m_env all
// take it in this form.
const QString CatalogueFile = QStringLiteral("start/Campaigns.itm");

// The question names the selected entry as the tree shows it.
QString question(const QString& entry = {})
{
    // An empty entry stands for "nothing selected", for which the question has a wording of its
    // own without a name.
    return entry.isEmpty() ? QStringLiteral("Gewählten Knoten wirklich löschen?")
                           : QStringLiteral("Gewählten Knoten \"%1\" wirklich löschen?").arg(entry);
}
// The question for ">A" of the sample catalogue: a child is named with its parent in front, a
// top-level node by its text alone.
const QString Question = question(QStringLiteral("Gruppe > A"));
// Expected in the error box when a rename finds no selection, but in a message dialog when a
// delete does.
const QString NothingSelected = QStringLiteral("Kein Knoten ausgewählt!");
const QString HasChildren =
    QStringLiteral("Der gewählte Knoten enthält untergeordnete Elemente, die eventuell Daten von "
                   "Kampagnen enthalten. Er kann nicht gelöscht werden!");

using CatalogueOutline::node;
QStringList outline() { return CatalogueOutline::lines(); }

using CatalogueOutline::fileOf;

using StoredNodeKeys::keyPath;
using StoredNodeKeys::storedKeys;
using StoredNodeKeys::writeKeys;

// The node's rectangle in viewport coordinates, the ones mouse events sent to the viewport use. It
// covers the width of the column and not just the text, so a point inside it may still lie beside
// the label.
QRect labelRect(const QString& line)
{
    return Form1->TreeView1->visualRect(Form1->catalogueModel()->indexOf(node(line)));
}

// The width of the drawn text alone. Added to the left edge from labelRect() it tells where a
// label ends inside its wider row.
int textWidth(const QString& text)
{
    return Form1->TreeView1->fontMetrics().horizontalAdvance(text);
}

// The in-place editor while one is open.
QLineEdit* openEditor()
{
    // Looked up afresh on each call, because the view creates an editor for each edit as a child
    // of its viewport.
    for (QLineEdit* editor : Form1->TreeView1->viewport()->findChildren<QLineEdit*>()) {
        // A closed editor is hidden at once but destroyed later by the event loop, so it can still
        // be among the children. Without this check a finished edit would look like an open one.
        if (editor->isVisible())
            return editor;
    }
    // Null means that no edit is running; many tests rely on this to show that an edit ended or
    // did not start.
    return nullptr;
}

// Presses the button of the real message dialog that comes up next, once the dialog has become
// the active window and so has taken the focus, as it does for the user.
void answerRealDialog(MessageDialog::Button button)
{
    // Has to be set up before the action that opens the dialog: a modal dialog blocks its caller,
    // and this callback then runs from the dialog's own event loop.
    QTimer::singleShot(0, [button] {
        MessageDialogWindow* dialog = nullptr;
        const bool active = QTest::qWaitFor(
            [&] {
                // With no modal widget, or one of another class, the cast gives null and the wait
                // goes on.
                dialog = qobject_cast<MessageDialogWindow*>(QApplication::activeModalWidget());
                return dialog && QApplication::activeWindow() == dialog;
            },
            5000);
        // After five seconds without an active dialog nothing is clicked, so the pointer is not
        // used while it may be null.
        if (active)
            dialog->button(button)->click();
    });
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each of its data rows, so no
// case sees the catalogue, keys or dialogs of another. A test calls start() before it touches
// Form1, queues the answers to the dialogs it expects, acts, and then compares the tree, the
// catalogue file and the stored keys, which have to agree.
class CatalogueEditingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rightClick_selectsOnlyOnTheLabel_data();
    void rightClick_selectsOnlyOnTheLabel();
    void rightClick_selectsBeforeTheMenuOpensAndThePanelFollows();
    void collapse_ofTheSelectedNodesGroup_selectsTheGroup_data();
    void collapse_ofTheSelectedNodesGroup_selectsTheGroup();
    void collapse_thenDeleteAndRename_actOnTheVisibleGroup();

    void rename_cancelledWithEscape_changesNothing();
    void rename_acceptedUnchanged_savesAndKeepsTheKey();
    void rename_ofANodeWithChildren_movesItsKeyToo();
    void rename_thenQuittingAtOnce_isSaved();
    void rename_twoEditsWithinTheDelay_areHandledWhenTheFirstDelayEnds();
    void rename_byClickOnTheSelectedLabel_movesItsKeyToo();
    void clickBesideTheSelectedLabel_startsNoEdit();
    void rename_ofANodeScrolledOutOfView_editsItInView();
    void rename_byF2_editsTheSelectedLabel();
    void rename_withoutSelection_reportsInTheErrorBox();
    void rename_dropsLeadingBlanksAndWhatTheFileCannotHold();
    void rename_ofANodeDeletedBeforeTheDelayEnds_leavesNoKeyBehind();
    void rename_toANameWhoseKeyAnotherNodeHas_isRefusedNamingThatNode();

    void delete_asksFirstThenChecksTheSelection_data();
    void delete_asksFirstThenChecksTheSelection();
    void delete_movesTheKeysOfLaterSiblings_data();
    void delete_movesTheKeysOfLaterSiblings();
    void delete_afterARenameStillWaiting_savesTheRenameFirst();
    void rename_toANameTooLongForTheStore_isRefused();
    void delete_ofAnUnpackedCampaign_offersTheWastebasketForItsFolder_data();
    void delete_ofAnUnpackedCampaign_offersTheWastebasketForItsFolder();

    void shortcuts_duringAnEditActOnTheTreeNotOnTheText();
    void deleteKey_duringAnEdit_theQuestionTakesTheFocusAndTheEditIsAccepted_data();
    void deleteKey_duringAnEdit_theQuestionTakesTheFocusAndTheEditIsAccepted();
    void deleteKey_inAnotherField_deletesACharacter();

    void buildRenameDeleteAndRestart_keepsEveryFolderWithItsNode();

private:
    // Writes the catalogue file and the node keys, then starts the application on them with the
    // tree expanded and focused. Tests that need other nodes or keys pass their own.
    void start(const QByteArray& catalogue = SampleCatalogue, const QStringList& keys = SampleKeys);
    // Starts the in-place edit of the node's label with the rename command.
    QLineEdit* beginRename(const QString& line);
    // Types the text over the editor's and presses Enter; the edit is accepted on the next
    // turn of the event loop.
    void acceptEdit(QLineEdit* editor, const QString& text);

    // Made in init() and destroyed in cleanup(); between the two it holds the test's folder and
    // the running application.
    std::unique_ptr<UiTestEnvironment> m_env;
};

void CatalogueEditingTest::init()
{
    // Created for each case and not once for the class, so that files and keys start out fresh.
    m_env = std::make_unique<UiTestEnvironment>();
}

void CatalogueEditingTest::cleanup()
{
    // The world goes first, so that a failed check leaves nothing to the next test.
    const QStringList unanswered = m_env->unansweredDialogs();
    // Fetched before the environment goes, and compared after it: a failing QCOMPARE returns at
    // once and would skip the reset.
    const int pendingAnswers = MessageDialog::pendingAnswers();
    m_env.reset();
    // A dialog that came up without a queued answer fails the test here, even if the test's own
    // checks passed.
    QCOMPARE(unanswered, QStringList());
    // The reverse case: an answer left over means that an expected dialog did not come up. It
    // would otherwise be given to a dialog of the next test.
    QCOMPARE(pendingAnswers, 0);
}

void CatalogueEditingTest::start(const QByteArray& catalogue, const QStringList& keys)
{
    // The file and the keys have to be in place before startApplication(), which reads them as a
    // real start does.
    m_env->writeFile(CatalogueFile, catalogue);
    writeKeys(keys);
    QVERIFY(m_env->startApplication());
    // Children have a rectangle on the screen only while their parent is expanded, and the tests
    // click on them.
    Form1->TreeView1->expandAll();
    // Key presses and shortcuts sent to the tree need it to have the focus.
    Form1->TreeView1->setFocus();
}

// The rename command opens the editor within trigger(), so it can be fetched without waiting.
// Returns null if no edit began, which most callers check first.
QLineEdit* CatalogueEditingTest::beginRename(const QString& line)
{
    Form1->setSelectedNode(node(line));
    Form1->GewhltenKnotenbearbeiten1->trigger();
    return openEditor();
}

// Returns before the new text is in the tree. Callers therefore poll with QTRY_ macros for the new
// label or for Timer1, whose end then saves the file and moves the key.
void CatalogueEditingTest::acceptEdit(QLineEdit* editor, const QString& text)
{
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

// Right-click hit areas ------------------------------------------------------------------------

void CatalogueEditingTest::rightClick_selectsOnlyOnTheLabel_data()
{
    // Names a point in the map that the test builds; the points depend on the laid out tree and
    // cannot be worked out here, before the application runs.
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("selected"); // empty: no node selected afterwards
    QTest::newRow("label of a short text") << "label A"
                                           << ">A";
    // The hit area has to reach to the end of the text: the click lands two pixels before it.
    QTest::newRow("end of a long label") << "end of long label"
                                         << ">Kind mit einem recht langen Namen";
    QTest::newRow("right of a short label") << "right of A"
                                            << "";
    // Three pixels from the right edge of the viewport, where the row goes on but even the longest
    // label has ended.
    QTest::newRow("right of the widest label") << "right of long label"
                                               << "";
    QTest::newRow("expand button") << "expand button of Gruppe"
                                   << "";
    QTest::newRow("indent") << "indent of A"
                            << "";
    QTest::newRow("lines beside a leaf") << "branch of A"
                                         << "";
    QTest::newRow("empty space below the nodes") << "below"
                                                 << "";
}

// Only the text of a label counts as the node. A right click on the rest of the row, on the expand
// button or in the indent clears the selection, just as one below the nodes does.
void CatalogueEditingTest::rightClick_selectsOnlyOnTheLabel()
{
    QFETCH(QString, place);
    QFETCH(QString, selected);
    start();
    const QString longLabel = QStringLiteral("Kind mit einem recht langen Namen");
    const QRect a = labelRect(QStringLiteral(">A"));
    const QRect group = labelRect(QStringLiteral("Gruppe"));
    const QRect longChild = labelRect(QStringLiteral(">") + longLabel);
    // 19 pixels is taken as one step of indentation, and 19 / 2 is 9 in integers. The expand
    // button is hit 9 pixels left of its label, and the indent of A one step further out, 28
    // pixels left of its label.
    const QMap<QString, QPoint> points{
        {"label A", {a.left() + 4, a.center().y()}},
        {"end of long label",
         {longChild.left() + textWidth(longLabel) - 2, longChild.center().y()}},
        {"right of A", {a.left() + textWidth(QStringLiteral("A")) + 30, a.center().y()}},
        {"right of long label",
         {Form1->TreeView1->viewport()->width() - 3, longChild.center().y()}},
        {"expand button of Gruppe", {group.left() - 19 / 2, group.center().y()}},
        {"indent of A", {a.left() - 19 - 19 / 2, a.center().y()}},
        {"branch of A", {a.left() - 19 / 2, a.center().y()}},
        {"below", {10, Form1->TreeView1->viewport()->height() - 4}},
    };
    // Reading a missing name from a constant map gives the point (0, 0), so a misspelt row would
    // quietly test another place.
    QVERIFY(points.contains(place));
    // The short label's row really is wider than its text.
    QVERIFY(a.width() > textWidth(QStringLiteral("A")) + 40);

    // Another node is selected first, so that an empty selection afterwards shows that the click
    // cleared it and not that nothing happened.
    Form1->setSelectedNode(node(QStringLiteral("Ende")));
    // Sent straight to the viewport and not through the window, so no context menu opens to hold
    // up the test.
    QTest::mousePress(Form1->TreeView1->viewport(), Qt::RightButton, Qt::NoModifier, points[place]);
    QTest::mouseRelease(Form1->TreeView1->viewport(), Qt::RightButton, Qt::NoModifier,
                        points[place]);
    QCOMPARE(Form1->selectedNode(), selected.isEmpty() ? nullptr : node(selected));
    // The expand button does not act on a right click.
    QVERIFY(Form1->TreeView1->isExpanded(Form1->catalogueModel()->indexOf(node("Gruppe"))));
}

// The menu's commands act on the selection, so the right click has to move it before the menu
// shows. The selection is recorded in aboutToShow, the last moment before that, since a look after
// the menu is open could not tell the order.
void CatalogueEditingTest::rightClick_selectsBeforeTheMenuOpensAndThePanelFollows()
{
    start();
    QWidget* viewport = Form1->TreeView1->viewport();
    CatalogueNode* shownWithMenu = nullptr;
    connect(Form1->PopupMenu1, &QMenu::aboutToShow, this,
            [&] { shownWithMenu = Form1->selectedNode(); });

    // Through the window, as a real click arrives, so that the context menu opens too.
    const QRect b = labelRect(QStringLiteral(">B"));
    // Events sent to the window handle use the window's coordinates, so the point is mapped from
    // the viewport to Form1.
    const QPoint onB = viewport->mapTo(Form1, QPoint(b.left() + 3, b.center().y()));
    QTest::mouseClick(Form1->windowHandle(), Qt::RightButton, Qt::NoModifier, onB);
    QTRY_VERIFY(Form1->PopupMenu1->isVisible());
    QCOMPARE(shownWithMenu, node(QStringLiteral(">B")));
    // An open popup menu catches the next mouse click; it has to be gone before the second one is
    // sent.
    Form1->PopupMenu1->close();
    QTRY_VERIFY(!Form1->PopupMenu1->isVisible());
    // The details panel shows the node the menu acts on, as after a click.
    QCOMPARE(panel::Kam_Verz()->text(), QStringLiteral("b"));
    // The button that stores the folder is usable while a campaign is selected, and is disabled
    // again once the selection is cleared.
    QVERIFY(panel::ToolButton9()->isEnabled());

    const QPoint below = viewport->mapTo(Form1, QPoint(10, viewport->height() - 4));
    QTest::mouseClick(Form1->windowHandle(), Qt::RightButton, Qt::NoModifier, below);
    QTRY_VERIFY(Form1->PopupMenu1->isVisible());
    // The variable still held ">B" from the first menu, so null here shows that the signal came
    // again and that the selection was already cleared by then.
    QCOMPARE(shownWithMenu, nullptr);
    Form1->PopupMenu1->close();
    QTRY_COMPARE(panel::Kam_Verz()->text(), QString());
    QVERIFY(!panel::ToolButton9()->isEnabled());
}

// Collapse -------------------------------------------------------------------------------------

void CatalogueEditingTest::collapse_ofTheSelectedNodesGroup_selectsTheGroup_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("selectedAfter");
    QTest::newRow("child of the collapsed group") << ">B"
                                                  << "Gruppe";
    QTest::newRow("the group itself") << "Gruppe"
                                      << "Gruppe";
    // Its parent is "Ende", which stays expanded, so the selection has no reason to move.
    QTest::newRow("node of another group") << ">Kind mit einem recht langen Namen"
                                           << ">Kind mit einem recht langen Namen";
    QTest::newRow("top-level node") << "Einzeln"
                                    << "Einzeln";
}

// A selected node must not vanish from view with its group, or the next command would act on
// something the user cannot see. Selections that stay visible are left alone.
void CatalogueEditingTest::collapse_ofTheSelectedNodesGroup_selectsTheGroup()
{
    QFETCH(QString, selected);
    QFETCH(QString, selectedAfter);
    start();
    Form1->setSelectedNode(node(selected));
    Form1->TreeView1->collapse(Form1->catalogueModel()->indexOf(node(QStringLiteral("Gruppe"))));
    QCOMPARE(Form1->selectedNode(), node(selectedAfter));
}

// Follows the moved selection into the commands: both delete and rename have to act on "Gruppe"
// after the collapse and not on the hidden "B".
void CatalogueEditingTest::collapse_thenDeleteAndRename_actOnTheVisibleGroup()
{
    start();
    Form1->setSelectedNode(node(QStringLiteral(">B")));
    // A click on the group's expand button, as the user collapses it.
    const QRect group = labelRect(QStringLiteral("Gruppe"));
    QTest::mouseClick(Form1->TreeView1->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(group.left() - 19 / 2, group.center().y()));
    QVERIFY(!Form1->TreeView1->isExpanded(Form1->catalogueModel()->indexOf(node("Gruppe"))));
    QCOMPARE(Form1->selectedNode(), node(QStringLiteral("Gruppe")));

    // Entf answered "Ja" refuses the group; the hidden child and its key stay.
    MessageDialog::setNextAnswer(MessageDialog::ResultYes);
    // Two answers for two dialogs in this order: Yes to the question, then Ok to the refusal
    // because the group has children.
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    QTest::keyClick(Form1->TreeView1, Qt::Key_Delete);
    QCOMPARE(MessageDialog::history().size(), 2);
    QCOMPARE(MessageDialog::history().last().text, HasChildren);
    QCOMPARE(m_env->readFile(CatalogueFile), SampleCatalogue);
    QCOMPARE(storedKeys(), SampleKeys);

    // Strg+U edits the group's label, where the user sees it.
    QTest::keyClick(Form1->TreeView1, Qt::Key_U, Qt::ControlModifier);
    QLineEdit* editor = openEditor();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("Gruppe"));
    // The editor has to lie on the group's own row. For a node hidden in a collapsed group there
    // is no row, and the editor would have no height.
    QCOMPARE(editor->geometry().center().y(), labelRect(QStringLiteral("Gruppe")).center().y());
    QVERIFY(editor->height() > 0);
    // Ends the edit without a change, so that no rename is pending when the test is over.
    QTest::keyClick(editor, Qt::Key_Escape);
}

// Rename ---------------------------------------------------------------------------------------

void CatalogueEditingTest::rename_cancelledWithEscape_changesNothing()
{
    // Escape has to leave no trace in any of the four places a rename touches: the label, the
    // delay timer, the file and the keys.
    start();
    QLineEdit* editor = beginRename(QStringLiteral(">A"));
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("A"));
    QTest::keyClicks(editor, QStringLiteral("nders"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!openEditor());
    // An accepted edit reaches the tree on a later turn of the event loop. The wait gives such a
    // turn the chance to come, so that the idle timer afterwards means something.
    QTest::qWait(50);
    QVERIFY(!Form1->Timer1->isActive());
    // value() gives an empty string if the line is missing, so a shorter tree fails the comparison
    // instead of stopping the program.
    QCOMPARE(outline().value(1), QStringLiteral(">A"));
    QCOMPARE(m_env->readFile(CatalogueFile), SampleCatalogue);
    QCOMPARE(storedKeys(), SampleKeys);
}

// Enter on an unchanged text still counts as an edit: the delay starts and the catalogue is
// written, while the key, being the same before and after, keeps its value.
void CatalogueEditingTest::rename_acceptedUnchanged_savesAndKeepsTheKey()
{
    start();
    // With the file gone, finding the same content later proves that it was written again and not
    // just left as it was.
    QVERIFY(QFile::remove(m_env->path(CatalogueFile)));
    QLineEdit* editor = beginRename(QStringLiteral(">A"));
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(Form1->Timer1->isActive());
    // Calls the handler of the delay directly to save the wait of 2.5 seconds; it also stops the
    // timer.
    Form1->Timer1Timer();
    QVERIFY(!Form1->Timer1->isActive());
    QCOMPARE(m_env->readFile(CatalogueFile), SampleCatalogue);
    QCOMPARE(storedKeys(), SampleKeys);
}

// A group's key follows its rename as any entry's does: left behind, it would show for the next
// entry that formed the old name.
void CatalogueEditingTest::rename_ofANodeWithChildren_movesItsKeyToo()
{
    // "Gruppe" is at level 0, position 0, hence the key Gruppe00. The sample has no entry for it,
    // so it is added here.
    start(SampleCatalogue, SampleKeys + QStringList{"Gruppe00=gruppe"});
    QLineEdit* editor = beginRename(QStringLiteral("Gruppe"));
    QVERIFY(editor);
    acceptEdit(editor, QStringLiteral("Neue Gruppe"));
    // Compares the node itself with the first top-level node: the rename changes the text and
    // leaves the node in its place.
    QTRY_COMPARE(node(QStringLiteral("Neue Gruppe")), Form1->catalogue().topLevelNode(0));
    QCOMPARE(m_env->readFile(CatalogueFile), SampleCatalogue); // not before the delay ends
    Form1->Timer1Timer();
    QVERIFY(m_env->readFile(CatalogueFile).startsWith("Neue Gruppe\r\n\tA\r\n"));
    // The children's keys hold only their own text, level and position, so renaming the group
    // leaves A10, B11 and C12 as they were.
    QCOMPARE(storedKeys(), SampleKeys + QStringList{"Neue Gruppe00=gruppe"});
}

// Closing the window right after a rename, before its delay ends, saves the rename and moves the
// key: the way out loses nothing.
void CatalogueEditingTest::rename_thenQuittingAtOnce_isSaved()
{
    start();
    acceptEdit(beginRename(QStringLiteral(">A")), QStringLiteral("Alpha"));
    QTRY_VERIFY(Form1->Timer1->isActive());
    MessageDialog::setNextAnswer(MessageDialog::ResultYes); // "Programm verlassen?"
    // close() returns true only if the window accepted the close event, that is, if the question
    // was answered with Yes.
    QVERIFY(Form1->close());
    QVERIFY(m_env->readFile(CatalogueFile).startsWith("Gruppe\r\n\tAlpha\r\n"));
    QVERIFY(storedKeys().contains(QStringLiteral("Alpha10=a")));
    // The key has to be moved and not copied; the old name would otherwise still be found by a
    // later node "A" at the same place.
    QVERIFY(!storedKeys().contains(QStringLiteral("A10=a")));
}

// The second edit joins the delay that the first one started and does not restart it. When it
// ends, both renames are saved and both keys moved in one go.
void CatalogueEditingTest::rename_twoEditsWithinTheDelay_areHandledWhenTheFirstDelayEnds()
{
    start();
    QElapsedTimer sinceFirstEdit;
    acceptEdit(beginRename(QStringLiteral(">A")), QStringLiteral("Alpha"));
    QTRY_VERIFY(Form1->Timer1->isActive());
    // Started when the timer was seen running, a little after it really started, which is why the
    // check below accepts slightly less than 2500 ms.
    sinceFirstEdit.start();
    QCOMPARE(Form1->Timer1->interval(), 2500);

    QTest::qWait(1500);
    acceptEdit(beginRename(QStringLiteral(">C")), QStringLiteral("Gamma"));
    QTRY_COMPARE(node(QStringLiteral(">Gamma")) != nullptr, true);
    // Whatever is selected when the delay ends does not matter.
    Form1->clearSelection();
    // Both labels are changed by now, yet no key has moved, since the first delay is still
    // running.
    QCOMPARE(storedKeys(), SampleKeys);

    QTRY_VERIFY_WITH_TIMEOUT(!Form1->Timer1->isActive(), 5000);
    const qint64 elapsed = sinceFirstEdit.elapsed();
    // The bounds tell the two behaviours apart: a delay counted from the first edit ends at about
    // 2500 ms, one restarted by the second edit at about 1500 + 2500 = 4000 ms, beyond the upper
    // limit.
    QVERIFY2(elapsed >= 2400 && elapsed < 3800, qPrintable(QString::number(elapsed)));
    // The list is in name order, so Gamma12 comes last although its node is the third child.
    QCOMPARE(storedKeys(),
             (QStringList{"Alpha10=a", "B11=b", "Einzeln01=einzeln", "Ende02=ende", "Gamma12=c"}));
    QVERIFY(m_env->readFile(CatalogueFile).startsWith("Gruppe\r\n\tAlpha\r\n\tB\r\n\tGamma\r\n"));
    // It fired once and stays stopped.
    QTest::qWait(200);
    QVERIFY(!Form1->Timer1->isActive());
}

// A click starts an edit on a label that is selected already, so the node is selected first. From
// there the rename has to take the same way as one begun by the command.
void CatalogueEditingTest::rename_byClickOnTheSelectedLabel_movesItsKeyToo()
{
    start();
    Form1->setSelectedNode(node(QStringLiteral(">B")));
    const QRect b = labelRect(QStringLiteral(">B"));
    QTest::mouseClick(Form1->TreeView1->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(b.left() + 3, b.center().y()));
    // Polled, because the view holds the edit back for the double-click time in case a second
    // click follows.
    QTRY_VERIFY(openEditor());
    acceptEdit(openEditor(), QStringLiteral("Beta"));
    QTRY_VERIFY(node(QStringLiteral(">Beta")));
    Form1->Timer1Timer();
    QCOMPARE(storedKeys(),
             (QStringList{"A10=a", "Beta11=b", "C12=c", "Einzeln01=einzeln", "Ende02=ende"}));
}

// The counterpart of the click on the label: the same row, but 30 pixels to the right of its text.
void CatalogueEditingTest::clickBesideTheSelectedLabel_startsNoEdit()
{
    start();
    Form1->setSelectedNode(node(QStringLiteral(">B")));
    const QRect b = labelRect(QStringLiteral(">B"));
    QTest::mouseClick(Form1->TreeView1->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(b.left() + textWidth(QStringLiteral("B")) + 30, b.center().y()));
    // An edit by click starts only after the double-click time.
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    // Checked after the double-click time has passed; before that an edit could still be about to
    // start.
    QVERIFY(!openEditor());
    QCOMPARE(Form1->selectedNode(), node(QStringLiteral(">B")));
}

// An editor placed on a row outside the viewport could not be seen, so the rename command has to
// scroll the node into view before it opens the editor.
void CatalogueEditingTest::rename_ofANodeScrolledOutOfView_editsItInView()
{
    // More children than the tree can show at once; the last one lies below the visible rows.
    QByteArray catalogue = "Viele\r\n";
    // The children get the texts "Kind 1" to "Kind 40". No keys are needed, as the test ends
    // before a rename is saved.
    for (int child = 1; child <= 40; ++child)
        catalogue += "\tKind " + QByteArray::number(child) + "\r\n";
    start(catalogue, {});
    Form1->setSelectedNode(node(QStringLiteral(">Kind 40")));
    // Selecting a node may scroll to it, so the view is moved back to the top and the next check
    // makes sure that the row really is out of sight.
    Form1->TreeView1->scrollToTop();
    QVERIFY(!Form1->TreeView1->viewport()->rect().intersects(labelRect(QStringLiteral(">Kind 40"))));

    Form1->GewhltenKnotenbearbeiten1->trigger();
    QLineEdit* editor = openEditor();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("Kind 40"));
    QVERIFY(editor->height() > 0);
    // The whole editor has to fit into the viewport; a row that was merely cut off at the lower
    // edge would not do.
    QVERIFY(Form1->TreeView1->viewport()->rect().contains(editor->geometry()));
    QTest::keyClick(editor, Qt::Key_Escape);
}

// F2 renames, as in the trees of other programs, beside Strg+U.
void CatalogueEditingTest::rename_byF2_editsTheSelectedLabel()
{
    start();
    Form1->setSelectedNode(node(QStringLiteral(">B")));
    // Sent to the tree itself as a key press, not through the menu command, so that the binding of
    // the key is tested.
    QTest::keyClick(Form1->TreeView1, Qt::Key_F2);
    QLineEdit* editor = openEditor();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("B"));
    QTest::keyClick(editor, Qt::Key_Escape);
}

// Rename reports the missing selection in the error box, while delete shows the same text in a
// message dialog. The empty dialog history keeps the two ways apart.
void CatalogueEditingTest::rename_withoutSelection_reportsInTheErrorBox()
{
    start();
    Form1->clearSelection();
    Form1->GewhltenKnotenbearbeiten1->trigger();
    QCOMPARE(ErrorBox::history(), QStringList{NothingSelected});
    QVERIFY(MessageDialog::history().isEmpty());
    QVERIFY(!openEditor());
}

void CatalogueEditingTest::rename_dropsLeadingBlanksAndWhatTheFileCannotHold()
{
    start();
    QLineEdit* editor = beginRename(QStringLiteral(">A"));
    QVERIFY(editor);
    // Typed or pasted line breaks and characters without a Windows-1252 code never arrive.
    editor->selectAll();
    // insert() replaces the selected "A" and brings in the whole string at once, as pasting does.
    // The line break inside "Ne" and "u" and the Greek letter are dropped, which leaves "Neu".
    editor->insert(QStringLiteral("Ne\r\nu") + QChar(0x03A9));
    QCOMPARE(editor->text(), QStringLiteral("Neu"));
    // Leading blanks and tabs go when the edit is accepted.
    editor->setText(QStringLiteral(" \t  Neu "));
    // Only the front is trimmed: " \t  Neu " becomes "Neu ", and the trailing blank stays in the
    // label, in the file and in the key "Neu 10".
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(outline().value(1), QStringLiteral(">Neu "));
    Form1->Timer1Timer();
    QVERIFY(m_env->readFile(CatalogueFile).startsWith("Gruppe\r\n\tNeu \r\n\tB\r\n"));
    QVERIFY(storedKeys().contains(QStringLiteral("Neu 10=a")));

    // Blanks only leave an empty text, which the tree accepts.
    acceptEdit(beginRename(QStringLiteral(">B")), QStringLiteral("   "));
    // The outline's marker for a child with nothing after it: the node is there but has no text.
    QTRY_COMPARE(outline().value(2), QStringLiteral(">"));
    Form1->Timer1Timer();
    // With an empty text the key consists of level 1 and position 1 alone, hence "11".
    QVERIFY(storedKeys().contains(QStringLiteral("11=b")));
}

// A rename is still waiting when its node is deleted. Neither the old nor the new name of the node
// may be left in the store, whether the delete or the timer handles the rename.
void CatalogueEditingTest::rename_ofANodeDeletedBeforeTheDelayEnds_leavesNoKeyBehind()
{
    start();
    acceptEdit(beginRename(QStringLiteral(">A")), QStringLiteral("Neu"));
    QTRY_VERIFY(node(QStringLiteral(">Neu")));
    QVERIFY(Form1->Timer1->isActive());

    Form1->setSelectedNode(node(QStringLiteral(">Neu")));
    MessageDialog::setNextAnswer(MessageDialog::ResultYes);
    Form1->GewhltenKnotenlschen1->trigger();
    QCOMPARE(outline().mid(0, 3), (QStringList{"Gruppe", ">B", ">C"}));
    // "B" and "C" each move up one place, from 11 to 10 and from 12 to 11; the top-level keys are
    // not touched.
    const QStringList afterDelete{"B10=b", "C11=c", "Einzeln01=einzeln", "Ende02=ende"};
    QCOMPARE(storedKeys(), afterDelete);

    // The end of the delay is played after the delete: it must not bring back a key for the node
    // that is gone, nor report an error.
    Form1->Timer1Timer();
    QCOMPARE(storedKeys(), afterDelete);
    QVERIFY(ErrorBox::history().isEmpty());
}

// Delete ---------------------------------------------------------------------------------------

void CatalogueEditingTest::rename_toANameWhoseKeyAnotherNodeHas_isRefusedNamingThatNode()
{
    start();
    // Keeps the tree as it is before the refused rename; the comparison below shows that the node
    // got its old label back.
    const QStringList before = outline();
    // "a" as the first child of "Ende" would be "a10", the key of "A" in "Gruppe".
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    acceptEdit(beginRename(QStringLiteral(">Kind mit einem recht langen Namen")),
               QStringLiteral("a"));
    // The refusal appears when the edit is accepted on a later turn of the event loop, hence the
    // polling.
    QTRY_COMPARE(MessageDialog::history().size(), 1);
    const MessageDialog::Record& refusal = MessageDialog::history().first();
    QVERIFY2(refusal.text.contains(QStringLiteral("\"Gruppe > A\"")), qPrintable(refusal.text));
    QCOMPARE(refusal.kind, MessageDialog::Kind::Error);
    QCOMPARE(outline(), before);
    // A refused rename does not start the delay, so nothing is waiting to be saved.
    QVERIFY(!Form1->Timer1->isActive());
    QCOMPARE(m_env->readFile(CatalogueFile), SampleCatalogue);
    QCOMPARE(storedKeys(), SampleKeys);

    // Another letter case of the node's own name keeps its own key: accepted.
    acceptEdit(beginRename(QStringLiteral(">A")), QStringLiteral("a"));
    QTRY_VERIFY(Form1->Timer1->isActive());
    Form1->Timer1Timer();
    QVERIFY(m_env->readFile(CatalogueFile).startsWith("Gruppe\r\n\ta\r\n"));
    // The new key would be "a10", which the store treats as the same name as "A10". The entry
    // stays under its old spelling, and its value is kept.
    QCOMPARE(storedKeys(), SampleKeys);
    // Still one dialog, the refusal from above: the change of letter case brought up none.
    QCOMPARE(MessageDialog::history().size(), 1);
}

// The rows cover the two ways to decline, the two refusals after a Yes, and a delete that goes
// through.
void CatalogueEditingTest::delete_asksFirstThenChecksTheSelection_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("messages"); // after the question
    QTest::addColumn<bool>("deleted");

    QTest::newRow("answered No") << ">A" << int(MessageDialog::ResultNo) << QStringList{} << false;
    // Closing the question counts as declining it: nothing is deleted and no further message
    // follows.
    QTest::newRow("question closed by its close box")
        << ">A" << int(MessageDialog::ResultCancel) << QStringList{} << false;
    // The question comes even without a selection; that nothing is selected is noticed only after
    // the Yes.
    QTest::newRow("nothing selected")
        << "" << int(MessageDialog::ResultYes) << QStringList{NothingSelected} << false;
    QTest::newRow("node with children")
        << "Gruppe" << int(MessageDialog::ResultYes) << QStringList{HasChildren} << false;
    QTest::newRow("leaf") << ">A" << int(MessageDialog::ResultYes) << QStringList{} << true;
}

// Fixes the order of a delete: first the question, then the check of the selection, then the check
// for children, and only then a change to the tree, the file and the keys.
void CatalogueEditingTest::delete_asksFirstThenChecksTheSelection()
{
    QFETCH(QString, selected);
    QFETCH(int, answer);
    QFETCH(QStringList, messages);
    QFETCH(bool, deleted);
    start();
    Form1->setSelectedNode(selected.isEmpty() ? nullptr : node(selected));
    // Answers are used up in the order they are queued, so the one for the question has to come
    // before the Ok for each message that follows it.
    MessageDialog::setNextAnswer(answer);
    for (int i = 0; i < messages.size(); ++i)
        MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    // Chosen from a menu, the keyboard was elsewhere.
    Form1->TreeView1->clearFocus();

    Form1->GewhltenKnotenlschen1->trigger();

    // Whatever the answers, the keyboard is the tree's again.
    QTRY_VERIFY(Form1->TreeView1->hasFocus());
    const QList<MessageDialog::Record>& shown = MessageDialog::history();
    QCOMPARE(shown.size(), 1 + messages.size());
    // A child is asked about with its parent's text, ">A" as "Gruppe > A", a top-level node with
    // its own text, and no selection without a name.
    QCOMPARE(shown[0].text, question(selected.isEmpty() ? QString()
                                     : selected == QStringLiteral(">A") ? QStringLiteral("Gruppe > A")
                                                                        : selected));
    QCOMPARE(shown[0].kind, MessageDialog::Kind::Confirmation);
    QCOMPARE(shown[0].buttons, MessageDialog::Yes | MessageDialog::No);
    for (int i = 0; i < messages.size(); ++i) {
        QCOMPARE(shown[1 + i].text, messages[i]);
        QCOMPARE(shown[1 + i].kind, MessageDialog::Kind::Error);
        QCOMPARE(shown[1 + i].buttons, MessageDialog::Buttons(MessageDialog::Ok));
    }
    // The tree, the file and the keys are checked against the same flag, so a delete carried out
    // only in part fails.
    QCOMPARE(node(QStringLiteral(">A")) == nullptr, deleted);
    QCOMPARE(m_env->readFile(CatalogueFile) == SampleCatalogue, !deleted);
    QCOMPARE(storedKeys() == SampleKeys, !deleted);
    QVERIFY(ErrorBox::history().isEmpty());
}

void CatalogueEditingTest::delete_movesTheKeysOfLaterSiblings_data()
{
    QTest::addColumn<QByteArray>("catalogue");
    QTest::addColumn<QStringList>("keysBefore");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QStringList>("keysAfter");

    // A10 goes with its node. "B" drops from position 1 to 0 and "C" from 2 to 1, so their values
    // move to B10 and C11.
    QTest::newRow("first of A10, B11, C12")
        << SampleCatalogue << SampleKeys << ">A"
        << QStringList{"B10=b", "C11=c", "Einzeln01=einzeln", "Ende02=ende"};
    QTest::newRow("last child: only its own key")
        << SampleCatalogue << SampleKeys << ">C"
        << QStringList{"A10=a", "B11=b", "Einzeln01=einzeln", "Ende02=ende"};
    // Einzeln01 goes and Ende02 becomes Ende01. The keys at level 1 stay, because positions are
    // counted within one parent.
    QTest::newRow("top-level leaf: the later top-level keys move too")
        << SampleCatalogue << SampleKeys << "Einzeln"
        << QStringList{"A10=a", "B11=b", "C12=c", "Ende01=ende"};
    // The second "A" takes over the name A10 from the deleted node. The old entry has to go before
    // A11 is moved, or the removal would hit the moved value; "zweites" surviving shows the right
    // order.
    QTest::newRow("later sibling bearing the deleted node's text")
        << QByteArray("G\r\n\tA\r\n\tA\r\n\tB\r\n")
        << QStringList{"A10=erstes", "A11=zweites", "B12=b"} << ">A"
        << QStringList{"A10=zweites", "B11=b"};
}

// A position is part of a key, so a delete has to rename the keys of the siblings that follow, or
// they would lose their values. The tree, the file and the keys are compared with what is left.
void CatalogueEditingTest::delete_movesTheKeysOfLaterSiblings()
{
    QFETCH(QByteArray, catalogue);
    QFETCH(QStringList, keysBefore);
    QFETCH(QString, deleted);
    QFETCH(QStringList, keysAfter);
    start(catalogue, keysBefore);
    QStringList expected = outline();
    // Removes the first line with this text. With two nodes "A" the outline looks the same
    // whichever was deleted; there the stored keys tell.
    expected.removeAt(expected.indexOf(deleted));

    Form1->setSelectedNode(node(deleted));
    MessageDialog::setNextAnswer(MessageDialog::ResultYes);
    Form1->GewhltenKnotenlschen1->trigger();

    QCOMPARE(outline(), expected);
    QCOMPARE(m_env->readFile(CatalogueFile), fileOf(expected));
    QCOMPARE(storedKeys(), keysAfter);
}

// A rename still waiting for its delay is saved, with its key, before a delete renumbers the keys
// around it: the delete finds every key where the tree says it is.
void CatalogueEditingTest::delete_afterARenameStillWaiting_savesTheRenameFirst()
{
    start();
    acceptEdit(beginRename(QStringLiteral(">A")), QStringLiteral("Alpha"));
    QTRY_VERIFY(Form1->Timer1->isActive());

    Form1->setSelectedNode(node(QStringLiteral(">B")));
    MessageDialog::setNextAnswer(MessageDialog::ResultYes);
    Form1->GewhltenKnotenlschen1->trigger();

    QVERIFY(ErrorBox::history().isEmpty());
    // The delete has taken over the work of the delay, so the timer must not run on and handle the
    // same rename a second time.
    QVERIFY(!Form1->Timer1->isActive());
    const QStringList expected{"Gruppe", ">Alpha", ">C", "Einzeln", "Ende",
                               ">Kind mit einem recht langen Namen"};
    QCOMPARE(outline(), expected);
    QCOMPARE(m_env->readFile(CatalogueFile), fileOf(expected));
    // "Alpha" keeps position 0 and its value under the new name, while "C" moves from 12 to 11 as
    // "B" goes.
    QCOMPARE(storedKeys(), (QStringList{"Alpha10=a", "C11=c", "Einzeln01=einzeln", "Ende02=ende"}));
}

// A name whose key the store cannot hold is refused as the edit ends, with the reason.
void CatalogueEditingTest::rename_toANameTooLongForTheStore_isRefused()
{
    start();
    MessageDialog::setNextAnswer(MessageDialog::ResultOk);
    // 300 letters and the two digits for level and position make a key of 302 characters.
    acceptEdit(beginRename(QStringLiteral(">A")), QString(300, QLatin1Char('x')));
    QTRY_COMPARE(MessageDialog::history().size(), 1);
    QVERIFY2(MessageDialog::history().first().text.contains(QStringLiteral("zu lang")),
             qPrintable(MessageDialog::history().first().text));
    // The label is back at its old text, and as after any refused rename no delay is running.
    QVERIFY(node(QStringLiteral(">A")));
    QVERIFY(!Form1->Timer1->isActive());
    QCOMPARE(m_env->readFile(CatalogueFile), SampleCatalogue);
    QCOMPARE(storedKeys(), SampleKeys);
}

void CatalogueEditingTest::delete_ofAnUnpackedCampaign_offersTheWastebasketForItsFolder_data()
{
    QTest::addColumn<QString>("folder");      // the campaign's folder below the test's folder
    QTest::addColumn<QString>("otherFolder"); // the folder of "Andere"
    QTest::addColumn<bool>("trashUsable");
    // The length of the list is also the number of dialogs expected, so a row with one answer
    // states that the wastebasket is not offered at all.
    QTest::addColumn<QList<int>>("answers");  // to the messages in their order
    QTest::addColumn<bool>("inTrash");
    // Only a folder below "Kampagnen" in the program's own folder counts as unpacked by an import.
    const QString unpacked = QStringLiteral("start/Kampagnen/Inselwelt");
    QTest::newRow("Ja: the folder goes to the wastebasket")
        << unpacked << "Spiele/Andere" << true
        << QList<int>{MessageDialog::ResultYes, MessageDialog::ResultYes} << true;
    QTest::newRow("Nein, the default: the folder stays")
        << unpacked << "Spiele/Andere" << true
        << QList<int>{MessageDialog::ResultYes, MessageDialog::ResultNo} << false;
    QTest::newRow("a folder not unpacked by an import is not offered")
        << "Spiele/Inselwelt" << "Spiele/Andere" << true
        << QList<int>{MessageDialog::ResultYes} << false;
    // "Andere" points to the same folder here and would lose its campaign if the folder went.
    QTest::newRow("a folder another entry uses is not offered")
        << unpacked << unpacked << true << QList<int>{MessageDialog::ResultYes} << false;
    // Three dialogs: Yes to the delete, Yes to the wastebasket, and Ok to the warning that the
    // folder could not be moved.
    QTest::newRow("no wastebasket: said so, and the folder stays")
        << unpacked << "Spiele/Andere" << false
        << QList<int>{MessageDialog::ResultYes, MessageDialog::ResultYes, MessageDialog::ResultOk}
        << false;
}

// Deleting a campaign whose folder an import unpacked into "Kampagnen" and that no other entry
// uses asks whether the folder goes to the wastebasket too; it never goes for good.
void CatalogueEditingTest::delete_ofAnUnpackedCampaign_offersTheWastebasketForItsFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, otherFolder);
    QFETCH(bool, trashUsable);
    QFETCH(QList<int>, answers);
    QFETCH(bool, inTrash);
#ifdef Q_OS_WIN
    // There the wastebasket is the system's Recycle Bin, which a test cannot point at a folder
    // of its own, and which Wine lacks: the cases that move a folder into it run on Linux.
    if (answers.size() > 1 && answers[1] == MessageDialog::ResultYes)
        QSKIP("the Recycle Bin cannot be given to a test");
#endif
    // The wastebasket of the test's own home folder, on the same disk as the campaign.
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    // On Linux, Qt finds the user's wastebasket through this variable. It is set before the delete
    // so that the folder lands below the test's own folder and not in the home of whoever runs the
    // test.
    qputenv("XDG_DATA_HOME", m_env->path(QStringLiteral("home/.local/share")).toLocal8Bit());
    // Runs on each way out of the function, including a failed check, which returns early; later
    // tests would otherwise use a folder that is gone.
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", oldDataHome); });
    // The home folder must exist, or Qt looks for a wastebasket at the top of the disk.
    QDir().mkpath(m_env->path(QStringLiteral("home/.local/share")));
    // A plain file stands where the wastebasket needs a directory, so moving a folder into it
    // fails.
    if (!trashUsable)
        m_env->writeFile(QStringLiteral("home/.local/share/Trash/files"), "kein Ordner");
    // One file inside the folder is enough to follow where the folder went.
    m_env->writeFile(folder + QStringLiteral("/Maps/MISS200.WLD"), "karte");
    const QString path = m_env->path(folder);
    // The value of a key is the campaign's folder. Both nodes are children of "Gruppe", at
    // positions 0 and 1, hence Inselwelt10 and Andere11.
    start("Gruppe\r\n\tInselwelt\r\n\tAndere\r\n",
          {QStringLiteral("Inselwelt10=") + path,
           QStringLiteral("Andere11=") + m_env->path(otherFolder)});
    Form1->setSelectedNode(node(QStringLiteral(">Inselwelt")));
    for (const int answer : answers)
        MessageDialog::setNextAnswer(answer);

    Form1->GewhltenKnotenlschen1->trigger();

    const QList<MessageDialog::Record>& shown = MessageDialog::history();
    // Checked first, because the entries below are read by index and as many are needed as there
    // are answers.
    QCOMPARE(shown.size(), answers.size());
    QCOMPARE(shown[0].text, question(QStringLiteral("Gruppe > Inselwelt")));
    if (answers.size() > 1) {
        QCOMPARE(shown[1].kind, MessageDialog::Kind::Confirmation);
        QVERIFY2(shown[1].text.contains(QStringLiteral("Papierkorb")), qPrintable(shown[1].text));
        QVERIFY2(shown[1].text.contains(path), qPrintable(shown[1].text));
        // Enter has to choose No, so that a quickly confirmed dialog leaves the folder where it
        // is.
        QCOMPARE(shown[1].enter, MessageDialog::No);
    }
    if (answers.size() > 2) {
        QCOMPARE(shown[2].kind, MessageDialog::Kind::Warning);
        QVERIFY2(shown[2].text.contains(QStringLiteral("nicht in den Papierkorb")),
                 qPrintable(shown[2].text));
    }
    // The entry goes in each row, whatever becomes of its folder: declining the wastebasket or
    // failing to fill it does not undo the delete.
    QCOMPARE(outline().mid(0, 2), (QStringList{"Gruppe", ">Andere"}));
    QCOMPARE(m_env->readFile(CatalogueFile), QByteArray("Gruppe\r\n\tAndere\r\n"));
    // The file has to be in exactly one of the two places, which also shows that it was not
    // deleted outright.
    QCOMPARE(QFileInfo::exists(path + QStringLiteral("/Maps/MISS200.WLD")), !inTrash);
    QCOMPARE(QFileInfo::exists(
                 m_env->path(QStringLiteral("home/.local/share/Trash/files/Inselwelt/Maps/MISS200.WLD"))),
             inTrash);
    QVERIFY(ErrorBox::history().isEmpty());
}

// Shortcuts ------------------------------------------------------------------------------------

void CatalogueEditingTest::shortcuts_duringAnEditActOnTheTreeNotOnTheText()
{
    start();
    QLineEdit* editor = beginRename(QStringLiteral(">A"));
    QVERIFY(editor);
    // The editor gets the focus through the event loop; the keys are meant to arrive while it has
    // it.
    QTRY_VERIFY(editor->hasFocus());
    editor->setText(QStringLiteral("Anders"));
    // At the start of the text a Delete key reaching the editor would remove the "A", so the
    // unchanged text below proves that it did not.
    editor->setCursorPosition(0);

    // Ctrl+U again keeps the edit going.
    QTest::keyClick(editor, Qt::Key_U, Qt::ControlModifier);
    // The same editor as before, and not a new one opened by a second rename, which would have
    // lost the typed text.
    QCOMPARE(openEditor(), editor);
    QCOMPARE(editor->text(), QStringLiteral("Anders"));

    // Delete asks its question instead of deleting a character.
    MessageDialog::setNextAnswer(MessageDialog::ResultNo);
    QTest::keyClick(editor, Qt::Key_Delete);
    QCOMPARE(MessageDialog::history().size(), 1);
    // The question still names "Gruppe > A": "Anders" is typed but not accepted, so the tree holds
    // the old text. The queued answer comes without a real dialog, and the editor keeps its focus.
    QCOMPARE(MessageDialog::history().first().text, Question);
    QCOMPARE(editor->text(), QStringLiteral("Anders"));
    QVERIFY(ErrorBox::history().isEmpty());
}

// Both answers begin with the accepted edit, so "Nein" leaves a renamed node and not the old one.
void CatalogueEditingTest::deleteKey_duringAnEdit_theQuestionTakesTheFocusAndTheEditIsAccepted_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("outlineAfter");
    QTest::addColumn<QStringList>("keysAfter");
    QTest::newRow("Nein: the node keeps its new text")
        << int(MessageDialog::No) << QStringList{"Gruppe", ">Anders", ">B", ">C"}
        << QStringList{"Anders10=a", "B11=b", "C12=c", "Einzeln01=einzeln", "Ende02=ende"};
    // The list goes on to "Einzeln" to show that the group has just two children left. No key
    // under "A" or "Anders" remains, and "B" and "C" move up.
    QTest::newRow("Ja: the renamed node goes")
        << int(MessageDialog::Yes) << QStringList{"Gruppe", ">B", ">C", "Einzeln"}
        << QStringList{"B10=b", "C11=c", "Einzeln01=einzeln", "Ende02=ende"};
}

// With a real dialog, unlike a queued answer, the focus really leaves the editor. That accepts the
// edit while the delete is waiting for its answer, and the delete then has to deal with a node
// whose text has just changed.
void CatalogueEditingTest::deleteKey_duringAnEdit_theQuestionTakesTheFocusAndTheEditIsAccepted()
{
    QFETCH(int, answer);
    QFETCH(QStringList, outlineAfter);
    QFETCH(QStringList, keysAfter);
    start();
    QLineEdit* editor = beginRename(QStringLiteral(">A"));
    QVERIFY(editor);
    QTRY_VERIFY(editor->hasFocus());
    editor->setText(QStringLiteral("Anders"));

    // The real question: it takes the focus from the editor, which accepts the edit.
    m_env->setDialogWatchdog(false);
    // Set up before the key press, since the call below does not return until the dialog has been
    // answered.
    answerRealDialog(MessageDialog::Button(answer));
    QTest::keyClick(editor, Qt::Key_Delete);
    // Switched on again at once, so that an unexpected dialog in the rest of the test is still
    // noticed.
    m_env->setDialogWatchdog(true);

    QCOMPARE(MessageDialog::history().size(), 1);
    // Asked with the label from before the edit, because the text was put together before the
    // dialog took the focus.
    QCOMPARE(MessageDialog::history().first().text, Question);
    QTRY_VERIFY(!openEditor());
    QCOMPARE(outline().mid(0, outlineAfter.size()), outlineAfter);
    // After "Nein" this moves the key from A10 to Anders10. After "Ja" it must leave the keys as
    // the delete put them.
    Form1->Timer1Timer();
    QCOMPARE(storedKeys(), keysAfter);
    QVERIFY(ErrorBox::history().isEmpty());
}

// The delete command's key belongs to the tree and its editor. In a field of the details panel it
// has to keep its ordinary meaning, even with a node selected that could be deleted.
void CatalogueEditingTest::deleteKey_inAnotherField_deletesACharacter()
{
    start();
    Form1->setSelectedNode(node(QStringLiteral(">A")));
    // A disabled field cannot take the focus, so it is enabled here whatever the panel made of the
    // selection.
    panel::Kam_Verz()->setEnabled(true);
    panel::Kam_Verz()->setText(QStringLiteral("C:\\Spiele"));
    panel::Kam_Verz()->setFocus();
    QTRY_VERIFY(panel::Kam_Verz()->hasFocus());
    panel::Kam_Verz()->setCursorPosition(0);
    QTest::keyClick(panel::Kam_Verz(), Qt::Key_Delete);
    QCOMPARE(panel::Kam_Verz()->text(), QStringLiteral(":\\Spiele"));
    QVERIFY(MessageDialog::history().isEmpty());
    // The seven nodes of the sample, that is, the three at the top level, the three below "Gruppe"
    // and the one below "Ende": none was deleted.
    QCOMPARE(Form1->catalogue().nodeCount(), 7);
}

// The whole road ---------------------------------------------------------------------------------

void CatalogueEditingTest::buildRenameDeleteAndRestart_keepsEveryFolderWithItsNode()
{
    start(QByteArray(), {});
    // Fills in the text and presses OK without showing the dialog; OK adds the node to the
    // catalogue.
    const auto addNode = [](NewNodeDialog* dialog, const QString& text) {
        dialog->Txt->setText(text);
        dialog->OK->click();
    };
    const auto folderOf = [](const QString& text) {
        return QStringLiteral("C:\\Kampagnen\\") + text;
    };
    // What the details panel shows for a node after a click on it.
    const auto shownFolder = [](CatalogueNode* campaign) {
        Form1->setSelectedNode(campaign);
        // Selecting a node from code is not a click, so the click handler is called to fill the
        // panel from the store.
        Form1->TreeView1Click();
        return panel::Kam_Verz()->text();
    };

    addNode(HauptItem, QStringLiteral("Kampagnen"));
    // UnterItem adds its node below the selected one, so the group has to be selected before the
    // children are added.
    Form1->setSelectedNode(node(QStringLiteral("Kampagnen")));
    for (const QString& text : {QStringLiteral("Erste"), QStringLiteral("Zweite"),
                                QStringLiteral("Dritte"), QStringLiteral("Vierte")})
        addNode(UnterItem, text);
    for (const QString& text : {QStringLiteral("Erste"), QStringLiteral("Zweite"),
                                QStringLiteral("Dritte"), QStringLiteral("Vierte")}) {
        MessageDialog::setNextAnswer(MessageDialog::ResultOk); // no folder stored yet
        // Called for its effect and not its result: it selects the node and loads the panel, so
        // that the button below stores the folder for this node.
        shownFolder(node(QStringLiteral(">") + text));
        panel::Kam_Verz()->setText(folderOf(text));
        MessageDialog::setNextAnswer(MessageDialog::ResultOk); // "Gespeichert!"
        // Stores the folder under the node's present key, Erste10 to Vierte13, one for each
        // position.
        panel::ToolButton9()->click();
    }

    acceptEdit(beginRename(QStringLiteral(">Zweite")), QStringLiteral("Zwei neu"));
    QTRY_VERIFY(node(QStringLiteral(">Zwei neu")));
    Form1->Timer1Timer();
    Form1->setSelectedNode(node(QStringLiteral(">Erste")));
    MessageDialog::setNextAnswer(MessageDialog::ResultYes);
    // Deleting the first child moves the others up: "Zwei neu" from 11 to 10, "Dritte" from 12 to
    // 11 and "Vierte" from 13 to 12, each with its folder.
    Form1->GewhltenKnotenlschen1->trigger();
    QVERIFY(ErrorBox::history().isEmpty());

    // After the restart the tree and the panel can draw only on the file and the store, so what is
    // compared now was really saved.
    m_env->stopApplication();
    QVERIFY(m_env->startApplication());
    QCOMPARE(outline(), (QStringList{"Kampagnen", ">Zwei neu", ">Dritte", ">Vierte"}));
    // No answers are queued here: a message about a missing folder would fail the test in
    // cleanup(). "Zwei neu" has to show the folder entered when it was still "Zweite".
    for (const QString& text :
         {QStringLiteral("Zwei neu"), QStringLiteral("Dritte"), QStringLiteral("Vierte")})
        QCOMPARE(shownFolder(node(QStringLiteral(">") + text)),
                 folderOf(text == QStringLiteral("Zwei neu") ? QStringLiteral("Zweite") : text));
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the output of moc
// has to be included after it.
TAVROLIN_UI_TEST_MAIN(CatalogueEditingTest)
#include "CatalogueEditingTest.moc"
