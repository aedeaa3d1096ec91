-- Point of sale that synchronises with a central server: the log, the updater, the tray icon and the message
-- window, the synchronisation engine and its menu, the main window with the sales screen and the item pickers,
-- a barcode reader that types as a keyboard, the tools menu and the table-editing menu, the company and the stock
-- location, the first user with every right and an open shift of it, the country with its municipalities, the
-- payment types, six document types, and the built-in migrations already held.
-- The touch item picker is there with active 0: the sales screen has no slot for the sale line it gives.
INSERT INTO `object` (`id`, `path`, `pid`, `group`, `class`, `name`, `config`, `active`) VALUES
(1, '/log', NULL, 'Applikacija', 'MessageHandler', 'Log Poruke', NULL, 3),
(2, '/updater', NULL, 'Applikacija', 'Updater', 'Updater', 'scenario={{scenario~collector}}{{Develop (za razvojnu verziju unijeti _dev)~}}', 3),
(3, '/tray', NULL, 'gui', 'SystemTrayIcon', 'kasa', NULL, 1),
(4, '/messages', NULL, 'gui', 'MessagePopupForm', 'Poruke', NULL, 1),
(5, '/pos', NULL, 'pos', 'PosSync', 'Sinhronizacija', 'url={{Url za sinhronizaciju~http://127.0.0.1/morvant/xsync.php}}?id%3D{{ID Kase~1}};storeId={{ID MAgacina~2}};companyId={{ID Preduzeca~1}};load()', 3),
(6, '/pos-sync-menu', NULL, 'pos', 'PosSyncMenu', 'Sinhronizacija', 'posSync=/pos', 1),
(7, '/gui', NULL, 'gui', 'MainWindow', 'kasa', 'init();showMaximized()', 1),
(8, '/gui/tab', NULL, 'gui', 'TabWidget', 'Stranice', NULL, 1),
(9, '/gui/tab/1h', NULL, 'gui', 'HBoxLayout', 'Prodaja', 'icon=:/RES/Basket.png', 1),
(10, '/gui/tab/1h/1retail', NULL, 'gui', 'Retail', 'Maloprodaja', 'companyId={{ID Preduzeca~1}};itemLowWarning=false', 1),
(11, '/gui/tab/1h/2tab', NULL, 'gui', 'TabWidget', 'Artikli', 'maximumWidth=400', 1),
(12, '/gui/tab/1h/2tab/1touch', NULL, 'gui', 'ItemPickerForm', 'Izbor Artikala', 'iconFolder=./icon/;columns=8;sizes={{Proporcije Korpa,Pretraga~270,370}}', 0),
(13, '/gui/tab/1h/2tab/2touch', NULL, 'gui', 'CollectionPickerForm', 'Pregled artikala po grupama', NULL, 1),
(14, '/barcode', NULL, 'pos', 'HIDKeyboard', 'Barkod citac', NULL, 1),
(15, '/tools-menu', NULL, 'gui', 'ToolsMenu', 'Alati', NULL, 1),
(16, '/table-menu', NULL, 'gui', 'TableAdministrationMenu', 'Tabele', 'tables=item,subject,document_type,payment_type', 1);

INSERT INTO `object_connection` (`id`, `emiter_id`, `signal`, `receiver_id`, `slot`, `active`) VALUES
(1, '/gui/tab/1h/2tab/2touch', '2itemSelected(Item*)', '/gui/tab/1h/1retail', '1addItem(Item*)', 1),
(2, '/barcode', '2lineInput(QString)', '/gui/tab/1h/1retail', '1addItemBarcode(QString)', 1);

INSERT INTO `subject` (`id`, `type`, `name`, `address`, `code`) VALUES
({{ID Preduzeca~1}}, 'company', 'Preduzeće d.o.o.', 'Podgorica', NULL),
({{ID MAgacina~2}}, 'store', 'Prodavnica', 'Podgorica', '{{Sifra radnje/magacina~01}}');

-- The first user administers the installation (every right the user form can set). Its password is asked at
-- installation and stored as the digest the login compares.
INSERT INTO `user` (`id`, `name`, `username`, `password_hash`, `flags`, `home_id`) VALUES
({{ID Korisnika~1}}, 'Administrator', 'morvant', MD5('{{*Lozinka korisnika morvant}}'), 2147483647, {{ID MAgacina~2}});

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
(1, 'RAČUN - OTPREMNICA', 'invoice', 0, -1, 1, 0, 1, 1, 1, 0, NULL, 1),
(2, 'RAČUN BEZ PDV-A', 'invoice-tax-free', 1, -1, 1, 0, 2, 1, 1, 0, 'Kupac je na osnovu cl. 25 stav 1 tacka 8 Zakona o PDV-u oslobodjen pdv-a na osnovu identifikacione kartice', 1),
(3, 'POVRAT OD KUPCA', 'return', 0, 1, -1, 0, 2, 0, 1, 1, NULL, 1),
(4, 'PREDRAČUN', 'estimate', 0, 0, 0, 0, 0, 0, 1, 0, NULL, 1),
(5, 'POPIS', 'inventory', 0, 2, 0, 0, 0, 0, 1, 0, NULL, 1),
(6, 'LISTA ARTIKALA', 'item-list', 0, 0, 0, 0, 0, 0, 0, 0, NULL, 1);

-- The built-in migrations whose changes the server schema and the rows above already hold, as applied: the
-- updater brings the rest. REPLACE keeps the ones the schema script has marked already.
REPLACE INTO `migration` (`version`, `apply_time`) VALUES
('20170710170324', 0), ('20170712150328', 0), ('20170801181533', 0), ('20170810152241', 0), ('20170922104144', 0),
('20170926154146', 0), ('20171011123847', 0), ('20171025104951', 0), ('20180201170909', 0), ('20180206153811', 0),
('20180218025313', 0), ('20180321173515', 0), ('20180322154317', 0), ('20180418155221', 0), ('20180419023823', 0),
('20180419124325', 0), ('20180423153727', 0), ('20180524140629', 0), ('20180918123519', 0), ('20180920121929', 0),
('20181005124031', 0);

-- The updater makes the item stock table from the older stock table (a built-in migration renames it and
-- brings its keys), so the empty one of the server schema goes. A file database in memory, whose schema has the
-- table in its final form, skips the server-only comment and drops only a name it does not have.
DROP TABLE IF EXISTS /*!40000 `item_stock`, */ `item_stock_of_the_server_schema`;
