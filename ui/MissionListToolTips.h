#pragma once

#include <QObject>
#include <QTimer>
#include <string>

class TForm1;

// Gives each entry of the main window's mission list the title of its map as a tool tip,
// "Mission 3: Die Nebelinsel", for the campaign selected in the tree; an entry without a
// readable map has none. Follows the tree's selection and every "Sp&eichern" of a folder; the
// maps are read on a worker, and an answer for a selection that has changed since is dropped.
class MissionListToolTips : public QObject {
    Q_OBJECT
public:
    explicit MissionListToolTips(TForm1& form);

    // True while no read runs and none is due.
    bool isSettled() const;

signals:
    // The tool tips show the answer for the current selection.
    void updated();

private:
    // Reads the selected campaign's titles anew on the next turn of the event loop.
    void refresh();
    void startReading();

    TForm1& m_form;
    QTimer m_delay;
    quint64 m_request = 0;
    bool m_reading = false;
};
