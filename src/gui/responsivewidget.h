#pragma once

// A form that can switch itself to the compact touch layout.
class ResponsiveWidget
{
public:
    virtual ~ResponsiveWidget();
    virtual void responsive() = 0;

    // Set once by the main window; forms built afterwards start compact.
    static bool isResponsive;
};
