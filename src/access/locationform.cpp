/*
 * Draws a site map with a label at each place and a marker for each presence document standing
 * there. Places come from the subject graph as texts of percentages and an angle; pointOf turns
 * them into positions on the picture. loadLocation reads the places and sets the labels, then
 * updateScene brings the markers in line with the document model. Changes in either model run
 * these steps again. The map has to be set before the location, since loadLocation stops without
 * one.
 */
#include "locationform.h"

#include "access/accesslog.h"
#include "access/subjectgraphmodel.h"
#include "catalogue/subjectmodel.h"
#include "database/subject.h"
#include "documents/documentmodel.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QIcon>
#include <QSortFilterProxyModel>
#include <QtMath>

namespace {

// The 256-pixel pictures that updateScene sets come to about 77 scene units.
constexpr double markerScale = 0.3;
// Picture of a newly made marker; the second loop of updateScene replaces it in the same run.
const QString markerPicture = QStringLiteral(":/color/star_red.png");

} // namespace

DocumentGraphicsItem::DocumentGraphicsItem(const QPixmap &pixmap, QGraphicsItem *parent)
    : QGraphicsPixmapItem(pixmap, parent)
{
}

void DocumentGraphicsItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    qCDebug(lcAccess) << (m_document ? m_document->id() : 0) << "item pressed";
    QGraphicsPixmapItem::mousePressEvent(event);
}

LocationForm::LocationForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LocationForm"));
    resize(552, 412);
    setWindowTitle(QStringLiteral("Form"));
    setWindowIcon(QIcon(QStringLiteral(":/RES/map.png")));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_view = new QGraphicsView(this);
    m_view->setObjectName(QStringLiteral("graphicsView"));
    layout->addWidget(m_view);
    m_scene = new QGraphicsScene(this);
    m_view->setScene(m_scene);
    // The view can change size through its layout, so its resize events are watched besides those
    // of the form.
    m_view->installEventFilter(this);
}

bool LocationForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &LocationForm::fitView, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

LocationForm::~LocationForm()
{
    // This item is not in the scene, so the scene does not delete it.
    delete m_mapItem;
}

void LocationForm::fitView()
{
    m_view->fitInView(m_scene->itemsBoundingRect(), Qt::KeepAspectRatio);
}

void LocationForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitView();
}

void LocationForm::setMap(QString map)
{
    if (map == m_map)
        return;
    QPixmap picture;
    if (!picture.load(map))
        qCCritical(lcAccess) << objectName() << "Invalid map" << QFileInfo::exists(map) << QDir::currentPath();
    delete m_mapItem;
    // Kept outside the scene as the measure for pointOf, which takes the width and height of its
    // pixmap.
    m_mapItem = new QGraphicsPixmapItem(picture);
    m_scene->addPixmap(picture)->setPos(0, 0);
    fitView();
    m_map = map;
    emit mapChanged(map);
    fitView();
}

void LocationForm::setLocation(QString location)
{
    if (location == m_location)
        return;
    m_location = location;
    emit locationChanged(location);
    m_presences = DocumentModel::registeredModel(QStringLiteral("presence"));
    if (m_presences) {
        // setLocation runs again for each new location; the unique connection keeps one change in
        // the model from redrawing several times.
        connect(m_presences, &QAbstractItemModel::dataChanged, this, &LocationForm::updateScene, Qt::UniqueConnection);
        connect(m_presences, &QAbstractItemModel::modelReset, this, &LocationForm::updateScene, Qt::UniqueConnection);
        // A document closed at a gate leaves by its row alone, without a reset: its marker goes with it.
        connect(m_presences, &QAbstractItemModel::rowsRemoved, this, &LocationForm::updateScene, Qt::UniqueConnection);
        connect(m_presences, &QAbstractItemModel::rowsInserted, this, &LocationForm::updateScene, Qt::UniqueConnection);
    } else {
        qCCritical(lcAccess) << objectName() << "Nije registrovan model dokumenta za prikaz na mapi";
    }
    // The places may arrive or change after the location was set, so a reset reads them again.
    connect(SubjectGraphModel::instance(), &QAbstractItemModel::modelReset, this, &LocationForm::loadLocation,
            Qt::UniqueConnection);
    loadLocation();
}

// Turns a place's text into a point on the map. The first two numbers are percentages of width and
// height, the third an angle in degrees: on a picture of 800 by 600, 50;25;90 gives x 400, y 150
// and direction 90. At most three numbers may be asked for. On failure the outputs are left
// untouched.
bool LocationForm::pointOf(int place, int numbers, int *x, int *y, double *direction) const
{
    if (!m_points.contains(place) || !m_mapItem)
        return false;
    const QStringList parts = m_points.value(place).split(QLatin1Char(';'));
    if (parts.size() < numbers)
        return false;
    double values[3] = { 0, 0, 0 };
    for (int i = 0; i < numbers; ++i) {
        bool ok = false;
        values[i] = parts.at(i).trimmed().toDouble(&ok);
        if (!ok)
            return false;
    }
    const QPixmap picture = m_mapItem->pixmap();
    *x = int(values[0] * picture.width() / 100);
    *y = int(values[1] * picture.height() / 100);
    if (direction)
        *direction = values[2];
    return true;
}

void LocationForm::loadLocation()
{
    if (!m_mapItem) {
        qCCritical(lcAccess) << objectName() << "Map not loaded";
        return;
    }
    // A temporary view of the graph rows that concern locations. Column 2 holds the point, 3 the
    // site and 4 the place.
    auto *filter = new QSortFilterProxyModel(this);
    filter->setSourceModel(SubjectGraphModel::instance());
    filter->setFilterKeyColumn(1);
    filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    filter->setFilterFixedString(QStringLiteral("location"));
    m_points.clear();
    // A reload replaces the labels of the earlier one.
    qDeleteAll(m_labels);
    m_labels.clear();
    const int site = m_location.toInt();
    for (int row = 0; row < filter->rowCount(); ++row) {
        if (filter->index(row, 3).data().toInt() != site)
            continue;
        const int place = filter->index(row, 4).data().toInt();
        const QString point = filter->index(row, 2).data().toString();
        // Must be stored before pointOf is called, as that reads from m_points.
        m_points.insert(place, point);
        qCDebug(lcAccess) << objectName() << "Loading point " << place << point;
        int x = 0;
        int y = 0;
        // A label needs two numbers and a marker three, so a place without an angle shows its
        // label but takes no markers.
        if (!pointOf(place, 2, &x, &y, nullptr)) {
            qCWarning(lcAccess) << objectName() << "Neispravna tacka lokacije " << place << point;
            continue;
        }
        const auto *subject = static_cast<const Subject *>(SubjectModel::instance()->idMap.value(place));
        QGraphicsTextItem *label = m_scene->addText(subject ? subject->code() : QString());
        label->setPos(x, y);
        // Centres the text on the point: a box of 60 by 20 at 400, 150 moves to 370, 140.
        const QRectF box = label->boundingRect();
        label->moveBy(-box.width() / 2, -box.height() / 2);
        m_labels.append(label);
    }
    delete filter;
    updateScene();
}

// Works in two passes. The first collects a marker for each document, kept or new; the second sets
// pictures and positions for all of them, because a document that moves or leaves shifts the
// others at its place.
void LocationForm::updateScene()
{
    if (!m_presences)
        return;
    QMap<int, DocumentGraphicsItem *> collected;
    for (int row = 0; row < m_presences->rowCount(); ++row) {
        Document *document = m_presences->at(row);
        if (!document)
            continue;
        const int id = document->id();
        int x = 0;
        int y = 0;
        double direction = 0;
        // Taking a kept marker out leaves in m_markers just those whose document has no row any
        // more.
        if (m_markers.contains(id)) {
            collected.insert(id, m_markers.take(id));
        } else if (document->locationId() == 0) {
            qCWarning(lcAccess) << objectName() << "Pronadjen dokument bez lokacije " << id;
        } else if (pointOf(document->locationId(), 3, &x, &y, &direction)) {
            auto *marker = new DocumentGraphicsItem(QPixmap(markerPicture));
            marker->setDocument(document);
            marker->setScale(markerScale);
            marker->setToolTip(document->customerName());
            m_scene->addItem(marker);
            collected.insert(id, marker);
            auto *label = new QGraphicsTextItem(QString::number(document->number()), marker);
            const QRectF picture = marker->boundingRect();
            const QRectF box = label->boundingRect();
            label->setPos(picture.width() / 2, picture.height() / 2);
            // The label is a child of the shrunken marker and is enlarged by the inverse, so it
            // shows at normal size. Its offset is counted in the marker's units: half of a 30 wide
            // box is 15, divided by 0.3 gives 50.
            label->moveBy(-0.5 * box.width() / markerScale, -0.5 * box.height() / markerScale);
            label->setScale(1 / markerScale);
        } else {
            qCWarning(lcAccess) << objectName() << "Nije definisana lokacija " << document->locationId();
        }
    }
    // Markers of documents that left the model.
    qDeleteAll(m_markers);
    m_markers.clear();

    // Counts the markers already set at each place. The map is walked by ascending document id, so
    // the order within a place does not depend on the order of rows.
    QMap<int, int> placed;
    for (auto it = collected.cbegin(); it != collected.cend(); ++it) {
        DocumentGraphicsItem *marker = it.value();
        auto *document = static_cast<Document *>(m_presences->idMap.value(it.key()));
        const int location = document ? document->locationId() : 0;
        if (location == 0) {
            delete marker;
            continue;
        }
        int x0 = 0;
        int y0 = 0;
        double direction = 0;
        if (!pointOf(location, 3, &x0, &y0, &direction)) {
            qCWarning(lcAccess) << objectName() << "Nije definisana lokacija " << location;
            delete marker;
            continue;
        }
        // The document may be a new record of the same id after a reset.
        marker->setDocument(document);
        const int row = m_presences->rows.indexOf(document);
        const QVariant decoration = m_presences->index(row, 2).data(Qt::DecorationRole);
        const QIcon icon = decoration.value<QIcon>();
        // An icon may return a smaller pixmap than asked for; scaling brings all markers to the
        // same size.
        marker->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(256, 256).scaled(256, 256));
        const int already = placed.value(location);
        const double turn = 3.1415 * direction / 180;
        // Further markers at a place line up along its direction in steps of about 50 units.
        // Direction 0 points up: the second stands at y0 - 50, the third at y0 - 100.
        const int x = x0 + already * int(50 * qSin(turn));
        const int y = y0 + already * int(-50 * qCos(turn));
        const QSizeF size = marker->pixmap().size();
        // The position is the upper left corner, so half the shrunken size is taken off, 38.4
        // units for 256 pixels.
        marker->setPos(x - markerScale * size.width() * 0.5, y - markerScale * size.height() * 0.5);
        placed.insert(location, already + 1);
        m_markers.insert(it.key(), marker);
    }
    fitView();
}
