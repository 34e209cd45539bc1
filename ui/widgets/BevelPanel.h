#pragma once

#include <QWidget>

// A panel in the button-face colour with a lowered outer and a raised inner bevel, one pixel
// each. Child coordinates count from the panel's outer corner, bevels included.
class BevelPanel : public QWidget {
    Q_OBJECT
public:
    explicit BevelPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
