#pragma once

#include "lineedit.h"

// A number field that opens the on-screen keypad when pressed or when its calculator action is triggered.
class NumpadLineEdit : public LineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)

public:
    explicit NumpadLineEdit(QWidget *parent = nullptr);

    QString title() const { return m_title; }

signals:
    void titleChanged(QString title);

public slots:
    void showNumpad();
    int intValue();
    double doubleValue();
    void setTitle(QString title);

protected:
    bool event(QEvent *event) override;

private:
    QString m_title;
};
