#pragma once

#include <QLineEdit>

// A flat one-line text field: a thin flat frame that turns into a sunken edge while the field has
// the focus or the mouse is over it; window colour while enabled, button face while disabled.
class FlatLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FlatLineEdit(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
