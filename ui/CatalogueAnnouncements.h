#pragma once

#include "catalogue/CatalogueSession.h"

#include <QObject>

// The catalogue session's announcements as Qt signals, for the views that show the catalogue:
// whatever changed it (a command, an install, an import, another program's file loaded anew),
// they hear of it here, after the change is complete and saved.
class CatalogueAnnouncements : public QObject, private tavrolin::CatalogueSessionListener {
    Q_OBJECT
public:
    CatalogueAnnouncements(tavrolin::CatalogueSession& session, QObject* parent);
    ~CatalogueAnnouncements() override;

signals:
    // The tree was loaded from the file: every node is new.
    void reloaded();
    // An edit was made and saved: entries added, removed, renamed or moved.
    void edited();
    // The folder stored for the entry changed.
    void entryFolderStored(const tavrolin::CatalogueNode* node);

private:
    void catalogueReloaded() override { emit reloaded(); }
    void catalogueEdited() override { emit edited(); }
    void folderStored(const tavrolin::CatalogueNode& node) override { emit entryFolderStored(&node); }

    tavrolin::CatalogueSession& m_session;
};
