#pragma once

#include <QWidget>

namespace Ui {
class CardSearchForm;
}

// An empty shell: it builds its widgets and nothing else.
class CardSearchForm : public QWidget
{
    Q_OBJECT

public:
    explicit CardSearchForm(QWidget *parent = nullptr);
    ~CardSearchForm() override;

private:
    Ui::CardSearchForm *ui;
};
