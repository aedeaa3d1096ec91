#pragma once

#include <QTabWidget>

// A tab widget whose tabs can be selected by actions that are children of the tab pages.
class TabWidget : public QTabWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TabWidget(QWidget *parent = nullptr);

public slots:
    // Shows the tab whose page is the parent of the object that sent the signal.
    void setSenderParentCurrentWidget();
};
