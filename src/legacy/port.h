#pragma once

// Placeholder of the older framework: no operations.
class Port
{
public:
    Port();
};
