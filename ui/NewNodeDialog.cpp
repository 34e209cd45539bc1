#include "ui/NewNodeDialog.h"

#include "catalogue/CatalogueNode.h"
#include "catalogue/CatalogueSession.h"
#include "catalogue/CatalogueTree.h"
#include "catalogue/NodeKeyClash.h"
#include "catalogue/NodePlace.h"
#include "ui/Forms.h"
#include "ui/HandlerGuard.h"
#include "ui/MessageDialog.h"
#include "ui/NodeKeyClashTexts.h"
#include "ui/NodeNameValidator.h"
#include "ui/Unit1.h"
#include "ui/widgets/FlatLineEdit.h"
#include "ui/widgets/FlatToolBar.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace {

bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QToolButton* makeButton(FlatToolBar* bar, const QString& caption)
{
    auto* button = new QToolButton(bar);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(button->fontMetrics().horizontalAdvance(caption) + 10, 22);
    bar->addButton(button);
    return button;
}

} // namespace

NewNodeDialog::NewNodeDialog(QWidget* parent, const QString& caption, int clientHeight,
                             bool labelMovesFocus)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_labelMovesFocus(labelMovesFocus)
{
    setWindowTitle(caption);
    setFixedSize(290, clientHeight);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    Label1 = new QLabel(
        QStringLiteral(
            "gewünschter &Text (Erstes Zeichen muß ein Buchstabe oder eine Zahl sein!):"),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setGeometry(5, 3, 280, 28);
    Txt = new FlatLineEdit(this);
    Txt->setObjectName(QStringLiteral("Txt"));
    Txt->setGeometry(5, 33, 279, 21);
    Txt->setValidator(new NodeNameValidator(Txt));
    // The label shows its underlined letter either way; a buddy is what draws it.
    Label1->setBuddy(Txt);
    if (!m_labelMovesFocus)
        Label1->installEventFilter(this);

    ToolBar1 = new FlatToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    OK = makeButton(ToolBar1, QStringLiteral("      OK      "));
    OK->setObjectName(QStringLiteral("OK"));
    ESCAPE = makeButton(ToolBar1, QStringLiteral("  Abbruch  "));
    ESCAPE->setObjectName(QStringLiteral("ESCAPE"));
    const int barWidth = OK->width() + ESCAPE->width();
    ToolBar1->setGeometry((290 - barWidth) / 2, clientHeight - 28, barWidth, 24);

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(10);

    const auto on = [this](auto* sender, auto signal, void (NewNodeDialog::*handler)()) {
        connect(sender, signal, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    on(OK, &QToolButton::clicked, &NewNodeDialog::OKClick);
    on(ESCAPE, &QToolButton::clicked, &NewNodeDialog::ESCAPEClick);
    on(Timer1, &QTimer::timeout, &NewNodeDialog::Timer1Timer);
    Txt->installEventFilter(this);
}

void NewNodeDialog::OKClick()
{
    const QString name = NodeNameValidator::trimmed(Txt->text());
    Txt->setText(name);
    if (name.isEmpty()) {
        MessageDialog::show(QStringLiteral("Keine Bezeichnung angegeben!"),
                            MessageDialog::Kind::Error, MessageDialog::Ok);
        return;
    }
    // A rename's key move that fails concerns another node: reported, and the new node goes on.
    guarded([] { Form1->finishPendingRenames(); });
    tavrolin::CatalogueSession& session = Form1->session();
    // Names that the store would read as another key, and keys that another node has, are
    // refused before the dialog closes: the user can choose another name.
    const std::string text = name.toStdString();
    std::string refusal = tavrolin::CatalogueSession::nameProblem(text);
    const tavrolin::CatalogueNode* parent = parentOfNewNode();
    if (refusal.empty())
        if (const tavrolin::CatalogueNode* other = otherNodeWithKey(session.tree(), parent, text))
            refusal = NodeKeyClashTexts::refusal(name, *other).toStdString();
    if (!refusal.empty()) {
        MessageDialog::show(QString::fromStdString(refusal), MessageDialog::Kind::Error,
                            MessageDialog::Ok);
        return;
    }
    const tavrolin::NodePlace parentPlace = tavrolin::placeOf(parent);
    // Closed before the edit: when it fails, the dialog is closed all the same.
    done(ModalResultCancel);
    // Where another program saved the catalogue meanwhile, the node goes into the catalogue as
    // loaded anew, below the same node, if it stands there still and the key is free there.
    Form1->tellEditResult(session.addEntry(parentPlace, text));
}

const tavrolin::CatalogueNode*
NewNodeDialog::otherNodeWithKey(const tavrolin::CatalogueTree& tree,
                                const tavrolin::CatalogueNode* parent, const std::string& text)
{
    const int level = parent ? parent->level() + 1 : 0;
    const int index = tree.childCountOf(parent);
    return tavrolin::nodeWithKey(tree, text, level, index);
}

void NewNodeDialog::ESCAPEClick()
{
    done(ModalResultCancel);
}

void NewNodeDialog::FormClose()
{
    Txt->clear();
}

void NewNodeDialog::TxtKeyDown(int key, Qt::KeyboardModifiers)
{
    if (isEnterKey(key))
        OK->click();
    else if (key == Qt::Key_Escape)
        ESCAPE->click();
    else if (key == Qt::Key_Space && Txt->text().isEmpty())
        Timer1->start();
}

void NewNodeDialog::Timer1Timer()
{
    Timer1->stop();
    // The blank typed first goes again; whatever was typed after it stays.
    Txt->setText(NodeNameValidator::withoutLeadingControls(Txt->text()));
}

int NewNodeDialog::exec()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        move(desktop.center() - QPoint(width() / 2, height() / 2));
    }
    return QDialog::exec();
}

void NewNodeDialog::done(int)
{
    // The close box, "  Abbruch  " and OK all end here.
    guarded([this] { FormClose(); });
    QDialog::done(ModalResultCancel);
}

bool NewNodeDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Txt && event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        guarded([&] { TxtKeyDown(key, keyEvent->modifiers()); });
        // Enter and Esc have done their work; every other key goes on to the field.
        return isEnterKey(key) || key == Qt::Key_Escape;
    }
    if (watched == Label1 && event->type() == QEvent::Shortcut)
        return true; // the label's letter is not linked to the field
    return QDialog::eventFilter(watched, event);
}

void NewNodeDialog::keyPressEvent(QKeyEvent* event)
{
    // Esc and Enter work only through Txt.
    if (event->key() == Qt::Key_Escape || isEnterKey(event->key())) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
