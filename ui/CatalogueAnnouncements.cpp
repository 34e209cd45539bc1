/*
 * Keeps the listener registered with the session for exactly this object's lifetime; the session
 * must outlive it.
 */
#include "ui/CatalogueAnnouncements.h"

CatalogueAnnouncements::CatalogueAnnouncements(tavrolin::CatalogueSession& session, QObject* parent)
    : QObject(parent), m_session(session)
{
    m_session.addListener(this);
}

CatalogueAnnouncements::~CatalogueAnnouncements()
{
    m_session.removeListener(this);
}
