// Shows the cash recycler operator form bound to a cash point with money in its stocks and saves a picture.
#include "cash/banknotestock.h"
#include "cash/cashbox.h"
#include "cash/cashrecyclerform.h"
#include "cash/multirecycler.h"
#include "registry/objectmodel.h"

#include "screenshot.h"

#include <QApplication>
#include <QDir>

// The order matters: the stocks are added first because the recycler's configuration text names
// their paths, and the recycler is added before the form, which is given its path. The optional
// first argument is the output directory.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);

    auto *cashBox = Screenshot::add<CashBox>(QStringLiteral("/bs-cashbox"), QStringLiteral("cashbox"));
    auto *five = Screenshot::add<BanknoteStock>(QStringLiteral("/bs-5"), QStringLiteral("recycler 5"));
    auto *escrow = Screenshot::add<BanknoteStock>(QStringLiteral("/bs-escrow"), QStringLiteral("escrow"));
    auto *recycler = Screenshot::add<MultiRecycler>(QStringLiteral("/recycler"), QStringLiteral("Recycler"));
    // The text is worked through as a list, with the stocks assigned ahead of the startMachine()
    // call at its end.
    ObjectModel::instance()->init(recycler,
                                  QStringLiteral("cashBoxStock=/bs-cashbox;recyclerStock=/bs-5;"
                                                 "escrowStock=/bs-escrow;startMachine()"));
    five->setBanknote(QStringLiteral("5 EUR"));
    five->setActive(true);
    // Sets the count of the default denomination, so setBanknote has to come first: six pieces of
    // 5 EUR make 30 EUR.
    five->setDefaultBanknoteCount(6);
    // The cash box ends up with 3 x 20 + 2 x 10 = 80 EUR.
    cashBox->addBanknote(Banknote("20 EUR"), 3);
    cashBox->addBanknote(Banknote("10 EUR"), 2);
    escrow->setActive(true);
    escrow->addBanknote(Banknote("10 EUR"), 1);
    recycler->setChargeValue(12.5);
    recycler->askHost(QStringLiteral("Izbaciti kovanice u kasu?"), recycler);

    auto *form = new CashRecyclerForm;
    form->setRecyclerId(QStringLiteral("/recycler"));
    form->show();
    Screenshot::settle();
    Screenshot::save(form, out + QStringLiteral("/cash-recycler-form.png"));
    return 0;
}
