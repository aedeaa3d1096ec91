/*
 * Answers a model's header requests: leftAlignedHeader() sorts them by orientation and role and
 * passes display requests on to caption(), which picks the text by section.
 */
#include "columncaptions.h"

#include <QMetaObject>
#include <QObject>

namespace ColumnCaptions {

QVariant caption(const QObject *model, int section, std::initializer_list<const char *> captions)
{
    if (section < 0 || section >= int(captions.size()))
        return QVariant();
    // metaObject() is virtual, so the model's most derived class gives the translation context.
    return model->metaObject()->tr(captions.begin()[section], nullptr);
}

QVariant leftAlignedHeader(const QObject *model, int section, Qt::Orientation orientation, int role,
                           std::initializer_list<const char *> captions)
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    return caption(model, section, captions);
}

} // namespace ColumnCaptions
