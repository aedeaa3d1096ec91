/*
 * Hands the Qt meta-objects of widgets, menus, devices and services to the object registry, with
 * one function for each group of classes. These functions pass their lists to a local helper,
 * which forwards the entries one by one to the shared ObjectModel instance. Registering builds no
 * object of a listed class. Core::registerObjects also gives PointOfSale four functions that build
 * windows when called. The groups do not call each other, so a program gets the classes of a group
 * from here after calling that group's own function.
 */
#include "modules.h"

#include "app/toolsmenu.h"
#include "core/coremessagehandler.h"
#include "core/messagehandler.h"
#include "core/timer.h"
#include "core/timerat.h"
#include "fiscal/datetickettoolbar.h"
#include "fiscal/drivers/datecs.h"
#include "fiscal/drivers/epsontmt81f.h"
#include "fiscal/drivers/hcpbest.h"
#include "fiscal/drivers/quorion.h"
#include "fiscal/drivers/tremol.h"
#include "fiscal/epson.h"
#include "fiscal/fiscalprinterform.h"
#include "fiscal/fiscalprintermenu.h"
#include "fiscal/ticketprinter.h"
#include "fiscal/ticketprinterform.h"
#include "gui/filesystemwatcher.h"
#include "gui/genericwidget.h"
#include "gui/hboxlayout.h"
#include "gui/helpmenu.h"
#include "gui/messageloggerform.h"
#include "gui/messagepopupform.h"
#include "gui/objectexplorer.h"
#include "gui/report/limereportmenu.h"
#include "gui/resourcebrowser.h"
#include "gui/soundeffect.h"
#include "gui/splitter.h"
#include "gui/sqlform.h"
#include "gui/stackedwidget.h"
#include "gui/storestockform.h"
#include "gui/systemtrayicon.h"
#include "gui/tableadministrationform.h"
#include "gui/tableadministrationmenu.h"
#include "gui/tabwidget.h"
#include "gui/vboxlayout.h"
#include "io/deviceimitator.h"
#include "io/forms/iodeviceform.h"
#include "io/forms/keypadform.h"
#include "io/forms/stockform.h"
#include "io/peripherals/genericplc.h"
#include "io/peripherals/hidkeyboard.h"
#include "io/peripherals/keypad.h"
#include "io/peripherals/textdisplay.h"
#include "io/peripherals/textdisplayip.h"
#include "io/portlogger.h"
#include "io/ports/serial/portserial.h"
#include "io/ports/serial/serialport.h"
#include "io/ports/tcp/tcpserver.h"
#include "io/ports/tcp/tcpsocket.h"
#include "io/ports/udp/udpsocket.h"
#include "io/protocols/portmux.h"
#include "io/protocols/tildeprotocol.h"
#include "io/stock.h"
#include "network/bookingcomcrawler.h"
#include "network/cashablewebreader.h"
#include "network/fileuploader.h"
#include "network/htmlformparser.h"
#include "network/httpmessageserver.h"
#include "network/httpserver.h"
#include "network/smsgatewayform.h"
#include "network/tmobilesms.h"
#include "network/trackandtrace.h"
#include "network/updater.h"
#include "network/webreader.h"
#include "network/webreaderform.h"
#include "parking/remotegpio.h"
#include "parking/singlegpio.h"
#include "registry/objectmodel.h"
#include "sale/fidelioimport.h"
#include "sale/microsimport.h"
#include "sale/pointofsale.h"
#include "sale/poscore.h"
#include "sale/possync.h"
#include "sale/possyncmenu.h"
#include "screens/documentsearchform.h"
#include "screens/itemhistoryform.h"
#include "screens/itempickerform.h"
#include "screens/itemsimplesearchform.h"
#include "screens/retail.h"
#include "screens/retailmenu.h"
#include "screens/salesforshiftform.h"

namespace {

// Takes pointers, not copies, so each entry has to outlive the registry's use of it; a
// staticMetaObject has static storage and does. A class that lacks Q_OBJECT would compile here all
// the same, but its name would then resolve to the meta-object inherited from its base, and the
// base would be registered in its place.
void registerAll(std::initializer_list<const QMetaObject *> metaObjects)
{
    // Entries go in from left to right, and nothing here filters duplicates or null pointers.
    for (const QMetaObject *metaObject : metaObjects)
        ObjectModel::instance()->registerMetaObject(metaObject);
}

} // namespace

// Covers far more than basic services: printers, receipt imports and the sales screens are
// registered here too. A new class needs its header included above, because staticMetaObject can
// be named only on a complete type.
void Core::registerObjects()
{
    // The braces make a temporary array that lives until the call returns, which is enough because
    // the helper walks it at once and keeps no reference to the list.
    registerAll({ &IODeviceForm::staticMetaObject,
                  &MessageHandler::staticMetaObject,
                  &CoreMessageHandler::staticMetaObject,
                  &MessageLoggerForm::staticMetaObject,
                  &MessagePopupForm::staticMetaObject,
                  &KeyPadForm::staticMetaObject,
                  &StockForm::staticMetaObject,
                  &TildeProtocol::staticMetaObject,
                  &KeyPad::staticMetaObject,
                  &SystemTrayIcon::staticMetaObject,
                  &TimerAt::staticMetaObject,
                  &Timer::staticMetaObject,
                  &Stock::staticMetaObject,
                  &HBoxLayout::staticMetaObject,
                  &VBoxLayout::staticMetaObject,
                  &TabWidget::staticMetaObject,
                  &StackedWidget::staticMetaObject,
                  &Splitter::staticMetaObject,
                  &GenericPLC::staticMetaObject,
                  &TextDisplay::staticMetaObject,
                  &TextDisplayIP::staticMetaObject,
                  &HIDKeyboard::staticMetaObject });
    registerAll({ &FileSystemWatcher::staticMetaObject, &ResourceBrowser::staticMetaObject });
    registerAll({ &TableAdministrationMenu::staticMetaObject, &TableAdministrationForm::staticMetaObject,
                  &SQLForm::staticMetaObject });
    // ToolsMenu marks its constructor Q_INVOKABLE, which Qt requires before an object can be built
    // from its meta-object alone.
    registerAll({ &ObjectExplorer::staticMetaObject, &GenericWidget::staticMetaObject, &ToolsMenu::staticMetaObject,
                  &HelpMenu::staticMetaObject });
    // Ticket printers and the time-ticket tool bar.
    registerAll({ &TicketPrinter::staticMetaObject, &Epson::staticMetaObject, &TicketPrinterForm::staticMetaObject,
                  &DateTicketToolBar::staticMetaObject });
    // Fiscal printer menu and service form.
    registerAll({ &FiscalPrinterMenu::staticMetaObject, &FiscalPrinterForm::staticMetaObject });
    // Datecs fiscal printers (their diagnostic widget is built by code that hands it a driver).
    registerAll(
        { &Datecs::staticMetaObject, &FP1000::staticMetaObject, &FP700::staticMetaObject, &FP550::staticMetaObject });
    // Epson TM-T81F fiscal printer.
    registerAll({ &EpsonTMT81F::staticMetaObject });
    // Tremol fiscal printers.
    registerAll({ &Tremol::staticMetaObject, &TremolFP03::staticMetaObject, &TremolFP05::staticMetaObject,
                  &TremolFP15::staticMetaObject });
    // HCP fiscal printers.
    registerAll({ &HCPBest::staticMetaObject });
    // Quorion fiscal printers.
    registerAll({ &QUORION::staticMetaObject, &QPrintFM::staticMetaObject, &CR21::staticMetaObject });
    // The light point of sale with its sales menu.
    registerAll({ &PointOfSale::staticMetaObject });
    // Receipt imports from hotel systems (FiscalImport itself is abstract and never created).
    registerAll({ &FidelioImport::staticMetaObject });
    // Receipt imports from restaurant POS systems (binary tagged requests over any byte-stream port).
    registerAll({ &MicrosImport::staticMetaObject });
    // Point-of-sale engine.
    registerAll({ &PosCore::staticMetaObject });
    // The sales screen.
    registerAll({ &Retail::staticMetaObject });
    // The back-office menu of the sales module; the point-of-sale object's menu opens the same windows.
    registerAll({ &RetailMenu::staticMetaObject });
    // The setter is called on the class, so no PointOfSale object has to exist yet. The name is a
    // plain string: renaming the form class does not change it, and the compiler will not notice a
    // mismatch. Each call of the lambda returns a new form without a parent, for the caller to
    // take over.
    PointOfSale::setFormFactory(QStringLiteral("SalesForShiftForm"),
                                [](int store) -> QWidget * { return new SalesForShiftForm(store); });
    // The lambda captures nothing, so it stays valid after this function returns; the store number
    // arrives as an argument on each call.
    PointOfSale::setFormFactory(QStringLiteral("ItemHistoryForm"),
                                [](int store) -> QWidget * { return new ItemHistoryForm(store); });
    // This form takes no store, yet the lambda keeps the int parameter so that its signature
    // matches the other three.
    PointOfSale::setFormFactory(QStringLiteral("DocumentSearchForm"),
                                [](int) -> QWidget * { return new DocumentSearchForm(); });
    PointOfSale::setFormFactory(QStringLiteral("StoreStockForm"),
                                [](int store) -> QWidget * { return new StoreStockForm(store); });
    // Point-of-sale engine synchronised with its server, and its menu.
    registerAll({ &PosSync::staticMetaObject, &PosSyncMenu::staticMetaObject });
    // The item entry panel and the touch item picker.
    registerAll({ &ItemSimpleSearchForm::staticMetaObject, &ItemPickerForm::staticMetaObject });
}

// Core::registerObjects does not include the report menu, so a program that wants it has to call
// this function as well.
void Lime::registerObjects()
{
    registerAll({ &LimeReportMenu::staticMetaObject });
}

// Besides sockets and web classes this group holds the serial ports, the port multiplexer and the
// port logger, so a program without any network use may still need it.
void Network::registerObjects()
{
    // Transports and the classes grouped with them; the text and keypad devices are registered by
    // Core::registerObjects, so a setup using both kinds needs both calls.
    registerAll({ &TcpServer::staticMetaObject, &UdpSocket::staticMetaObject, &TcpSocket::staticMetaObject,
                  &PortSerial::staticMetaObject, &PortMUX::staticMetaObject, &PortLogger::staticMetaObject,
                  &DeviceImitator::staticMetaObject, &SerialPort::staticMetaObject });
    registerAll({ &WebReader::staticMetaObject, &HtmlFormParser::staticMetaObject, &WebReaderForm::staticMetaObject,
                  &TrackAndTrace::staticMetaObject });
    registerAll({ &CashableWebReader::staticMetaObject, &BookingComCrawler::staticMetaObject });
    registerAll({ &HttpServer::staticMetaObject, &HttpMessageServer::staticMetaObject, &TMobileSMS::staticMetaObject,
                  &SMSGatewayForm::staticMetaObject, &FileUploader::staticMetaObject });
    registerAll({ &Updater::staticMetaObject });
}

// This is the one function here that registers QObject itself, so leaving out the call drops the
// plain grouping nodes along with the GPIO classes.
void Raspberry::registerObjects()
{
    // QObject too: a plain grouping node of the object tree.
    registerAll({ &QObject::staticMetaObject, &RemoteGPIO::staticMetaObject, &SingleGPIO::staticMetaObject });
}

// Sound is a group of its own: the other functions register no SoundEffect, so they can be used
// without it.
void Multimedia::registerObjects()
{
    registerAll({ &SoundEffect::staticMetaObject });
}
