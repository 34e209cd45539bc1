#include "ui/widgets/ToolBarButton.h"

#include <QActionEvent>
#include <QFont>

ToolBarButton::ToolBarButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
}

void ToolBarButton::setToolBarIcon(const QIcon& icon)
{
    m_toolBarIcon = icon;
    applyToolBarIcon();
}

void ToolBarButton::bindTo(QAction* action)
{
    setDefaultAction(action);
    applyToolBarIcon();
}

void ToolBarButton::actionEvent(QActionEvent* event)
{
    QToolButton::actionEvent(event);
    // Binding to the entry copies its icon; put ours back.
    applyToolBarIcon();
}

void ToolBarButton::applyToolBarIcon()
{
    if (!m_toolBarIcon.isNull())
        setIcon(m_toolBarIcon);
    // The bound entry's font (bold for a menu's default entry) stays in the menu.
    setFont(QFont());
}
