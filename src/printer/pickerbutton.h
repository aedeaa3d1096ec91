#pragma once

#include <QLabel>

// A label that acts as a touch button: the press is the click; a released button shows blue text.
class PickerButton : public QLabel
{
    Q_OBJECT

public:
    explicit PickerButton(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
