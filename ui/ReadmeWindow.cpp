/*
 * Builds a text window with a close button and fills it from a file on request. The constructor
 * makes the view and sizes the window by the view's font. load reads and decodes the whole file
 * before it replaces the text, so each early return leaves the old text in place.
 */
#include "ui/ReadmeWindow.h"

#include "base/Windows1252.h"

#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The readme's lines are at most 80 characters wide; the window shows them whole.
constexpr int Columns = 82;
constexpr int Rows = 40;

} // namespace

ReadmeWindow::ReadmeWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ReadmeWindow"));
    setWindowTitle(QStringLiteral("Readme lesen"));

    TextView = new QPlainTextEdit(this);
    TextView->setObjectName(QStringLiteral("TextView"));
    TextView->setReadOnly(true);
    TextView->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The readme lines up its tables with blanks.
    TextView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Read-only, yet the keyboard moves through it and selects, for copying a command.
    TextView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    CloseButton = new QPushButton(QStringLiteral("&Schließen"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TextView);
    layout->addLayout(buttons);

    // Measured after setFont, since the size follows that font: with an M 8 pixels wide the window
    // becomes 82 * 8 + 40 = 696 pixels wide.
    const QFontMetrics metrics(TextView->font());
    resize(metrics.horizontalAdvance(QLatin1Char('M')) * Columns + 40,
           metrics.lineSpacing() * Rows + 60);
}

bool ReadmeWindow::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // readAll hands back what it got even after a failure, so only the error state tells a broken
    // read from a short or empty file.
    if (file.error() != QFileDevice::NoError)
        return false;
    QString text = QString::fromStdString(
        tavrolin::windows1252ToUtf8(std::string_view(bytes.constData(), bytes.size())));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    TextView->setPlainText(text);
    return true;
}

void ReadmeWindow::keyPressEvent(QKeyEvent* event)
{
    // A plain QWidget, unlike QDialog, does not close on Escape by itself.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
