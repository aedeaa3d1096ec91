-- Sample catalogue for the point of sale on a file database: one tax, a few items with their barcodes, their
-- stock in the shop (store subject 2) with the receiving document it came in on, and two item groups for the
-- group picker.
INSERT INTO "tax" ("id", "name", "percent", "tax_group") VALUES (1, 'PDV 21%', 21, 0);
;
-- An item names its group, as the item search and the store stock view read it (the group picker reads the
-- links below).
INSERT INTO "item" ("id", "collection_id", "tax_id", "code", "bar_code", "name", "measure", "price") VALUES
(1, 1, 1, '101', '3800000000010', 'Voda 0.5 l', 'kom', 0.80),
(2, 1, 1, '102', '3800000000027', 'Sok od jabuke 1 l', 'kom', 1.90),
(3, 2, 1, '103', '3800000000034', 'Hljeb bijeli', 'kom', 0.95),
(4, 2, 1, '104', '3800000000041', 'Kafa 200 g', 'kom', 3.40),
(5, 2, 1, '105', '3800000000058', 'Čokolada 100 g', 'kom', 1.50);
;
INSERT INTO "item_barcode" ("id", "item_id", "barcode", "quantity") VALUES
(1, 1, '3800000000010', 1),
(2, 1, '3800000000065', 6),
(3, 2, '3800000000027', 1),
(4, 3, '3800000000034', 1),
(5, 4, '3800000000041', 1),
(6, 5, '3800000000058', 1);
;
INSERT INTO "item_stock" ("id", "subject_id", "item_id", "quantity") VALUES
(1, 2, 1, 120), (2, 2, 2, 40), (3, 2, 3, 30), (4, 2, 4, 25), (5, 2, 5, 60);
;
-- The store stock view works the stock out from the finished documents whose customer is the store: the opening
-- stock is one finished receiving document from no supplier, its lines on the stock rows above with the same
-- quantities. Its type moves goods in and takes no payment. It is neither fiscal nor sent to the server, and it
-- is not active, so that the sales screen offers no receiving.
INSERT INTO "document_type" ("id", "name", "type", "customer", "stock", "payment", "code", "report", "fiscal", "sync",
"contact", "note", "active") VALUES
(4, 'Prijem robe', 'receiving', 0, 1, 0, 0, 0, 0, 0, 0, NULL, 0);
;
INSERT INTO "document" ("id", "type", "type_id", "user_id", "company_id", "customer_id", "supplier_id", "description",
"issue_date", "receipt_date", "status") VALUES
(1, 'receiving', 4, 1, 1, 2, NULL, 'Početno stanje', datetime('now', 'localtime'), datetime('now', 'localtime'), 'ok');
;
INSERT INTO "document_item" ("id", "document_id", "item_stock_id", "item_id", "description", "quantity", "price") VALUES
(1, 1, 1, 1, 'Voda 0.5 l', 120, 0.80),
(2, 1, 2, 2, 'Sok od jabuke 1 l', 40, 1.90),
(3, 1, 3, 3, 'Hljeb bijeli', 30, 0.95),
(4, 1, 4, 4, 'Kafa 200 g', 25, 3.40),
(5, 1, 5, 5, 'Čokolada 100 g', 60, 1.50);
;
INSERT INTO "collection" ("id", "name") VALUES (1, 'Pića'), (2, 'Hrana');
;
INSERT INTO "collection_graph" ("id", "parent_id", "child_id") VALUES (1, NULL, 1), (2, NULL, 2);
;
INSERT INTO "collection_item" ("id", "collection_id", "item_id") VALUES (1, 1, 1), (2, 1, 2), (3, 2, 3), (4, 2, 4), (5, 2, 5);
;
