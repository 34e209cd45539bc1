#pragma once

#include <QDialog>
#include <string>

namespace tavrolin {
class CatalogueNode;
class CatalogueTree;
} // namespace tavrolin

class FlatLineEdit;
class FlatToolBar;
class QLabel;
class QTimer;
class QToolButton;

// What the two new-node dialogs share: a label, the name field Txt and a flat tool bar with OK and
// "  Abbruch  ". OK adds a node bearing the trimmed name at the dialog's place beside or below the
// selected node, closes the dialog and saves the catalogue. A name whose node key another node
// has already is refused, and the dialog stays open. Every close empties Txt, so that the
// dialog always opens empty. Enter and Esc in Txt click OK and "  Abbruch  "; the dialog has no
// default or cancel button of its own.
class NewNodeDialog : public QDialog {
    Q_OBJECT
public:
    // Every way of closing the dialog ends with this modal result; no caller looks at it.
    static constexpr int ModalResultCancel = 2;

    QLabel* Label1;
    FlatLineEdit* Txt;
    FlatToolBar* ToolBar1;
    QToolButton* OK;
    QToolButton* ESCAPE;
    // Stopped; started for 10 ms by a blank typed into the empty field.
    QTimer* Timer1;

    void OKClick();
    void ESCAPEClick();
    void FormClose();
    // Keys of Txt, before the field sees them.
    void TxtKeyDown(int key, Qt::KeyboardModifiers shift);
    void Timer1Timer();

    // Shows the dialog modally in the middle of the desktop; returns when it has closed.
    int exec() override;
    void done(int result) override;

protected:
    // labelMovesFocus: whether Alt with the label's underlined letter moves the focus to Txt.
    NewNodeDialog(QWidget* parent, const QString& caption, int clientHeight, bool labelMovesFocus);

    // The node whose last child the new node becomes, at this dialog's place relative to the
    // selected node; nullptr for the top level, also when no node is selected.
    virtual tavrolin::CatalogueNode* parentOfNewNode() const = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The node whose key a new last child of parent (the top level for nullptr) bearing text
    // would have; nullptr when the key is free.
    static const tavrolin::CatalogueNode* otherNodeWithKey(const tavrolin::CatalogueTree& tree,
                                                           const tavrolin::CatalogueNode* parent,
                                                           const std::string& text);

    bool m_labelMovesFocus;
};
