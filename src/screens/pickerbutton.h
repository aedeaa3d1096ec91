#pragma once

#include <QLabel>

// A label that acts as a touch button: the press is the click; a released button shows blue text.
class PickerButton : public QLabel
{
    Q_OBJECT

public:
    explicit PickerButton(QWidget *parent = nullptr);

    // The least size of the button; kept when a style sheet asks for less.
    void setButtonMinimum(const QSize &size);

signals:
    void clicked();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QSize m_minimum;
};
