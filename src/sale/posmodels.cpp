/*
 * Gathers the tables of the sales engine and fills the catalogue ones. The constructor fetches the
 * shared tables through their instance() functions and makes the others with the engine as
 * constructor argument, then joins the group table to its two link tables. Filling is a separate
 * step in loadCatalogue(), so the constructor itself calls no load().
 */
#include "posmodels.h"

#include "catalogue/collectiongraphmodel.h"
#include "catalogue/collectionitemmodel.h"
#include "catalogue/collectionmodel.h"
#include "catalogue/discountmodel.h"
#include "catalogue/itembarcodemodel.h"
#include "catalogue/itemmodel.h"
#include "catalogue/itemstockmodel.h"
#include "catalogue/remotestockmodel.h"
#include "catalogue/subjectmodel.h"
#include "catalogue/taxmodel.h"
#include "documents/cardmodel.h"
#include "documents/citymodel.h"
#include "documents/countrymodel.h"
#include "documents/deliverytypemodel.h"
#include "documents/documenttypemodel.h"
#include "documents/opendocumentmodel.h"
#include "documents/paymentterminalmodel.h"
#include "documents/paymenttypemodel.h"
#include "fiscal/fiscalclosuremodel.h"
#include "users/usermodel.h"

PosModels::PosModels(QObject *engine)
{
    m_userModel = UserModel::instance();
    m_taxModel = TaxModel::instance();
    m_cityModel = CityModel::instance();
    m_deliveryTypeModel = DeliveryTypeModel::instance();
    m_countryModel = CountryModel::instance();
    m_paymentTerminalModel = PaymentTerminalModel::instance();
    m_paymentTypeModel = PaymentTypeModel::instance();
    m_discountModel = DiscountModel::instance();
    m_subjectModel = SubjectModel::instance();
    m_cardModel = CardModel::instance();
    m_fiscalClosureModel = FiscalClosureModel::instance();
    m_documentTypeModel = DocumentTypeModel::instance();

    m_collectionModel = new CollectionModel(engine);
    m_collectionGraphModel = new CollectionGraphModel(engine);
    // A shared table although it stands among the engine's own, so it gets no parent here.
    m_itemModel = ItemModel::instance();
    m_itemBarcodeModel = new ItemBarcodeModel(engine);
    m_collectionItemModel = new CollectionItemModel(engine);
    // Both link tables have to exist by now; the group table gets their pointers here, ahead of
    // the loadTree() call in loadCatalogue().
    m_collectionModel->setLinkModels(m_collectionGraphModel, m_collectionItemModel);
    m_itemStockModel = new ItemStockModel(engine);
    m_remoteStockModel = new RemoteStockModel(engine);
    m_openDocumentModel = new OpenDocumentModel(engine);
}

void PosModels::loadCatalogue()
{
    m_collectionGraphModel->load();
    m_collectionModel->load();
    m_collectionItemModel->load();
    m_collectionModel->loadTree();
    m_itemBarcodeModel->load();
}
