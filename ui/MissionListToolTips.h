#pragma once

#include <QObject>
#include <QTimer>
#include <string>

class DetailsPanel;
class QListWidget;

namespace tavrolin {
class CatalogueSession;
}

// Gives each entry of the details panel's mission list the title of its map as a tool tip,
// "Mission 3: Die Nebelinsel", for the campaign the panel shows; an entry without a readable map
// has none. Follows what the panel announces: the entry it shows, and a folder stored for it.
// The maps are read on a worker, and an answer for an entry that the panel no longer shows is
// dropped.
class MissionListToolTips : public QObject {
    Q_OBJECT
public:
    MissionListToolTips(DetailsPanel& panel, tavrolin::CatalogueSession& session,
                        QListWidget* list);

    // True while no read runs and none is due.
    bool isSettled() const;

signals:
    // The tool tips show the answer for the current selection.
    void updated();

private:
    // Reads the selected campaign's titles anew on the next turn of the event loop.
    void refresh();
    void startReading();

    DetailsPanel& m_panel;
    tavrolin::CatalogueSession& m_session;
    QListWidget* m_list;
    QTimer m_delay;
    quint64 m_request = 0;
    bool m_reading = false;
};
