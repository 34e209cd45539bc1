#include "ui/Unit2.h"

#include "install/MissionFileSet.h"
#include "ui/DetailsPanel.h"
#include "ui/Forms.h"
#include "ui/HandlerGuard.h"
#include "ui/MessageDialog.h"
#include "ui/TypedPath.h"
#include "ui/Unit1.h"
#include "ui/Unit6.h"
#include "ui/widgets/BevelPanel.h"
#include "ui/widgets/DirectoryListBox.h"
#include "ui/widgets/DriveComboBox.h"
#include "ui/widgets/FlatLineEdit.h"
#include "ui/widgets/FlatToolBar.h"
#include "ui/widgets/TabControl.h"

#include <QDir>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QScreen>
#include <QToolButton>

namespace {

bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QToolButton* makeButton(FlatToolBar* bar, const QString& caption, int width = 58)
{
    auto* button = new QToolButton(bar);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(width, 21);
    bar->addButton(button);
    return button;
}

} // namespace

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Verzeichnis wählen"));
    setFixedSize(311, 183);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    TabControl1 = new TabControl(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->setGeometry(0, 0, 311, 183);
    TabControl1->addTab(QStringLiteral("&Verzeichnis"));
    TabControl1->addTab(QStringLiteral("&S2-Verzeichnis"));
    TabControl1->addTab(QStringLiteral("&Backup-Verzeichnis"));

    Panel1 = new BevelPanel(TabControl1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(TabControl1->pageRect());

    // Left edge of the panel inside its two bevels, full height.
    DirectoryListBox1 = new DirectoryListBox(Panel1);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setGeometry(2, 2, 160, Panel1->height() - 4);

    DriveComboBox1 = new DriveComboBox(Panel1);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1->setGeometry(164, 2, 136, 19);
    // At start both stand on the working folder and its drive.
    DriveComboBox1->setDriveQuietly(DriveComboBox1->driveOf(DirectoryListBox1->directory()));
    DriveComboBox1->rememberFolder(DirectoryListBox1->directory());

    ToolBar1 = new FlatToolBar(Panel1);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setEdgeLines(true);
    QFont barFont = font();
    barFont.setPixelSize(12);
    ToolBar1->setFont(barFont);
    ToolButton1 = makeButton(ToolBar1, QStringLiteral("      OK      "));
    ToolButton2 = makeButton(ToolBar1, QStringLiteral("Abbruch"));
    ToolBar1->setGeometry(175, 116, 2 * 58, 21 + 4);

    // Above OK and Abbruch, in the same look.
    ToolBar2 = new FlatToolBar(Panel1);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setFont(barFont);
    ToolButton3 = makeButton(ToolBar2, QStringLiteral("&Neuer Ordner"), 2 * 58);
    ToolBar2->setGeometry(175, 88, 2 * 58, 21 + 4);

    setTabOrder(DirectoryListBox1, DriveComboBox1);

    const auto on = [this](auto* sender, auto signal, void (TForm2::*handler)()) {
        connect(sender, signal, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    on(ToolButton1, &QToolButton::clicked, &TForm2::ToolButton1Click);
    on(ToolButton2, &QToolButton::clicked, &TForm2::ToolButton2Click);
    on(ToolButton3, &QToolButton::clicked, &TForm2::ToolButton3Click);
    on(DriveComboBox1, &QComboBox::currentIndexChanged, &TForm2::DriveComboBox1Change);
    on(TabControl1, &TabControl::mouseMoved, &TForm2::TabControl1MouseMove);
    // The drive box keeps, for each drive, the folder last used on it.
    connect(DirectoryListBox1, &DirectoryListBox::directoryChanged, DriveComboBox1,
            &DriveComboBox::rememberFolder);
    DirectoryListBox1->installEventFilter(this);
    DriveComboBox1->installEventFilter(this);
}

void TForm2::openInMode(int mode)
{
    TabControl1->setCurrentIndex(mode);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        move(desktop.center() - QPoint(width() / 2, height() / 2));
    }
    exec();
}

void TForm2::openInMode(int mode, const QString& folder)
{
    if (DirectoryListBox::canRead(folder)) {
        DriveComboBox1->setDriveQuietly(DriveComboBox1->driveOf(folder));
        DirectoryListBox1->setDirectory(folder);
    }
    openInMode(mode);
}

void TForm2::ToolButton1Click()
{
    // The fields show a folder as the system writes it: with backslashes on Windows.
    const QString folder = QDir::toNativeSeparators(DirectoryListBox1->directory());
    switch (TabControl1->currentIndex()) {
    case GameFolder: {
        QString chosen = folder;
        if (!tavrolin::install::isGameDirectory(folder.toStdString())) {
            // A game folder clicked once, and not opened, counts too: the row the user picked.
            const QString picked = QDir::toNativeSeparators(
                DirectoryListBox1->folderAt(DirectoryListBox1->currentRow()));
            if (picked.isEmpty() || picked == folder ||
                !tavrolin::install::isGameDirectory(picked.toStdString())) {
                MessageDialog::show(
                    QStringLiteral("S2-Daten nicht gefunden! Bitte das Verzeichnis überprüfen!"),
                    MessageDialog::Kind::Error, MessageDialog::Ok);
                return;
            }
            chosen = picked;
            // The next showing stands where the choice was made.
            DirectoryListBox1->setDirectory(chosen);
        }
        Form1->detailsPanel()->setOtherGameFolder(chosen);
        break;
    }
    case CampaignFolder:
        if (!tavrolin::install::isCampaignDirectory(folder.toStdString())) {
            MessageDialog::show(
                QStringLiteral("Kampagne nicht gefunden! Bitte das Verzeichnis überprüfen!"),
                MessageDialog::Kind::Error, MessageDialog::Ok);
            return;
        }
        Form1->detailsPanel()->setCampaignFolderText(folder);
        break;
    default:
        // The install run makes its own tests of the backup folder.
        Form6->Edit1->setText(folder);
        break;
    }
    closeDialog();
}

void TForm2::ToolButton2Click()
{
    closeDialog();
}

void TForm2::ToolButton3Click()
{
    const QString current = DirectoryListBox1->directory();
    bool accepted = false;
    const QString typed =
        QInputDialog::getText(this, QStringLiteral("Neuer Ordner"),
                              QStringLiteral("Name des neuen Ordners in %1:").arg(current),
                              QLineEdit::Normal, QStringLiteral("Neuer Ordner"), &accepted)
            .trimmed();
    if (!accepted || typed.isEmpty())
        return;
    const QString folder = QDir(current).absoluteFilePath(expandHomeFolder(typed));
    if (!QDir().mkpath(folder)) {
        MessageDialog::show(
            QStringLiteral("Der Ordner \"%1\" konnte nicht angelegt werden!").arg(folder),
            MessageDialog::Kind::Error, MessageDialog::Ok);
        return;
    }
    DirectoryListBox1->setDirectory(QDir::cleanPath(folder));
    DirectoryListBox1->setFocus();
}

void TForm2::FormKeyDown(int& key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Escape) {
        ToolButton2Click();
        key = 0;
    } else if (isEnterKey(key)) {
        // Used up: after a refused OK the dialog stays on the same folder, rather than the folder
        // list opening the row that Enter was pressed on.
        key = 0;
        ToolButton1Click();
    }
}

void TForm2::DriveComboBox1Change()
{
    const QString drive = DriveComboBox1->drive();
    if (moveFolderListToDrive(drive))
        return;
    MessageDialog::show(QStringLiteral("Das Laufwerk ist nicht bereit!"),
                        MessageDialog::Kind::Error, MessageDialog::Ok);
    // Back to the system drive; selecting it runs this handler again, which moves the list.
    const QString system = DriveComboBox::systemDrive();
    if (drive != system)
        DriveComboBox1->setDrive(system);
}

void TForm2::TabControl1MouseMove()
{
    DirectoryListBox1->setFocus();
}

bool TForm2::moveFolderListToDrive(const QString& drive)
{
    if (DriveComboBox1->driveOf(DirectoryListBox1->directory()) == drive)
        return true;
    QString folder = DriveComboBox1->folderOnDrive(drive);
    // A folder removed since it was last used: the drive's root instead.
    if (!DirectoryListBox::canRead(folder))
        folder = drive;
    if (!DirectoryListBox::canRead(folder))
        return false;
    DirectoryListBox1->setDirectory(folder);
    return true;
}

void TForm2::closeDialog()
{
    done(ModalResultCancel);
}

void TForm2::reject()
{
    // The close box, like every other way out, gives Cancel.
    closeDialog();
}

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Drives come and go, and folders may have been made meanwhile: read both again, keeping
    // the selected drive and the current folder.
    DriveComboBox1->refresh();
    DirectoryListBox1->reread();
    DirectoryListBox1->setFocus();
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // Esc and Enter work only through the folder list and the drive box; the dialog has no
    // default or cancel button of its own.
    if (event->key() == Qt::Key_Escape || isEnterKey(event->key())) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == DirectoryListBox1 || watched == DriveComboBox1) &&
        event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        int key = keyEvent->key();
        guarded([&] { FormKeyDown(key, keyEvent->modifiers()); });
        if (key == 0)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
