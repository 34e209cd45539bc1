#include "ui/Application.h"

#include "ui/ShortcutNameTranslator.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>

QString applicationTitle()
{
    return QStringLiteral("S2-Tavrolin");
}

bool styleNamedOnCommandLine(int argc, char* argv[])
{
    for (int index = 1; index < argc; ++index) {
        QByteArray argument(argv[index]);
        if (argument.startsWith("--"))
            argument.remove(0, 1);
        if (argument.startsWith("-style=") || (argument == "-style" && index + 1 < argc))
            return true;
    }
    return false;
}

void initialiseApplication(bool styleChosen)
{
    static bool done = false;
    if (done)
        return;
    done = true;

    // The task bar's name of the program; unlike the display name it leaves window titles alone.
    QCoreApplication::setApplicationName(applicationTitle());
    // Ties the windows to the menu entry, for the dock's icon and grouping: on Wayland this is
    // the windows' app id; on X11 the entry's StartupWMClass names their class, which is the
    // application name.
    QGuiApplication::setDesktopFileName(QStringLiteral(TAVROLIN_APP_ID));

    // The program's own look where the user chose none: the classic style, with group box
    // captions set into their frames and the tree's dotted lines and boxed expand buttons, as
    // the layout was made for. Qt keeps the desktop's palette under it.
    if (!styleChosen && qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE"))
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));

    // The window font is 11 pixels high, as the layout expects. On Windows it is Tahoma, which
    // every Windows and Wine have and whose letters stand where those of MS Sans Serif did:
    // MS Sans Serif itself is a bitmap face that Qt's Windows platform does not offer, and what
    // stood in for it there was drawn by Wine without its narrow letters (the capital I, "!").
    // Elsewhere it is "MS Sans Serif": without Wine's own, fontconfig would pick a wider face;
    // Liberation Sans keeps the metrics the layout expects. Likewise Liberation Serif stands in
    // for Times New Roman.
    const QStringList families = QFontDatabase::families();
    if (!families.contains(QStringLiteral("MS Sans Serif"))) {
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"),
                                  QStringLiteral("Liberation Sans"));
    }
    if (!families.contains(QStringLiteral("Times New Roman"))) {
        QFont::insertSubstitution(QStringLiteral("Times New Roman"),
                                  QStringLiteral("Liberation Serif"));
    }
#ifdef Q_OS_WIN
    QFont font(QStringLiteral("Tahoma"));
#else
    QFont font(QStringLiteral("MS Sans Serif"));
#endif
    font.setPixelSize(11);
    QApplication::setFont(font);

    // Qt's own German texts (qt6-translations-l10n), so that Qt's dialogs such as the file
    // dialog speak German too. Installed first: the key names below take precedence.
    // On Windows they lie in "translations" beside the program, which Qt does not look in.
    auto* qtGerman = new QTranslator(qApp);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QString qtTexts = QStringLiteral("qtbase");
    if (qtGerman->load(german, qtTexts, QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        qtGerman->load(german, qtTexts, QStringLiteral("_"),
                       QCoreApplication::applicationDirPath() + QStringLiteral("/translations")))
        QCoreApplication::installTranslator(qtGerman);
    else
        delete qtGerman;
    QCoreApplication::installTranslator(new ShortcutNameTranslator(qApp));
}
