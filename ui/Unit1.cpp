/*
 * Builds the main window and runs it from first show to closing. The constructor makes the
 * session, model, menus, bars and details panel, then connects the actions to handlers that run
 * inside guarded(), so that an error is reported there and does not leave the event loop. Start-up
 * has two steps: FormCreate settles the catalogue directory while the window is built, and
 * FormActivate loads the catalogue once the window has been shown or activated. Closing, by the
 * user or by the desktop's session end, first asks a question and sees to it that waiting renames
 * are saved. Menu entries, tool buttons and the tree's context menu share QAction objects or
 * handlers, so one command behaves alike wherever it is started.
 */
#include "ui/Unit1.h"

#include "base/HomeFolder.h"
#include "base/PlatformFile.h"
#include "catalogue/CatalogueFile.h"
#include "catalogue/NodePlace.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"
#include "ui/AboutBox.h"
#include "ui/ArchiveImport.h"
#include "ui/CatalogueAnnouncements.h"
#include "ui/CatalogueModel.h"
#include "ui/CatalogueTreeView.h"
#include "ui/DetailsPanel.h"
#include "ui/GameFolderStatusLine.h"
#include "ui/GameFolderToolTip.h"
#include "ui/HandlerGuard.h"
#include "ui/InstalledCampaignMarker.h"
#include "ui/LinkTargets.h"
#include "ui/MessageDialog.h"
#include "ui/MissionListToolTips.h"
#include "ui/Pictures.h"
#include "ui/UserFolder.h"
#include "ui/widgets/BevelPanel.h"
#include "ui/widgets/FlatLineEdit.h"
#include "ui/widgets/CaptionFit.h"
#include "ui/widgets/FlatToolBar.h"
#include "ui/widgets/LinkButton.h"
#include "ui/widgets/ToolBarButton.h"
#include "ui/widgets/ToolBarMenuBar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSessionManager>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <utility>

namespace {

QFont boldFont()
{
    // A default QFont is the application's font, so only the weight differs from the other
    // entries.
    QFont font;
    font.setBold(true);
    return font;
}

// A menu entry that only shows a shortcut: the key's name after a tab, not a working shortcut.
QString withShownShortcut(const QString& caption, const QKeySequence& keys)
{
    // Qt's menus draw what follows the tab in the shortcut column. The action itself gets no key,
    // so it cannot compete with the action that really owns the same key.
    return caption + QLatin1Char('\t') + keys.toString(QKeySequence::NativeText);
}

// Adds an action that the menu owns. A negative picture number leaves it without an icon. The icon
// text is the part before the tab, so a shown shortcut appears in the menu but not on a button.
QAction* addEntry(QMenu* menu, const QString& caption, int picture = -1)
{
    QAction* action = menu->addAction(caption);
    if (picture >= 0)
        action->setIcon(Pictures::menuIcon(picture));
    // The bound tool buttons show the caption as it is, with its underlined letter.
    action->setIconText(caption.section(QLatin1Char('\t'), 0, 0));
    return action;
}

QMenu* addSubmenu(QMenu* menu, const QString& caption)
{
    // The submenu is a child of its parent menu and goes with it, so callers need to keep only its
    // menuAction().
    auto* submenu = new QMenu(caption, menu);
    menu->addMenu(submenu);
    return submenu;
}

QToolButton* makeMenuButton(FlatToolBar* bar, const QString& caption, int picture)
{
    auto* button = new QToolButton(bar);
    button->setText(caption);
    button->setIcon(Pictures::aktiv(picture));
    button->setIconSize(QSize(Pictures::Size, Pictures::Size));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFocusPolicy(Qt::NoFocus);
    // The width comes from the size hint, so text, icon, icon size and style must all be set
    // before this line.
    button->setFixedSize(button->sizeHint().width(), 22);
    bar->addButton(button);
    return button;
}

ToolBarButton* makeToolBarButton(FlatToolBar* bar, QAction* action, int picture)
{
    auto* button = new ToolBarButton(bar);
    // A negative number gives the blank picture here, not a missing icon as in addEntry; the
    // button for S2Verzeichnisfestlegen1 uses this.
    button->setToolBarIcon(picture >= 0 ? Pictures::toolBarIcon(picture) : Pictures::blank());
    button->bindTo(action);
    button->setIconSize(QSize(Pictures::Size, Pictures::Size));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->addButton(button);
    return button;
}

} // namespace

// The order of the steps matters. The session comes before the announcements, the model and the
// panel, which all refer to it; the menus come before the two bars, which are given their actions;
// and the handlers are connected once all those senders exist. With CustomizeWindowHint, the title
// bar has just the parts listed here.
TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tavrolin 1.02"));
    setWindowIcon(Pictures::applicationIcon());
    // Opens at its old size, which is also the smallest the layout allows; it may grow.
    setMinimumSize(DefaultWidth, DefaultHeight);
    resize(DefaultWidth, DefaultHeight);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    // The real directory is set later, in settleCatalogueDirectory, and the catalogue is read only
    // in FormActivate. Until then the model and the panel merely need the session object to exist.
    m_session = std::make_unique<tavrolin::CatalogueSession>(std::string());
    m_announcements = new CatalogueAnnouncements(*m_session, this);
    m_model = std::make_unique<CatalogueModel>(m_session->tree());
    createMenus();
    createTopBar();
    createPanel();
    connectHandlers();
    setUpDetailsPanel();
    setUpCatalogueEditing();
    m_archiveImport = new ArchiveImport(*this);
    // After the handlers, so that it follows what they did.
    m_installedMarker = std::make_unique<InstalledCampaignMarker>(*this);
    setUpArranging();
    setUpOriginalAndFolder();

    TreeView1->setFocus();
    // Runs last, because it uses the details panel and the session, and may already open a
    // question to the user. The guard keeps an error in it from leaving the constructor.
    guarded([this] { FormCreate(); });
}

// Members are destroyed after this body, and child widgets only after them, in the base class's
// destructor. The tree view would thus outlive the model, so the links between them are undone
// here by hand, in this order.
TForm1::~TForm1()
{
    // Nobody hears the session any more: its listeners go before it does.
    delete std::exchange(m_announcements, nullptr);
    // Whatever ended the program, a waiting rename is not lost; there is nobody left to tell.
    if (m_session && m_session->hasPendingRenames()) {
        // An exception that leaves a destructor ends the program at once, so a failed save is
        // dropped here.
        try {
            m_session->finishPendingRenames();
        } catch (const std::exception&) {
        }
    }
    // The view lets go of the model before the model and then the catalogue go.
    TreeView1->setModel(nullptr);
}

// Creates the actions that createTopBar, createPanel and connectHandlers use, so it has to run
// before them. The menus are children of the window, and the members only point at them.
void TForm1::createMenus()
{
    Kampagne1 = new QMenu(QStringLiteral("&Datei"), this);
    NeuerHauptknoten1 = addEntry(Kampagne1, QStringLiteral("Neuer Hau&ptknoten..."), 2);
    NeuerHauptknoten1->setFont(boldFont());
    Kampagne1->setDefaultAction(NeuerHauptknoten1);
    NeuerUnterknoten1 = addEntry(Kampagne1, QStringLiteral("Neuer &Unterknoten..."), 3);
    GewhltenKnotenumbenennen1 =
        addEntry(Kampagne1, withShownShortcut(QStringLiteral("Gewählten Knoten &umbenennen..."),
                                              QKeySequence(Qt::CTRL | Qt::Key_U)));
    GewhltenKnotenlschen2 =
        addEntry(Kampagne1, withShownShortcut(QStringLiteral("Gewählten Knoten &löschen..."),
                                              QKeySequence(Qt::Key_Delete)));
    KampagneausArchiv1 = addEntry(Kampagne1, QStringLiteral("Kampagne aus &Archiv hinzufügen..."));
    Kampagnenvorschau1 = addEntry(Kampagne1, QStringLiteral("Kampagnen&vorschau..."));
    N1 = Kampagne1->addSeparator();
    Installieren1 = addEntry(Kampagne1, QStringLiteral("Gewählte Kampagne i&nstallieren..."), 0);
    Installieren1->setEnabled(false);
    N2 = Kampagne1->addSeparator();
    S2Verzeichnisfestlegen1 = addEntry(Kampagne1, QStringLiteral("&S2-Verzeichnis festlegen..."));
    S2Verzeichnisfestlegen1->setEnabled(false);
    // Some platforms have no standard key for preferences, and the sequence is then empty; Ctrl
    // and comma take its place there, so the entry has a key everywhere.
    QKeySequence preferences(QKeySequence::Preferences);
    if (preferences.isEmpty())
        preferences = QKeySequence(Qt::CTRL | Qt::Key_Comma);
    Einstellungen1 = addEntry(Kampagne1, QStringLiteral("Einstellungen..."));
    Einstellungen1->setShortcut(preferences);
    Einstellungen1->setShortcutContext(Qt::WindowShortcut);
    addAction(Einstellungen1); // the key anywhere in the window
    N8 = Kampagne1->addSeparator();
    Beenden1 = addEntry(Kampagne1, QStringLiteral("&Beenden..."), 4);

    Internet1 = new QMenu(QStringLiteral("&Internet"), this);
    Internet1->setIcon(Pictures::menuIcon(6));
    QMenu* morvanta = addSubmenu(Internet1, QStringLiteral("&Morvanta-Download"));
    MorvantaDownload1 = morvanta->menuAction();
    S2Page2 = addEntry(morvanta, QStringLiteral("&S2-Page (mit Zubehör)"));
    S2PageohneZubehr1 = addEntry(morvanta, QStringLiteral("S2-Page (&ohne Zubehör)"));
    TessikSoftware2 = addEntry(morvanta, QStringLiteral("&Tessik-Software"));
    QMenu* selwaric = addSubmenu(Internet1, QStringLiteral("&Selwaric-Download"));
    NSelwaricDownload1 = selwaric->menuAction();
    // Has the same caption as TessikSoftware2 but is an action of its own, with its own handler.
    TessikSoftware3 = addEntry(selwaric, QStringLiteral("&Tessik-Software"));
    Internet1->addSeparator();
    S2Page1 = addEntry(Internet1, QStringLiteral("&S2-Page"));
    TessikSoftware1 = addEntry(Internet1, QStringLiteral("&Tessik-Software"));
    S2Forum1 = addEntry(Internet1, QStringLiteral("S2-Foru&m"));
    Internet1->addSeparator();
    QMenu* mail = addSubmenu(Internet1, QStringLiteral("&eMail"));
    eMail1 = mail->menuAction();
    eMail1->setIcon(Pictures::menuIcon(5));
    eMail1->setFont(boldFont());
    Internet1->setDefaultAction(eMail1);
    Programmautor1 = addEntry(mail, QString::fromUtf8(LinkTargets::ProgramAuthor.caption));
    mail->addSeparator();
    QMenu* authors = addSubmenu(mail, QStringLiteral("&Autoren von Selwaric"));
    AutorenvonSelwaric1 = authors->menuAction();
    Kampagnenautor1 = addEntry(authors, QString::fromUtf8(LinkTargets::CampaignAuthor1.caption));
    Kampagnenautor2 = addEntry(authors, QString::fromUtf8(LinkTargets::CampaignAuthor2.caption));
    Kampagnenautor3 = addEntry(authors, QString::fromUtf8(LinkTargets::CampaignAuthor3.caption));

    Hilfe1 = new QMenu(QStringLiteral("&Hilfe"), this);
    Hilfe1->setIcon(Pictures::menuIcon(7));
    Readmelesen1 = addEntry(Hilfe1, QStringLiteral("&Readme lesen..."), 9);
    Readmelesen1->setFont(boldFont());
    Readmelesen1->setShortcut(QKeySequence(Qt::Key_F1));
    Readmelesen1->setShortcutContext(Qt::WindowShortcut);
    addAction(Readmelesen1); // F1 anywhere in the window
    Hilfe1->setDefaultAction(Readmelesen1);
    Hilfe1->addSeparator();
    Info1 = addEntry(Hilfe1, QStringLiteral("&Info..."));

    PopupMenu1 = new QMenu(this);
    GewhltenKnotenbearbeiten1 =
        PopupMenu1->addAction(QStringLiteral("Gewählten Knoten &umbenennen..."));
    // F2 as well, as the trees of other programs rename.
    GewhltenKnotenbearbeiten1->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_U), QKeySequence(Qt::Key_F2)});
    GewhltenKnotenlschen1 = PopupMenu1->addAction(QStringLiteral("Gewählten Knoten &löschen..."));
    GewhltenKnotenlschen1->setShortcut(QKeySequence(Qt::Key_Delete));
    // These keys act only while the focus is in a widget that carries the actions, or in one of
    // its children; createPanel adds them to the tree. Delete pressed in a text field of the
    // details panel thus edits the text and does not reach the node.
    for (QAction* action : {GewhltenKnotenbearbeiten1, GewhltenKnotenlschen1})
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    PopupMenu1->addSeparator();
    // The same action object as in Kampagne1, not a copy: one connection serves both menus, and
    // enabling or disabling it shows in both.
    PopupMenu1->addAction(Kampagnenvorschau1);

    // Single shot: a start gives one timeout after 2.5 seconds, and starting it again while it
    // runs begins the wait anew. With a coarse timer, a twentieth of 2500 is 125, so the timeout
    // could come after only 2375 milliseconds.
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(2500);
    // A coarse timer may end up to a twentieth early, before a rename is due.
    Timer1->setTimerType(Qt::PreciseTimer);
}

void TForm1::createTopBar()
{
    ToolBar2 = new FlatToolBar(this);
    ToolButton3 = makeMenuButton(ToolBar2, QStringLiteral("&Datei"), 8);
    ToolButton10 = makeMenuButton(ToolBar2, QStringLiteral("&Internet"), 6);
    ToolButton4 = makeMenuButton(ToolBar2, QStringLiteral("&Hilfe"), 7);
    // The three buttons are made without a menu; this object is told which menu belongs to which
    // button. A further top menu needs both a button above and a pair here.
    MainMenu1 = new ToolBarMenuBar(this);
    MainMenu1->addMenu(ToolButton3, Kampagne1);
    MainMenu1->addMenu(ToolButton10, Internet1);
    MainMenu1->addMenu(ToolButton4, Hilfe1);
}

// Needs the model, the session and the actions from createMenus. The details panel must exist
// before the status line can follow it, and both before the tab order is set.
void TForm1::createPanel()
{
    Panel1 = new BevelPanel(this);

    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setText(QStringLiteral("Bitte lesen Sie zunächst die Readme.txt!"));
    QFont readmeFont(QStringLiteral("Times New Roman"));
    // The size is in pixels because the button below has a fixed size in pixels: the 16 pixel
    // letters stay in proportion to its height of 22 whatever the screen's resolution.
    readmeFont.setPixelSize(16);
    readmeFont.setBold(true);
    SpeedButton1->setFont(readmeFont);
    SpeedButton1->setGeometry(2, 3, 281, 22);

    TreeView1 = new CatalogueTreeView(Panel1);
    TreeView1->setModel(m_model.get());
    // Being in PopupMenu1 is not enough for the keys: with their context they work for the widget
    // they are added to, so the tree must carry both actions itself.
    TreeView1->addAction(GewhltenKnotenbearbeiten1);
    TreeView1->addAction(GewhltenKnotenlschen1);

    ToolBar1 = new FlatToolBar(Panel1);
    ToolButton1 = makeToolBarButton(ToolBar1, NeuerHauptknoten1, 2);
    ToolButton2 = makeToolBarButton(ToolBar1, NeuerUnterknoten1, 3);
    ToolButton5 = makeToolBarButton(ToolBar1, Installieren1, 0);
    ToolButton6 = makeToolBarButton(ToolBar1, S2Verzeichnisfestlegen1, -1);
    ToolButton7 = makeToolBarButton(ToolBar1, Beenden1, 4);
    // The five captions just fill the bar of the window's smallest width (596 pixels). Where the
    // window font draws them wider (Tahoma on Windows), their letters stand closer, so that no
    // button overlaps the next.
    const QList<QAbstractButton*> barButtons{ToolButton1, ToolButton2, ToolButton5, ToolButton6,
                                             ToolButton7};
    // Has to come before the widths are measured below, as it may change how wide the captions
    // are. The 7 must equal the 7 added to each button there: five buttons take 5 * 7 = 35 of the
    // 596 pixels for frames, which leaves 561 for the captions.
    fitCaptions(barButtons, 7, 596);
    // Each as wide as its caption needs, with a few pixels for the frame.
    for (QAbstractButton* button : barButtons)
        button->setFixedSize(std::max(captionWidth(button), Pictures::Size) + 7, 36);

    m_details = new DetailsPanel(*m_session, Panel1);
    StatusBar1 = new GameFolderStatusLine(this);
    // Handing over the panel lets the status line keep up with it, so this comes after the panel
    // is created.
    StatusBar1->follow(m_details);
    layOutControls();

    // The tree, the tool bar, then the panel's fields in their own order, then the status line.
    QWidget* tabOrder[] = {TreeView1, ToolButton1, ToolButton2, ToolButton5, ToolButton6,
                           ToolButton7};
    // setTabOrder puts the second widget right after the first, so the pairs must be set from
    // front to back. Six widgets give five pairs, hence the start at 1.
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    QWidget* previous = ToolButton7;
    // The panel's fields are looked up by object name, so these names must stay the same as the
    // ones the panel gives its widgets. A name that is not found yields null, and that null would
    // also be the start of the next pair.
    for (const char* name : {"Kam_Verz", "ToolButton9", "ToolButton8", "CheckBox2", "CheckListBox1",
                             "CheckBox1", "Edit2"}) {
        QWidget* next = m_details->findChild<QWidget*>(QLatin1String(name));
        setTabOrder(previous, next);
        previous = next;
    }
    // After the loop, previous is the panel's last field, Edit2, so the status line's link closes
    // the chain.
    setTabOrder(previous, StatusBar1->Link);
}

// Connects the controls after all of them exist. Signals without arguments of interest go through
// the helper below; the ones whose arguments a handler needs are connected one by one further
// down.
void TForm1::connectHandlers()
{
    // Every handler runs through the guard: its errors end up in the error box.
    const auto on = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
        // The lambda takes no arguments, so a signal such as triggered(bool) can drive a handler
        // without parameters. The member pointer is captured by value, because this helper's own
        // parameter is gone by the time a signal arrives. Using the window as context ends the
        // connection with the window.
        connect(sender, signal, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };

    on(NeuerHauptknoten1, &QAction::triggered, &TForm1::NeuerHauptknoten1Click);
    on(NeuerUnterknoten1, &QAction::triggered, &TForm1::NeuerUnterknoten1Click);
    // The entry in the file menu and the one in the tree's context menu are separate actions,
    // since only the latter has working keys; both lead to the same handler. Deleting is arranged
    // the same way.
    on(GewhltenKnotenumbenennen1, &QAction::triggered, &TForm1::GewhltenKnotenbearbeiten1Click);
    on(GewhltenKnotenbearbeiten1, &QAction::triggered, &TForm1::GewhltenKnotenbearbeiten1Click);
    on(GewhltenKnotenlschen2, &QAction::triggered, &TForm1::GewhltenKnotenlschen1Click);
    on(GewhltenKnotenlschen1, &QAction::triggered, &TForm1::GewhltenKnotenlschen1Click);
    on(KampagneausArchiv1, &QAction::triggered, &TForm1::KampagneausArchiv1Click);
    on(Kampagnenvorschau1, &QAction::triggered, &TForm1::Kampagnenvorschau1Click);
    on(Installieren1, &QAction::triggered, &TForm1::Installieren1Click);
    on(S2Verzeichnisfestlegen1, &QAction::triggered, &TForm1::S2Verzeichnisfestlegen1Click);
    on(StatusBar1->Link, &QAbstractButton::clicked, &TForm1::StatusBar1LinkClick);
    on(Einstellungen1, &QAction::triggered, &TForm1::Einstellungen1Click);
    on(Beenden1, &QAction::triggered, &TForm1::Beenden1Click);

    on(Readmelesen1, &QAction::triggered, &TForm1::Readmelesen1Click);
    on(SpeedButton1, &QToolButton::clicked, &TForm1::Readmelesen1Click);
    on(Info1, &QAction::triggered, &TForm1::Info1Click);
    on(S2Page2, &QAction::triggered, &TForm1::S2Page2Click);
    on(S2PageohneZubehr1, &QAction::triggered, &TForm1::S2PageohneZubehr1Click);
    on(TessikSoftware2, &QAction::triggered, &TForm1::TessikSoftware2Click);
    on(TessikSoftware3, &QAction::triggered, &TForm1::TessikSoftware3Click);
    on(S2Page1, &QAction::triggered, &TForm1::S2Page1Click);
    on(TessikSoftware1, &QAction::triggered, &TForm1::TessikSoftware1Click);
    on(S2Forum1, &QAction::triggered, &TForm1::S2Forum1Click);
    on(Programmautor1, &QAction::triggered, &TForm1::Programmautor1Click);
    on(Kampagnenautor1, &QAction::triggered, &TForm1::Kampagnenautor1Click);
    on(Kampagnenautor2, &QAction::triggered, &TForm1::Kampagnenautor2Click);
    on(Kampagnenautor3, &QAction::triggered, &TForm1::Kampagnenautor3Click);

    // Change events fire only when a value really changes, whether the user or code changed it.
    // The panel's own controls are the panel's: it announces what the window follows.
    on(TreeView1, &CatalogueTreeView::primaryClicked, &TForm1::TreeView1Click);
    on(Timer1, &QTimer::timeout, &TForm1::Timer1Timer);
    connect(m_details, &DetailsPanel::commandsChanged, this, &TForm1::followPanelCommands);

    // The handler needs the button, the modifier keys and the position, which the helper above
    // would drop.
    connect(TreeView1, &CatalogueTreeView::mousePressed, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos) {
                guarded([&] { TreeView1MouseDown(button, modifiers, pos); });
            });
    // The model passes on the node together with the new text, so the handler does not depend on
    // what is selected when it runs.
    connect(m_model.get(), &CatalogueModel::textEditAccepted, this,
            [this](tavrolin::CatalogueNode* node, const QString& newText) {
                guarded([&] { TreeView1Edited(node, newText); });
            });
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // For a scrolling view the position is given in the viewport's coordinates; mapping from
        // the tree itself would shift the menu by its frame. popup() returns at once, and a chosen
        // entry arrives through its own triggered signal.
        PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(pos));
    });
    // The connection must be direct: the session manager takes an answer only while this signal is
    // being delivered, and a queued call would come too late to ask or cancel.
    connect(
        qApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager& manager) { sessionEnding(manager); }, Qt::DirectConnection);
}

std::string TForm1::catalogueFilePath() const
{
    return m_session->filePath();
}

// Reports an edit and returns whether it was made. The order is what the user sees: the notices
// first, then the entry is selected, so that it already shows behind the final message. A message
// does not mean failure: an edit that was made may carry one, which then appears as a warning,
// while a refused edit shows an error.
bool TForm1::tellEditResult(const tavrolin::EditResult& result, bool selectEntry)
{
    using Outcome = tavrolin::EditResult::Outcome;
    for (const std::string& notice : result.notices)
        MessageDialog::show(QString::fromStdString(notice), MessageDialog::Kind::Warning,
                            MessageDialog::Ok);
    if (result.made() && selectEntry && result.hasEntry) {
        // The result holds the entry's place, not a pointer, so the node is looked up in the
        // catalogue as it is now. If the place is no longer found, the selection stays as it was.
        tavrolin::CatalogueNode* entry = nullptr;
        if (tavrolin::findPlace(catalogue(), result.entry, entry))
            setSelectedNode(entry);
    }
    if (!result.setAside.empty())
        noteSetAsideKeys(result);
    if (!result.message.empty())
        MessageDialog::show(QString::fromStdString(result.message),
                            result.outcome == Outcome::Refused ? MessageDialog::Kind::Error
                                                               : MessageDialog::Kind::Warning,
                            MessageDialog::Ok);
    return result.made();
}

// Reads the selection, not the current index, which can point at a row that is not selected.
// Callers must expect null when nothing is selected.
tavrolin::CatalogueNode* TForm1::selectedNode() const
{
    const QModelIndexList selected = TreeView1->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? nullptr : CatalogueModel::nodeAt(selected.first());
}

// Null clears the selection. Any other node must belong to the catalogue the model shows, since
// its index is asked of the model.
void TForm1::setSelectedNode(tavrolin::CatalogueNode* node)
{
    if (!node) {
        clearSelection();
        return;
    }
    const QModelIndex index = m_model->indexOf(node);
    // Walks from the parent up to the top level, where parent() gives an invalid index and ends
    // the loop. The node itself is not expanded.
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
        TreeView1->expand(above);
    // Moves the current index and the selection together, so that the keyboard goes on from this
    // node and selectedNode() returns it.
    TreeView1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    TreeView1->scrollTo(index);
}

void TForm1::clearSelection()
{
    // clear() also resets the current index, whereas clearSelection() of the selection model would
    // leave it where it was.
    TreeView1->selectionModel()->clear();
}

// Start-up ------------------------------------------------------------------------------------

void TForm1::FormCreate()
{
    m_details->markAllMissions();
    settleCatalogueDirectory();
}

// Whether the key exists decides if this is a first start. Once it has been written, later starts
// take the stored directory and ask nothing. The session only gets the directory here; loading
// waits for FormActivate.
void TForm1::settleCatalogueDirectory()
{
    namespace settings = tavrolin::settings;
    tavrolin::SettingsAccessor registry;
    std::string directory;
    if (registry.keyExists(settings::CatalogueDirectoryKey)) {
        // The flag says whether the key may be created: not here, where it is known to exist, but
        // in the branch for the first start.
        registry.openKey(settings::CatalogueDirectoryKey, false);
        // "~" stands for the home folder, as everywhere a folder is read.
        directory = tavrolin::expandHome(registry.readString(settings::CatalogueDirectoryValue));
    } else {
        // First start: the working folder becomes the catalogue directory for good, unless it
        // holds no catalogue and the user takes the data folder instead.
        registry.openKey(settings::CatalogueDirectoryKey, true);
        directory = firstCatalogueDirectory();
        registry.writeString(settings::CatalogueDirectoryValue, directory);
    }
    // The store is released before the session gets its directory, so it is not held open during
    // that work.
    registry.release();
    m_session->setDirectory(directory);
}

// Chooses the directory for a first start. The data folder is returned only when the user answers
// yes and the folder and its catalogue could be made; in the other cases it is the working folder.
// So a program started in a folder that already holds a catalogue uses that one without a
// question.
std::string TForm1::firstCatalogueDirectory()
{
    const QString workingFolder = QDir::toNativeSeparators(QDir::currentPath());
    const QString dataFolder = userDataFolder();
    const bool holdsCatalogue = QFileInfo::exists(QString::fromStdString(
        tavrolin::catalogue_file::pathIn(workingFolder.toStdString())));
    // Comparing QDir objects compares folders and not texts, so different separators in the two
    // paths do not matter.
    if (holdsCatalogue || dataFolder.isEmpty() ||
        QDir(workingFolder) == QDir(dataFolder))
        return workingFolder.toStdString();
    const int answer = MessageDialog::show(
        QStringLiteral("Im Ordner %1, aus dem Tavrolin gestartet wurde, liegt kein Katalog.\n\n"
                       "Soll Tavrolin seinen Katalog stattdessen in %2 führen? Mit \"Nein\" "
                       "wird %1 zum Katalogordner. Beides lässt sich später unter "
                       "\"Einstellungen...\" ändern.")
            .arg(workingFolder, QDir::toNativeSeparators(dataFolder)),
        MessageDialog::Kind::Confirmation, MessageDialog::Yes | MessageDialog::No);
    // Tests for yes and not for no, so closing the question without an answer also keeps the
    // working folder.
    if (answer != MessageDialog::ResultYes)
        return workingFolder.toStdString();
    const QString catalogue = QDir(dataFolder).filePath(QStringLiteral("Campaigns.itm"));
    // The folder has to exist before a file can be put into it. A catalogue that is already there
    // is kept; the starting one is written only where none exists, so campaigns from earlier use
    // are not replaced. If making the folder fails, nothing more is tried.
    bool made = makeUserFolder(dataFolder, shippedReadme());
    if (made && !QFileInfo::exists(catalogue))
        made = tavrolin::platform_file::replaceFile(
            tavrolin::platform_file::pathFromUtf8(catalogue.toStdString()),
            tavrolin::CatalogueSession::StartingCatalogue);
    if (!made) {
        MessageDialog::show(QStringLiteral("Der Ordner für Ihre Kampagnen (%1) konnte nicht "
                                           "angelegt werden. Der Katalog bleibt in %2.")
                                .arg(QDir::toNativeSeparators(dataFolder), workingFolder),
                            MessageDialog::Kind::Error, MessageDialog::Ok);
        // The failure is not fatal: the caller stores the working folder, just as if the user had
        // said no.
        return workingFolder.toStdString();
    }
    return QDir::toNativeSeparators(dataFolder).toStdString();
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Without a window manager the window may never be activated; the first show is enough.
    queueFirstActivation();
}

void TForm1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // This event comes both when the window gains and when it loses activation; only gaining
    // counts.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        queueFirstActivation();
}

// Showing and activating the window both lead here, in either order, and the flag lets just the
// first one through. The zero timer puts the work off until the event loop is reached, so that
// loading and its dialogs do not run inside the show or activation event. The timer is tied to the
// window and does nothing once that is gone.
void TForm1::queueFirstActivation()
{
    if (m_firstActivationQueued)
        return;
    m_firstActivationQueued = true;
    QTimer::singleShot(0, this, &TForm1::runFirstActivation);
}

void TForm1::runFirstActivation()
{
    if (m_firstActivationDone)
        return;
    // Set before the work and left set if FormActivate fails, so the first activation is never
    // repeated.
    m_firstActivationDone = true;
    guarded([this] { FormActivate(); });
}

void TForm1::FormActivate()
{
    // Loading comes first, because the expansion can only be restored on nodes that exist. If it
    // throws, the steps below are skipped and the guard in runFirstActivation reports the error.
    m_session->load();
    restoreTreeExpansion();
    m_expandInstalledGroup = true;
    // The game folder choice as the user left it: the other folder and the registry box.
    m_details->loadGameFolderChoice();
}

// Closing -------------------------------------------------------------------------------------

void TForm1::FormCloseQuery(bool& canClose)
{
    // canClose comes in as true and is only ever set to false here, so the callers have to
    // initialise it.
    const int answer = MessageDialog::show(QStringLiteral("Programm verlassen?"),
                                           MessageDialog::Kind::Confirmation,
                                           MessageDialog::Yes | MessageDialog::No);
    // Only "&Nein" keeps the program; the question's own close box lets it end.
    if (answer == MessageDialog::ResultNo)
        canClose = false;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // An error in the question counts as no: the window stays open rather than closing without an
    // answer. Only a confirmed close saves the geometry and the expansion. A rename that fails to
    // save is reported by its own guard and does not stop the closing.
    bool canClose = true;
    if (!guarded([&] { FormCloseQuery(canClose); }))
        canClose = false;
    if (canClose) {
        // A rename accepted a moment ago is saved before the window goes.
        guarded([this] { finishPendingRenames(); });
        saveWindowGeometry();
        saveTreeExpansion();
        event->accept();
    } else {
        event->ignore();
    }
}

void TForm1::sessionEnding(QSessionManager& manager)
{
    // The desktop may end the program without closing the window: a waiting rename is saved now.
    guarded([this] { finishPendingRenames(); });
    // Nothing needs saving; without leave to ask, the session may end.
    if (!manager.allowsInteraction())
        return;
    // The same question and the same rule as in closeEvent, where an error keeps the program; here
    // that means cancelling the end of the session.
    bool canClose = true;
    if (!guarded([&] { FormCloseQuery(canClose); }))
        canClose = false;
    // allowsInteraction() gave this program the right to ask the user. It is returned as soon as
    // the question is over, even if that failed, so that other programs can ask theirs.
    manager.release();
    if (!canClose)
        manager.cancel();
}

void TForm1::Beenden1Click()
{
    // Goes through closeEvent, so this entry asks the same question and saves the same things as
    // the window's close button.
    close();
}

void TForm1::Info1Click()
{
    AboutBox::show(this);
}
