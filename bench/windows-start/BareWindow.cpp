// An empty top-level window of the main window's size: what any Qt Widgets program pays to start
// and show itself, against which the program's own start is measured.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Leeres Fenster"));
    window.resize(600, 429);
    window.show();
    return QApplication::exec();
}
