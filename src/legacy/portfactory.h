#pragma once

// Keeps the older ports in tables Portovi and PortoviVrste: creates them with their seed rows and builds one
// registered CPort per row into CPort::mapa.
class PortFactory
{
public:
    PortFactory();

    void createTable();
    void loadTable();
};
