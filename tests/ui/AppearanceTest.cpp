// The program's look: its own classic style only where the user chose no style of their own.
// CTest runs this program plainly, with QT_STYLE_OVERRIDE and with -style; TAVROLIN_EXPECTED_STYLE
// names the style each run must end up with (the classic one when unset).
#include "ui/Application.h"

#include <QApplication>
#include <QByteArrayList>
#include <QStyle>
#include <QTest>
#include <vector>

class AppearanceTest : public QObject {
    Q_OBJECT

private slots:
    void styleNamedOnCommandLine_data();
    void styleNamedOnCommandLine();
    void ownStyle_onlyWhereTheUserChoseNone();
};

void AppearanceTest::styleNamedOnCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<bool>("named");

    QTest::newRow("none") << QStringList() << false;
    QTest::newRow("-style NAME") << QStringList{"-style", "fusion"} << true;
    QTest::newRow("-style=NAME") << QStringList{"-style=fusion"} << true;
    QTest::newRow("--style NAME") << QStringList{"archiv.zip", "--style", "Fusion"} << true;
    QTest::newRow("--style=NAME") << QStringList{"--style=windows"} << true;
    QTest::newRow("-style without a name") << QStringList{"-style"} << false;
    QTest::newRow("a style sheet") << QStringList{"-stylesheet", "bunt.qss"} << false;
    QTest::newRow("other options") << QStringList{"-platform", "xcb", "style"} << false;
}

void AppearanceTest::styleNamedOnCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, named);
    QByteArrayList bytes{"tavrolin"};
    for (const QString& argument : arguments)
        bytes << argument.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& argument : bytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    QCOMPARE(::styleNamedOnCommandLine(int(bytes.size()), argv.data()), named);
}

void AppearanceTest::ownStyle_onlyWhereTheUserChoseNone()
{
    const QString expected = qEnvironmentVariableIsSet("TAVROLIN_EXPECTED_STYLE")
                                 ? qEnvironmentVariable("TAVROLIN_EXPECTED_STYLE")
                                 : QStringLiteral("windows");
    QCOMPARE(QApplication::style()->name().toLower(), expected.toLower());
}

// As the program starts: the command line is looked at before the QApplication takes its part.
int main(int argc, char* argv[])
{
    const bool styleChosen = styleNamedOnCommandLine(argc, argv);
    QApplication application(argc, argv);
    initialiseApplication(styleChosen);
    AppearanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AppearanceTest.moc"
