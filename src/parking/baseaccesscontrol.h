#pragma once

#include <QObject>
#include <QString>

// An object that decides on one input: it answers with a grant or a refusal.
class BaseAccessControl : public QObject
{
    Q_OBJECT

public:
    explicit BaseAccessControl(QObject *parent = nullptr);

signals:
    void accessGranted();
    void accessDenied();

public slots:
    virtual void checkInput(QString input) = 0;
};
