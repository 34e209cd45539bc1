#include "ui/InPlaceEditorGuard.h"

#include "ui/NodeNameValidator.h"

#include <QAbstractItemView>
#include <QAction>
#include <QChildEvent>
#include <QKeyEvent>
#include <QLineEdit>

InPlaceEditorGuard::InPlaceEditorGuard(QAbstractItemView* view) : QObject(view), m_view(view)
{
    // Editors are children of the viewport; they are polished just before they first show.
    view->viewport()->installEventFilter(this);
}

QLineEdit* InPlaceEditorGuard::openEditor() const
{
    return m_editor && m_editor->isVisible() ? m_editor.data() : nullptr;
}

void InPlaceEditorGuard::prepareEditor(QLineEdit* editor)
{
    if (editor == m_editor)
        return;
    m_editor = editor;
    editor->setValidator(new NodeNameValidator(editor));
    editor->installEventFilter(this);
}

bool InPlaceEditorGuard::isViewShortcut(const QEvent* event) const
{
    const auto* keyEvent = static_cast<const QKeyEvent*>(event);
    const QKeySequence pressed(keyEvent->keyCombination());
    for (const QAction* action : m_view->actions()) {
        if (!action->isEnabled())
            continue;
        for (const QKeySequence& shortcut : action->shortcuts()) {
            if (shortcut.matches(pressed) == QKeySequence::ExactMatch)
                return true;
        }
    }
    return false;
}

bool InPlaceEditorGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::ChildPolished) {
        if (auto* editor = qobject_cast<QLineEdit*>(static_cast<QChildEvent*>(event)->child()))
            prepareEditor(editor);
    } else if (watched == m_editor && event->type() == QEvent::ShortcutOverride &&
               isViewShortcut(event)) {
        // The editor would claim these keys for itself (Delete deletes a character); left
        // unclaimed, they go to the view's shortcut, and the key press itself is used up there.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
