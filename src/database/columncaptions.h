#pragma once

#include <QVariant>
#include <Qt>

#include <initializer_list>

class QObject;

namespace ColumnCaptions {

// The caption of the section from the list, translated in the model's own class; nothing outside the list.
QVariant caption(const QObject *model, int section, std::initializer_list<const char *> captions);
// A horizontal header whose every caption stands left-aligned.
QVariant leftAlignedHeader(const QObject *model, int section, Qt::Orientation orientation, int role,
                           std::initializer_list<const char *> captions);

} // namespace ColumnCaptions
