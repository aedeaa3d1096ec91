/*
 * Enters the cash classes that can be created by the program's object registry, one meta-object
 * each, in the single ObjectModel instance.
 */
#include "cash.h"

#include "cash/banknotestock.h"
#include "cash/c2spider.h"
#include "cash/cashbox.h"
#include "cash/cashrecyclerform.h"
#include "cash/cctalk.h"
#include "cash/cctalkdevice.h"
#include "cash/coinacceptor.h"
#include "cash/ebds.h"
#include "cash/escrowsorter.h"
#include "cash/hopper.h"
#include "cash/mdb.h"
#include "cash/meiscr.h"
#include "cash/multirecycler.h"
#include "registry/objectmodel.h"

void Cash::registerObjects()
{
    ObjectModel *model = ObjectModel::instance();
    // Creating an object through QMetaObject::newInstance() needs a Q_INVOKABLE constructor, as
    // BanknoteStock and C2Spider declare.
    model->registerMetaObject(&CCTalk::staticMetaObject);
    model->registerMetaObject(&CCTalkRecycler::staticMetaObject);
    model->registerMetaObject(&MultiRecycler::staticMetaObject);
    model->registerMetaObject(&Hopper::staticMetaObject);
    model->registerMetaObject(&CoinAcceptor::staticMetaObject);
    model->registerMetaObject(&EscrowSorter::staticMetaObject);
    model->registerMetaObject(&CashBox::staticMetaObject);
    model->registerMetaObject(&CashRecyclerForm::staticMetaObject);
    model->registerMetaObject(&BanknoteStock::staticMetaObject);
    model->registerMetaObject(&EBDS::staticMetaObject);
    model->registerMetaObject(&MeiSCR::staticMetaObject);
    model->registerMetaObject(&MDB::staticMetaObject);
    // C2Spider is listed but its base MDBDevice is not. A further class needs its own line here
    // and its header above.
    model->registerMetaObject(&C2Spider::staticMetaObject);
}
