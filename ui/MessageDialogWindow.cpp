/*
 * Builds the message window and turns clicks, keys and the close box into a result code. The
 * constructor makes one button per flag in the set and keeps them in a map, which keyPressEvent()
 * searches to press the right one. Keys go through click(), so they end the dialog by the same
 * done() call as the mouse; the close box goes through reject(). centreOnScreen() belongs between
 * construction and exec(), since it needs the finished layout.
 */
#include "ui/MessageDialogWindow.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QStyle::StandardPixmap iconOf(MessageDialog::Kind kind)
{
    switch (kind) {
    case MessageDialog::Kind::Warning:
        return QStyle::SP_MessageBoxWarning;
    case MessageDialog::Kind::Error:
        return QStyle::SP_MessageBoxCritical;
    case MessageDialog::Kind::Information:
        return QStyle::SP_MessageBoxInformation;
    case MessageDialog::Kind::Confirmation:
        return QStyle::SP_MessageBoxQuestion;
    }
    return QStyle::SP_MessageBoxInformation;
}

QScreen* screenOf(const QWidget* widget)
{
    if (widget && widget->screen())
        return widget->screen();
    return QGuiApplication::primaryScreen();
}

} // namespace

// The default enter value 0 matches no button of a non-empty set, so it leads to enterButton()
// just as a button outside the set does.
MessageDialogWindow::MessageDialogWindow(const QString& text, MessageDialog::Kind kind,
                                         MessageDialog::Buttons buttons, QWidget* parent,
                                         MessageDialog::Button enter)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_buttonSet(buttons),
      m_enter(buttons.testFlag(enter) ? enter : MessageDialog::enterButton(buttons))
{
    setWindowTitle(MessageDialog::title(kind));
    setModal(true);

    auto* iconLabel = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    iconLabel->setPixmap(style()->standardIcon(iconOf(kind), nullptr, this).pixmap(iconSize));
    iconLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Wrap at half the screen's width; the label gets exactly the size of the wrapped text.
    auto* textLabel = new QLabel(text, this);
    textLabel->setObjectName(QStringLiteral("messageText"));
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setWordWrap(true);
    const QScreen* screen = screenOf(parent);
    // A screen 1920 wide wraps at 960; 512 serves when there is no screen at all.
    const int wrapWidth = screen ? screen->geometry().width() / 2 : 512;
    // The height of 100000 is only a generous limit, so that the width alone decides where lines
    // break.
    const QRect textRect =
        QFontMetrics(textLabel->font())
            .boundingRect(QRect(0, 0, wrapWidth, 100000), Qt::TextWordWrap | Qt::AlignLeft, text);
    textLabel->setFixedSize(textRect.width() + 2, std::max(textRect.height(), iconSize / 2));
    textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* messageRow = new QHBoxLayout;
    messageRow->setSpacing(12);
    messageRow->addWidget(iconLabel, 0, Qt::AlignTop);
    messageRow->addWidget(textLabel, 0, Qt::AlignVCenter);
    messageRow->addStretch(1);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(8);
    buttonRow->addStretch(1);
    for (const MessageDialog::Button which : MessageDialog::buttonOrder(buttons)) {
        auto* button = new QPushButton(MessageDialog::caption(which), this);
        // Without this, a button that gains the focus would become the default and take Enter away
        // from m_enter.
        button->setAutoDefault(false);
        button->setMinimumSize(75, 25);
        const int code = MessageDialog::resultCode(which);
        // The code is captured by value because the loop variable is gone when the click comes.
        connect(button, &QPushButton::clicked, this, [this, code] { done(code); });
        buttonRow->addWidget(button);
        m_buttons.insert(which, button);
    }
    buttonRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(12, 12, 12, 10);
    layout->setSpacing(14);
    layout->addLayout(messageRow);
    layout->addLayout(buttonRow);

    // The map yields null when the set lacks this button; then no default is set.
    if (QPushButton* enterButton = m_buttons.value(m_enter)) {
        enterButton->setDefault(true);
        enterButton->setFocus();
    }
}

void MessageDialogWindow::centreOnScreen()
{
    // Style, layout and size must be settled in this order before width() and height() are read,
    // or the centre would be worked out from a provisional size.
    ensurePolished();
    layout()->activate();
    adjustSize();
    if (const QScreen* screen = screenOf(parentWidget())) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

// QDialog's own reject() would end with 0, which is none of the codes in MessageDialog::Result.
void MessageDialogWindow::reject()
{
    done(MessageDialog::ResultCancel);
}

void MessageDialogWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad carries the keypad modifier, and Shift should not matter; Ctrl, Alt
    // and Meta stay and send the key to QDialog.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers == Qt::NoModifier &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (QPushButton* enter = m_buttons.value(m_enter))
            enter->click();
        return;
    }
    if (modifiers == Qt::NoModifier && event->key() == Qt::Key_Escape) {
        // With Yes | No, Esc presses No and gives 7, while the close box gives 2.
        if (QPushButton* escape = m_buttons.value(MessageDialog::escapeButton(m_buttonSet)))
            escape->click();
        return;
    }
    // A bare letter presses the button whose caption underlines it, as Alt with it does.
    if (modifiers == Qt::NoModifier && !event->text().isEmpty()) {
        for (QPushButton* button : std::as_const(m_buttons)) {
            // For "&Ja" the sequence is Alt+J; key() drops the Alt, leaving J to compare. A
            // caption without an ampersand gives an empty sequence.
            const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
            if (!mnemonic.isEmpty() && mnemonic[0].key() == event->key()) {
                button->click();
                return;
            }
        }
    }
    QDialog::keyPressEvent(event);
}
