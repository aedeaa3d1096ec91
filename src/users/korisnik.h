#pragma once

#include <QString>
#include <QVariant>

// A user as the interactive parts see one: the logged-in user, the user being edited or whose password is
// changed; with the statements those need on table user, and the start and end of shifts.
class Korisnik
{
public:
    Korisnik() = default;

    unsigned long long getPrava() const { return prava; }
    void setPrava(const unsigned long long &value) { prava = value; }

    void insert();
    void save();
    void remove();
    void promjenaLozinke();
    void Odjavi();
    void load(int id);
    void startShift();
    void Smjena();
    void loadFromShift();
    static void endShift();

    // Rights as the column keeps them: signed 32 bits, widened with the sign.
    static unsigned long long rightsFromColumn(const QVariant &value);

    int id = 0;
    QString naslov;
    QString korisnickoIme;
    // The password as typed; once used it holds the stored digest instead, never the clear text.
    QString lozinka;
    // The current password as typed in the password change; emptied once used.
    QString staraLozinka;
    QString hashLozinke;
    bool aktivan = false;
    bool vidljiv = false;

private:
    unsigned long long prava = 0;
};
