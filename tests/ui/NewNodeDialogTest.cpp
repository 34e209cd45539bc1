// The dialogs "Neuer Hauptknoten" and "Unterknoten einfügen": where the new node goes, what its
// name may be, and how the dialog closes.
#include "catalogue/CatalogueNode.h"
#include "catalogue/CatalogueTree.h"
#include "ui/ErrorBox.h"
#include "ui/Forms.h"
#include "ui/MessageDialog.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"
#include "ui/Unit5.h"
#include "ui/support/CatalogueOutline.h"
#include "ui/support/UiTestEnvironment.h"
#include "ui/widgets/FlatLineEdit.h"
#include "ui/support/UiTestMain.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

using tavrolin::CatalogueNode;

namespace {

// One tab per level and CRLF after each line. The four nodes have the absolute indexes 0 to 3 in
// this order, and "Gruppe" and "Ende" are the top-level nodes 0 and 1.
const QByteArray SampleCatalogue = "Gruppe\r\n"
                                   "\tErste\r\n"
                                   "\tZweite\r\n"
                                   "Ende\r\n";

// The catalogue as the file would hold it, for comparing whole trees.
QStringList outline(const tavrolin::CatalogueTree& tree)
{
    QStringList lines;
    // Levels count from 0, so "Erste" below "Gruppe" becomes ">Erste". The lines follow tree
    // order, so a line's position in the list is also the absolute index of its node; the tests
    // rely on this to select nodes.
    tree.forEachInTreeOrder([&](CatalogueNode* node) {
        lines << QString(node->level(), QLatin1Char('>')) + QString::fromStdString(node->text());
        return true;
    });
    return lines;
}

} // namespace

class NewNodeDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dialogs_lookAsTheyShould();
    void newNode_goesToItsPlaceAndTheSelectionStays_data();
    void newNode_goesToItsPlaceAndTheSelectionStays();
    void name_isTrimmedAtBothEnds();
    void blanksOnly_areRefusedAndTheDialogStaysOpenEmptied();
    void escapeAndCloseBox_closeWithoutChangeAndEmptyTheField();
    void blankTypedFirst_disappearsAgain();
    void field_takesOnlyWhatANodeTextCanHold();
    void failedSave_addsNoNodeAndClosesTheDialog();
    void nameWhoseKeyAnotherNodeHas_isRefusedNamingThatNode_data();
    void nameWhoseKeyAnotherNodeHas_isRefusedNamingThatNode();

private:
    // Runs the command, which shows the dialog modally; while it is open, steps act on it. A
    // dialog that the steps leave open is closed again, and the test fails.
    void whileOpen(QAction* command, NewNodeDialog* dialog, const std::function<void()>& steps);

    // Created anew in init() and destroyed in cleanup(), so each test and each data row works on
    // its own files and forms. Form1, HauptItem and UnterItem are used only in between.
    std::unique_ptr<UiTestEnvironment> m_env;
};

void NewNodeDialogTest::init()
{
    m_env = std::make_unique<UiTestEnvironment>();
    // The file must exist before the application starts, as the start reads the catalogue from it.
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), SampleCatalogue);
    QVERIFY(m_env->startApplication());
    Form1->TreeView1->expandAll();
}

void NewNodeDialogTest::cleanup()
{
    // The world goes first, so that a failed check leaves nothing to the next test.
    const QStringList unanswered = m_env->unansweredDialogs();
    // Both values are read before the environment goes and compared only afterwards, since a
    // failing QCOMPARE returns at once and would skip the reset.
    const int pendingAnswers = MessageDialog::pendingAnswers();
    m_env.reset();
    QCOMPARE(unanswered, QStringList());
    // An answer still waiting means that a message the test had prepared for never appeared.
    QCOMPARE(pendingAnswers, 0);
}

void NewNodeDialogTest::whileOpen(QAction* command, NewNodeDialog* dialog,
                                  const std::function<void()>& steps)
{
    bool ran = false;
    bool leftOpen = false;
    // trigger() does not return until the modal dialog closes, so the steps have to run from a
    // timer that fires inside the dialog's own event loop.
    QTimer poll;
    connect(&poll, &QTimer::timeout, dialog, [&] {
        // The dialog is not up yet; the next tick, 10 ms later, looks again.
        if (!dialog->isVisible())
            return;
        if (!ran) {
            // Set before the steps run, so that they run at most once. A later tick can only close
            // the dialog.
            ran = true;
            steps();
            // A step that closes the dialog asynchronously gets a moment.
            QTest::qWait(50);
        }
        // A check that fails inside the steps leaves only their lambda, usually before the click
        // that would close the dialog. Closing it here lets trigger() return, so the failure is
        // reported instead of the test hanging.
        if (dialog->isVisible()) {
            leftOpen = true;
            dialog->ESCAPE->click();
        }
    });
    // Has to start before the command, which blocks.
    poll.start(10);
    command->trigger();
    poll.stop();
    // Fails if the command never showed the dialog. A failure here returns from whileOpen() only;
    // the calling test goes on with its next statement, though QTest has marked it as failed.
    QVERIFY(ran);
    QVERIFY2(!leftOpen, "the dialog stayed open");
}

void NewNodeDialogTest::dialogs_lookAsTheyShould()
{
    const struct {
        NewNodeDialog* dialog;
        QString caption;
        QSize size;
        bool labelLinked;
    } dialogs[] = {{HauptItem, QStringLiteral("Neuer Hauptknoten"), {290, 87}, false},
                   {UnterItem, QStringLiteral("Unterknoten einfügen"), {290, 88}, true}};
    for (const auto& row : dialogs) {
        NewNodeDialog* dialog = row.dialog;
        QCOMPARE(dialog->windowTitle(), row.caption);
        QCOMPARE(dialog->size(), row.size);
        // Equal minimum and maximum sizes: the dialog cannot be resized.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QCOMPARE(dialog->Label1->text(),
                 QStringLiteral(
                     "gewünschter &Text (Erstes Zeichen muß ein Buchstabe oder eine Zahl sein!):"));
        QVERIFY(dialog->Label1->wordWrap());
        QCOMPARE(dialog->Txt->width(), 279);
        // Label, field and tool bar stand below each other without overlapping, and the bar lies
        // wholly inside the dialog.
        QVERIFY(dialog->Label1->geometry().bottom() < dialog->Txt->y());
        QVERIFY(dialog->Txt->geometry().bottom() < dialog->ToolBar1->y());
        QVERIFY(dialog->rect().contains(dialog->ToolBar1->geometry()));
        QCOMPARE(dialog->OK->text(), QStringLiteral("      OK      "));
        QCOMPARE(dialog->ESCAPE->text(), QStringLiteral("  Abbruch  "));
        QCOMPARE(dialog->Timer1->interval(), 10);
        QVERIFY(dialog->Timer1->isSingleShot());
        QVERIFY(!dialog->Timer1->isActive());
        // The label's text fits into its two lines.
        const QRect needed = dialog->Label1->fontMetrics().boundingRect(
            QRect(0, 0, dialog->Label1->width(), 1000), Qt::TextWordWrap,
            dialog->Label1->text().remove(QLatin1Char('&')));
        // The text was laid out in the label's own font and width with 1000 pixels of height to
        // spare, so the height needed depends on the wrapping alone.
        QVERIFY(needed.height() <= dialog->Label1->height());

        // Alt+T moves the focus to Txt only in the dialog where the label is linked.
        whileOpen(
            dialog == HauptItem ? Form1->NeuerHauptknoten1 : Form1->NeuerUnterknoten1, dialog, [&] {
                // The focus arrives only once the window system has activated the dialog, so the
                // check waits for it.
                QTRY_VERIFY(dialog->Txt->hasFocus());
                const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
                QVERIFY((dialog->frameGeometry().center() - desktop.center()).manhattanLength() <=
                        4);
                QVERIFY(dialog->OK->x() < dialog->ESCAPE->x());
                QVERIFY(dialog->ToolBar1->rect().contains(dialog->ESCAPE->geometry()));
                // The focus has to leave Txt before Alt+T is sent. Otherwise Txt would still have
                // it in both dialogs and the key would prove nothing. OK is made focusable for
                // that purpose and set back to NoFocus afterwards.
                dialog->OK->setFocusPolicy(Qt::StrongFocus);
                dialog->OK->setFocus();
                QTest::keyClick(dialog, Qt::Key_T, Qt::AltModifier);
                // In HauptItem the focus stays on OK, in UnterItem the label's mnemonic moves it
                // to Txt.
                QCOMPARE(dialog->Txt->hasFocus(), row.labelLinked);
                dialog->OK->setFocusPolicy(Qt::NoFocus);
                dialog->ESCAPE->click();
            });
    }
}

void NewNodeDialogTest::newNode_goesToItsPlaceAndTheSelectionStays_data()
{
    QTest::addColumn<bool>("childDialog");
    QTest::addColumn<QString>("selected"); // outline line of the selected node, empty for none
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");

    // The outline of SampleCatalogue. Rows whose node lands at the end of the top level just
    // append to it.
    const QStringList before{"Gruppe", ">Erste", ">Zweite", "Ende"};
    // The new node does not go directly behind the selected one: with "Erste" selected it comes
    // after "Zweite", at the end of the same parent.
    QTest::newRow("beside a node of level 1: last child of its parent")
        << false << ">Erste"
        << "Neu" << QStringList{"Gruppe", ">Erste", ">Zweite", ">Neu", "Ende"};
    QTest::newRow("beside a top-level node") << false << "Gruppe"
                                             << "Neu" << before + QStringList{"Neu"};
    QTest::newRow("beside nothing: last top-level node") << false << ""
                                                         << "Neu" << before + QStringList{"Neu"};
    QTest::newRow("below a leaf") << true << ">Zweite"
                                  << "Neu"
                                  << QStringList{"Gruppe", ">Erste", ">Zweite", ">>Neu", "Ende"};
    QTest::newRow("below a group: its last child")
        << true << "Gruppe"
        << "Neu" << QStringList{"Gruppe", ">Erste", ">Zweite", ">Neu", "Ende"};
    // Without a selection both dialogs do the same and append a top-level node.
    QTest::newRow("below nothing: last top-level node") << true << ""
                                                        << "Neu" << before + QStringList{"Neu"};
    // Equal texts under one parent are allowed because the key of a node is its text, level and
    // index run together: the old "Zweite" has "Zweite11", the new one at index 2 has "Zweite12".
    QTest::newRow("a text that a sibling bears already")
        << false << ">Erste"
        << "Zweite" << QStringList{"Gruppe", ">Erste", ">Zweite", ">Zweite", "Ende"};
}

void NewNodeDialogTest::newNode_goesToItsPlaceAndTheSelectionStays()
{
    QFETCH(bool, childDialog);
    QFETCH(QString, selected);
    QFETCH(QString, name);
    QFETCH(QStringList, expected);

    CatalogueNode* selection = nullptr;
    const QStringList before = outline(Form1->catalogue());
    // The position in the outline serves as absolute index, so ">Zweite" gives 2. An empty name
    // leaves the selection null, which stands for no selected node.
    if (!selected.isEmpty())
        selection = Form1->catalogue().nodeByAbsoluteIndex(int(before.indexOf(selected)));
    Form1->setSelectedNode(selection);
    // The two forms have different types, so one of them is cast to the common base to give the
    // conditional expression a type.
    NewNodeDialog* dialog = childDialog ? static_cast<NewNodeDialog*>(UnterItem) : HauptItem;
    QAction* command = childDialog ? Form1->NeuerUnterknoten1 : Form1->NeuerHauptknoten1;

    whileOpen(command, dialog, [&] {
        QTRY_VERIFY(dialog->Txt->hasFocus());
        QTest::keyClicks(dialog->Txt, name);
        QTest::keyClick(dialog->Txt, Qt::Key_Return);
    });

    QCOMPARE(outline(Form1->catalogue()), expected);
    // Compares the pointers: the very same node must still be selected, or none if none was.
    QCOMPARE(Form1->selectedNode(), selection);
    QCOMPARE(dialog->Txt->text(), QString());
    // Saved at once.
    QByteArray file;
    // Turns the expected outline back into file form: ">>Neu" becomes two tabs, "Neu" and CRLF.
    // Latin-1 suffices for the plain ASCII names of these rows.
    for (const QString& line : expected)
        file += QString(line).replace(QLatin1Char('>'), QLatin1Char('\t')).toLatin1() + "\r\n";
    QCOMPARE(m_env->readFile(QStringLiteral("start/Campaigns.itm")), file);
    // None of the rows may bring up a message, not even the one with the repeated text.
    QVERIFY(MessageDialog::history().isEmpty());
}

void NewNodeDialogTest::name_isTrimmedAtBothEnds()
{
    whileOpen(Form1->NeuerHauptknoten1, HauptItem, [] {
        // setText() puts the blanks in all at once, including a tab, so that it is OK that has to
        // trim them.
        HauptItem->Txt->setText(QStringLiteral("  Alpha \t "));
        HauptItem->OK->click();
    });
    // Index 2 is the new node, behind "Gruppe" and "Ende".
    QCOMPARE(Form1->catalogue().topLevelNode(2)->text(), std::string("Alpha"));
    QVERIFY(m_env->readFile(QStringLiteral("start/Campaigns.itm")).endsWith("\r\nAlpha\r\n"));
}

void NewNodeDialogTest::blanksOnly_areRefusedAndTheDialogStaysOpenEmptied()
{
    const QByteArray fileBefore = m_env->readFile(QStringLiteral("start/Campaigns.itm"));
    whileOpen(Form1->NeuerUnterknoten1, UnterItem, [] {
        UnterItem->Txt->setText(QStringLiteral("   \t  "));
        // Queued before the click, because the refusal is shown during click() and would otherwise
        // wait for a user.
        MessageDialog::setNextAnswer(MessageDialog::ResultOk);
        UnterItem->OK->click();
        QVERIFY(UnterItem->isVisible());
        // The refused blanks are gone, but the dialog is still open, so the steps have to close it
        // themselves.
        QCOMPARE(UnterItem->Txt->text(), QString());
        UnterItem->ESCAPE->click();
    });
    QCOMPARE(MessageDialog::history().size(), 1);
    QCOMPARE(MessageDialog::history().first().text, QStringLiteral("Keine Bezeichnung angegeben!"));
    QCOMPARE(MessageDialog::history().first().kind, MessageDialog::Kind::Error);
    QCOMPARE(MessageDialog::history().first().buttons, MessageDialog::Buttons(MessageDialog::Ok));
    QCOMPARE(Form1->catalogue().nodeCount(), 4);
    // A refusal must not write the file either, so its bytes are compared as well as the number of
    // nodes.
    QCOMPARE(m_env->readFile(QStringLiteral("start/Campaigns.itm")), fileBefore);
}

void NewNodeDialogTest::escapeAndCloseBox_closeWithoutChangeAndEmptyTheField()
{
    // Three ways out without a new node: the Esc key in the field, the cancel button, and closing
    // the window.
    const std::function<void()> ways[] = {
        [] { QTest::keyClick(HauptItem->Txt, Qt::Key_Escape); }, [] { HauptItem->ESCAPE->click(); },
        [] { HauptItem->close(); }, // the close box
    };
    for (const auto& close : ways) {
        whileOpen(Form1->NeuerHauptknoten1, HauptItem, [&] {
            QTest::keyClicks(HauptItem->Txt, QStringLiteral("Verworfen"));
            close();
        });
        // The form is kept and shown again, so text left in the field would turn up at the next
        // showing.
        QCOMPARE(HauptItem->Txt->text(), QString());
    }
    QCOMPARE(Form1->catalogue().nodeCount(), 4);
    QCOMPARE(m_env->readFile(QStringLiteral("start/Campaigns.itm")), SampleCatalogue);
    // The next showing opens empty as well.
    whileOpen(Form1->NeuerHauptknoten1, HauptItem, [] {
        QCOMPARE(HauptItem->Txt->text(), QString());
        HauptItem->ESCAPE->click();
    });
}

void NewNodeDialogTest::blankTypedFirst_disappearsAgain()
{
    whileOpen(Form1->NeuerUnterknoten1, UnterItem, [] {
        QTest::keyClick(UnterItem->Txt, Qt::Key_Space);
        // The blank is not rejected on input: it is in the field right after the key and goes only
        // once events are processed, which the next check waits for.
        QCOMPARE(UnterItem->Txt->text(), QStringLiteral(" "));
        QTRY_COMPARE(UnterItem->Txt->text(), QString());
        // Blanks after the first character stay.
        QTest::keyClicks(UnterItem->Txt, QStringLiteral("A B"));
        QTest::keyClick(UnterItem->Txt, Qt::Key_Space);
        // Gives a delayed removal time to strike. Without the wait the check would pass even if
        // the trailing blank vanished a moment later.
        QTest::qWait(50);
        QCOMPARE(UnterItem->Txt->text(), QStringLiteral("A B "));
        UnterItem->ESCAPE->click();
    });
}

void NewNodeDialogTest::field_takesOnlyWhatANodeTextCanHold()
{
    whileOpen(Form1->NeuerHauptknoten1, HauptItem, [] {
        FlatLineEdit* field = HauptItem->Txt;
        // Windows-1252 has the euro sign and the umlauts, not the Greek letter or the emoji.
        for (const QChar character : QStringLiteral("Ä€Ω"))
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
        // insert() brings in what can hardly be typed: CR, LF, a null character and an emoji,
        // which is two UTF-16 units. All of it is dropped and "xyz" remains, while the omega was
        // already refused as a key.
        field->insert(QStringLiteral("x\r\ny\u0000z") + QString::fromUtf8("\xF0\x9F\x98\x80"));
        QCOMPARE(field->text(), QStringLiteral("Ä€xyz"));
        QTest::keyClick(field, Qt::Key_Return);
    });
    QCOMPARE(Form1->catalogue().topLevelNode(2)->text(), std::string("Ä€xyz"));
    // In Windows-1252 "Ä" is the byte C4 and the euro sign 80. The node itself holds the text as
    // UTF-8, so the conversion happens on saving.
    QVERIFY(m_env->readFile(QStringLiteral("start/Campaigns.itm")).endsWith("\r\n\xC4\x80xyz\r\n"));
}

// A new entry is all or nothing: where the file cannot be saved, the entry goes again, and the
// error says why; the dialog is closed all the same.
void NewNodeDialogTest::failedSave_addsNoNodeAndClosesTheDialog()
{
    // A folder where the file should be: it cannot be created.
    const QString file = m_env->path(QStringLiteral("start/Campaigns.itm"));
    // The file must go first, since a folder cannot take its name while it exists. Writing
    // "blocker" below that path then creates the folder, and its content keeps it from being
    // empty.
    QVERIFY(QFile::remove(file));
    m_env->writeFile(QStringLiteral("start/Campaigns.itm/blocker"), "x");

    whileOpen(Form1->NeuerHauptknoten1, HauptItem, [] {
        QTest::keyClicks(HauptItem->Txt, QStringLiteral("Neu"));
        QTest::keyClick(HauptItem->Txt, Qt::Key_Return);
    });
    // Still only "Gruppe" and "Ende": the entry was taken out of the tree again.
    QCOMPARE(Form1->catalogue().topLevelCount(), 2);
    QVERIFY(!HauptItem->isVisible());
    // This failure is reported through ErrorBox, not MessageDialog, so it appears in that history.
    // Just the beginning and the reason are compared, as the rest depends on the test's folder.
    QCOMPARE(ErrorBox::history().size(), 1);
    QVERIFY(ErrorBox::history().first().startsWith(QStringLiteral("Datei ")));
    QVERIFY(ErrorBox::history().first().contains(QStringLiteral("kann nicht erstellt werden")));
}

void NewNodeDialogTest::nameWhoseKeyAnotherNodeHas_isRefusedNamingThatNode_data()
{
    QTest::addColumn<bool>("childDialog");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("name");
    // The node already bearing the key, written as its parent and its own text, as the message has
    // to name it.
    QTest::addColumn<QString>("other");

    // "erste" as the first child of "Ende" is "erste10", the key of "Erste" in letter case aside.
    QTest::newRow("same name and place under another parent") << true << "Ende"
                                                              << "erste"
                                                              << "Gruppe > Erste";
    // "Teil 11" as the third child of "Gruppe" is "Teil 1112", as "Teil 1" at index 12 is.
    QTest::newRow("digits of name and index running together") << false << ">Zweite"
                                                               << "Teil 11"
                                                               << "Teile > Teil 1";
}

void NewNodeDialogTest::nameWhoseKeyAnotherNodeHas_isRefusedNamingThatNode()
{
    QFETCH(bool, childDialog);
    QFETCH(QString, selected);
    QFETCH(QString, name);
    QFETCH(QString, other);

    tavrolin::CatalogueTree& tree = Form1->catalogue();
    QStringList lines = outline(tree);
    // Builds the second case: "Teile" gets the children "Teil 20" to "Teil 31" at the indexes 0 to
    // 11, which puts "Teil 1" at index 12. Its key is then "Teil 1", level 1 and index 12, that is
    // "Teil 1112".
    lines << QStringLiteral("Teile");
    for (int index = 0; index < 12; ++index)
        lines << QStringLiteral(">Teil %1").arg(index + 20);
    lines << QStringLiteral(">Teil 1");
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), CatalogueOutline::fileOf(lines));
    // The application already runs with the sample, so the longer file has to be loaded
    // explicitly.
    Form1->session().load();
    // Taken after loading, so that it contains "Teile" and its positions match the absolute
    // indexes of the loaded tree.
    const QStringList before = outline(tree);
    const QByteArray fileBefore = m_env->readFile(QStringLiteral("start/Campaigns.itm"));
    Form1->setSelectedNode(tree.nodeByAbsoluteIndex(int(before.indexOf(selected))));
    NewNodeDialog* dialog = childDialog ? static_cast<NewNodeDialog*>(UnterItem) : HauptItem;
    QAction* command = childDialog ? Form1->NeuerUnterknoten1 : Form1->NeuerHauptknoten1;

    whileOpen(command, dialog, [&] {
        QTest::keyClicks(dialog->Txt, name);
        // The answer must be waiting before Return is pressed, as the refusal is shown while the
        // key is handled.
        MessageDialog::setNextAnswer(MessageDialog::ResultOk);
        QTest::keyClick(dialog->Txt, Qt::Key_Return);
        // The dialog stays open with the name, for the user to change it.
        QVERIFY(dialog->isVisible());
        // Unlike a name of blanks, which is cleared, a refused name is kept.
        QCOMPARE(dialog->Txt->text(), name);
        dialog->ESCAPE->click();
    });

    QCOMPARE(MessageDialog::history().size(), 1);
    const MessageDialog::Record& refusal = MessageDialog::history().first();
    // The quotation marks are part of the comparison, so the message must name exactly this node
    // and not merely contain its text.
    QVERIFY2(refusal.text.contains(QLatin1Char('"') + other + QLatin1Char('"')),
             qPrintable(refusal.text));
    QCOMPARE(refusal.kind, MessageDialog::Kind::Error);
    QCOMPARE(outline(tree), before);
    QCOMPARE(m_env->readFile(QStringLiteral("start/Campaigns.itm")), fileBefore);
}

TAVROLIN_UI_TEST_MAIN(NewNodeDialogTest)
#include "NewNodeDialogTest.moc"
