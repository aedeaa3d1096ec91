/*
 * Carries the state of the document's sections to the icons on the screen in two steps. follow()
 * connects the document's signals to the ActiveIcon slots, and setUp() connects the icons'
 * iconChanged to the tabs and the customer button. samePicture() stands before each change of a
 * widget and drops those that would show nothing new. The icons belong to the screen and must
 * exist before either method is called.
 */
#include "retailstateicons.h"

#include "documents/document.h"
#include "gui/activeicon.h"
#include "gui/resourceicon.h"
#include "screens/retail.h"
#include "screens/retailform.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QTabWidget>
#include <QToolButton>

namespace {

// True when the two icons draw the same picture. A state icon hands out a new icon on every state call, mostly
// the one already shown; setting it again would lay out and repaint the whole tab widget.
bool samePicture(const QIcon &shown, const QIcon &next)
{
    // Copies of one icon share their cache key, so this cheap test settles the case without
    // drawing anything.
    if (shown.cacheKey() == next.cacheKey())
        return true;
    // Icons made separately have different keys even for the same picture, so sizes and then
    // pixels are compared. An icon that reports no sizes cannot be compared this way and counts as
    // different, which costs a repaint but loses no change.
    const QList<QSize> sizes = next.availableSizes();
    if (sizes.isEmpty() || shown.availableSizes() != sizes)
        return false;
    // The first size stands for the whole icon; pictures that differ only at another size would
    // count as the same.
    return shown.pixmap(sizes.first()).toImage() == next.pixmap(sizes.first()).toImage();
}

} // namespace

RetailStateIcons::RetailStateIcons(Retail *screen, Ui::Retail *ui)
    : QObject(screen)
    , m_screen(screen)
    , m_ui(ui)
{
}

// A second call would connect every lambda again, since Qt does not recognise equal lambdas, and
// each icon change would then be handled twice.
void RetailStateIcons::setUp()
{
    // Tabs are found by their page each time, so the links hold after the compact layout removes tabs.
    const auto onTab = [this](ActiveIcon *icon, QWidget *page) {
        connect(icon, &ActiveIcon::iconChanged, this, [this, page](const QIcon &image) {
            // indexOf() gives -1 for a page that is no longer in the tab widget, and the change is
            // then dropped. A tab number remembered at set-up would point to the wrong tab: with
            // tabs 0 to 5, removing tab 2 turns tab 3 into tab 2.
            const int index = m_ui->documentTab->indexOf(page);
            if (index >= 0 && !samePicture(m_ui->documentTab->tabIcon(index), image))
                m_ui->documentTab->setTabIcon(index, image);
        });
    };
    onTab(m_screen->itemsIcon, m_ui->basket);
    onTab(m_screen->paymentsIcon, m_ui->payment);
    onTab(m_screen->noteIcon, m_ui->note);
    onTab(m_screen->installmentIcon, m_ui->installment);
    onTab(m_screen->contactIcon, m_ui->contact);
    onTab(m_screen->deliveryIcon, m_ui->delivery);
    connect(m_screen->customerIcon, &ActiveIcon::iconChanged, this, [this](const QIcon &image) {
        if (!samePicture(m_ui->customerSearch->icon(), image))
            m_ui->customerSearch->setIcon(image);
    });
    // The base images are set after the links above, so that an iconChanged raised by setting them
    // already reaches the tabs and the button.
    m_screen->itemsIcon->setIcon(Gui::resourceIcon(QStringLiteral(":/RES/Basket.png")));
    m_screen->paymentsIcon->setIcon(Gui::resourceIcon(QStringLiteral(":/RES/Wallet.png")));
    m_screen->noteIcon->setIcon(Gui::resourceIcon(QStringLiteral(":/RES/Note.png")));
    m_screen->installmentIcon->setIcon(Gui::resourceIcon(QStringLiteral(":/RES/Plan.png")));
    m_screen->customerIcon->setIcon(Gui::resourceIcon(QStringLiteral(":/RES/Admin.png")));
    m_screen->contactIcon->setIcon(Gui::resourceIcon(QStringLiteral(":/RES/Contact.png")));
    m_screen->deliveryIcon->setIcon(Gui::resourceIcon(QStringLiteral(":/RES/Delivery.png")));
    m_screen->subjectIcon->setIcon(Gui::resourceIcon(QStringLiteral(":/RES/Admin.png")));
}

// Each of the eight sections has three signals: empty clears the icon, ready marks it as success
// and error as error. This only makes the connections; the present state of the document is not
// read, so an icon changes with the next signal.
void RetailStateIcons::follow(Document *document)
{
    const auto link = [document](void (Document::*signal)(), ActiveIcon *icon, void (ActiveIcon::*slot)()) {
        // UniqueConnection can tell a repeated connection only for pointers to member functions,
        // not for lambdas. That is why link() takes the slot as a method pointer and connects it
        // directly to the icon.
        connect(document, signal, icon, slot, Qt::UniqueConnection);
    };
    link(&Document::itemsEmpty, m_screen->itemsIcon, &ActiveIcon::clear);
    link(&Document::itemsReady, m_screen->itemsIcon, &ActiveIcon::success);
    link(&Document::itemsError, m_screen->itemsIcon, &ActiveIcon::error);
    link(&Document::paymentsEmpty, m_screen->paymentsIcon, &ActiveIcon::clear);
    link(&Document::paymentsReady, m_screen->paymentsIcon, &ActiveIcon::success);
    link(&Document::paymentsError, m_screen->paymentsIcon, &ActiveIcon::error);
    link(&Document::noteEmpty, m_screen->noteIcon, &ActiveIcon::clear);
    link(&Document::noteReady, m_screen->noteIcon, &ActiveIcon::success);
    link(&Document::noteError, m_screen->noteIcon, &ActiveIcon::error);
    link(&Document::installmentEmpty, m_screen->installmentIcon, &ActiveIcon::clear);
    link(&Document::installmentReady, m_screen->installmentIcon, &ActiveIcon::success);
    link(&Document::installmentError, m_screen->installmentIcon, &ActiveIcon::error);
    link(&Document::customerEmpty, m_screen->customerIcon, &ActiveIcon::clear);
    link(&Document::customerReady, m_screen->customerIcon, &ActiveIcon::success);
    link(&Document::customerError, m_screen->customerIcon, &ActiveIcon::error);
    link(&Document::contactEmpty, m_screen->contactIcon, &ActiveIcon::clear);
    link(&Document::contactReady, m_screen->contactIcon, &ActiveIcon::success);
    link(&Document::contactError, m_screen->contactIcon, &ActiveIcon::error);
    link(&Document::deliveryEmpty, m_screen->deliveryIcon, &ActiveIcon::clear);
    link(&Document::deliveryReady, m_screen->deliveryIcon, &ActiveIcon::success);
    link(&Document::deliveryError, m_screen->deliveryIcon, &ActiveIcon::error);
    link(&Document::subjectEmpty, m_screen->subjectIcon, &ActiveIcon::clear);
    link(&Document::subjectReady, m_screen->subjectIcon, &ActiveIcon::success);
    link(&Document::subjectError, m_screen->subjectIcon, &ActiveIcon::error);
}
