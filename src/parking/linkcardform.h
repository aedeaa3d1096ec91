#pragma once

#include <QWidget>

// The older form that shows a card above a parking ticket, to assign the one to the other; without actions.
class LinkCardForm : public QWidget
{
    Q_OBJECT

public:
    explicit LinkCardForm(QWidget *parent = nullptr);
    ~LinkCardForm() override;
};
