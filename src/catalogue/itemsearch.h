#pragma once

#include <functional>

class QWidget;

// The modal item search as the catalogue forms reach it. The sales screens install the dialog; tests answer it.
class ItemSearch
{
public:
    // What the search answered: rejected, accepted without an item (id 0), or the chosen item.
    struct Result
    {
        bool accepted = false;
        int itemId = 0;
    };

    enum Price { PriceAsDialog, PriceFixed };

    // Runs the installed search for the window (its style sheet); with none it answers rejected.
    static Result run(QWidget *window, Price price);

    // The dialog, run modal for the window; PriceFixed switches its price editing off.
    static std::function<Result(QWidget *window, Price price)> hook;
};
