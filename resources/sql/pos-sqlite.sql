-- Point of sale on a file database: the log, the point-of-sale engine and the sales screen in the main window,
-- the company and the stock location of the shop, an open shift of the first user, the country with its
-- municipalities, the payment types and the document types. The first user is made at the first start.
-- Rows with active 1 need a display: without one, start with --active 2.
INSERT INTO "object" ("id", "path", "pid", "group", "class", "name", "config", "active") VALUES
(1, '/log', NULL, 'Applikacija', 'MessageHandler', 'Log Poruke', NULL, 3),
(2, '/pos', NULL, 'pos', 'PosCore', 'Kasa', 'storeId=2;companyId=1;load()', 3),
(3, '/gui', NULL, 'gui', 'MainWindow', 'kasa', 'init();show()', 1),
(4, '/gui/tab', NULL, 'gui', 'TabWidget', 'Stranice', NULL, 1),
(5, '/gui/tab/1h', NULL, 'gui', 'HBoxLayout', 'Prodaja', 'icon=:/RES/Basket.png', 1),
(6, '/gui/tab/1h/1retail', NULL, 'gui', 'Retail', 'Maloprodaja', 'companyId=1;itemLowWarning=false', 1),
(7, '/gui/tab/2log', NULL, 'gui', 'MessageLoggerForm', 'Poruke', NULL, 1);
;
INSERT INTO "subject" ("id", "type", "name", "address", "code") VALUES
(1, 'company', 'Preduzeće d.o.o.', 'Podgorica', NULL),
(2, 'store', 'Prodavnica', 'Podgorica', '01');
;
INSERT INTO "shift" ("id", "number", "user_id", "start", "end") VALUES (1, 1, 1, datetime('now', 'localtime'), NULL);
;
INSERT INTO "country" ("id", "name", "iso_alpha_2", "iso_alpha_3") VALUES (1, 'Crna Gora', 'ME', 'MNE');
;
INSERT INTO "city" ("id", "country_id", "name") VALUES
(1, 1, 'Andrijevica'), (2, 1, 'Bar'), (3, 1, 'Berane'), (4, 1, 'Bijelo Polje'), (5, 1, 'Budva'),
(6, 1, 'Cetinje'), (7, 1, 'Danilovgrad'), (8, 1, 'Gusinje'), (9, 1, 'Herceg Novi'), (10, 1, 'Kolašin'),
(11, 1, 'Kotor'), (12, 1, 'Mojkovac'), (13, 1, 'Nikšić'), (14, 1, 'Petnjica'), (15, 1, 'Plav'),
(16, 1, 'Pljevlja'), (17, 1, 'Plužine'), (18, 1, 'Podgorica'), (19, 1, 'Rožaje'), (20, 1, 'Šavnik'),
(21, 1, 'Tivat'), (22, 1, 'Ulcinj'), (23, 1, 'Žabljak');
;
INSERT INTO "payment_type" ("id", "name", "fiscal_id", "terminal", "reference", "client", "contact", "installment",
"remote_id") VALUES
(1, 'Gotovina', 0, 0, 0, 0, 0, 0, 1),
(2, 'Virman', 4, 0, 0, 1, 0, 0, 2),
(3, 'Kartica', 3, 1, 1, 0, 0, 0, 3),
(4, 'Virman/Rate', 4, 0, 0, 1, 1, 1, 2),
(5, 'Kartica/Rate', 3, 1, 1, 0, 0, 1, 3);
;
INSERT INTO "document_type" ("id", "name", "type", "customer", "stock", "payment", "code", "report", "fiscal", "sync",
"contact", "note", "active") VALUES
(1, 'Fiskalni račun', 'invoice', 0, -1, 1, 0, 1, 1, 1, 0, NULL, 1),
(2, 'Račun bez PDV-a', 'invoice', 1, -1, 1, 0, 1, 1, 1, 0, 'Kupac je na osnovu cl. 25 stav 1 tacka 8 Zakona o PDV-u oslobodjen pdv-a na osnovu identifikacione kartice', 1),
(3, 'Povrat', 'return', 0, 1, -1, 0, 1, 0, 1, 1, NULL, 1);
;
