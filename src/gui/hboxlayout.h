#pragma once

#include <QHBoxLayout>
#include <QIcon>
#include <QString>

// A horizontal box layout with an icon path, for layouts that become pages of a stack.
class HBoxLayout : public QHBoxLayout
{
    Q_OBJECT
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)

public:
    Q_INVOKABLE explicit HBoxLayout(QWidget *parent = nullptr);

    QString icon() const { return m_icon; }

public slots:
    void setIcon(QString icon);

signals:
    void iconChanged(QString icon);
    void windowIconChanged(QIcon icon);

private:
    QString m_icon;
};
