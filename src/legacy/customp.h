#pragma once

#include <QObject>

// Placeholder of the ticket printer set: no members of its own.
class CustomP : public QObject
{
    Q_OBJECT

public:
    CustomP();
    ~CustomP() override;
};
