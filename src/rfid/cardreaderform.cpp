/*
 * Shows the live state of one card reader, found by name in the object model. setViewee() must
 * succeed first: it connects the reader's signals to the slots that fill the widgets, and the
 * form's test signal back to the reader.
 */
#include "cardreaderform.h"
#include "ui_cardreaderform.h"

#include "core/clock.h"
#include "documents/card.h"
#include "registry/objectmodel.h"
#include "rfid/cardreader.h"
#include "rfid/rfidlog.h"

#include <QDebug>
#include <QInputDialog>

CardReaderForm::CardReaderForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CardReaderForm)
{
    ui->setupUi(this);
    // Hidden from the start; its click handler is connected by name in setupUi().
    ui->test->hide();
}

CardReaderForm::~CardReaderForm()
{
    delete ui;
}

CardReader *CardReaderForm::viewee() const
{
    return m_reader;
}

void CardReaderForm::setViewee(QString viewee)
{
    QObject *found = ObjectModel::instance()->findObject(viewee);
    if (!found) {
        qCCritical(lcRfid) << objectName() + QStringLiteral(": ") + viewee + QStringLiteral(" nije pronadjen");
        return;
    }
    // The model can hold objects of other classes, so the type is checked; on either failure the
    // reader set before stays.
    auto *reader = qobject_cast<CardReader *>(found);
    if (!reader) {
        qCCritical(lcRfid) << objectName() + QStringLiteral(": ") + found->objectName()
                + QStringLiteral(" nije klase CardReader,");
        return;
    }
    m_reader = reader;
    ui->group->setTitle(reader->objectName());
    connect(reader, &CardReader::inRangeChanged, this, &CardReaderForm::inRangeChanged);
    connect(reader, &CardReader::cardIn, this, &CardReaderForm::cardIn);
    connect(reader, &CardReader::cardOut, this, &CardReaderForm::cardOut);
    // A typed code enters where the drivers' codes do, so it is debounced and announced like a
    // real card.
    connect(this, &CardReaderForm::testCard, reader, &CardReader::checkCode);
}

void CardReaderForm::cardIn(Card *card)
{
    ui->cardForm->setCard(card);
}

void CardReaderForm::cardOut(Card *card)
{
    ui->cardForm->setCard(card);
}

void CardReaderForm::inRangeChanged(int count)
{
    // The time is that of the last change in the count, not a running clock.
    ui->time->setText(Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                      + QStringLiteral(", Broj kartica u polju: ") + QString::number(count));
}

void CardReaderForm::on_test_clicked()
{
    bool ok = false;
    const QString code = QInputDialog::getText(this, QStringLiteral("QInputDialog::testInput()"),
                                               QStringLiteral("Tekst:"), QLineEdit::Normal, QString(), &ok);
    if (ok && !code.isEmpty())
        emit testCard(code);
}
