#pragma once

#include <QObject>

// The users module's process-wide object.
class UserModule : public QObject
{
    Q_OBJECT

public:
    static UserModule *instance();

private:
    UserModule() = default;

    static UserModule *one;
};
