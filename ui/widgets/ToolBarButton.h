#pragma once

#include <QIcon>
#include <QToolButton>

// A tool button that shows its own icon set (a quiet picture at rest, the full picture under the
// mouse, a disabled look) while taking everything else from the menu entry it is bound to.
class ToolBarButton : public QToolButton {
    Q_OBJECT
public:
    explicit ToolBarButton(QWidget* parent = nullptr);

    // Shown instead of the bound entry's icon; an empty icon shows the entry's.
    void setToolBarIcon(const QIcon& icon);
    // Binds the button to a menu entry: caption, enabled state and command follow the entry.
    void bindTo(QAction* action);

protected:
    void actionEvent(QActionEvent* event) override;

private:
    void applyToolBarIcon();

    QIcon m_toolBarIcon;
};
