#pragma once

#include "fakedeviceline.h"
#include "io/ports/serial/portserial.h"
#include "lineport.h"
#include "registry/objectmodel.h"

#include <QObject>
#include <QString>
#include <QTest>

#include <functional>

// A scripted device behind a pseudo-terminal line, the serial port on the line's near end and the protocol layer
// on the port, registered under a path of its own so that every line of a run is a different command device.
template<typename Responder, typename Layer> struct LayerLine
{
    // The responder is scripted before the line starts, the port set up before it opens; the path is a pattern
    // with one number, counted per kind of line.
    LayerLine(int baud, const QString &portName, const QString &layerName, const QString &pathPattern,
              const std::function<void(Responder &)> &script, const std::function<void(PortSerial &)> &setUp)
        : line(baud, [this](const QByteArray &bytes) { return responder.feed(bytes); })
    {
        static int counter = 0;
        script(responder);
        line.start();
        port.setObjectName(portName);
        port.setAddress(line.path());
        setUp(port);
        port.start();
        layer = new Layer;
        layer->setObjectName(layerName);
        path = pathPattern.arg(++counter);
        ObjectModel::instance()->registerObject(path, layer);
        wireLayer(&port, layer);
    }
    ~LayerLine()
    {
        delete layer;
        port.close();
        line.stop();
    }
    LayerLine(const LayerLine &) = delete;
    LayerLine &operator=(const LayerLine &) = delete;

    bool open()
    {
        return QTest::qWaitFor([this] { return port.state() == PortSerial::StateOpen; }, 60000);
    }
    template<typename F> auto with(F f) { return line.with(f); }

    Responder responder;
    FakeDeviceLine line;
    PortSerial port;
    Layer *layer = nullptr;
    QString path;
};
