/*
 * Holds pointers to the tables of the sales engine and hands them out through plain getters. The
 * object owns none of them: it has no destructor of its own, the shared tables stay with their
 * owners, and the others are the engine's children. The constructor sets the pointers,
 * loadCatalogue() then fills the group and barcode tables, and PosCore forwards its own getters
 * here.
 */
#pragma once

// Names are enough for pointers, so this header pulls in none of the model headers; code that
// calls a table has to include that table's header itself.
class QObject;
class CardModel;
class CityModel;
class CollectionGraphModel;
class CollectionItemModel;
class CollectionModel;
class CountryModel;
class DeliveryTypeModel;
class DiscountModel;
class DocumentTypeModel;
class FiscalClosureModel;
class ItemBarcodeModel;
class ItemModel;
class ItemStockModel;
class OpenDocumentModel;
class PaymentTerminalModel;
class PaymentTypeModel;
class RemoteStockModel;
class SubjectModel;
class TaxModel;
class UserModel;

// The tables of the point of sale in one place: the process-wide ones taken from their owners, and the engine's
// own, made as the engine's children so that they live as long as it does.
class PosModels
{
public:
    // With a null engine the tables made here would have no parent, and nothing in this class
    // deletes them.
    explicit PosModels(QObject *engine);
    // A copy would be a second holder of the same tables; PosCore keeps its one holder in a
    // unique_ptr.
    PosModels(const PosModels &) = delete;
    PosModels &operator=(const PosModels &) = delete;

    // The groups with their links, then the barcodes; the tree needs both link tables first.
    void loadCatalogue();

    UserModel *userModel() const { return m_userModel; }
    TaxModel *taxModel() const { return m_taxModel; }
    ItemModel *itemModel() const { return m_itemModel; }
    DiscountModel *discountModel() const { return m_discountModel; }
    CityModel *cityModel() const { return m_cityModel; }
    CountryModel *countryModel() const { return m_countryModel; }
    DeliveryTypeModel *deliveryTypeModel() const { return m_deliveryTypeModel; }
    SubjectModel *subjectModel() const { return m_subjectModel; }
    PaymentTerminalModel *paymentTerminalModel() const { return m_paymentTerminalModel; }
    PaymentTypeModel *paymentTypeModel() const { return m_paymentTypeModel; }
    CardModel *cardModel() const { return m_cardModel; }
    FiscalClosureModel *fiscalClosureModel() const { return m_fiscalClosureModel; }
    DocumentTypeModel *documentTypeModel() const { return m_documentTypeModel; }

    CollectionModel *collectionModel() const { return m_collectionModel; }
    CollectionGraphModel *collectionGraphModel() const { return m_collectionGraphModel; }
    ItemBarcodeModel *itemBarcodeModel() const { return m_itemBarcodeModel; }
    CollectionItemModel *collectionItemModel() const { return m_collectionItemModel; }
    ItemStockModel *itemStockModel() const { return m_itemStockModel; }
    RemoteStockModel *remoteStockModel() const { return m_remoteStockModel; }
    OpenDocumentModel *openDocumentModel() const { return m_openDocumentModel; }

private:
    // Taken from instance(): not to be deleted here, since other code shares them.
    UserModel *m_userModel = nullptr;
    TaxModel *m_taxModel = nullptr;
    ItemModel *m_itemModel = nullptr;
    DiscountModel *m_discountModel = nullptr;
    CityModel *m_cityModel = nullptr;
    CountryModel *m_countryModel = nullptr;
    DeliveryTypeModel *m_deliveryTypeModel = nullptr;
    SubjectModel *m_subjectModel = nullptr;
    PaymentTerminalModel *m_paymentTerminalModel = nullptr;
    PaymentTypeModel *m_paymentTypeModel = nullptr;
    CardModel *m_cardModel = nullptr;
    FiscalClosureModel *m_fiscalClosureModel = nullptr;
    DocumentTypeModel *m_documentTypeModel = nullptr;

    // PosCore's unique_ptr member goes before its QObject base deletes the children, so these
    // pointers do not outlive their tables.
    CollectionModel *m_collectionModel = nullptr;
    CollectionGraphModel *m_collectionGraphModel = nullptr;
    ItemBarcodeModel *m_itemBarcodeModel = nullptr;
    CollectionItemModel *m_collectionItemModel = nullptr;
    ItemStockModel *m_itemStockModel = nullptr;
    RemoteStockModel *m_remoteStockModel = nullptr;
    OpenDocumentModel *m_openDocumentModel = nullptr;
};
