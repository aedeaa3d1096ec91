#pragma once

#include <QIcon>
#include <QString>
#include <QVBoxLayout>

// A vertical box layout with an icon path and optional separator strips between the widgets it is given.
class VBoxLayout : public QVBoxLayout
{
    Q_OBJECT
    Q_PROPERTY(int separator READ separator WRITE setSeparator NOTIFY separatorChanged)
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)

public:
    Q_INVOKABLE explicit VBoxLayout(QWidget *parent = nullptr);

    int separator() const { return m_separator; }
    QString icon() const { return m_icon; }

    // With a separator height above 0, a grey strip of that height goes before the widget.
    void addWidget(QWidget *widget);

public slots:
    void setSeparator(int arg);
    void setIcon(QString icon);

signals:
    void separatorChanged(int arg);
    void iconChanged(QString icon);
    void windowIconChanged(QIcon icon);

private:
    int m_separator = 0;
    QString m_icon;
};
