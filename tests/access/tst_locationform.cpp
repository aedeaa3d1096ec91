/*
 * Checks the site plan by comparing scene positions with points worked out from a 2000 x 1000
 * picture. prepare() installs the subjects, the places as rows of the subject graph, and a
 * presence model registered by name. A form then gets its map first and its location second, and
 * draws a label for each usable place and a marker for each document there. Later changes to the
 * model or the graph must show in the same scene. The model and the tables are shared, so
 * cleanup() drops them after each test.
 */
#include "access/accesscontrol.h"
#include "access/locationform.h"
#include "access/presencemodel.h"
#include "access/subjectgraphmodel.h"
#include "accessfixture.h"
#include "core/serviceowner.h"
#include "logcapture.h"
#include "registry/objectmodel.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// The location is a QJsonValue so that a visit with a null one can be made. Customer 10 is the
// subject whose name, Transport AD, is expected as the marker's tool tip.
QJsonObject visit(int id, int number, const QJsonValue &location)
{
    return QJsonObject { { QStringLiteral("id"), id },
                         { QStringLiteral("number"), number },
                         { QStringLiteral("status"), QStringLiteral("open") },
                         { QStringLiteral("customer_id"), 10 },
                         { QStringLiteral("location_id"), location } };
}

// The middle in scene coordinates does not depend on the item's own origin or scale, so expected
// points can be written as places on the picture.
QPointF centre(const QGraphicsItem *item)
{
    return item->sceneBoundingRect().center();
}

} // namespace

// The site plan over a picture, the site's places and the open documents.
class TestLocationForm : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    std::unique_ptr<PresenceModel> m_model;

    // A 2000 x 1000 picture; places 40 (25;40;180), 41 (50;50;270), 42 with a broken point and one of
    // another site.
    QString prepare()
    {
        installSiteSubjects();
        ServiceOwner::install(SubjectGraphModel::one, new SubjectGraphModel(), ServiceOwner::Table);
        // A name holds x and y in per cent of the picture and a direction in degrees: 25;40;180 on
        // 2000 x 1000 gives the point (500, 400). Rows 4 and 5 must give no point, one because of
        // its parent 9, the other because of its layer.
        SubjectGraphModel::one->loadJson({
            object(R"({"id": 1, "layer": "location", "parent_id": 1, "child_id": 40, "name": "25;40;180"})"),
            object(R"({"id": 2, "layer": "location", "parent_id": 1, "child_id": 41, "name": "50;50;270"})"),
            object(R"({"id": 3, "layer": "location", "parent_id": 1, "child_id": 42, "name": "10;x"})"),
            object(R"({"id": 4, "layer": "location", "parent_id": 9, "child_id": 43, "name": "5;5;0"})"),
            object(R"({"id": 5, "layer": "route", "parent_id": 1, "child_id": 43, "name": "1;1;0"})"),
        });
        m_model = std::make_unique<PresenceModel>();
        // The form finds the model by this name. Only a plain pointer is handed over, so the test
        // remains the owner.
        DocumentModel::registerModel(QStringLiteral("presence"), m_model.get());
        QImage picture(2000, 1000, QImage::Format_RGB32);
        picture.fill(Qt::white);
        const QString file = m_folder.filePath(QStringLiteral("site.png"));
        picture.save(file);
        return file;
    }
    Document *document(int id) const { return static_cast<Document *>(m_model->idMap.value(id)); }

private slots:
    void cleanup()
    {
        m_model.reset();
        ServiceOwner::resetTables();
        resetSharedModels();
    }

    void registered()
    {
        AccessControl::registerObjects();
        QCOMPARE(ObjectModel::instance()->classMap.value(QStringLiteral("LocationForm")),
                 &LocationForm::staticMetaObject);
    }

    void markers()
    {
        const QString file = prepare();
        m_model->loadJson(
            { visit(3, 13, 40), visit(1, 11, 40), visit(2, 12, 40), visit(5, 15, 41), visit(6, 16, QJsonValue()) });
        LocationForm form;
        LogCapture log;
        form.setMap(file);
        form.setLocation(QStringLiteral("1"));
        // Place 42 is listed although its text is no usable point; it just gets no label and no
        // marker.
        QCOMPARE(form.points().keys(), (QList<int> { 40, 41, 42 }));
        QCOMPARE(log.count(QStringLiteral("Pronadjen dokument bez lokacije  6"), QtWarningMsg), 1);

        // One label per usable point, centred on it.
        QCOMPARE(form.labels().size(), 2);
        QCOMPARE(form.labels().at(0)->toPlainText(), QStringLiteral("A1"));
        QCOMPARE(centre(form.labels().at(0)), QPointF(500, 400));

        // Stacked in ascending id from the point, 49 down per step at 180 degrees.
        const QMap<int, DocumentGraphicsItem *> markers = form.markers();
        QCOMPARE(markers.keys(), (QList<int> { 1, 2, 3, 5 }));
        QCOMPARE(centre(markers.value(1)), QPointF(500, 400));
        QCOMPARE(centre(markers.value(2)), QPointF(500, 449));
        QCOMPARE(centre(markers.value(3)), QPointF(500, 498));
        QCOMPARE(centre(markers.value(5)), QPointF(1000, 500));
        QCOMPARE(markers.value(1)->document(), document(1));
        QCOMPARE(markers.value(1)->toolTip(), QStringLiteral("Transport AD"));
        QCOMPARE(markers.value(1)->scale(), 0.3);
        // The number is a child of the marker and so moves and goes away with it. value(0) gives
        // null for a marker without children, which the next check reports as a failure instead of
        // a crash.
        const auto *number = qgraphicsitem_cast<QGraphicsTextItem *>(markers.value(2)->childItems().value(0));
        QVERIFY(number);
        QCOMPARE(number->toPlainText(), QStringLiteral("12"));
        QCOMPARE(centre(number), centre(markers.value(2)));

        // A second document at the place facing 270 degrees steps 49 to the left.
        m_model->loadJson({ visit(1, 11, 40), visit(5, 15, 41), visit(7, 17, 41) });
        // Document 5 has the lower id and keeps the point (1000, 500), so 7 comes second, at x =
        // 1000 - 49 = 951. Documents 2 and 3 are not in the new data, which leaves three markers.
        QCOMPARE(centre(form.markers().value(7)), QPointF(951, 500));
        QCOMPARE(form.markers().size(), 3);

        // Moving keeps the marker and its number; location 0 drops it; a place without a usable point too.
        DocumentGraphicsItem *moved = form.markers().value(1);
        document(1)->insert(QStringLiteral("location_id"), 41);
        document(5)->insert(QStringLiteral("location_id"), QVariant());
        document(7)->insert(QStringLiteral("location_id"), 42);
        // The documents were changed in place, and this call brings the scene up to date. With 5
        // and 7 gone from place 41, document 1 is the first there and lands on the point itself.
        form.updateScene();
        QCOMPARE(form.markers().keys(), QList<int> { 1 });
        QCOMPARE(form.markers().value(1), moved);
        QCOMPARE(centre(moved), QPointF(1000, 500));
        QCOMPARE(qgraphicsitem_cast<QGraphicsTextItem *>(moved->childItems().value(0))->toPlainText(),
                 QStringLiteral("11"));
        QCOMPARE(log.count(QStringLiteral("Nije definisana lokacija  42"), QtWarningMsg), 1);

        // The places reload with the subject graph, without doubling their labels.
        SubjectGraphModel::one->loadJson(SubjectGraphModel::one->toJsonArray());
        QCOMPARE(form.labels().size(), 2);
        QCOMPARE(centre(form.markers().value(1)), QPointF(1000, 500));

        // An empty model leaves the picture and the labels.
        m_model->loadJson({});
        QVERIFY(form.markers().isEmpty());
        // items() lists children as well, so a number left behind by a removed marker would raise
        // the count.
        QCOMPARE(form.scene()->items().size(), 1 + form.labels().size());

        // Shown, the view fits the picture: it fills the view's width (the plan is wider than the view).
        form.resize(552, 412);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The picture is twice as wide as it is high, while 552 x 412 and 900 x 700 are both
        // narrower in proportion, so the width is what limits the scale.
        const auto shownWidth
            = [&form] { return form.view()->mapFromScene(form.scene()->itemsBoundingRect()).boundingRect().width(); };
        // Layout and resizing pass through the event loop, hence the repeated check; a few pixels
        // of difference are allowed.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(shownWidth() - form.view()->viewport()->width()) <= 8, 60000);
        form.resize(900, 700);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(shownWidth() - form.view()->viewport()->width()) <= 8, 60000);
    }

    // A document closed at a gate is removed by its id alone; its marker goes, and a marker still held answers a
    // click without the freed document.
    void markerOfAClosedDocument()
    {
        const QString file = prepare();
        m_model->loadJson({ visit(1, 11, 40), visit(2, 12, 40) });
        LocationForm form;
        form.setMap(file);
        form.setLocation(QStringLiteral("1"));
        QCOMPARE(form.markers().keys(), (QList<int> { 1, 2 }));
        // The removal alone has to update the scene, without a call to updateScene(). Document 2
        // is then first in the stack and moves from (500, 449) up to the point.
        m_model->removeId(1);
        QCOMPARE(form.markers().keys(), QList<int> { 2 });
        QCOMPARE(centre(form.markers().value(2)), QPointF(500, 400));

        QGraphicsScene scene;
        auto *marker = new DocumentGraphicsItem(QPixmap(8, 8));
        // The scene owns the marker from here on, so only the document is deleted by hand.
        scene.addItem(marker);
        auto *held = new Document();
        marker->setDocument(held);
        QCOMPARE(marker->document(), held);
        delete held;
        // The marker has to notice the deletion by itself; a plain pointer would still hold the
        // old address.
        QVERIFY(!marker->document());
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setButton(Qt::LeftButton);
        press.setScenePos(QPointF(4, 4));
        // The press goes straight to the marker, so no view is needed. Nothing is compared
        // afterwards: the step passes when the handler returns without using the deleted document.
        scene.sendEvent(marker, &press);
    }

    void failures()
    {
        const QString file = prepare();
        LogCapture log;
        LocationForm early;
        // Points are scaled to the picture, so the map has to be set before the location. The
        // other order gives a message and no points.
        early.setLocation(QStringLiteral("1"));
        QCOMPARE(log.count(QStringLiteral("Map not loaded"), QtCriticalMsg), 1);
        QVERIFY(early.points().isEmpty());

        LocationForm missing;
        missing.setMap(m_folder.filePath(QStringLiteral("none.png")));
        QCOMPARE(log.count(QStringLiteral("Invalid map"), QtCriticalMsg), 1);

        // Only the model is taken away. The places do not depend on it, so both labels are still
        // drawn and just the markers are missing.
        DocumentModel::unregisterModel(QStringLiteral("presence"));
        LocationForm unmodelled;
        unmodelled.setMap(file);
        unmodelled.setLocation(QStringLiteral("1"));
        QCOMPARE(log.count(QStringLiteral("Nije registrovan model dokumenta za prikaz na mapi"), QtCriticalMsg), 1);
        QCOMPARE(unmodelled.labels().size(), 2);
        QVERIFY(unmodelled.markers().isEmpty());
    }
};

QTEST_MAIN(TestLocationForm)
#include "tst_locationform.moc"
