#pragma once

#include "documents/document.h"

#include <QGraphicsPixmapItem>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

class DocumentModel;
class QGraphicsScene;
class QGraphicsView;

// A marker of one presence document on the site plan.
class DocumentGraphicsItem : public QGraphicsPixmapItem
{
public:
    explicit DocumentGraphicsItem(const QPixmap &pixmap, QGraphicsItem *parent = nullptr);

    // Null once the document is gone: an access point closing it deletes it before any redraw.
    Document *document() const { return m_document; }
    void setDocument(Document *document) { m_document = document; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QPointer<Document> m_document;
};

// The site plan: a picture, the names of the site's places on it and a numbered marker for every open presence
// document at one of them.
class LocationForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString map READ map WRITE setMap NOTIFY mapChanged)
    Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY locationChanged)

public:
    Q_INVOKABLE explicit LocationForm(QWidget *parent = nullptr);
    ~LocationForm() override;

    QString map() const { return m_map; }
    QString location() const { return m_location; }
    QGraphicsScene *scene() const { return m_scene; }
    QGraphicsView *view() const { return m_view; }
    QMap<int, DocumentGraphicsItem *> markers() const { return m_markers; }
    QMap<int, QString> points() const { return m_points; }
    QList<QGraphicsTextItem *> labels() const { return m_labels; }

signals:
    void mapChanged(QString map);
    void locationChanged(QString location);

public slots:
    void setMap(QString map);
    void setLocation(QString location);
    void loadLocation();
    void updateScene();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The view takes its new size after the form's resize: it is fitted again then.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitView();
    // The point of a place as picture coordinates and the stacking direction; false when the text does not
    // hold the numbers asked for.
    bool pointOf(int place, int numbers, int *x, int *y, double *direction) const;

    QGraphicsScene *m_scene = nullptr;
    QGraphicsView *m_view = nullptr;
    QString m_map;
    QGraphicsPixmapItem *m_mapItem = nullptr;
    QPointer<DocumentModel> m_presences;
    QMap<int, DocumentGraphicsItem *> m_markers;
    QString m_location;
    QMap<int, QString> m_points;
    QList<QGraphicsTextItem *> m_labels;
};
