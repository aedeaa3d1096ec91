/*
 * Runs a manual printer test: the Test button prints the driver's test ticket unless the driver is
 * missing or busy, while the other three buttons only report a busy driver in the answer box.
 */
#include "customw.h"

#include "ui_customw.h"

#include <QEvent>

CustomW::CustomW(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CustomW)
{
    ui->setupUi(this);
    connect(ui->toolButton, &QToolButton::clicked, ui->Odgovor, &QPlainTextEdit::clear);
}

CustomW::~CustomW()
{
    m_custom = nullptr;
    delete ui;
}

void CustomW::Prikazi()
{
    Prikazi(100);
}

void CustomW::Prikazi(int ms)
{
    Q_UNUSED(ms)
}

bool CustomW::busy()
{
    if (m_custom && m_custom->zauzet()) {
        ui->Odgovor->appendPlainText(tr("Zauzet"));
        return true;
    }
    return false;
}

void CustomW::on_Test_clicked()
{
    // busy() is also false without a driver, so the pointer needs its own check.
    if (!busy() && m_custom)
        m_custom->TestPrint();
}

void CustomW::on_Posalji_clicked()
{
    busy();
}

void CustomW::on_Ucitaj_clicked()
{
    busy();
}

void CustomW::on_Otvori_clicked()
{
    busy();
}

void CustomW::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
