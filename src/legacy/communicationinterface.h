#pragma once

// Placeholder of the older framework: no operations.
class CommunicationInterface
{
public:
    CommunicationInterface();
};
