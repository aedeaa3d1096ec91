-- Point of sale of the shop in Budva on a server database: the log, the updater (the built-in migrations),
-- the point-of-sale engine that synchronises with the central server as register 1 of company 8,
-- a Quorion CR21 fiscal printer on serial port COM1 at 57600 baud (class, port and speed are asked), the sales
-- screen with the item pickers in the main window, the synchronisation, fiscal printer and sales menus, the
-- company and the stock location of the shop, the first user with every right and an open shift of it, the
-- country with its municipalities, the payment types and the document types.
-- The synchronisation address proposed is on this machine, so a start before it is set reaches no other host.
-- The updater sits before every other object: the later migrations bring the schema to the form the engine reads.
-- The touch item picker is there with active 0: the sales screen has no slot for the sale line it gives.
INSERT INTO `object` (`id`, `path`, `pid`, `group`, `class`, `name`, `config`, `active`) VALUES
(1, '/log', NULL, 'Applikacija', 'MessageHandler', 'Log Poruke', NULL, 3),
(2, '/updater', NULL, 'Applikacija', 'Updater', 'Updater', 'scenario={{scenario~pos-budva}}{{Develop (za razvojnu verziju unijeti _dev)~}}', 3),
(3, '/pos', NULL, 'pos', 'PosSync', 'Kasa', 'url={{Url za sinhronizaciju~http://127.0.0.1/budva/xsync.php}}?id%3D{{ID Kase~1}};storeId={{ID MAgacina~9}};companyId={{ID Preduzeca~8}};fiscalPrinterId=/fp;load()', 3),
(4, '/fp', NULL, 'fiskalni', '{{KlasaFiskalni~CR21}}', 'Fiskalni stampac', 'receiptStateFile=./fp-racuni;start()', 3),
(5, '/fp-port', NULL, 'fiskalni', 'SerialPort', 'Port fiskalnog stampaca', NULL, 3),
(6, '/gui', NULL, 'gui', 'MainWindow', 'kasa', 'init();showMaximized()', 1),
(7, '/gui/tab', NULL, 'gui', 'TabWidget', 'Stranice', NULL, 1),
(8, '/gui/tab/1h', NULL, 'gui', 'HBoxLayout', 'Prodaja', 'icon=:/RES/Basket.png', 1),
(9, '/gui/tab/1h/1retail', NULL, 'gui', 'Retail', 'Maloprodaja', 'companyId={{ID Preduzeca~8}};itemLowWarning=false', 1),
(10, '/gui/tab/1h/2tab', NULL, 'gui', 'TabWidget', 'Artikli', 'maximumWidth=400', 1),
(11, '/gui/tab/1h/2tab/1touch', NULL, 'gui', 'ItemPickerForm', 'Izbor Artikala', 'iconFolder=./icon/;columns=8;sizes={{Proporcije Korpa,Pretraga~270,370}}', 0),
(12, '/gui/tab/1h/2tab/2touch', NULL, 'gui', 'CollectionPickerForm', 'Pregled artikala po grupama', NULL, 1),
(13, '/gui/tab/2log', NULL, 'gui', 'MessageLoggerForm', 'Poruke', NULL, 1),
(14, '/fp-menu', NULL, 'fiskalni', 'FiscalPrinterMenu', 'Fiskalni stampac', 'printer=/fp', 1),
(15, '/pos-menu', NULL, 'pos', 'RetailMenu', 'Maloprodaja', 'retailId={{ID MAgacina~9}}', 1),
(16, '/pos-sales', NULL, 'pos', 'PointOfSale', 'Prodaja', 'fiscalPrinterId=/fp;userId={{ID Korisnika~1}};homeId={{ID MAgacina~9}}', 1),
(17, '/pos-sync-menu', NULL, 'pos', 'PosSyncMenu', 'Sinhronizacija', 'posSync=/pos', 1);

-- The port of the printer as rows, in this order: its address, then its speed, then the call that opens it.
INSERT INTO `object_property` (`id`, `object_id`, `name`, `value`) VALUES
(1, 5, 'address', '{{Serijski port za fiskalni stampac~COM1}}'),
(2, 5, 'baudRate', '{{BaudRate (fiskalni)~57600}}'),
(3, 5, 'invoke', 'start()');

INSERT INTO `object_connection` (`id`, `emiter_id`, `signal`, `receiver_id`, `slot`, `active`) VALUES
(1, '/fp-port', '2received(QByteArray)', '/fp', '1read(QByteArray)', 1),
(2, '/fp', '2sent(QByteArray)', '/fp-port', '1write(QByteArray)', 1),
(3, '/gui/tab/1h/2tab/2touch', '2itemSelected(Item*)', '/gui/tab/1h/1retail', '1addItem(Item*)', 1);

INSERT INTO `subject` (`id`, `type`, `name`, `address`, `code`) VALUES
({{ID Preduzeca~8}}, 'company', 'Preduzeće d.o.o.', 'Budva', NULL),
({{ID MAgacina~9}}, 'store', 'Prodavnica Budva', 'Budva', '{{Sifra radnje/magacina~01}}');

-- The first user administers the installation (every right the user form can set). Its password is asked at
-- installation and stored as the digest the login compares.
INSERT INTO `user` (`id`, `name`, `username`, `password_hash`, `flags`, `home_id`) VALUES
({{ID Korisnika~1}}, 'Administrator', 'morvant', MD5('{{*Lozinka korisnika morvant}}'), 2147483647, {{ID MAgacina~9}});

INSERT INTO `shift` (`id`, `number`, `user_id`, `start`, `end`) VALUES (1, 1, {{ID Korisnika~1}}, NOW(), NULL);
INSERT INTO `shift_user` (`id`, `shift_id`, `user_id`) VALUES (1, 1, {{ID Korisnika~1}});

INSERT INTO `country` (`id`, `name`, `iso_alpha_2`, `iso_alpha_3`) VALUES (1, 'Crna Gora', 'ME', 'MNE');
INSERT INTO `city` (`id`, `country_id`, `name`) VALUES
(1, 1, 'Andrijevica'), (2, 1, 'Bar'), (3, 1, 'Berane'), (4, 1, 'Bijelo Polje'), (5, 1, 'Budva'),
(6, 1, 'Cetinje'), (7, 1, 'Danilovgrad'), (8, 1, 'Gusinje'), (9, 1, 'Herceg Novi'), (10, 1, 'Kolašin'),
(11, 1, 'Kotor'), (12, 1, 'Mojkovac'), (13, 1, 'Nikšić'), (14, 1, 'Petnjica'), (15, 1, 'Plav'),
(16, 1, 'Pljevlja'), (17, 1, 'Plužine'), (18, 1, 'Podgorica'), (19, 1, 'Rožaje'), (20, 1, 'Šavnik'),
(21, 1, 'Tivat'), (22, 1, 'Ulcinj'), (23, 1, 'Žabljak');
INSERT INTO `payment_type` (`id`, `name`, `fiscal_id`, `terminal`, `reference`, `client`, `contact`, `installment`, `remote_id`) VALUES
(1, 'Gotovina', 0, 0, 0, 0, 0, 0, 1),
(2, 'Virman', 4, 0, 0, 1, 0, 0, 2),
(3, 'Kartica', 3, 1, 1, 0, 0, 0, 3),
(4, 'Virman/Rate', 4, 0, 0, 1, 1, 1, 2),
(5, 'Kartica/Rate', 3, 1, 1, 0, 0, 1, 3);
INSERT INTO `document_type` (`id`, `name`, `type`, `client`, `stock`, `payment`, `code`, `report`, `fiscal`, `sync`, `contact`, `note`, `active`) VALUES
(1, 'Fiskalni račun', 'invoice', 0, -1, 1, 0, 1, 1, 1, 0, NULL, 1),
(2, 'Račun bez PDV-a', 'invoice', 1, -1, 1, 0, 1, 1, 1, 0, 'Kupac je na osnovu cl. 25 stav 1 tacka 8 Zakona o PDV-u oslobodjen pdv-a na osnovu identifikacione kartice', 1),
(3, 'Povrat', 'return', 0, 1, -1, 0, 1, 0, 1, 1, NULL, 1);

-- The built-in migrations whose columns the server schema already has, as applied: the updater brings the rest.
REPLACE INTO `migration` (`version`, `apply_time`) VALUES ('20180524140629', 0), ('20180918123519', 0);

-- The updater makes the item stock table from the older stock table (a built-in migration renames it and
-- brings its keys), so the empty one of the server schema goes.
DROP TABLE IF EXISTS `item_stock`;
