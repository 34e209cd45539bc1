/*
 * Fills and reads the controls that describe one campaign: its folder, the missions to install and
 * the game folder. showEntry is the main way in: it keeps the entry's place, sets the notices
 * above the folder field, enables or resets the options and then announces the change. User input
 * arrives through handlers bound in connectControls, and because these react to value changes,
 * code that sets a field or box runs them too. The campaign folder is stored only when
 * storeCampaignFolder runs, whereas the game folder and the registry box are written to the
 * settings as soon as they change. The install side reads the answers straight from the controls,
 * so their state is the data; m_shown, m_showsEntry and m_installable add what the controls cannot
 * tell.
 */
#include "ui/DetailsPanel.h"

#include "base/Errors.h"
#include "catalogue/CatalogueNode.h"
#include "catalogue/CatalogueSession.h"
#include "gamefinder/GameFolderLookup.h"
#include "install/FileSystem.h"
#include "install/MissionFileSet.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"
#include "ui/Forms.h"
#include "ui/GameFolderToolTip.h"
#include "ui/HandlerGuard.h"
#include "ui/MessageDialog.h"
#include "ui/MissionListToolTips.h"
#include "ui/NodeKeyClashTexts.h"
#include "ui/OriginalGame.h"
#include "ui/Pictures.h"
#include "ui/Unit2.h"
#include "ui/widgets/CaptionFit.h"
#include "ui/widgets/FlatLineEdit.h"
#include "ui/widgets/FlatToolBar.h"
#include "ui/widgets/ToolBarButton.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QResizeEvent>
#include <QStringList>
#include <QStyledItemDelegate>
#include <algorithm>
#include <exception>
#include <utility>

namespace {

// Rows of the mission list are 13 pixels high.
class MissionRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Only the height is replaced. Ten rows need 130 pixels, more than the 112 the list has at
        // the panel's smallest height, so it scrolls there and shows every row once the panel is
        // tall enough.
        return {QStyledItemDelegate::sizeHint(option, index).width(), 13};
    }
};

void showError(const QString& text)
{
    MessageDialog::show(text, MessageDialog::Kind::Error, MessageDialog::Ok);
}

void showInformation(const QString& text)
{
    MessageDialog::show(text, MessageDialog::Kind::Information, MessageDialog::Ok);
}

// The names of the campaign's files that the folder lacks, relative to it.
QStringList missingCampaignFiles(const std::string& folder)
{
    QStringList missing;
    for (const auto& member : tavrolin::install::MissionFileSet::all()) {
        // The first character of the relative path is dropped and backslashes become the
        // platform's separator, so the result can be shown to the user as it is. An empty list
        // means that every member was found.
        if (!tavrolin::install::fileExists(member.inCampaignDirectory(folder)))
            missing << QString::fromStdString(member.campaignRelativePath())
                           .mid(1)
                           .replace(QLatin1Char('\\'), QDir::separator());
    }
    return missing;
}

} // namespace

// The order matters. createControls ticks both check boxes before connectControls binds their
// handlers, so building the panel writes nothing to the settings. layOut and the mission tool tips
// need the controls to exist.
DetailsPanel::DetailsPanel(tavrolin::CatalogueSession& session, QWidget* parent)
    : QGroupBox(QStringLiteral("Daten zur gewählten Kampagne..."), parent), m_session(session)
{
    setObjectName(QStringLiteral("GroupBox1"));
    createControls();
    connectControls();
    layOut();
    m_missionToolTips = new MissionListToolTips(*this, m_session, CheckListBox1);
}

DetailsPanel::~DetailsPanel() = default;

void DetailsPanel::createControls()
{
    GroupBox2 = new QGroupBox(QStringLiteral("Die Kampagne befindet sich in..."), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(6, 14, 298, 106);
    Kam_Verz = new FlatLineEdit(GroupBox2);
    Kam_Verz->setObjectName(QStringLiteral("Kam_Verz"));
    Kam_Verz->setAccessibleName(QStringLiteral("Die Kampagne befindet sich in"));
    Kam_Verz->setGeometry(3, 28, 291, 21);
    Kam_Verz->setEnabled(false);
    KeyClashNotice = new QLabel(GroupBox2);
    KeyClashNotice->setObjectName(QStringLiteral("KeyClashNotice"));
    // The same rectangle as BackupNotice below, so at most one of the two labels may be visible.
    // The show functions called by showEntry see to that.
    KeyClashNotice->setGeometry(3, 14, 291, 13);
    KeyClashNotice->setStyleSheet(QStringLiteral("color: #a00000"));
    KeyClashNotice->hide();
    BackupNotice = new QLabel(GroupBox2);
    BackupNotice->setObjectName(QStringLiteral("BackupNotice"));
    BackupNotice->setGeometry(3, 14, 291, 13);
    BackupNotice->hide();
    ToolBar3 = new FlatToolBar(GroupBox2);
    ToolBar3->setObjectName(QStringLiteral("ToolBar3"));
    ToolBar3->setEdgeLines(true);
    ToolBar3->setGeometry(39, 54, 226, 40);
    ToolButton9 = new ToolBarButton(ToolBar3);
    ToolButton9->setObjectName(QStringLiteral("ToolButton9"));
    ToolButton9->setText(QStringLiteral("Sp&eichern"));
    ToolButton9->setToolBarIcon(Pictures::toolBarIcon(0));
    ToolButton8 = new ToolBarButton(ToolBar3);
    ToolButton8->setObjectName(QStringLiteral("ToolButton8"));
    ToolButton8->setText(QStringLiteral("&Verzeichnis wählen..."));
    ToolButton8->setToolBarIcon(Pictures::toolBarIcon(1));
    // Two buttons of 113 pixels fill the 226 pixels of the tool bar exactly; a wider button or a
    // third one needs a new tool bar geometry.
    for (ToolBarButton* button : {ToolButton9, ToolButton8}) {
        button->setIconSize(QSize(Pictures::Size, Pictures::Size));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setFixedSize(113, 36);
        button->setEnabled(false);
        ToolBar3->addButton(button);
        // Where the window font needs more room for a caption (Tahoma on Windows for
        // "Verzeichnis wählen..."), its letters stand closer; the button keeps its size.
        fitCaptions({button}, 4, 113);
    }

    GroupBox3 = new QGroupBox(QStringLiteral("Erweiterte Einstellungen..."), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    CheckBox2 = new QCheckBox(QStringLiteral("Komplette Ka&mpagne installieren"), GroupBox3);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->move(3, 15);
    GroupBox4 = new QGroupBox(QStringLiteral("Ausgewählte Missionen"), GroupBox3);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    // A sibling of GroupBox4, not its child, placed inside the frame by layOut. Being created
    // after it, the list lies on top; the other way round the group box would cover it.
    CheckListBox1 = new QListWidget(GroupBox3);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    CheckListBox1->setAccessibleName(QStringLiteral("Ausgewählte Missionen"));
    CheckListBox1->setUniformItemSizes(true);
    // The list is the delegate's parent because a view does not take ownership of its delegate.
    CheckListBox1->setItemDelegate(new MissionRowDelegate(CheckListBox1));
    // Passing the list to the item appends it, so row 0 is "Mission 1". missions() reads the rows
    // by index up to MissionCount and relies on each of them being there.
    for (int mission = 1; mission <= 10; ++mission) {
        auto* item = new QListWidgetItem(QStringLiteral("Mission %1").arg(mission), CheckListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Unmarked although CheckBox2 starts ticked: its handler is not connected yet.
        // markAllMissions brings the list in line at start.
        item->setCheckState(Qt::Unchecked);
    }
    CheckListBox1->setEnabled(false);
    CheckBox1 = new QCheckBox(QStringLiteral("Verwendet S2-Verzeichnisangabe aus der &Registry"),
                              GroupBox3);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    new GameFolderToolTip(CheckBox1);
    Label1 = new QLabel(QStringLiteral("&Andere:"), GroupBox3);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit2 = new FlatLineEdit(GroupBox3);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    Label1->setBuddy(Edit2);
    for (QCheckBox* box : {CheckBox2, CheckBox1}) {
        box->setChecked(true);
        box->setEnabled(false);
        box->adjustSize();
    }
    Label1->adjustSize();
    Label1->setEnabled(false);
    Edit2->setEnabled(false);
}

void DetailsPanel::connectControls()
{
    // Every handler runs through the guard: its errors end up in the error box. Change events
    // fire only when a value really changes, whether the user or code changed it.
    const auto on = [this](auto* sender, auto signal, void (DetailsPanel::*handler)()) {
        // The panel is the context object, so the connection ends with it and no handler runs on a
        // destroyed panel.
        connect(sender, signal, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    on(ToolButton9, &QToolButton::clicked, &DetailsPanel::storeCampaignFolder);
    // Bound directly, as this button only opens the chooser. The chosen folder comes back through
    // setCampaignFolderText.
    connect(ToolButton8, &QToolButton::clicked, this,
            [] { guarded([] { Form2->openInMode(TForm2::CampaignFolder); }); });
    // textChanged also fires for setText and clear, so the handler runs when showEntry fills the
    // field and when the chooser answers, not only for typing.
    on(Kam_Verz, &QLineEdit::textChanged, &DetailsPanel::campaignFolderEdited);
    on(CheckBox1, &QCheckBox::toggled, &DetailsPanel::registryBoxToggled);
    on(CheckBox2, &QCheckBox::toggled, &DetailsPanel::wholeCampaignToggled);
    on(Edit2, &QLineEdit::textChanged, &DetailsPanel::otherGameFolderEdited);
}

void DetailsPanel::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    layOut();
}

void DetailsPanel::layOut()
{
    // At the smallest height every control stands where it always stood; more height goes to
    // the mission list.
    const int extraHeight = std::max(0, height() - DefaultHeight);
    // For a panel 400 pixels high, extraHeight is 400 - 343 = 57: this box becomes 272 high, the
    // list 169, and the registry box moves down to y = 217. Below 343 the extra stays 0 and the
    // controls keep their smallest layout.
    GroupBox3->setGeometry(6, 120, 298, 215 + extraHeight);
    GroupBox4->setGeometry(59, 30, 185, 130 + extraHeight);
    CheckListBox1->setGeometry(84, 45, 136, 112 + extraHeight);
    CheckBox1->move(3, 160 + extraHeight);
    Label1->move(3, 176 + extraHeight);
    Edit2->setGeometry(3, 190 + extraHeight, 291, 21);
}

// Showing an entry ----------------------------------------------------------------------------

void DetailsPanel::reset(bool keepFolderField)
{
    CheckBox1->setEnabled(false);
    CheckBox2->setEnabled(false);
    // Raises the box's handler only when it was unchecked.
    CheckBox2->setChecked(true);
    ToolButton9->setEnabled(false);
    m_installable = false;
    if (!keepFolderField) {
        Kam_Verz->setEnabled(false);
        // Clearing runs campaignFolderEdited, which ignores an empty text, so the save button
        // disabled above stays disabled.
        Kam_Verz->clear();
        ToolButton8->setEnabled(false);
    }
    // The game folder choice, the registry box and "&Andere:", is the user's for every
    // campaign: only disabled, its state and folder stay, and nothing is stored.
    Label1->setEnabled(false);
    Edit2->setEnabled(false);
    CheckListBox1->setEnabled(false);
}

// Called when an entry with a stored folder is shown and again after a successful save. It derives
// everything from the two boxes, so calling it twice does no harm.
void DetailsPanel::enableInstallOptions()
{
    // As the user left them: the mission list while "Komplette Kampagne" is unticked, "&Andere:"
    // while the registry box is.
    CheckBox1->setEnabled(true);
    CheckBox2->setEnabled(true);
    CheckListBox1->setEnabled(!CheckBox2->isChecked());
    const bool alternativeFolder = !CheckBox1->isChecked();
    Label1->setEnabled(alternativeFolder);
    Edit2->setEnabled(alternativeFolder);
}

void DetailsPanel::showEntry(const tavrolin::CatalogueNode* node, bool askForFolder)
{
    // The place is kept, not the node pointer; storeCampaignFolder later hands this place to the
    // session.
    m_shown = tavrolin::placeOf(node);
    m_showsEntry = node != nullptr;
    // These three run in this order because they share one line of the panel: the backup record
    // gives way to a key clash, and the set-aside notice checks for a clash and then replaces the
    // backup record.
    showKeyClash(node);
    showBackupRecord(node);
    showSetAsideNotice(node);
    if (!node) {
        reset(false);
    } else {
        Kam_Verz->setEnabled(true);
        Kam_Verz->clear();
        ToolButton8->setEnabled(true);
        if (m_session.hasKey(*node)) {
            // A stored folder that is not empty already enables the save button through
            // campaignFolderEdited. The explicit call below covers a key whose folder text is
            // empty.
            Kam_Verz->setText(QString::fromStdString(m_session.folderOf(*node)));
            enableInstallOptions();
            ToolButton9->setEnabled(true);
            m_installable = true;
        } else if (node->childCount() > 0 || node->level() == 0) {
            // An entry without a key counts as a group when it has children or stands at level 0,
            // even an empty one there. It cannot take a folder, so the field is closed as well.
            reset(false);
        } else {
            // Emptied first, so that a campaign without a folder shows no other one's.
            reset(true);
            if (askForFolder)
                showInformation(
                    QStringLiteral("Sie haben noch keine Angaben zur gewählten Kampagne gemacht!"));
        }
    }
    // Announced last, when m_shown, m_installable and the controls all describe the new entry,
    // because receivers ask the panel for its state.
    emit commandsChanged();
    emit entryShown();
}

void DetailsPanel::showKeyClash(const tavrolin::CatalogueNode* node)
{
    const tavrolin::CatalogueNode* other = node ? m_session.entrySharingKey(*node) : nullptr;
    if (!other) {
        // Text, tool tip and accessible description are emptied too, so that the hidden label
        // keeps nothing of the entry shown before.
        KeyClashNotice->hide();
        KeyClashNotice->clear();
        KeyClashNotice->setToolTip(QString());
        KeyClashNotice->setAccessibleDescription(QString());
        return;
    }
    const QString notice = NodeKeyClashTexts::notice(*other);
    // The label has a fixed width, so a long notice loses its middle and keeps its beginning and
    // end.
    KeyClashNotice->setText(KeyClashNotice->fontMetrics().elidedText(notice, Qt::ElideMiddle,
                                                                     KeyClashNotice->width()));
    KeyClashNotice->setToolTip(NodeKeyClashTexts::noticeToolTip(*other));
    KeyClashNotice->setAccessibleDescription(NodeKeyClashTexts::noticeToolTip(*other));
    KeyClashNotice->show();
}

void DetailsPanel::showBackupRecord(const tavrolin::CatalogueNode* node)
{
    const auto record = node ? m_session.backupRecordOf(*node) : std::nullopt;
    // isVisibleTo asks whether the clash label would show if GroupBox2 did. isVisible would answer
    // false while the window is not yet on screen, and both labels could then be switched on.
    if (!record || KeyClashNotice->isVisibleTo(GroupBox2)) {
        BackupNotice->hide();
        BackupNotice->clear();
        BackupNotice->setToolTip(QString());
        BackupNotice->setAccessibleDescription(QString());
        return;
    }
    const QString notice = OriginalGame::notice(*record);
    BackupNotice->setText(
        BackupNotice->fontMetrics().elidedText(notice, Qt::ElideMiddle, BackupNotice->width()));
    BackupNotice->setToolTip(OriginalGame::noticeToolTip(*record));
    BackupNotice->setAccessibleDescription(OriginalGame::noticeToolTip(*record));
    BackupNotice->show();
}

void DetailsPanel::noteSetAsideKeys(const tavrolin::EditResult& result)
{
    QStringList kept;
    // Key and folder go into one arg call, which replaces both markers in a single pass; with
    // chained calls, a key containing "%2" would itself be filled in.
    for (const auto& aside : result.setAside)
        kept << (aside.folder.empty()
                     ? QStringLiteral("\"%1\" ohne Verzeichnisangabe")
                           .arg(QString::fromStdString(aside.key))
                     : QStringLiteral("\"%1\" mit \"%2\"")
                           .arg(QString::fromStdString(aside.key),
                                QString::fromStdString(aside.folder)));
    // Only one notice is held: a further call replaces one that has not been shown yet. The text
    // is never empty, and showSetAsideNotice takes that as the sign that a notice is waiting.
    m_setAsideNotice =
        QStringLiteral("Unter dem Schlüssel dieses Eintrags stand noch die Angabe eines früheren "
                       "Eintrags (%1). Sie wurde beiseitegelegt und gilt nicht für diesen Eintrag.")
            .arg(kept.join(QStringLiteral(", ")));
    m_setAsideEntry = result.entry;
}

void DetailsPanel::showSetAsideNotice(const tavrolin::CatalogueNode* node)
{
    if (m_setAsideNotice.isEmpty() || !node || KeyClashNotice->isVisible())
        return;
    // The noted place is looked up in the tree as it is now and compared with the node being
    // shown. If it is not found or leads to another node, the notice stays waiting for a later
    // showEntry.
    tavrolin::CatalogueNode* entry = nullptr;
    if (!tavrolin::findPlace(m_session.tree(), m_setAsideEntry, entry) || entry != node)
        return;
    // Once: the next time the panel shows the entry, the notice is gone.
    const QString notice = std::exchange(m_setAsideNotice, QString());
    // The label carries only a short fixed text; the keys and folders are named in the tool tip
    // and the accessible description.
    KeyClashNotice->setText(KeyClashNotice->fontMetrics().elidedText(
        QStringLiteral("Frühere Verzeichnisangabe beiseitegelegt"), Qt::ElideRight,
        KeyClashNotice->width()));
    KeyClashNotice->setToolTip(notice);
    KeyClashNotice->setAccessibleDescription(notice);
    // The notice stands where a backup's line would.
    BackupNotice->hide();
    // The label is borrowed from the key clash, so the next showEntry takes this notice down
    // through showKeyClash.
    KeyClashNotice->show();
}

// What an install takes ------------------------------------------------------------------------

std::string DetailsPanel::campaignFolder() const
{
    // The text as it stands in the field, including a change that has not been saved;
    // installable() speaks only of the stored folder.
    return Kam_Verz->text().toStdString();
}

tavrolin::install::MissionSelection DetailsPanel::missions() const
{
    // Starts with no mission chosen, and row n fills element n: with only "Mission 3" marked, just
    // missions[2] is true. "Komplette Kampagne" is not consulted here, which is why its handler
    // has to mark the whole list.
    tavrolin::install::MissionSelection missions{};
    for (int mission = 0; mission < tavrolin::install::MissionCount; ++mission)
        missions[static_cast<size_t>(mission)] =
            CheckListBox1->item(mission)->checkState() == Qt::Checked;
    return missions;
}

bool DetailsPanel::installable() const
{
    return m_showsEntry && m_installable;
}

bool DetailsPanel::usesRegistryGameFolder() const
{
    return CheckBox1->isChecked();
}

QString DetailsPanel::otherGameFolder() const
{
    return Edit2->text();
}

std::string DetailsPanel::gameFolderForInstall() const
{
    if (!usesRegistryGameFolder())
        return otherGameFolder().toStdString();
    // Looked up afresh on each call; the panel keeps no copy of the registry's folder.
    return tavrolin::gamefinder::lookUpGameFolder().folder;
}

bool DetailsPanel::gameFolderChoosable() const
{
    return installable() && !usesRegistryGameFolder();
}

// The user's changes -----------------------------------------------------------------------------

void DetailsPanel::setCampaignFolderText(const QString& folder)
{
    // Only fills the field. A folder that is not empty enables the save button through
    // campaignFolderEdited, but nothing is stored until the user saves.
    Kam_Verz->setText(folder);
}

void DetailsPanel::setOtherGameFolder(const QString& folder)
{
    // Unlike the campaign folder, a changed text is stored at once by otherGameFolderEdited.
    // Setting the text the field already has raises no handler, so it neither stores nor announces
    // anything.
    Edit2->setText(folder);
}

void DetailsPanel::useOtherGameFolder()
{
    // The box's enabled state serves as the sign: reset disables it and enableInstallOptions
    // enables it, while ticking or unticking leaves it alone.
    const bool campaignShown = CheckBox1->isEnabled();
    CheckBox1->setChecked(false);
    if (!campaignShown) {
        // Unticking ran registryBoxToggled, which enables both controls whatever is shown; without
        // a campaign that is taken back here.
        Label1->setEnabled(false);
        Edit2->setEnabled(false);
        emit commandsChanged();
    }
}

void DetailsPanel::useRegistryGameFolder()
{
    // Ticked, the box greys out "&Andere:" whatever the panel shows.
    CheckBox1->setChecked(true);
}

void DetailsPanel::campaignFolderEdited()
{
    // Emptying the field leaves the button as it is: a save then reports the missing folder.
    if (!Kam_Verz->text().isEmpty())
        ToolButton9->setEnabled(true);
}

void DetailsPanel::registryBoxToggled()
{
    const bool alternativeFolder = !CheckBox1->isChecked();
    Label1->setEnabled(alternativeFolder);
    Edit2->setEnabled(alternativeFolder);
    // Storing is skipped while loadGameFolderChoice sets the box, but the signals below are still
    // sent, so that the rest of the window follows the loaded choice.
    if (!m_loadingChoice)
        storeRegistryBoxState();
    emit commandsChanged();
    emit gameFolderChoiceChanged();
}

void DetailsPanel::wholeCampaignToggled()
{
    if (!CheckBox2->isChecked()) {
        // The user starts from the marks the list has, all ten after a reset.
        CheckListBox1->setEnabled(true);
        return;
    }
    CheckListBox1->setEnabled(false);
    // missions() reads only these marks, so ticking the box must set all of them. The user's
    // earlier selection is lost by this and does not return when the box is unticked.
    for (int row = 0; row < CheckListBox1->count(); ++row)
        CheckListBox1->item(row)->setCheckState(Qt::Checked);
}

void DetailsPanel::otherGameFolderEdited()
{
    namespace settings = tavrolin::settings;
    // Edit2 is read-only, so this runs once for each folder set by code, not for each typed
    // letter. If opening or writing throws, the signal at the end is not sent and the guard
    // reports the error.
    tavrolin::SettingsAccessor registry;
    registry.openKey(settings::GameFolderKey, true);
    // The empty text too.
    registry.writeString(settings::GameFolderValue, Edit2->text().toStdString());
    registry.release();
    emit gameFolderChoiceChanged();
}

void DetailsPanel::storeRegistryBoxState() const
{
    namespace settings = tavrolin::settings;
    // Errors end here instead of reaching the guard, so registryBoxToggled still goes on to send
    // its signals when the state cannot be stored.
    try {
        tavrolin::SettingsAccessor registry;
        registry.openKey(settings::GameFolderKey, true);
        registry.writeString(settings::UseRegistryGameFolderValue,
                             CheckBox1->isChecked() ? "1" : "0");
    } catch (const std::exception&) {
        // The box keeps its state for this run; the next start ticks it, as without a value.
    }
}

// Needed at start because the list is created unmarked while "Komplette Kampagne" is already
// ticked. Ticking that box again would raise no handler and leave the list empty.
void DetailsPanel::markAllMissions()
{
    for (int row = 0; row < CheckListBox1->count(); ++row)
        CheckListBox1->item(row)->setCheckState(Qt::Checked);
}

void DetailsPanel::chooseWholeCampaign()
{
    // Its handler marks the list; a box ticked already has the list marked.
    CheckBox2->setChecked(true);
}

void DetailsPanel::loadGameFolderChoice()
{
    namespace settings = tavrolin::settings;
    tavrolin::SettingsAccessor registry;
    registry.openKey(settings::GameFolderKey, false);
    // Read outside the try block on purpose of the flow below: an error here leaves the function
    // before either control is changed.
    const std::string gameFolder = registry.readString(settings::GameFolderValue);
    // Stays empty if reading fails. Only the exact text "0" unticks the box further down; "1", an
    // empty text or anything else leaves it ticked.
    std::string useRegistry;
    try {
        useRegistry = registry.readString(settings::UseRegistryGameFolderValue);
    } catch (const std::exception&) {
        // A value that is no text is no choice: the box stays ticked, as at a first start.
    }
    // Released before the field is set, because the field's handler opens the same key with an
    // accessor of its own.
    registry.release();
    // A stored folder changes the field, so its handler writes it back.
    Edit2->setText(QString::fromStdString(gameFolder));
    // Tells registryBoxToggled not to write back the state just read. The flag must be cleared
    // right after, or later choices by the user would not be stored.
    m_loadingChoice = true;
    CheckBox1->setChecked(useRegistry != "0");
    m_loadingChoice = false;
    // Disabled until a campaign shows, whatever its state.
    if (!installable()) {
        // Unticking the box above enables both controls through its handler, so this has to come
        // after it.
        Label1->setEnabled(false);
        Edit2->setEnabled(false);
    }
}

void DetailsPanel::storeCampaignFolder()
{
    if (Kam_Verz->text().isEmpty()) {
        showError(QStringLiteral("Keine Verzeichnisangabe vorhanden!"));
        return;
    }
    // A right-click beside the nodes clears the selection but leaves the button enabled.
    if (!m_showsEntry) {
        showError(QStringLiteral("Kein Knoten ausgewählt!"));
        return;
    }
    // Stored as typed; whether the folder exists is left to the install, but the user hears now
    // where the folder lacks the campaign's files.
    const std::string folder = Kam_Verz->text().toStdString();
    const tavrolin::EditResult result = m_session.storeFolder(m_shown, folder);
    // The notices are shown whether or not the edit was made, ahead of the message about its
    // outcome.
    for (const std::string& notice : result.notices)
        MessageDialog::show(QString::fromStdString(notice), MessageDialog::Kind::Warning,
                            MessageDialog::Ok);
    // Nothing was stored, so the function leaves before the options are enabled: m_installable
    // keeps its value and no signal is sent.
    if (!result.made()) {
        MessageDialog::show(QString::fromStdString(result.message),
                            result.outcome == tavrolin::EditResult::Outcome::Refused
                                ? MessageDialog::Kind::Error
                                : MessageDialog::Kind::Warning,
                            MessageDialog::Ok);
        return;
    }
    // Checked only after the store succeeded, so missing files change the message but not the
    // result. A folder that does not exist lacks every file as well, which is why that case is
    // tested before the count of missing files.
    const QStringList missing = missingCampaignFiles(folder);
    if (missing.isEmpty()) {
        showInformation(QStringLiteral("Gespeichert!"));
    } else if (!tavrolin::install::folderExists(
                   tavrolin::install::joinPath(folder, std::string()))) {
        MessageDialog::show(QStringLiteral("Gespeichert! Den Ordner \"%1\" gibt es aber nicht: "
                                           "Die Installation fände die Kampagne dort nicht.")
                                .arg(Kam_Verz->text()),
                            MessageDialog::Kind::Warning, MessageDialog::Ok);
    } else if (missing.size() == tavrolin::install::MissionFileSet::MemberCount) {
        MessageDialog::show(QStringLiteral("Gespeichert! Im Ordner \"%1\" liegt aber keine "
                                           "Kampagne: Es fehlen die Ordner Maps, Missions und "
                                           "Txt mit den Dateien der Missionen.")
                                .arg(Kam_Verz->text()),
                            MessageDialog::Kind::Warning, MessageDialog::Ok);
    } else {
        MessageDialog::show(QStringLiteral("Gespeichert! Im Ordner \"%1\" fehlen aber Dateien der "
                                           "Kampagne: %2")
                                .arg(Kam_Verz->text(), missing.join(QStringLiteral(", "))),
                            MessageDialog::Kind::Warning, MessageDialog::Ok);
    }
    // Reached after each of the four messages, so a folder with missing files still makes the
    // entry installable. The flag is set before the signals because receivers ask installable().
    enableInstallOptions();
    m_installable = true;
    emit commandsChanged();
    emit campaignFolderStored(m_shown);
}
