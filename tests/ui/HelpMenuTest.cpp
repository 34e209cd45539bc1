// The menus "&Hilfe" and "&Internet": which target each entry hands to the desktop, the readme's
// path, F1 from anywhere in the main window, silence when nothing can be opened, and the readme
// in a window of our own where the desktop has no program to open it with.
#include "store/SettingsKeys.h"
#include "ui/ErrorBox.h"
#include "ui/Forms.h"
#include "ui/LinkTargets.h"
#include "ui/MessageDialog.h"
#include "ui/Pictures.h"
#include "ui/ReadmeWindow.h"
#include "ui/Unit1.h"
#include "ui/UrlOpener.h"
#include "ui/support/DetailsPanelControls.h"
#include "ui/support/UiTestEnvironment.h"
#include "ui/support/UiTestMain.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <memory>

namespace {

// Each leading tab puts a line one level below the one before it: one top-level node with two
// children, three nodes in all. The cases rely on this, for instance child(1) of the first node
// being "Selwaric".
const QByteArray SampleCatalogue = "Alternative Kampagnen\r\n"
                                   "\tMorvanta\r\n"
                                   "\tSelwaric\r\n";

// Converting to one fixed pixel format lets two icons be compared pixel by pixel, with == on the
// images or by their raw bytes, whatever format each pixmap came in.
QImage imageOf(const QIcon& icon, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(Pictures::Size, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Hidden top-level widgets are left out. Comparing the list taken before an action with the one
// taken after it shows a window that was opened, closed or retitled meanwhile.
QStringList visibleWindows()
{
    QStringList titles;
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            titles << window->windowTitle();
    return titles;
}

} // namespace

// Each case runs between init() and cleanup(). init() puts a recorder in place of the desktop, so
// a triggered entry ends up as a URL in m_opened instead of starting a program. The case then
// starts the application itself and compares what was recorded, and cleanup() demands that no
// dialog or error was left behind.
class HelpMenuTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void linkEntries_eachOpensItsOwnTarget();
    void mailEntries_openANewMailWithTheSubject();
    void readme_isTheCatalogueDirectoryJoinedWithReadme_data();
    void readme_isTheCatalogueDirectoryJoinedWithReadme();
    void readme_opensFromEntryButtonAndF1Anywhere();
    void readmeMissing_nothingIsReportedAndTheWindowStaysAsItWas();
    void readme_withoutADesktopOpener_showsInAWindowOfItsOwn();
    void pictures_listsHoldTheirNumbersAndTheMenusShowTheirs();

private:
    // Kept apart from init() so that a case can still write settings or swap the recorder before
    // the application comes up.
    bool start();
    std::unique_ptr<UiTestEnvironment> m_env;
    // The URLs in the order they were handed over. One is noted even when the recorder answers
    // that it could not be opened.
    QList<QUrl> m_opened;
    // Read at each call of the recorder, so a case can change the desktop's answer halfway
    // through.
    bool m_openerAnswers = true;
};

void HelpMenuTest::init()
{
    m_env = std::make_unique<UiTestEnvironment>();
    QVERIFY(m_env->isValid());
    // The catalogue has to lie in the working folder before start(), as the application reads it
    // from there when no other directory is stored.
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), SampleCatalogue);
    m_opened.clear();
    m_openerAnswers = true;
    UrlOpener::setRecorder([this](const QUrl& url) {
        m_opened << url;
        return m_openerAnswers;
    });
}

void HelpMenuTest::cleanup()
{
    // Taken out before the checks: a failing QVERIFY returns at once, and the recorder, which
    // points to this object, would otherwise stay installed.
    UrlOpener::setRecorder({});
    QVERIFY(m_env->unansweredDialogs().isEmpty());
    // Silence is thus a condition of every case. One that provokes an error on purpose has to
    // clear the history itself, as the readme path case does.
    QVERIFY(ErrorBox::history().isEmpty());
    QVERIFY(MessageDialog::history().isEmpty());
    m_env.reset();
}

bool HelpMenuTest::start()
{
    return m_env->startApplication();
}

void HelpMenuTest::linkEntries_eachOpensItsOwnTarget()
{
    // The table below copies action pointers out of Form1, so the application must be running
    // before it is built.
    QVERIFY(start());
    using namespace LinkTargets;
    const struct {
        QAction* entry;
        const char* target;
    } cases[] = {
        {Form1->S2Page2, S2PageMorvantaWithAccessories},
        {Form1->S2PageohneZubehr1, S2PageMorvantaWithoutAccessories},
        {Form1->TessikSoftware2, TessikSoftwareMorvanta},
        {Form1->TessikSoftware3, TessikSoftwareSelwaric},
        {Form1->S2Page1, S2PageHome},
        {Form1->TessikSoftware1, TessikSoftwareHome},
        {Form1->S2Forum1, S2PageForum},
    };
    QSet<QString> targets;
    for (const auto& row : cases) {
        m_opened.clear();
        row.entry->trigger();
        // Exactly one URL per trigger. The check also guards first(), which must not be called on
        // an empty list.
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().toString(), QString::fromUtf8(row.target));
        targets << m_opened.first().toString();
    }
    // Seven entries, seven different pages and files: the three "&Tessik-Software" entries
    // included.
    QCOMPARE(targets.size(), int(std::size(cases)));

    // The kinds of target: downloads point at the program files themselves.
    QVERIFY(QString::fromUtf8(S2PageMorvantaWithAccessories).endsWith(".EXE"));
    // endsWith() minds the case by default, so the suffix is checked as spelled: ".EXE" for the
    // first two downloads, ".exe" for the other two.
    QVERIFY(QString::fromUtf8(S2PageMorvantaWithoutAccessories).endsWith(".EXE"));
    QVERIFY(QString::fromUtf8(TessikSoftwareMorvanta).endsWith(".exe"));
    QVERIFY(QString::fromUtf8(TessikSoftwareSelwaric).endsWith(".exe"));
    for (const auto& row : cases) {
        const QUrl url(QString::fromUtf8(row.target));
        QVERIFY2(url.isValid() && url.scheme() == "https", row.target);
        // The leading dot demands a subdomain: a bare "example.org" would not pass.
        QVERIFY2(url.host().endsWith(".example.org") || url.host().endsWith(".example.com"),
                 row.target);
    }
    // The downloads and pages of one site share its host.
    QCOMPARE(QUrl(S2PageForum).host(), QUrl(S2PageHome).host());
    QCOMPARE(QUrl(S2PageMorvantaWithAccessories).host(), QUrl(S2PageHome).host());
    QCOMPARE(QUrl(TessikSoftwareSelwaric).host(), QUrl(TessikSoftwareHome).host());
}

void HelpMenuTest::mailEntries_openANewMailWithTheSubject()
{
    QVERIFY(start());
    using namespace LinkTargets;
    const struct {
        QAction* entry;
        const MailTarget& target;
        QString caption;
        QString subject;
    } cases[] = {
        {Form1->Programmautor1, ProgramAuthor, "&Programmautor", "Tavrolin"},
        {Form1->Kampagnenautor1, CampaignAuthor1, "&Kampagnenautor 1", "Selwaric"},
        {Form1->Kampagnenautor2, CampaignAuthor2, "&Kampagnenautor 2", "Selwaric"},
        {Form1->Kampagnenautor3, CampaignAuthor3, "&Kampagnenautor 3", "Selwaric"},
    };
    QSet<QString> recipients;
    for (const auto& row : cases) {
        // The caption is compared with its ampersand, so the mnemonic is checked along with the
        // words.
        QCOMPARE(row.entry->text(), row.caption);
        m_opened.clear();
        row.entry->trigger();
        QCOMPARE(m_opened.size(), 1);
        const QUrl& link = m_opened.first();
        const QString address = QString::fromUtf8(row.target.address);
        QCOMPARE(link.toString(), "mailto:" + address + "?subject=" + row.subject);
        // The string comparison above fixes the spelling of the link; this one makes sure a URL
        // parser finds the subject in it too.
        QCOMPARE(QUrlQuery(link).queryItemValue(QStringLiteral("subject")), row.subject);
        QVERIFY(address.endsWith("@example.org") || address.endsWith("@example.com"));
        // A mailto link has no host; the address is its path.
        recipients << link.path();
    }
    // The three campaign authors share the subject "Selwaric", so only the addresses tell their
    // mails apart.
    QCOMPARE(recipients.size(), 4);
}

void HelpMenuTest::readme_isTheCatalogueDirectoryJoinedWithReadme_data()
{
    // "%T" stands for the test's temporary folder. An empty stored folder means no stored
    // catalogue directory: the working folder "start" becomes it.
    QTest::addColumn<QString>("storedFolder");
    QTest::addColumn<QString>("expectedReadme");
    QTest::newRow("working folder") << QString() << QStringLiteral("%T/start/Readme.txt");
    QTest::newRow("stored folder")
        << QStringLiteral("%T/Katalog") << QStringLiteral("%T/Katalog/Readme.txt");
    // The separator already there must not be doubled in the result.
    QTest::newRow("trailing separator")
        << QStringLiteral("%T/Katalog/") << QStringLiteral("%T/Katalog/Readme.txt");
    // Adding a separator blindly would give "//Readme.txt" here, whose start can be taken for a
    // host name.
    QTest::newRow("root folder") << QStringLiteral("/") << QStringLiteral("/Readme.txt");
    QTest::newRow("blanks and umlauts") << QStringLiteral("%T/Meine Kampagnen/Größte")
                                        << QStringLiteral("%T/Meine Kampagnen/Größte/Readme.txt");
    QTest::newRow("relative to the working folder")
        << QStringLiteral("Katalog") << QStringLiteral("%T/start/Katalog/Readme.txt");
}

void HelpMenuTest::readme_isTheCatalogueDirectoryJoinedWithReadme()
{
    QFETCH(QString, storedFolder);
    QFETCH(QString, expectedReadme);
    // The temporary folder is reached as the parent of "start": "/tmp/x/start/.." becomes "/tmp/x"
    // once cleanPath() has resolved the dots.
    const QString root =
        QDir(m_env->path(QStringLiteral("start"))).absoluteFilePath(QStringLiteral(".."));
    const QString temporaryFolder = QDir::cleanPath(root);
    storedFolder.replace(QStringLiteral("%T"), temporaryFolder);
    expectedReadme.replace(QStringLiteral("%T"), temporaryFolder);
    // An empty folder leaves the setting unwritten instead of storing an empty text. The write has
    // to come before start() to count for this run.
    if (!storedFolder.isEmpty())
        UiTestEnvironment::writeSetting(tavrolin::settings::CatalogueDirectoryKey,
                                        tavrolin::settings::CatalogueDirectoryValue,
                                        storedFolder.toStdString());
    QVERIFY(start());
    // The stored text is used as it stands, trailing separator and all.
    QCOMPARE(Form1->catalogueDirectory(), storedFolder.isEmpty()
                                              ? m_env->workingFolder().toStdString()
                                              : storedFolder.toStdString());
    ErrorBox::clearHistory(); // a stored folder without Campaigns.itm; not this test's matter

    Form1->Readmelesen1->trigger();
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(m_opened.first().isLocalFile());
    // No part of the path may be read as a host.
    QCOMPARE(m_opened.first().host(), QString());
    QCOMPARE(m_opened.first().toLocalFile(), expectedReadme);
}

void HelpMenuTest::readme_opensFromEntryButtonAndF1Anywhere()
{
    QVERIFY(start());
    // The file itself is not written in this case: the recorder answers for the desktop, so only
    // the URL matters.
    const QUrl readme = QUrl::fromLocalFile(m_env->workingFolder() + "/Readme.txt");

    Form1->Readmelesen1->trigger();
    QCOMPARE(m_opened, QList<QUrl>{readme});

    m_opened.clear();
    QTest::mouseClick(Form1->SpeedButton1, Qt::LeftButton);
    QCOMPARE(m_opened, QList<QUrl>{readme});

    m_opened.clear();
    Form1->TreeView1->setFocus();
    QTRY_VERIFY(Form1->TreeView1->hasFocus());
    QTest::keyClick(Form1->TreeView1, Qt::Key_F1);
    QCOMPARE(m_opened, QList<QUrl>{readme});

    m_opened.clear();
    // A disabled widget takes neither focus nor keys, so the field is enabled by hand first.
    panel::Kam_Verz()->setEnabled(true);
    panel::Kam_Verz()->setFocus();
    QTRY_VERIFY(panel::Kam_Verz()->hasFocus());
    QTest::keyClick(panel::Kam_Verz(), Qt::Key_F1);
    QCOMPARE(m_opened, QList<QUrl>{readme});
    // F1 went to the window and left nothing in the field.
    QVERIFY(panel::Kam_Verz()->text().isEmpty());

    // While a node text is being edited in place, F1 still reaches the window and the edit
    // goes on.
    m_opened.clear();
    Form1->TreeView1->setFocus();
    const QModelIndex first = Form1->TreeView1->model()->index(0, 0);
    Form1->TreeView1->setCurrentIndex(first);
    Form1->TreeView1->edit(first);
    QLineEdit* editor = nullptr;
    // The assignment is part of the condition on purpose: the macro evaluates it again and again
    // until the focus is on a line edit, and editor then holds that widget.
    QTRY_VERIFY((editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())));
    // Makes sure the line edit found is the tree's in-place editor and not another field of the
    // window.
    QVERIFY(Form1->TreeView1->isAncestorOf(editor));
    QTest::keyClick(editor, Qt::Key_F1);
    QCOMPARE(m_opened, QList<QUrl>{readme});
    QVERIFY(editor->isVisible());
    QTest::keyClick(editor, Qt::Key_Escape);
}

void HelpMenuTest::readmeMissing_nothingIsReportedAndTheWindowStaysAsItWas()
{
    // The real desktop this time: offscreen it opens nothing, as when no program is registered.
    UrlOpener::setRecorder({});
    QVERIFY(start());
    QVERIFY(!QDir(m_env->workingFolder()).exists(QStringLiteral("Readme.txt")));
    Form1->TreeView1->expandAll();
    // The node "Selwaric", picked so that a lost or reset selection would be noticed below.
    tavrolin::CatalogueNode* selected = Form1->catalogue().topLevelNode(0)->child(1);
    Form1->setSelectedNode(selected);
    Form1->TreeView1->setFocus();
    QTRY_VERIFY(Form1->TreeView1->hasFocus());
    const QStringList windowsBefore = visibleWindows();

    Form1->Readmelesen1->trigger();
    QTest::mouseClick(Form1->SpeedButton1, Qt::LeftButton);
    QTest::keyClick(Form1->TreeView1, Qt::Key_F1);
    // Gives anything queued by the three requests time to come up before the checks look for it.
    QTest::qWait(50);

    QVERIFY(ErrorBox::history().isEmpty());
    QVERIFY(MessageDialog::history().isEmpty());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(visibleWindows(), windowsBefore);
    QCOMPARE(Form1->selectedNode(), selected);
    QCOMPARE(Form1->catalogue().nodeCount(), 3);
    QVERIFY(Form1->TreeView1->hasFocus());
    QVERIFY(!QDir(m_env->workingFolder()).exists(QStringLiteral("Readme.txt")));
}

// Where the desktop has nothing to open the readme with, the readme shows in a window of the
// program's own: the file's text decoded from Windows-1252 with its CR LF line ends, read-only,
// with a close button. A missing readme still shows nothing; a desktop that opens it, no window.
void HelpMenuTest::readme_withoutADesktopOpener_showsInAWindowOfItsOwn()
{
    QVERIFY(start());
    m_openerAnswers = false;
    Form1->Readmelesen1->trigger();
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(Form1->readmeWindow(), nullptr);

    // The bytes 0x80 to 0x9F are where Windows-1252 differs from Latin-1, so the quotes, the dash
    // and the euro sign expose a wrong decoding. The literal is split after \x84 because a hex
    // escape swallows every hex digit that follows, and "Bac" would be read as part of it.
    m_env->writeFile(QStringLiteral("start/Readme.txt"),
                     "Tavrolin 1.02\r\nKampagnen-Verwaltung f\xfcr Die Siedler II\r\n"
                     "\x84" "Backup anlegen\x93 \x96 5 \x80\r\n");
    Form1->Readmelesen1->trigger();
    // The desktop is asked first each time; the own window comes only after its refusal.
    QCOMPARE(m_opened.size(), 2);
    ReadmeWindow* window = Form1->readmeWindow();
    QVERIFY(window);
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Readme lesen"));
    QVERIFY(window->isWindow());
    QCOMPARE(window->TextView->toPlainText(),
             QStringLiteral("Tavrolin 1.02\nKampagnen-Verwaltung für Die Siedler II\n"
                            "„Backup anlegen“ – 5 €\n"));
    QVERIFY(window->TextView->isReadOnly());
    QCOMPARE(window->CloseButton->text(), QStringLiteral("&Schließen"));
    QTest::mouseClick(window->CloseButton, Qt::LeftButton);
    QTRY_VERIFY(!window->isVisible());

    // Shown again, the same window reads the file anew.
    m_env->writeFile(QStringLiteral("start/Readme.txt"), "Neu\r\n");
    QTest::mouseClick(Form1->SpeedButton1, Qt::LeftButton);
    QCOMPARE(Form1->readmeWindow(), window);
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->TextView->toPlainText(), QStringLiteral("Neu\n"));
    // Closed here so that a window visible at the end could only come from the next request.
    window->close();

    // The desktop opens it: no window of ours.
    m_openerAnswers = true;
    Form1->Readmelesen1->trigger();
    // Two requests before the window was closed, one by the button, and this one: the desktop is
    // asked again although a window of our own exists.
    QCOMPARE(m_opened.size(), 4);
    QTest::qWait(50);
    QVERIFY(!window->isVisible());
}

void HelpMenuTest::pictures_listsHoldTheirNumbersAndTheMenusShowTheirs()
{
    QSet<QByteArray> different;
    for (int number = 0; number < 12; ++number) {
        const bool inList = number < Pictures::Count;
        QCOMPARE(!Pictures::aktiv(number).isNull(), inList);
        // The three lists differ in length: number 3, for example, has an aktiv and a notHot
        // picture but no inaktiv one, and a number from Pictures::Count on has none.
        QCOMPARE(!Pictures::notHot(number).isNull(), number <= 4);
        QCOMPARE(!Pictures::inaktiv(number).isNull(), number <= 1);
        if (!inList)
            continue;
        const QImage picture = imageOf(Pictures::aktiv(number));
        QCOMPARE(picture.size(), QSize(16, 16));
        // The bytes are copied, so the set outlives the image. Rows of 16 pixels at 4 bytes each
        // need no padding, so only pixels are compared.
        different << QByteArray(reinterpret_cast<const char*>(picture.constBits()),
                                picture.sizeInBytes());
        // Something is drawn: not a blank square.
        QVERIFY(picture != imageOf(Pictures::blank()));
        if (number <= 1)
            QVERIFY(imageOf(Pictures::inaktiv(number)) != picture);
    }
    // Equal pictures would fall together in the set, so the full count means no two numbers share
    // a drawing.
    QCOMPARE(different.size(), Pictures::Count);

    QVERIFY(start());
    const struct {
        const QIcon icon;
        int number;
    } shown[] = {
        {Form1->Readmelesen1->icon(), 9}, {Form1->eMail1->icon(), 5},
        {Form1->Hilfe1->icon(), 7},       {Form1->Internet1->icon(), 6},
        {Form1->ToolButton4->icon(), 7},  {Form1->ToolButton10->icon(), 6},
    };
    // QIcon has no comparison of its own, so both sides are rendered and their images compared.
    for (const auto& entry : shown)
        QCOMPARE(imageOf(entry.icon), imageOf(Pictures::aktiv(entry.number)));
}

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here,
// after the class.
TAVROLIN_UI_TEST_MAIN(HelpMenuTest)
#include "HelpMenuTest.moc"
