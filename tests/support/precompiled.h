// Headers nearly every test pulls in, parsed once for all the test programs.
#pragma once

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QtTest>

#include <QCoroSignal>
#include <QCoroTask>
#include <QCoroTimer>

#include <functional>
#include <memory>
#include <optional>
