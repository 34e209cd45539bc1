/*
 * Turns registered buttons and their menus into one menu bar by filtering the events of both. An
 * open popup menu receives the mouse and key input, so moves to a neighbouring button are detected
 * in the menu's events. m_opened holds the index of the open entry, or -1. Changing menus takes
 * two steps: switchTo() records the target and closes the popups, then the old menu's aboutToHide
 * leads to menuHidden(), which schedules openMenu() for the target.
 */
#include "ui/widgets/ToolBarMenuBar.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

ToolBarMenuBar::ToolBarMenuBar(QObject* parent) : QObject(parent) {}

void ToolBarMenuBar::addMenu(QToolButton* button, QMenu* menu)
{
    // Entries are only ever appended, so the index captured by the lambda below stays valid.
    const int index = static_cast<int>(m_entries.size());
    m_entries.append({button, menu});
    button->installEventFilter(this);
    watchMenu(menu);
    connect(menu, &QMenu::aboutToHide, this, [this, index] { menuHidden(index); });
}

// Recurses so that keys and mouse moves are also seen while a submenu is active. Submenus attached
// after this call are not watched.
void ToolBarMenuBar::watchMenu(QMenu* menu)
{
    menu->installEventFilter(this);
    for (QAction* action : menu->actions())
        if (QMenu* submenu = action->menu())
            watchMenu(submenu);
}

QMenu* ToolBarMenuBar::openedMenu() const
{
    return m_opened >= 0 ? m_entries[m_opened].menu : nullptr;
}

void ToolBarMenuBar::openMenu(int index, bool fromKeyboard)
{
    if (index < 0 || index >= m_entries.size() || index == m_opened)
        return;
    if (m_opened >= 0) {
        switchTo(index, fromKeyboard);
        return;
    }
    const Entry& entry = m_entries[index];
    if (!entry.button->isEnabled())
        return;
    m_opened = index;
    entry.button->setDown(true);
    entry.menu->popup(entry.button->mapToGlobal(QPoint(0, entry.button->height())));
    if (fromKeyboard) {
        // Select the first entry the way the Down key does: unlike setActiveAction() this does
        // not pop up the entry's submenu.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        // sendEvent() delivers before it returns, so a stack event is enough. The event passes
        // through eventFilter(), which lets Down through to the menu.
        QCoreApplication::sendEvent(entry.menu, &down);
    }
}

void ToolBarMenuBar::switchTo(int index, bool fromKeyboard)
{
    // Must be set before the closing loop, because menuHidden() reads it during close().
    m_next = index;
    m_nextFromKeyboard = fromKeyboard;
    // Close the open menu with any submenu of it; its aboutToHide opens the next one.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!qobject_cast<QMenu*>(popup))
            break;
        popup->close();
    }
}

void ToolBarMenuBar::menuHidden(int index)
{
    if (index != m_opened)
        return;
    m_entries[index].button->setDown(false);
    // Reset before the deferred openMenu(), which would otherwise take its switching branch again.
    m_opened = -1;
    if (m_next < 0)
        return;
    const int next = m_next;
    const bool fromKeyboard = m_nextFromKeyboard;
    // Cleared so that a later plain close does not open this menu again.
    m_next = -1;
    // aboutToHide arrives while the old menu is still closing, so the next one opens from the
    // event loop.
    QTimer::singleShot(0, this, [this, next, fromKeyboard] { openMenu(next, fromKeyboard); });
}

int ToolBarMenuBar::buttonIndex(const QObject* object) const
{
    for (int index = 0; index < m_entries.size(); ++index)
        if (m_entries[index].button == object)
            return index;
    return -1;
}

int ToolBarMenuBar::buttonIndexAt(const QPoint& globalPos) const
{
    for (int index = 0; index < m_entries.size(); ++index) {
        const QToolButton* button = m_entries[index].button;
        if (button->isVisible() && button->isEnabled() &&
            button->rect().contains(button->mapFromGlobal(globalPos)))
            return index;
    }
    return -1;
}

bool ToolBarMenuBar::eventFilter(QObject* watched, QEvent* event)
{
    const int button = buttonIndex(watched);
    if (button >= 0) {
        switch (event->type()) {
        case QEvent::Shortcut:
            openMenu(button, true);
            return true;
        case QEvent::MouseButtonPress:
        // The second press of a quick pair arrives as a double click, so it is handled like a
        // press.
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            if (m_hasClosingPress && mouse->timestamp() == m_closingPressTime) {
                m_hasClosingPress = false;
                return true;
            }
            openMenu(button, false);
            return true;
        }
        case QEvent::MouseButtonRelease:
            return true;
        default:
            return false;
        }
    }

    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu || m_opened < 0)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const int over =
            buttonIndexAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        if (over >= 0 && over != m_opened)
            switchTo(over, false);
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only remembers the press; returning false leaves the closing to the menu itself.
        if (buttonIndexAt(mouse->globalPosition().toPoint()) == m_opened) {
            m_closingPressTime = mouse->timestamp();
            m_hasClosingPress = true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const int count = static_cast<int>(m_entries.size());
        // In a submenu, Left is left to QMenu, which goes back to the parent menu.
        const bool topMenu = menu == m_entries[m_opened].menu;
        if (key->key() == Qt::Key_Left && topMenu) {
            // Adding count keeps the remainder from going negative: with 3 menus and the first
            // open, (0 + 3 - 1) % 3 gives 2, the last.
            switchTo((m_opened + count - 1) % count, true);
            return true;
        }
        if (key->key() == Qt::Key_Right) {
            const QAction* active = menu->activeAction();
            if (active && active->menu())
                return false; // Right opens the submenu.
            switchTo((m_opened + 1) % count, true);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}
