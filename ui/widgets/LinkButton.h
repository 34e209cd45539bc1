#pragma once

#include <QAbstractButton>

// A button drawn as a link: its text underlined in the palette's link colour, no frame, the
// pointing hand under the mouse. It takes the keyboard focus, shows it with a dotted frame, and
// Space clicks it, as any button.
class LinkButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit LinkButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
