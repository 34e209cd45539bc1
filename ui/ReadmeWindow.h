#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// "Readme lesen": the readme in a window of the program's own, for a desktop without a program
// that opens text files. A plain read-only text view of the file, read as Windows-1252 (the
// catalogue folder's readme is written that way, with CR LF line ends), and a close button.
// One window, shown again for each request; it stays beside the main window.
class ReadmeWindow : public QWidget {
    Q_OBJECT
public:
    explicit ReadmeWindow(QWidget* parent = nullptr);

    // Reads the file into the view, from its first line. False when it cannot be read; the view
    // then keeps what it showed.
    bool load(const QString& path);

    QPlainTextEdit* TextView;
    QPushButton* CloseButton; // "&Schließen"

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
