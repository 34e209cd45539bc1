#pragma once

#include <QObject>
#include <QString>

class QAbstractButton;

// Keeps the tool tip of the main window's registry box current: the game folder an install
// would use now and where it came from (our store or a Wine prefix), or that none was found.
// It is looked up afresh when the tip is about to show and when the box toggles; the lookup's
// cache keeps that cheap.
class GameFolderToolTip : public QObject {
    Q_OBJECT
public:
    // Attaches itself to the box, as its child.
    explicit GameFolderToolTip(QAbstractButton* box);

    // The tip's text as the lookup gives it now.
    static QString currentText();

    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractButton* m_box;
};
