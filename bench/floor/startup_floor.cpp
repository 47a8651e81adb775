// A bare Qt Quick window of the application's size and colour: what any Qt Quick program pays
// to reach its first frame. Reports that frame the way the host program does.

#include <QByteArray>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <chrono>
#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "Window { width: 400; height: 560; color: \"#DC2626\" }\n"));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [once] {
            QObject::disconnect(*once);
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::fprintf(stderr, "first frame at %.3f ms\n",
                         std::chrono::duration<double, std::milli>(now).count());
        },
        Qt::DirectConnection);
    window->show();
    return QGuiApplication::exec();
}
