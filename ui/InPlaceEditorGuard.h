#pragma once

#include <QObject>
#include <QPointer>

class QAbstractItemView;
class QLineEdit;

// Watches a view's in-place editors. Each editor takes only what a node text can hold, and the
// shortcuts of the view's own actions (Delete, Ctrl+U) act over it: they run their command and
// never reach the editor's text.
class InPlaceEditorGuard : public QObject {
    Q_OBJECT
public:
    // Becomes a child of the view.
    explicit InPlaceEditorGuard(QAbstractItemView* view);

    // The editor open at the moment, or nullptr.
    QLineEdit* openEditor() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void prepareEditor(QLineEdit* editor);
    bool isViewShortcut(const QEvent* event) const;

    QAbstractItemView* m_view;
    QPointer<QLineEdit> m_editor;
};
