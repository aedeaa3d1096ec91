#pragma once

#include <QLabel>

// A one-line message that keeps to the room its layout gives it: a text wider than that is drawn cut short with
// "…" and shown whole in the tool tip. text() stays the whole text; the label asks for no width of its own, so a
// long message never widens the form around it.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The text as it is drawn: on one line, and shortened when it is wider than the label.
    QString shownText() const;
    bool isElided() const { return shownText() != oneLine(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString oneLine() const;
};
