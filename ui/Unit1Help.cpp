// The readme and the web and mail links of the menus "&Hilfe" and "&Internet". Each handler
// hands its one target to the desktop and reports nothing, whatever becomes of it; only the
// readme, where the desktop has nothing to open it with, shows in a window of our own.
#include "ui/LinkTargets.h"
#include "ui/ReadmeWindow.h"
#include "ui/Unit1.h"
#include "ui/UrlOpener.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

namespace {

void openWebLink(const char* address)
{
    UrlOpener::open(QUrl(QString::fromUtf8(address)));
}

// A new mail to the target's recipient with its subject filled in; the mail program sends it,
// or not.
void openMailLink(const LinkTargets::MailTarget& target)
{
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    link.setPath(QString::fromUtf8(target.address));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QString::fromUtf8(target.subject));
    link.setQuery(query);
    UrlOpener::open(link);
}

} // namespace

void TForm1::Readmelesen1Click()
{
    // The catalogue directory joined with the name. Whether the file exists is not asked.
    QString path = QDir::fromNativeSeparators(QString::fromStdString(catalogueDirectory()));
    // Separators that end the folder go first: the root "/" joined as it stands gives
    // "//Readme.txt", which Windows keeps as the start of a network path.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    path += QStringLiteral("/Readme.txt");
    // A relative folder counts from the working folder, as the shell would take it; a file URL
    // has to be absolute.
    if (QDir::isRelativePath(path))
        path = QDir::current().absoluteFilePath(path);
    // Cleaned, the path names the file itself, without "." or ".." parts.
    path = QDir::cleanPath(path);
    if (UrlOpener::open(QUrl::fromLocalFile(path)))
        return;
    // No program to open it with, as on a desktop without xdg-open: rather than nothing at all,
    // our own window. A missing readme still says nothing.
    if (!QFileInfo(path).isFile())
        return;
    if (!m_readmeWindow)
        m_readmeWindow = new ReadmeWindow(this);
    if (!m_readmeWindow->load(path))
        return;
    m_readmeWindow->show();
    m_readmeWindow->raise();
    m_readmeWindow->activateWindow();
}

void TForm1::S2Page2Click()
{
    openWebLink(LinkTargets::S2PageMorvantaWithAccessories);
}

void TForm1::S2PageohneZubehr1Click()
{
    openWebLink(LinkTargets::S2PageMorvantaWithoutAccessories);
}

void TForm1::TessikSoftware2Click()
{
    openWebLink(LinkTargets::TessikSoftwareMorvanta);
}

void TForm1::TessikSoftware3Click()
{
    openWebLink(LinkTargets::TessikSoftwareSelwaric);
}

void TForm1::S2Page1Click()
{
    openWebLink(LinkTargets::S2PageHome);
}

void TForm1::TessikSoftware1Click()
{
    openWebLink(LinkTargets::TessikSoftwareHome);
}

void TForm1::S2Forum1Click()
{
    openWebLink(LinkTargets::S2PageForum);
}

void TForm1::Programmautor1Click()
{
    openMailLink(LinkTargets::ProgramAuthor);
}

void TForm1::Kampagnenautor1Click()
{
    openMailLink(LinkTargets::CampaignAuthor1);
}

void TForm1::Kampagnenautor2Click()
{
    openMailLink(LinkTargets::CampaignAuthor2);
}

void TForm1::Kampagnenautor3Click()
{
    openMailLink(LinkTargets::CampaignAuthor3);
}
