#include "ui/Unit6.h"


#include "gamefinder/GameFolderLookup.h"
#include "install/FileSystem.h"
#include "install/InstallRun.h"
#include "ui/DetailsPanel.h"
#include "ui/Forms.h"
#include "ui/HandlerGuard.h"
#include "ui/InstallDialogAdapter.h"
#include "ui/InstalledCampaignMarker.h"
#include "ui/MessageDialog.h"
#include "ui/OriginalGame.h"
#include "ui/Pictures.h"
#include "ui/TypedPath.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/widgets/BevelPanel.h"
#include "ui/widgets/FlatLineEdit.h"
#include "ui/widgets/FlatToolBar.h"
#include "ui/widgets/ToolBarButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <exception>

#ifndef _WIN32
#include "store/SqliteRegistryBackend.h"
#endif

namespace {

bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// What a user does to a window: none of it reaches the dialog while an install's file work runs.
bool isUserInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// A short file work ends before anything moves on the screen.
constexpr int ProgressDelayMs = 250;

ToolBarButton* makeButton(FlatToolBar* bar, const QString& caption, int picture, QSize size)
{
    auto* button = new ToolBarButton(bar);
    button->setText(caption);
    button->setToolBarIcon(Pictures::toolBarIcon(picture));
    button->setIconSize(QSize(Pictures::Size, Pictures::Size));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The tool bars take no keyboard focus: it moves only between the box and the field.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(size);
    bar->addButton(button);
    return button;
}

} // namespace

TForm6::TForm6(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Gewählte Kampagne installieren"));
    setFixedSize(536, 115);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    Panel1 = new BevelPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 536, 115);

    // Its caption names the campaign; the main window sets it at each opening.
    GroupBox1 = new QGroupBox(Panel1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(7, 2, 522, 107);

    CheckBox1 = new QCheckBox(QStringLiteral("&Backup anlegen"), GroupBox1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->move(9, 34);
    CheckBox1->adjustSize();
    CheckBox1->setChecked(true);

    Edit1 = new FlatLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(131, 32, 307, 21);

    Label1 = new QLabel(QStringLiteral("&gewünschtes Backupverzeichnis:"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(131, 17);
    Label1->adjustSize();
    Label1->setBuddy(Edit1);

    ToolBar1 = new FlatToolBar(GroupBox1);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setEdgeLines(true);
    ToolBar1->setGeometry(441, 22, 75, 40);
    ToolButton1 = makeButton(ToolBar1, QStringLiteral("&Durchsuchen"), 1, QSize(77, 36));

    ToolBar2 = new FlatToolBar(GroupBox1);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setEdgeLines(true);
    ToolButton2 = makeButton(ToolBar2, QStringLiteral("      OK      "), 0, QSize(59, 36));
    ToolButton3 = makeButton(ToolBar2, QStringLiteral("  Abbruch  "), 4, QSize(59, 36));
    ToolBar2->setGeometry(203, 59, 2 * 59, 40);

    // In place of the OK and Abbruch buttons while a long install runs.
    ProgressLabel = new QLabel(GroupBox1);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    ProgressLabel->setGeometry(9, 60, 504, 15);
    ProgressLabel->hide();
    ProgressBar1 = new QProgressBar(GroupBox1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(9, 77, 504, 17);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    m_progressDelay = new QTimer(this);
    m_progressDelay->setSingleShot(true);
    m_progressDelay->setInterval(ProgressDelayMs);
    connect(m_progressDelay, &QTimer::timeout, this, [this] { showProgressArea(true); });

    setTabOrder(CheckBox1, Edit1);
    // The first opening finds the focus on the box, so that Enter starts the install at once.
    CheckBox1->setFocus();

    const auto on = [this](auto* sender, auto signal, void (TForm6::*handler)()) {
        connect(sender, signal, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    // Only a toggle by the user reaches the handler, never a change made by code.
    on(CheckBox1, &QCheckBox::clicked, &TForm6::CheckBox1Click);
    on(ToolButton1, &QToolButton::clicked, &TForm6::ToolButton1Click);
    on(ToolButton2, &QToolButton::clicked, &TForm6::ToolButton2Click);
    on(ToolButton3, &QToolButton::clicked, &TForm6::ToolButton3Click);
    CheckBox1->installEventFilter(this);
}

void TForm6::setVisible(bool visible)
{
    const bool opening = visible && !isVisible();
    // Centred on the desktop, like the other windows, and not on the main window as a dialog
    // would be by default.
    if (opening) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::setVisible(visible);
    // Once per opening, with the dialog on the screen and before its modal loop lets the user
    // act; message boxes and the chooser over it do not show it anew.
    if (opening)
        guarded([this] { FormActivate(); });
}

void TForm6::done(int)
{
    // The close box and every other way out wait for the file work: the run closes the dialog
    // itself after success.
    if (m_fileWorkRunning)
        return;
    guarded([this] { FormClose(); });
    QDialog::done(ModalResultCancel);
}

void TForm6::FormActivate()
{
    proposeBackupFolder();
    if (!Form1->detailsPanel()->usesRegistryGameFolder()) {
        // The directory chooser tested this folder when the user chose it.
        m_gameDirectory = Form1->detailsPanel()->otherGameFolder().toStdString();
        return;
    }
    // Our store first, then the user's Wine prefixes. A value in our store that is not text
    // throws here, and the game folder keeps its earlier text.
    namespace gamefinder = tavrolin::gamefinder;
    const gamefinder::GameFolderLookup lookup = gamefinder::lookUpGameFolder();
    m_gameDirectory = lookup.folder;
    namespace install = tavrolin::install;
    if (install::fileExists(install::joinPath(m_gameDirectory, "\\S2.exe")))
        return;
#ifndef _WIN32
    // No entry in our store nor in any prefix: a Windows registry and the game's manual are no
    // help on Linux. Say where we looked and what to do instead.
    if (lookup.source == gamefinder::GameFolderSource::Nothing) {
        MessageDialog::show(QString::fromStdString(gamefinder::describeGameNotFound(
                                gamefinder::SearchPlaces::fromEnvironment(),
                                tavrolin::defaultRegistryFile().string())),
                            MessageDialog::Kind::Error, MessageDialog::Ok);
        return;
    }
#endif
    MessageDialog::show(
        QStringLiteral("Konnte S2-Pfad nicht aus der Registry lesen! Die "
                       "Registrierungsdatenbank ist eventuell beschädigt oder nicht mehr "
                       "aktuell.\r\n\r\nBitte konsultieren Sie Ihr S2-Handbuch oder wählen "
                       "Sie manuell den S2-Pfad aus!"),
        MessageDialog::Kind::Error, MessageDialog::Ok);
}

void TForm6::CheckBox1Click()
{
    Edit1->setEnabled(CheckBox1->isChecked());
    ToolButton1->setEnabled(Edit1->isEnabled());
    Label1->setEnabled(Edit1->isEnabled());
    proposeBackupFolder();
}

void TForm6::proposeBackupFolder()
{
    if (!CheckBox1->isChecked() || !Edit1->text().isEmpty())
        return;
    Edit1->setText(QString::fromStdString(Form1->session().proposedBackupFolder()));
}

bool TForm6::settleTypedBackupFolder()
{
    Edit1->setText(expandHomeFolder(Edit1->text()));
    // Backup files beside Campaigns.itm would mix with the catalogue and its readme.
    const QFileInfo folder(Edit1->text());
    const QFileInfo catalogue(QString::fromStdString(Form1->catalogueDirectory()));
    if (Edit1->text().isEmpty() || !folder.isDir() || !catalogue.isDir() ||
        folder.canonicalFilePath() != catalogue.canonicalFilePath())
        return true;
    MessageDialog::show(QStringLiteral("Das Katalogverzeichnis kann nicht als Backupverzeichnis "
                                       "dienen! Bitte wählen Sie ein anderes Verzeichnis!"),
                        MessageDialog::Kind::Warning, MessageDialog::Ok);
    return false;
}

void TForm6::Edit1KeyDown(int& key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Escape) {
        key = 0;
        ToolButton3Click();
    } else if (isEnterKey(key)) {
        key = 0;
        ToolButton2Click();
    }
}

void TForm6::ToolButton1Click()
{
    Form2->openInMode(TForm2::BackupFolder);
}

void TForm6::ToolButton2Click()
{
    if (CheckBox1->isChecked() && !settleTypedBackupFolder())
        return;
    tavrolin::install::InstallRequest request;
    request.gameDirectory = m_gameDirectory;
    request.campaignDirectory = Form1->detailsPanel()->campaignFolder();
    request.missions = Form1->detailsPanel()->missions();
    // A backup keeps what the game holds now, as the catalogue's mark of it shows.
    if (const InstalledCampaignMarker* marker = Form1->installedMarker())
        request.gameHeld = OriginalGame::gameHeldNow(Form1->session(), *marker);
    InstallDialogAdapter dialog(*this, *Form1);
    tavrolin::install::runInstall(request, dialog, Form1->session());
}

void TForm6::ToolButton3Click()
{
    done(ModalResultCancel);
}

void TForm6::runFileWork(
    const std::function<void(const tavrolin::install::ProgressReport& report)>& work)
{
    namespace install = tavrolin::install;
    m_fileWorkRunning = true;
    ProgressBar1->setValue(0);
    ProgressLabel->clear();
    qApp->installEventFilter(this);
    m_progressDelay->start();

    std::exception_ptr failure;
    QEventLoop loop;
    // Each report is shown on the GUI thread; the worker never waits for it.
    const install::ProgressReport report = [this](const install::InstallProgress& progress) {
        QMetaObject::invokeMethod(
            this, [this, progress] { showProgress(progress); }, Qt::QueuedConnection);
    };
    QThread* worker = QThread::create([&] {
        try {
            work(report);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;

    m_progressDelay->stop();
    showProgressArea(false);
    qApp->removeEventFilter(this);
    m_fileWorkRunning = false;
    if (failure)
        std::rethrow_exception(failure);
}

QString TForm6::progressText(const tavrolin::install::InstallProgress& progress)
{
    using Step = tavrolin::install::InstallProgress::Step;
    const QString file = QString::fromStdString(progress.fileName);
    switch (progress.step) {
    case Step::BackingUp:
        return QStringLiteral("Sichere %1 ...").arg(file);
    case Step::CheckingBackup:
        return QStringLiteral("Prüfe die Sicherung von %1 ...").arg(file);
    case Step::Copying:
        return QStringLiteral("Kopiere %1 ...").arg(file);
    case Step::Checking:
        return QStringLiteral("Prüfe %1 ...").arg(file);
    case Step::Replacing:
        break;
    }
    return QStringLiteral("Ersetze die Dateien des Spiels ...");
}

void TForm6::showProgress(const tavrolin::install::InstallProgress& progress)
{
    ProgressBar1->setRange(0, progress.total);
    ProgressBar1->setValue(progress.done);
    ProgressLabel->setText(progressText(progress));
}

void TForm6::showProgressArea(bool shown)
{
    if (shown == !ProgressBar1->isHidden())
        return;
    if (shown) {
        // The controls show that they take no input now; their own states, and the focus, come
        // back after.
        m_focusBeforeWork = QApplication::focusWidget();
        m_enabledBeforeWork.clear();
        for (QWidget* control : {static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(Edit1),
                                 static_cast<QWidget*>(Label1),
                                 static_cast<QWidget*>(ToolButton1)}) {
            m_enabledBeforeWork.emplace_back(control, control->isEnabled());
            control->setEnabled(false);
        }
    } else {
        for (const auto& [control, enabled] : m_enabledBeforeWork)
            control->setEnabled(enabled);
        m_enabledBeforeWork.clear();
    }
    ToolBar2->setVisible(!shown);
    ProgressLabel->setVisible(shown);
    ProgressBar1->setVisible(shown);
    if (!shown && m_focusBeforeWork)
        m_focusBeforeWork->setFocus();
}

void TForm6::FormClose()
{
    Edit1->clear();
}

void TForm6::keyPressEvent(QKeyEvent* event)
{
    // Enter is OK and Esc is "Abbruch" from every control of the dialog, as the folder field
    // passes both keys on; the dialog has no default or cancel button of its own.
    if (event->key() == Qt::Key_Escape || isEnterKey(event->key())) {
        int key = event->key();
        guarded([&] { Edit1KeyDown(key, event->modifiers()); });
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TForm6::eventFilter(QObject* watched, QEvent* event)
{
    if (m_fileWorkRunning && isUserInput(event) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this)
        return true;
    if (watched == CheckBox1 && event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        int key = keyEvent->key();
        guarded([&] { Edit1KeyDown(key, keyEvent->modifiers()); });
        if (key == 0)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
