#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class Card;
class CardReader;

namespace Ui {
class CardReaderForm;
}

// Panel of one configured card reader: how many cards are in its field since when, and the card of the last
// arrival or departure.
class CardReaderForm : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit CardReaderForm(QWidget *parent = nullptr);
    ~CardReaderForm() override;

    CardReader *viewee() const;

signals:
    void testCard(QString code);

public slots:
    void setViewee(QString viewee);
    void cardIn(Card *card);
    void cardOut(Card *card);
    void inRangeChanged(int count);

private slots:
    void on_test_clicked();

private:
    Ui::CardReaderForm *ui;
    QPointer<CardReader> m_reader;
};
