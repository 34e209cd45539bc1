#pragma once

#include <QList>
#include <QObject>

class QMenu;
class QToolButton;

// Makes a row of tool buttons act as the window's menu bar: a click or Alt with the button's
// underlined letter drops its menu down below it; while a menu is open, moving the mouse onto a
// neighbouring button or pressing Left or Right opens that button's menu instead, and a click on
// the open menu's own button closes it.
class ToolBarMenuBar : public QObject {
    Q_OBJECT
public:
    explicit ToolBarMenuBar(QObject* parent = nullptr);

    void addMenu(QToolButton* button, QMenu* menu);
    // Drops down the menu of the button at position index; fromKeyboard selects its first entry.
    void openMenu(int index, bool fromKeyboard);
    // The menu dropped down now, or nullptr.
    QMenu* openedMenu() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QToolButton* button;
        QMenu* menu;
    };

    void watchMenu(QMenu* menu);
    int buttonIndex(const QObject* object) const;
    int buttonIndexAt(const QPoint& globalPos) const;
    void switchTo(int index, bool fromKeyboard);
    void menuHidden(int index);

    QList<Entry> m_entries;
    int m_opened = -1;
    int m_next = -1;
    bool m_nextFromKeyboard = false;
    // Time stamp of a press that closed a menu on its own button; the same press, replayed to
    // the button, must not open the menu again.
    quint64 m_closingPressTime = 0;
    bool m_hasClosingPress = false;
};
