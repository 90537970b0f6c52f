// A window that takes whatever is dropped on it and writes down what it received, to the
// file named first on the command line: the action, then each format with its data.
// It accepts copy, link and move alike, so that the source alone decides what it offers.
//
//   drop_recorder received.log [x y]

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <cstdio>

namespace {

QString actionName(Qt::DropAction a) {
    switch (a) {
    case Qt::CopyAction:
        return QStringLiteral("copy");
    case Qt::MoveAction:
        return QStringLiteral("move");
    case Qt::LinkAction:
        return QStringLiteral("link");
    default:
        return QStringLiteral("none");
    }
}

class Target : public QLabel {
public:
    explicit Target(QString log) : QLabel(QStringLiteral("drop here")), log_(std::move(log)) {
        setAcceptDrops(true);
        setAlignment(Qt::AlignCenter);
        setWindowTitle(QStringLiteral("drop-recorder"));
        resize(240, 160);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent* e) override {
        QByteArray out;
        out += "proposed=" + actionName(e->proposedAction()).toUtf8() + '\n';
        QStringList offered;
        for (Qt::DropAction a : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction})
            if (e->possibleActions() & a)
                offered << actionName(a);
        out += "possible=" + offered.join(QLatin1Char(',')).toUtf8() + '\n';
        for (const char* format : {"text/uri-list", "text/plain"})
            out += QByteArray(format) + '=' +
                   e->mimeData()->data(QLatin1String(format)).trimmed().replace("\r\n", " ") +
                   '\n';
        e->acceptProposedAction();
        QFile f(log_);
        if (f.open(QIODevice::WriteOnly))
            f.write(out);
    }

private:
    QString log_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: drop_recorder LOG [X Y]\n");
        return 2;
    }
    Target target(args[1]);
    if (args.size() >= 4)
        target.move(args[2].toInt(), args[3].toInt());
    target.show();
    return app.exec();
}
