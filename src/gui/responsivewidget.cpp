/*
 * Gives the layout flag shared by all forms its starting value, false.
 */
#include "responsivewidget.h"

bool ResponsiveWidget::isResponsive = false;

ResponsiveWidget::~ResponsiveWidget() = default;
