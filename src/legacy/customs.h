#pragma once

#include <QObject>

// Placeholder of the ticket printer set: no members of its own.
class CustomS : public QObject
{
    Q_OBJECT

public:
    CustomS();
    ~CustomS() override;
};
