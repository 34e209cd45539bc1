#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

class TForm1;

// The campaigns that starts of the program name on their command lines, this start's own and
// those that later starts hand over: each is added as a drop beside the nodes would add it (an
// archive unpacked, a folder taken as it is, at the top level). They wait until the main window
// has loaded its catalogue and no modal window stands over it.
class StartRequests : public QObject {
    Q_OBJECT
public:
    explicit StartRequests(TForm1& form);

    // Queues the paths and brings the main window to the front.
    void add(const QStringList& paths);

private:
    void addWhenIdle();

    TForm1& m_form;
    QStringList m_pending;
    QTimer m_retry;
    bool m_adding = false;
};
