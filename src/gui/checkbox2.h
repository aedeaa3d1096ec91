#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class CheckBox2;
}

// Two check boxes side by side: the actual state of an output (no caption) and the wanted state (captioned).
class CheckBox2 : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit CheckBox2(QWidget *parent = nullptr);
    ~CheckBox2() override;

    QString text() const { return m_text; }

signals:
    void textChanged(QString text);
    void wantedChanged(bool wanted);
    void valueChanged(bool value);

public slots:
    void setText(QString text);
    void setWanted(bool wanted);
    void setValue(bool value);

private:
    Ui::CheckBox2 *ui;
    QString m_text;
};
