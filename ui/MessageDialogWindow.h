#pragma once

#include "ui/MessageDialog.h"

#include <QDialog>
#include <QMap>

class QPushButton;

// The window of a message dialog: the kind's icon at the left, the text wrapped at half the
// screen's width, one row of buttons centred below; fixed size, centred on the screen.
class MessageDialogWindow : public QDialog {
    Q_OBJECT
public:
    // enter: the button that Enter presses and that has the focus; 0 for the set's usual one.
    MessageDialogWindow(const QString& text, MessageDialog::Kind kind,
                        MessageDialog::Buttons buttons, QWidget* parent = nullptr,
                        MessageDialog::Button enter = MessageDialog::Button(0));

    QPushButton* button(MessageDialog::Button which) const { return m_buttons.value(which); }
    // Moves the dialog to the middle of its screen.
    void centreOnScreen();

public slots:
    // The close box ends with the code of Cancel, also without a Cancel button.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QMap<MessageDialog::Button, QPushButton*> m_buttons;
    MessageDialog::Buttons m_buttonSet;
    MessageDialog::Button m_enter;
};
