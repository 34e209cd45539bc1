// The main window's layout, start states, menus, tool bars and shortcuts.
#include "catalogue/CatalogueTree.h"
#include "ui/AboutBox.h"
#include "ui/Forms.h"
#include "ui/GameFolderStatusLine.h"
#include "ui/MessageDialog.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit5.h"
#include "ui/Unit6.h"
#include "ui/support/DetailsPanelControls.h"
#include "ui/support/UiTestEnvironment.h"
#include "ui/support/UiTestMain.h"

#include <QApplication>
#include <QScreen>
#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

// Each leading tab is one level deeper. This gives six nodes in two groups:
// topLevelNode(1)->child(1) is "Selwaric", and its child(0) is "Teil 1". Tests rely on these
// positions and on the count.
const QByteArray SampleCatalogue = "Originalkampagne\r\n"
                                   "\tDie Siedler II\r\n"
                                   "Alternative Kampagnen\r\n"
                                   "\tMorvanta\r\n"
                                   "\tSelwaric\r\n"
                                   "\t\tTeil 1\r\n";

// Takes out every '&', so "&Datei" becomes "Datei". A doubled "&&", which Qt shows as one '&',
// would disappear as well.
QString withoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Captions of a menu's entries in order; separators as "-", submenus followed by their entries
// indented with ">".
QStringList menuOutline(const QMenu* menu, const QString& indent = {})
{
    // A submenu's caption comes first and its entries follow with one more ">". "&eMail" is
    // followed by ">&Programmautor" and ">-", and a submenu inside it gives ">>&Kampagnenautor 1".
    QStringList lines;
    for (const QAction* action : menu->actions()) {
        // The text is taken as it stands, with its '&' and with the key name after a tab, so the
        // expected lists check those too.
        lines << indent + (action->isSeparator() ? QStringLiteral("-") : action->text());
        if (action->menu())
            lines << menuOutline(action->menu(), indent + QLatin1Char('>'));
    }
    return lines;
}

} // namespace

// Each test runs against a freshly started application with the sample catalogue. The tests reach
// the windows through the global forms and the details panel through the panel functions, and they
// lay down the answer to a question before the step that asks it.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windows_areCreatedInOrderWithTheirCaptions();
    void controls_standAtTheirPlaces();
    void layout_givesTheTreeAndTheMissionListTheSpace_data();
    void layout_givesTheTreeAndTheMissionListTheSpace();
    void windowGeometry_isRememberedAcrossStarts();
    void defaultSize_looksTheSameAfterAResize();
    void detailsPanel_startState();
    void captions_areNotClipped();
    void fileMenu_entries();
    void helpAndInternetMenus_entries();
    void contextMenu_entriesAndGermanShortcutNames();
    void lowerToolBar_followsTheFileMenu();
    void topBar_altLetterDropsMenuDownAndArrowsMoveOn();
    void topBar_movingTheMouseOnOpensTheNeighboursMenu();
    void treeShortcuts_actOnlyWhileTheTreeHasTheFocus();
    void f1_opensTheReadmeFromAnywhere();
    void aboutBox_changesNothing();
    void tree_primaryClickRaisesClickButKeysAndRightButtonDoNot();
    void tree_selectionCanBeSetAndCleared();

private:
    // Made anew by init() and released by cleanup(), so settings and files of one test do not
    // reach the next.
    std::unique_ptr<UiTestEnvironment> m_env;
};

void MainWindowTest::init()
{
    m_env = std::make_unique<UiTestEnvironment>();
    // The catalogue has to be in place before the start, because the application reads it then.
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), SampleCatalogue);
    QVERIFY(m_env->startApplication());
}

void MainWindowTest::cleanup()
{
    // A message that came up without an answer laid down for it fails the test here, even if all
    // its own checks passed.
    QVERIFY(m_env->unansweredDialogs().isEmpty());
    m_env.reset();
}

void MainWindowTest::windows_areCreatedInOrderWithTheirCaptions()
{
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Tavrolin 1.02"));
    QCOMPARE(Form2->windowTitle(), QStringLiteral("Verzeichnis wählen"));
    QCOMPARE(HauptItem->windowTitle(), QStringLiteral("Neuer Hauptknoten"));
    QCOMPARE(UnterItem->windowTitle(), QStringLiteral("Unterknoten einfügen"));
    QCOMPARE(Form6->windowTitle(), QStringLiteral("Gewählte Kampagne installieren"));
    // The casts give the list one common element type; the forms are of different classes, so it
    // could not be deduced otherwise.
    for (QWidget* dialog : {static_cast<QWidget*>(Form2), static_cast<QWidget*>(HauptItem),
                            static_cast<QWidget*>(UnterItem), static_cast<QWidget*>(Form6)})
        QVERIFY(!dialog->isVisible());
    QVERIFY(Form1->isVisible());
    // Opens at its old size with the status line below, which is also its smallest, and may grow
    // and be maximised.
    QCOMPARE(Form1->size(), QSize(600, 409 + 20));
    QCOMPARE(Form1->minimumSize(), QSize(600, 429));
    QVERIFY(Form1->maximumSize().width() > 600 && Form1->maximumSize().height() > 429);
    QVERIFY(Form1->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(Form1->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!Form1->windowIcon().isNull());
}

void MainWindowTest::controls_standAtTheirPlaces()
{
    // geometry() is relative to the control's parent, so only siblings can be added up: ToolBar2
    // ends at 22, where Panel1 begins, and 22 + 387 = 409 is where StatusBar1 begins.
    const struct {
        QWidget* control;
        QRect place;
    } places[] = {
        {Form1->ToolBar2, {0, 0, 600, 22}},     {Form1->Panel1, {0, 22, 600, 387}},
        {Form1->SpeedButton1, {2, 3, 281, 22}}, {Form1->TreeView1, {2, 26, 281, 320}},
        {Form1->ToolBar1, {2, 347, 596, 38}},   {panel::GroupBox1(), {287, 4, 310, 343}},
        {panel::GroupBox2(), {6, 14, 298, 106}},  {panel::Kam_Verz(), {3, 28, 291, 21}},
        {panel::ToolBar3(), {39, 54, 226, 40}},   {panel::GroupBox3(), {6, 120, 298, 215}},
        {panel::GroupBox4(), {59, 30, 185, 130}}, {panel::CheckListBox1(), {84, 45, 136, 112}},
        {panel::Edit2(), {3, 190, 291, 21}},      {Form1->StatusBar1, {0, 409, 600, 20}},
    };
    for (const auto& row : places) {
        // Carries the object name, since the line number is the same for every row of the table.
        QVERIFY2(row.control->geometry() == row.place, qPrintable(row.control->objectName()));
    }
    // Only the position of these three is laid down here, not their size.
    QCOMPARE(panel::CheckBox2()->pos(), QPoint(3, 15));
    QCOMPARE(panel::CheckBox1()->pos(), QPoint(3, 160));
    QCOMPARE(panel::Label1()->pos(), QPoint(3, 176));
    for (QToolButton* button : {panel::ToolButton9(), panel::ToolButton8()})
        QCOMPARE(button->size(), QSize(113, 36));
    for (QToolButton* button : {Form1->ToolButton1, Form1->ToolButton2, Form1->ToolButton5,
                                Form1->ToolButton6, Form1->ToolButton7})
        QCOMPARE(button->height(), 36);
}

// Qt Test runs init() and cleanup() around each row, so every size is applied to a newly started
// window.
void MainWindowTest::layout_givesTheTreeAndTheMissionListTheSpace_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("default") << QSize(600, 429);
    QTest::newRow("wider") << QSize(780, 429);
    QTest::newRow("taller") << QSize(600, 560);
    QTest::newRow("both") << QSize(790, 590);
    QTest::newRow("back to default") << QSize(600, 429);
    QTest::newRow("smaller than the default") << QSize(500, 300);
}

// A larger window gives its extra width to the tree and its extra height to the tree and the
// mission list; the details panel keeps its width at the right edge, and the lower tool bar
// stays at the bottom. The window never gets smaller than the default size.
void MainWindowTest::layout_givesTheTreeAndTheMissionListTheSpace()
{
    QFETCH(QSize, size);
    Form1->resize(size);
    // expandedTo() takes the larger value in each direction, so 500 x 300 is expected to end as
    // 600 x 429. The wait is there because a window may get its new size only after resize() has
    // returned.
    QTRY_COMPARE(Form1->size(), size.expandedTo(QSize(600, 429)));
    // What the window has beyond its default size. For 790 x 590 that is dx = 190 and dy = 161, so
    // the tree has to measure 471 x 481 and the mission list has to be 273 high.
    const int dx = Form1->width() - 600;
    const int dy = Form1->height() - 429;
    // An offset in the width or height means that the control grows; in x or y it means that the
    // control moves along with the right or bottom edge. Rows without an offset stay as they are.
    const struct {
        QWidget* control;
        QRect place;
    } places[] = {
        {Form1->ToolBar2, {0, 0, 600 + dx, 22}},
        {Form1->Panel1, {0, 22, 600 + dx, 387 + dy}},
        {Form1->SpeedButton1, {2, 3, 281, 22}},
        {Form1->TreeView1, {2, 26, 281 + dx, 320 + dy}},
        {Form1->ToolBar1, {2, 347 + dy, 596 + dx, 38}},
        {panel::GroupBox1(), {287 + dx, 4, 310, 343 + dy}},
        {panel::GroupBox2(), {6, 14, 298, 106}},
        {panel::GroupBox3(), {6, 120, 298, 215 + dy}},
        {panel::GroupBox4(), {59, 30, 185, 130 + dy}},
        {panel::CheckListBox1(), {84, 45, 136, 112 + dy}},
        {panel::Edit2(), {3, 190 + dy, 291, 21}},
        {Form1->StatusBar1, {0, 409 + dy, 600 + dx, 20}},
    };
    for (const auto& row : places)
        QVERIFY2(row.control->geometry() == row.place, qPrintable(row.control->objectName()));
    QCOMPARE(panel::CheckBox1()->pos(), QPoint(3, 160 + dy));
    QCOMPARE(panel::Label1()->pos(), QPoint(3, 176 + dy));
    // The list shows more missions the taller it is.
    const int rowsShown = panel::CheckListBox1()->viewport()->height() / 13;
    // A row is 13 pixels high. The default height of 112 shows 8 whole rows; with dy = 131 ten
    // more would fit, but min() stops at 10 because the list has no more missions.
    QVERIFY(rowsShown >= std::min(10, 8 + dy / 13));
}

// Size and place of the window come back at the next start; so does a maximised window.
void MainWindowTest::windowGeometry_isRememberedAcrossStarts()
{
    const QRect screen = Form1->screen()->availableGeometry();
    // Stays 40 pixels below the free screen area, so that the window fits on a small screen too.
    // Where there is room it is 700 x 480, which differs from the default in both directions.
    const QSize size(std::min(700, screen.width() - 40), std::min(480, screen.height() - 40));
    // Counted from the free area's corner, which need not be 0, 0 when a task bar or a second
    // screen is there.
    const QPoint place = screen.topLeft() + QPoint(17, 23);
    Form1->resize(size);
    Form1->move(place);
    QTRY_COMPARE(Form1->pos(), place);
    // Closing asks for confirmation, and the answer must be ready before close() is called.
    MessageDialog::setNextAnswer(MessageDialog::ResultYes);
    QVERIFY(Form1->close());

    // Stopped and started within the same environment, so that only what the application has
    // stored can bring the size and place back.
    m_env->stopApplication();
    QVERIFY(m_env->startApplication());
    QCOMPARE(Form1->size(), size);
    QCOMPARE(Form1->pos(), place);
    QVERIFY(!Form1->isMaximized());
    // The inner layout has to follow the restored size as well: at a width of 700 the tree is 281
    // + 100 = 381 wide.
    QCOMPARE(Form1->TreeView1->width(), 281 + size.width() - 600);

    // The second round starts from the restored normal window, so the maximised state has to be
    // stored anew.
    Form1->showMaximized();
    QTRY_VERIFY(Form1->isMaximized());
    MessageDialog::setNextAnswer(MessageDialog::ResultYes);
    QVERIFY(Form1->close());
    m_env->stopApplication();
    QVERIFY(m_env->startApplication());
    QTRY_VERIFY(Form1->isMaximized());
}

// Grown and back at the default size, the window shows the very pixels it showed before.
void MainWindowTest::defaultSize_looksTheSameAfterAResize()
{
    Form1->TreeView1->expandAll();
    // An open tree with a selected row gives the comparison more to catch than a closed one.
    Form1->setSelectedNode(Form1->catalogue().topLevelNode(1)->child(1));
    // The status line must have its final text first; if it changed between the two pictures, they
    // would differ for a reason other than the resize.
    QTRY_VERIFY(Form1->StatusBar1->isSettled());
    const QImage before = Form1->grab().toImage();
    // grab() delivers device pixels, so on a screen with a ratio of 2 the picture is 1200 x 858.
    QCOMPARE(before.size(), QSize(600, 429) * Form1->devicePixelRatio());
    Form1->resize(790, 590);
    QTRY_COMPARE(Form1->size(), QSize(790, 590));
    // Shows that the window really was drawn differently in between, so that the equality below
    // means something.
    QVERIFY(Form1->grab().toImage() != before);
    Form1->resize(600, 429);
    QTRY_COMPARE(Form1->size(), QSize(600, 429));
    QCOMPARE(Form1->grab().toImage(), before);
}

// No node is selected yet, so the panel offers nothing to edit, and installing and choosing the
// folder are off both in the menu and on the tool bar.
void MainWindowTest::detailsPanel_startState()
{
    QVERIFY(!panel::Kam_Verz()->isEnabled());
    QCOMPARE(panel::Kam_Verz()->text(), QString());
    QVERIFY(!panel::ToolButton9()->isEnabled());
    QVERIFY(!panel::ToolButton8()->isEnabled());
    QVERIFY(panel::CheckBox2()->isChecked());
    QVERIFY(!panel::CheckBox2()->isEnabled());
    QVERIFY(panel::CheckBox1()->isChecked());
    QVERIFY(!panel::CheckBox1()->isEnabled());
    QVERIFY(!panel::CheckListBox1()->isEnabled());
    for (int row = 0; row < 10; ++row)
        QCOMPARE(panel::CheckListBox1()->item(row)->checkState(), Qt::Checked);
    // The layout test divides by this row height to work out how many missions are visible.
    QCOMPARE(panel::CheckListBox1()->visualItemRect(panel::CheckListBox1()->item(0)).height(), 13);
    QVERIFY(!panel::Label1()->isEnabled());
    // As the label's buddy, Edit2 gets the focus through the label's underlined letter. The cast
    // gives QCOMPARE two operands of one type.
    QCOMPARE(panel::Label1()->buddy(), static_cast<QWidget*>(panel::Edit2()));
    QVERIFY(!panel::Edit2()->isEnabled());
    QVERIFY(panel::Edit2()->isReadOnly());
    QVERIFY(!Form1->Installieren1->isEnabled());
    QVERIFY(!Form1->ToolButton5->isEnabled());
    QVERIFY(!Form1->S2Verzeichnisfestlegen1->isEnabled());
    QVERIFY(!Form1->ToolButton6->isEnabled());
    // The timer is set up but does not run at the start; once started it fires a single time,
    // after 2.5 seconds.
    QVERIFY(!Form1->Timer1->isActive());
    QCOMPARE(Form1->Timer1->interval(), 2500);
    QVERIFY(Form1->Timer1->isSingleShot());
    QCOMPARE(Form1->TreeView1->indentation(), 19);
    QVERIFY(Form1->TreeView1->rootIsDecorated());
    // With this policy Qt only sends a signal on a right click, and the window shows its own menu
    // in response.
    QCOMPARE(Form1->TreeView1->contextMenuPolicy(), Qt::CustomContextMenu);
    // A click on this button must not take the focus away, because the tree's shortcuts depend on
    // it.
    QCOMPARE(Form1->SpeedButton1->focusPolicy(), Qt::NoFocus);
    // Disabled fields take the colour of button faces.
    QCOMPARE(panel::Edit2()->palette().color(QPalette::Disabled, QPalette::Base),
             panel::Edit2()->palette().color(QPalette::Button));
}

void MainWindowTest::captions_areNotClipped()
{
    // Problems are collected and reported together at the end, so one run names every clipped
    // caption.
    QStringList clipped;
    // The main window's own controls; the dialogs are windows of their own.
    for (QAbstractButton* button : Form1->findChildren<QAbstractButton*>()) {
        const QString text = withoutMnemonic(button->text());
        // findChildren() also goes down into dialogs that belong to Form1; comparing window()
        // leaves their buttons out.
        if (text.isEmpty() || button->window() != Form1)
            continue;
        // A tool button's style measures the caption with its '&' before it shortens it.
        const int textWidth = button->fontMetrics().horizontalAdvance(
            qobject_cast<QToolButton*>(button) ? button->text() : text);
        int room = button->width() - 4; // the button's frame
        // A check box gives part of its width to the box itself, so the style is asked what
        // remains for the caption.
        if (qobject_cast<QCheckBox*>(button)) {
            QStyleOptionButton option;
            // Copies the button's rectangle, state and font data into the option; the style works
            // out the contents from these.
            option.initFrom(button);
            room = button->style()
                       ->subElementRect(QStyle::SE_CheckBoxContents, &option, button)
                       .width();
        }
        if (textWidth > room || button->fontMetrics().height() > button->height())
            clipped << QStringLiteral("%1 (%2 > %3)").arg(text).arg(textWidth).arg(room);
    }
    // Labels are measured against their full width, with no allowance for a frame.
    for (QLabel* label : Form1->findChildren<QLabel*>()) {
        const QString text = withoutMnemonic(label->text());
        if (label->window() == Form1 &&
            label->fontMetrics().horizontalAdvance(text) > label->width())
            clipped << text;
    }
    for (QGroupBox* box : Form1->findChildren<QGroupBox*>()) {
        // The caption sits in the frame line, a few pixels in from each side.
        if (box->window() == Form1 &&
            box->fontMetrics().horizontalAdvance(box->title()) + 16 > box->width())
            clipped << box->title();
    }
    // The top bar's buttons and the lower tool bar fit into their bars, side by side.
    for (FlatToolBar* bar : {Form1->ToolBar2, Form1->ToolBar1, panel::ToolBar3()}) {
        QList<QToolButton*> buttons = bar->findChildren<QToolButton*>();
        // findChildren() returns the buttons in the order of the object tree, not by place. Sorted
        // by x, each one can be compared with its left neighbour.
        std::sort(buttons.begin(), buttons.end(), [](const QToolButton* a, const QToolButton* b) {
            return a->x() < b->x();
        });
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            const QString text = withoutMnemonic(buttons[i]->text());
            if (!bar->rect().contains(buttons[i]->geometry()))
                clipped << text + QStringLiteral(" (outside its bar)");
            // right() is the last column that belongs to the button, not the one after it. A
            // button at 0 with a width of 113 ends at 112, so a neighbour at 113 touches it
            // without counting as an overlap.
            if (i > 0 && buttons[i - 1]->geometry().right() >= buttons[i]->x())
                clipped << text + QStringLiteral(" (over its neighbour)");
        }
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral(", "))));
}

void MainWindowTest::fileMenu_entries()
{
    QCOMPARE(Form1->Kampagne1->title(), QStringLiteral("&Datei"));
    // Checks captions, underlined letters, order and separators in one go. What follows "\t" is
    // the text in the menu's key column.
    QCOMPARE(menuOutline(Form1->Kampagne1),
             (QStringList{"Neuer Hau&ptknoten...", "Neuer &Unterknoten...",
                          "Gewählten Knoten &umbenennen...\tStrg+U",
                          "Gewählten Knoten &löschen...\tEntf",
                          "Kampagne aus &Archiv hinzufügen...", "Kampagnen&vorschau...",
                          "Ordner &öffnen", "Eintrag nach &oben verschieben",
                          "Eintrag nach unt&en verschieben", "-",
                          "Gewählte Kampagne i&nstallieren...", "&Original wiederherstellen", "-",
                          "&S2-Verzeichnis festlegen...", "Einstellungen...", "-", "&Beenden..."}));
    QCOMPARE(Form1->Kampagne1->defaultAction(), Form1->NeuerHauptknoten1);
    QVERIFY(Form1->NeuerHauptknoten1->font().bold());
    // The expected value says whether the entry has a picture at all, not which one.
    const struct {
        QAction* entry;
        bool picture;
    } pictures[] = {{Form1->NeuerHauptknoten1, true},
                    {Form1->NeuerUnterknoten1, true},
                    {Form1->GewhltenKnotenumbenennen1, false},
                    {Form1->GewhltenKnotenlschen2, false},
                    {Form1->KampagneausArchiv1, false},
                    {Form1->Kampagnenvorschau1, false},
                    {Form1->Installieren1, true},
                    {Form1->S2Verzeichnisfestlegen1, false},
                    {Form1->Beenden1, true}};
    for (const auto& row : pictures)
        QCOMPARE(!row.entry->icon().isNull(), row.picture);
    // The entries in this menu only show their keys.
    QVERIFY(Form1->GewhltenKnotenumbenennen1->shortcut().isEmpty());
    // The working keys are on the entries of PopupMenu1. In Qt the same key on two active actions
    // is ambiguous and triggers neither, so these entries carry it as text only.
    QVERIFY(Form1->GewhltenKnotenlschen2->shortcut().isEmpty());
}

void MainWindowTest::helpAndInternetMenus_entries()
{
    QCOMPARE(Form1->Hilfe1->title(), QStringLiteral("&Hilfe"));
    QCOMPARE(menuOutline(Form1->Hilfe1), (QStringList{"&Readme lesen...", "-", "&Info..."}));
    // The default entry is the one shown in bold; both are checked, since the test wants the font
    // set on the action too.
    QCOMPARE(Form1->Hilfe1->defaultAction(), Form1->Readmelesen1);
    QVERIFY(Form1->Readmelesen1->font().bold());
    QVERIFY(!Form1->Readmelesen1->icon().isNull());
    QCOMPARE(Form1->Readmelesen1->shortcut().toString(QKeySequence::NativeText),
             QStringLiteral("F1"));

    QCOMPARE(Form1->Internet1->title(), QStringLiteral("&Internet"));
    QCOMPARE(menuOutline(Form1->Internet1),
             (QStringList{"&Morvanta-Download", ">&S2-Page (mit Zubehör)",
                          ">S2-Page (&ohne Zubehör)", ">&Tessik-Software", "&Selwaric-Download",
                          ">&Tessik-Software", "-", "&S2-Page", "&Tessik-Software", "S2-Foru&m",
                          "-", "&eMail", ">&Programmautor", ">-", ">&Autoren von Selwaric",
                          ">>&Kampagnenautor 1", ">>&Kampagnenautor 2", ">>&Kampagnenautor 3"}));
    QCOMPARE(Form1->Internet1->defaultAction(), Form1->eMail1);
    QVERIFY(Form1->eMail1->font().bold());
    QVERIFY(!Form1->eMail1->icon().isNull());
    // The entries are the ones named.
    QCOMPARE(Form1->MorvantaDownload1->menu()->actions().value(2), Form1->TessikSoftware2);
    // "&Tessik-Software" occurs three times in the outline, so the captions alone cannot tell
    // which action is where. value() gives a null pointer for a missing position, and the
    // comparison then fails without a crash.
    QCOMPARE(Form1->NSelwaricDownload1->menu()->actions().value(0), Form1->TessikSoftware3);
    QCOMPARE(Form1->AutorenvonSelwaric1->menu()->actions().value(2), Form1->Kampagnenautor3);
}

void MainWindowTest::contextMenu_entriesAndGermanShortcutNames()
{
    QCOMPARE(menuOutline(Form1->PopupMenu1),
             (QStringList{"Gewählten Knoten &umbenennen...", "Gewählten Knoten &löschen...",
                          "Eintrag nach &oben verschieben", "Eintrag nach unt&en verschieben", "-",
                          "Kampagnen&vorschau...", "Ordner &öffnen"}));
    // NativeText gives the key names in the language of the interface, where PortableText would
    // give "Ctrl+U". The German names therefore also show that Qt's own texts are translated.
    QCOMPARE(Form1->GewhltenKnotenbearbeiten1->shortcut().toString(QKeySequence::NativeText),
             QStringLiteral("Strg+U"));
    QCOMPARE(Form1->GewhltenKnotenlschen1->shortcut().toString(QKeySequence::NativeText),
             QStringLiteral("Entf"));
    for (const QAction* entry : Form1->PopupMenu1->actions())
        QVERIFY(entry->icon().isNull());
}

void MainWindowTest::lowerToolBar_followsTheFileMenu()
{
    const struct {
        ToolBarButton* button;
        QAction* entry;
    } bound[] = {{Form1->ToolButton1, Form1->NeuerHauptknoten1},
                 {Form1->ToolButton2, Form1->NeuerUnterknoten1},
                 {Form1->ToolButton5, Form1->Installieren1},
                 {Form1->ToolButton6, Form1->S2Verzeichnisfestlegen1},
                 {Form1->ToolButton7, Form1->Beenden1}};
    // Starts below 0 so that a first button at x = 0 passes; from then on each button must stand
    // further right than the one before.
    int left = -1;
    for (const auto& row : bound) {
        QCOMPARE(row.button->defaultAction(), row.entry);
        QCOMPARE(row.button->text(), row.entry->text());
        QCOMPARE(row.button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        // The entry "Neuer Hauptknoten" is bold as its menu's default, and a tool button can take
        // over its action's font. The tool bar must not show that.
        QVERIFY(!row.button->font().bold());
        QVERIFY(row.button->x() > left);
        left = row.button->x();
    }
    // The bound button follows its entry at once.
    Form1->Installieren1->setEnabled(true);
    QVERIFY(Form1->ToolButton5->isEnabled());
    // Also puts back the disabled state that the Alt+N check further down needs.
    Form1->Installieren1->setEnabled(false);
    QVERIFY(!Form1->ToolButton5->isEnabled());

    // Alt with the underlined letter clicks the button.
    // (The click comes 100 ms after the key, as a button animates it; "&Beenden..." asks its
    // question through the answer hook, so nothing modal waits for the test.)
    QSignalSpy exit(Form1->Beenden1, &QAction::triggered);
    // With "No" the command is triggered but the window stays open, so the test can go on with it.
    MessageDialog::setNextAnswer(MessageDialog::ResultNo);
    QTest::keyClick(Form1, Qt::Key_B, Qt::AltModifier);
    QTRY_COMPARE(exit.size(), 1);
    QVERIFY(Form1->isVisible());
    QSignalSpy install(Form1->Installieren1, &QAction::triggered);
    QTest::keyClick(Form1, Qt::Key_N, Qt::AltModifier); // disabled: nothing
    // Waits twice the 100 ms a button takes for its click, so that a click that should not come
    // would have been counted by now.
    QTest::qWait(200);
    QCOMPARE(install.size(), 0);
}

void MainWindowTest::topBar_altLetterDropsMenuDownAndArrowsMoveOn()
{
    QCOMPARE(Form1->ToolButton3->text(), QStringLiteral("&Datei"));
    QCOMPARE(Form1->ToolButton10->text(), QStringLiteral("&Internet"));
    QCOMPARE(Form1->ToolButton4->text(), QStringLiteral("&Hilfe"));
    QVERIFY(Form1->ToolButton3->x() < Form1->ToolButton10->x());
    QVERIFY(Form1->ToolButton10->x() < Form1->ToolButton4->x());

    QTest::keyClick(Form1, Qt::Key_D, Qt::AltModifier);
    // The cast is for QCOMPARE, which needs both sides to be of one type.
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(Form1->Kampagne1));
    // While a menu is open, its button in the top bar stays pressed; the checks below make sure
    // that the state moves on with the menu.
    QVERIFY(Form1->ToolButton3->isDown());
    // It drops down below its button, with the first entry selected.
    QCOMPARE(Form1->Kampagne1->pos().y(),
             Form1->ToolButton3->mapToGlobal(QPoint(0, Form1->ToolButton3->height())).y());
    // Opened by key, the menu has its first entry selected, so that Enter and the arrow keys work
    // at once.
    QCOMPARE(Form1->Kampagne1->activeAction(), Form1->NeuerHauptknoten1);

    // The key goes to the open menu and not to the window, because a popup receives the keyboard
    // input while it is shown.
    QTest::keyClick(Form1->Kampagne1, Qt::Key_Right);
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(Form1->Internet1));
    QVERIFY(!Form1->ToolButton3->isDown());
    QTest::keyClick(Form1->Internet1, Qt::Key_Left);
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(Form1->Kampagne1));
    QTest::keyClick(Form1->Kampagne1, Qt::Key_Left); // wraps round to the last menu
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(Form1->Hilfe1));

    // A menu entry chosen with its letter runs its command and closes the menu.
    QTest::keyClick(Form1->Hilfe1, Qt::Key_I);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // Another test also expects exactly 1, so the count has to begin at 0 again for each test.
    QCOMPARE(AboutBox::shownCount(), 1);
    QVERIFY(!Form1->ToolButton4->isDown());
}

void MainWindowTest::topBar_movingTheMouseOnOpensTheNeighboursMenu()
{
    QTest::mouseClick(Form1->ToolButton3, Qt::LeftButton);
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(Form1->Kampagne1));

    // An open popup receives the mouse moves even when the pointer is outside it. So the event
    // goes to the menu, with the button's position converted to the menu's coordinates and the
    // global position kept.
    const QPoint overHelp = Form1->ToolButton4->mapToGlobal(Form1->ToolButton4->rect().center());
    QMouseEvent move(QEvent::MouseMove, Form1->Kampagne1->mapFromGlobal(overHelp), overHelp,
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Form1->Kampagne1, &move);
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(Form1->Hilfe1));
    QVERIFY(Form1->ToolButton4->isDown());
    QVERIFY(!Form1->ToolButton3->isDown());
    // Closed and waited for, so that no popup is left to catch the next test's input.
    Form1->Hilfe1->close();
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void MainWindowTest::treeShortcuts_actOnlyWhileTheTreeHasTheFocus()
{
    // These are the context menu's actions, the ones that carry Ctrl+U and Delete.
    QSignalSpy rename(Form1->GewhltenKnotenbearbeiten1, &QAction::triggered);
    QSignalSpy remove(Form1->GewhltenKnotenlschen1, &QAction::triggered);

    // The shortcuts depend on the focus, and a window may get it late, so the keys are sent only
    // once the tree really has it.
    Form1->TreeView1->setFocus();
    QTRY_VERIFY(Form1->TreeView1->hasFocus());
    QTest::keyClick(Form1->TreeView1, Qt::Key_U, Qt::ControlModifier);
    // Has to be laid down before the key press, as the question is asked while the key is being
    // handled. "No" keeps the catalogue unchanged.
    MessageDialog::setNextAnswer(MessageDialog::ResultNo); // the delete command's question
    QTest::keyClick(Form1->TreeView1, Qt::Key_Delete);
    QCOMPARE(rename.size(), 1);
    QCOMPARE(remove.size(), 1);

    // In a text field Delete deletes a character.
    panel::Kam_Verz()->setEnabled(true);
    // The field is disabled at the start and could not take the focus, so it was enabled by hand
    // just before.
    panel::Kam_Verz()->setText(QStringLiteral("abc"));
    panel::Kam_Verz()->setFocus();
    QTRY_VERIFY(panel::Kam_Verz()->hasFocus());
    // setText() leaves the cursor at the end, where Delete would find nothing to delete.
    panel::Kam_Verz()->setCursorPosition(0);
    QTest::keyClick(panel::Kam_Verz(), Qt::Key_Delete);
    QTest::keyClick(panel::Kam_Verz(), Qt::Key_U, Qt::ControlModifier);
    // Both counts stay at 1 from the keys pressed in the tree: the keys pressed in the field must
    // not have reached the actions.
    QCOMPARE(remove.size(), 1);
    QCOMPARE(rename.size(), 1);
    // Delete alone leaves "bc". On some platforms Ctrl+U also empties a line edit, so only a
    // length below 3 is asked for.
    QVERIFY(panel::Kam_Verz()->text().size() < 3);
}

void MainWindowTest::f1_opensTheReadmeFromAnywhere()
{
    // One spy counts both key presses, the one in the tree and the one in the text field, which
    // makes 2 at the end.
    QSignalSpy readme(Form1->Readmelesen1, &QAction::triggered);
    Form1->TreeView1->setFocus();
    QTRY_VERIFY(Form1->TreeView1->hasFocus());
    QTest::keyClick(Form1->TreeView1, Qt::Key_F1);
    panel::Kam_Verz()->setEnabled(true);
    panel::Kam_Verz()->setFocus();
    QTRY_VERIFY(panel::Kam_Verz()->hasFocus());
    QTest::keyClick(panel::Kam_Verz(), Qt::Key_F1);
    QCOMPARE(readme.size(), 2);
}

void MainWindowTest::aboutBox_changesNothing()
{
    Form1->TreeView1->expandAll();
    // This is "Selwaric". It has a child, so it can be open, and the test can check that it stays
    // open.
    tavrolin::CatalogueNode* selected = Form1->catalogue().topLevelNode(1)->child(1);
    Form1->setSelectedNode(selected);
    Form1->Info1->trigger();
    QCOMPARE(AboutBox::shownCount(), 1);
    QCOMPARE(Form1->selectedNode(), selected);
    // The six lines of SampleCatalogue, one node for each.
    QCOMPARE(Form1->catalogue().nodeCount(), 6);
    QVERIFY(Form1->TreeView1->isExpanded(Form1->catalogueModel()->indexOf(selected)));
    // The node was selected in code and not clicked, so the folder field is still disabled as at
    // the start, and the about box must not change that.
    QVERIFY(!panel::Kam_Verz()->isEnabled());
}

void MainWindowTest::tree_primaryClickRaisesClickButKeysAndRightButtonDoNot()
{
    CatalogueTreeView* tree = Form1->TreeView1;
    QSignalSpy clicks(tree, &CatalogueTreeView::primaryClicked);
    QSignalSpy presses(tree, &CatalogueTreeView::mousePressed);
    // The row spans the tree; its label starts at the left.
    const QRect row = tree->visualRect(tree->model()->index(1, 0));
    // Ten pixels at the row's left end, so that the centre used for clicking lies on the label and
    // not in the empty part of the row.
    const QRect second(row.topLeft(), QSize(10, row.height()));

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(Form1->selectedNode(), Form1->catalogue().topLevelNode(1));

    // The groups are closed after the start, so the row above the second group is the first group
    // itself and not one of its children.
    QTest::keyClick(tree, Qt::Key_Up);
    QCOMPARE(Form1->selectedNode(), Form1->catalogue().topLevelNode(0));
    QCOMPARE(clicks.size(), 1);

    // A right press reports where it was; its handler selects the node under it.
    const QRect first = tree->visualRect(tree->model()->index(0, 0));
    QTest::mousePress(tree->viewport(), Qt::RightButton, Qt::NoModifier, second.center());
    QTest::mouseRelease(tree->viewport(), Qt::RightButton, Qt::NoModifier, second.center());
    QCOMPARE(clicks.size(), 1);
    // In this signal argument 0 is the button and argument 2 the position, in the viewport's
    // coordinates like the click itself.
    QCOMPARE(presses.last().at(0).value<Qt::MouseButton>(), Qt::RightButton);
    QCOMPARE(presses.last().at(2).toPoint(), second.center());
    // The Up key had moved the selection to the first group, so finding the second one selected
    // shows that the right press moved it.
    QCOMPARE(Form1->selectedNode(), Form1->catalogue().topLevelNode(1));
    QVERIFY(first.isValid());
    // The right click may have opened the context menu. An open popup would catch the next click,
    // which is meant for the tree.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();

    // Clicking empty space below the nodes is a click too.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(10, tree->viewport()->height() - 5));
    // Only the second left click has been added; the arrow key and the right button in between
    // left the count at 1.
    QCOMPARE(clicks.size(), 2);
}

void MainWindowTest::tree_selectionCanBeSetAndCleared()
{
    // "Teil 1" on the third level. Both nodes above it are closed at the start, so selecting it
    // has to open two levels.
    tavrolin::CatalogueNode* deep = Form1->catalogue().topLevelNode(1)->child(1)->child(0);
    Form1->setSelectedNode(deep);
    QCOMPARE(Form1->selectedNode(), deep);
    // Its ancestors open so that it can be seen.
    QVERIFY(Form1->TreeView1->isExpanded(Form1->catalogueModel()->indexOf(deep->parent())));
    // The group at the top has to be open too; an open parent inside a closed group would still be
    // hidden.
    QVERIFY(
        Form1->TreeView1->isExpanded(Form1->catalogueModel()->indexOf(deep->parent()->parent())));
    Form1->clearSelection();
    QCOMPARE(Form1->selectedNode(), nullptr);
    // Selected again first, so that the second way of clearing, with a null pointer, has something
    // to clear.
    Form1->setSelectedNode(deep);
    Form1->setSelectedNode(nullptr);
    QCOMPARE(Form1->selectedNode(), nullptr);
}

// As the class is declared in this .cpp file, the .moc file with its meta-object code is included
// after it.
TAVROLIN_UI_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
