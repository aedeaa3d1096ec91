#pragma once

#include "database/record.h"

#include <QDebug>
#include <QString>

// A person who may log in: a row of table user with its rights mask.
class User : public Record
{
public:
    User();
    ~User() override;

    QString username() const;
    QString email() const;

    // The MD5 digest of the UTF-8 bytes of a password in 32 lowercase hexadecimal digits, as table user keeps it.
    static QString passwordDigest(const QString &password);
};

QDebug operator<<(QDebug debug, const User &user);

// True when the incoming record a must be written over the held record b of the same id.
bool operator>(const User &a, const User &b);
