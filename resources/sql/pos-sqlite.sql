-- Point of sale on a file database: the log, the updater (the built-in migrations), the point-of-sale engine
-- with a Datecs FP700 fiscal printer on a serial port, the sales screen and the group picker in the main window,
-- the fiscal printer and sales menus, the company and the stock location of the shop, the first user with every
-- right and an open shift of it that it works in, the country with its municipalities, the payment types and the
-- document types.
-- Rows with active 1 need a display: without one, start with --active 2.
-- The port of the printer is the address row of /fp-port in object_property (./run.sh sets it at every start).
-- The synchronisation menu and the touch item picker are off (active 0): the synchronisation menu needs a PosSync
-- engine with the url of the server at /pos-sync in place of the PosCore at /pos.
INSERT INTO "object" ("id", "path", "pid", "group", "class", "name", "config", "active") VALUES
(1, '/log', NULL, 'Applikacija', 'MessageHandler', 'Log Poruke', NULL, 3),
(2, '/pos', NULL, 'pos', 'PosCore', 'Kasa', 'storeId=2;companyId=1;fiscalPrinterId=/fp;load()', 3),
(3, '/gui', NULL, 'gui', 'MainWindow', 'kasa', 'init();showMaximized()', 1),
(4, '/gui/tab', NULL, 'gui', 'TabWidget', 'Stranice', NULL, 1),
(5, '/gui/tab/1h', NULL, 'gui', 'HBoxLayout', 'Prodaja', 'icon=:/RES/Basket.png', 1),
(6, '/gui/tab/1h/1retail', NULL, 'gui', 'Retail', 'Maloprodaja', 'companyId=1;itemLowWarning=false', 1),
(7, '/gui/tab/2log', NULL, 'gui', 'MessageLoggerForm', 'Poruke', NULL, 1),
(8, '/updater', NULL, 'Applikacija', 'Updater', 'Updater', 'scenario=pos-sqlite', 3),
(9, '/fp', NULL, 'fiskalni', 'FP700', 'Fiskalni stampac', 'receiptStateFile=./fp-racuni;start()', 3),
(10, '/fp-port', NULL, 'fiskalni', 'SerialPort', 'Port fiskalnog stampaca', NULL, 3),
(11, '/fp-menu', NULL, 'fiskalni', 'FiscalPrinterMenu', 'Fiskalni stampac', 'printer=/fp', 1),
(12, '/pos-menu', NULL, 'pos', 'RetailMenu', 'Maloprodaja', 'retailId=2', 1),
(13, '/pos-sales', NULL, 'pos', 'PointOfSale', 'Prodaja', 'fiscalPrinterId=/fp;userId=1;homeId=2', 1),
(14, '/pos-sync-menu', NULL, 'pos', 'PosSyncMenu', 'Sinhronizacija', 'posSync=/pos-sync', 0),
(15, '/gui/tab/1h/2tab', NULL, 'gui', 'TabWidget', 'Artikli', 'maximumWidth=400', 1),
(16, '/gui/tab/1h/2tab/1touch', NULL, 'gui', 'ItemPickerForm', 'Izbor Artikala', 'iconFolder=./icon/;columns=8;sizes=270,370', 0),
(17, '/gui/tab/1h/2tab/2touch', NULL, 'gui', 'CollectionPickerForm', 'Pregled artikala po grupama', NULL, 1);
;
-- The settings of the port as rows, in this order: its address, then its speed, then the call that opens it.
INSERT INTO "object_property" ("id", "object_id", "name", "value") VALUES
(1, 10, 'address', '/dev/ttyS0'),
(2, 10, 'baudRate', '115200'),
(3, 10, 'invoke', 'start()');
;
INSERT INTO "object_connection" ("id", "emiter_id", "signal", "receiver_id", "slot", "active") VALUES
(1, '/fp-port', '2received(QByteArray)', '/fp', '1read(QByteArray)', 1),
(2, '/fp', '2sent(QByteArray)', '/fp-port', '1write(QByteArray)', 1),
(3, '/gui/tab/1h/2tab/2touch', '2itemSelected(Item*)', '/gui/tab/1h/1retail', '1addItem(Item*)', 1);
;
-- The built-in migrations whose changes the SQLite schema already holds, as applied: the updater runs only the
-- later ones (the first start moves the configuration texts to object_property).
INSERT INTO "migration" ("version", "apply_time") VALUES
('20170710170324', 0), ('20170712150328', 0), ('20170801181533', 0), ('20170810152241', 0), ('20170922104144', 0),
('20170926154146', 0), ('20171011123847', 0), ('20171025104951', 0), ('20180201170909', 0), ('20180206153811', 0),
('20180218025313', 0), ('20180321173515', 0), ('20180322154317', 0), ('20180418155221', 0), ('20180419023823', 0),
('20180419124325', 0), ('20180423153727', 0), ('20180524140629', 0), ('20180813131313', 0), ('20180824160715', 0),
('20180905174217', 0), ('20180918123519', 0), ('20180919130221', 0), ('20180920121929', 0), ('20181005124031', 0),
('20181022140233', 0), ('20181128164739', 0), ('20181204134140', 0), ('20181215183641', 0), ('20181217154341', 0);
;
INSERT INTO "subject" ("id", "type", "name", "address", "code") VALUES
(1, 'company', 'Preduzeće d.o.o.', 'Podgorica', NULL),
(2, 'store', 'Prodavnica', 'Podgorica', '01');
;
-- The first user administers the installation (every right the user form can set). Its password is asked at
-- installation and stored as the digest the login compares.
INSERT INTO "user" ("id", "name", "username", "password_hash", "flags") VALUES
(1, 'Administrator', 'morvant', md5('{{*Lozinka korisnika morvant}}'), 2147483647);
;
INSERT INTO "shift" ("id", "number", "user_id", "start", "end") VALUES (1, 1, 1, datetime('now', 'localtime'), NULL);
;
INSERT INTO "shift_user" ("id", "shift_id", "user_id") VALUES (1, 1, 1);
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
-- Cash gives change.
INSERT INTO "payment_type" ("id", "name", "fiscal_id", "terminal", "reference", "client", "contact", "installment",
"remote_id", "change") VALUES
(1, 'Gotovina', 0, 0, 0, 0, 0, 0, 1, 1),
(2, 'Virman', 4, 0, 0, 1, 0, 0, 2, 0),
(3, 'Kartica', 3, 1, 1, 0, 0, 0, 3, 0),
(4, 'Virman/Rate', 4, 0, 0, 1, 1, 1, 2, 0),
(5, 'Kartica/Rate', 3, 1, 1, 0, 0, 1, 3, 0);
;
INSERT INTO "document_type" ("id", "name", "type", "customer", "stock", "payment", "code", "report", "fiscal", "sync",
"contact", "note", "active") VALUES
(1, 'Fiskalni račun', 'invoice', 0, -1, 1, 0, 1, 1, 1, 0, NULL, 1),
(2, 'Račun bez PDV-a', 'invoice', 1, -1, 1, 0, 1, 1, 1, 0, 'Kupac je na osnovu cl. 25 stav 1 tacka 8 Zakona o PDV-u oslobodjen pdv-a na osnovu identifikacione kartice', 1),
(3, 'Povrat', 'return', 0, 1, -1, 0, 1, 0, 1, 1, NULL, 1);
;
