// The shared text field in a window: every edit reported with the new text, the activation key
// in a one-line field and in an open one, the height that follows the lines up to maxLines,
// and the hint that shows only while the field is empty.

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "screen_view.h"

using namespace Qt::StringLiterals;

namespace {

QQuickItem *findNamed(QQuickItem *root, const QString &objectName)
{
    if (root->objectName() == objectName)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findNamed(child, objectName))
            return found;
    }
    return nullptr;
}

} // namespace

class TextFormFieldTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { voxaly::test::prepareScreens(); }

    void init()
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(u"qrc:/"_s);
        m_view->resize(400, 560);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get(), 30000));
    }

    void cleanup()
    {
        m_field.reset();
        m_view.reset();
    }

    void everyEditIsReported()
    {
        make(u"maxLines: 1; hintText: \"Search format or category\""_s);
        QSignalSpy changes(m_field.get(), SIGNAL(change(QString)));
        auto *hint = findNamed(m_field.get(), u"hintText"_s);
        QVERIFY(hint && hint->isVisible());
        QCOMPARE(hint->property("text").toString(), u"Search format or category"_s);
        type("abc");
        QCOMPARE(changes.count(), 3);
        QCOMPARE(changes.at(2).at(0).toString(), u"abc"_s);
        QCOMPARE(changes.at(0).at(0).toString(), u"a"_s);
        QVERIFY(!hint->isVisible());
        QTest::keyClick(m_view.get(), Qt::Key_Backspace);
        QCOMPARE(changes.last().at(0).toString(), u"ab"_s);
    }

    void activationKey_data()
    {
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("submitted");
        QTest::newRow("one line: submits, no line break") << 1 << u"ab"_s << 1;
        QTest::newRow("no limit: a line break") << 0 << u"ab\n"_s << 0;
    }

    void activationKey()
    {
        QFETCH(int, maxLines);
        QFETCH(QString, text);
        QFETCH(int, submitted);
        make(u"maxLines: %1"_s.arg(maxLines));
        QSignalSpy submits(m_field.get(), SIGNAL(submitted(QString)));
        type("ab");
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QCOMPARE(m_field->property("text").toString(), text);
        QCOMPARE(submits.count(), submitted);
    }

    void heightFollowsTheLinesUpToMaxLines_data()
    {
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("shownLines");
        QTest::newRow("no limit: grows with the text") << 0 << 6;
        QTest::newRow("three lines at most") << 3 << 3;
    }

    void heightFollowsTheLinesUpToMaxLines()
    {
        QFETCH(int, maxLines);
        QFETCH(int, shownLines);
        make(u"maxLines: %1"_s.arg(maxLines));
        const qreal oneLine = m_field->height();
        const qreal lineHeight = m_field->property("lineHeight").toReal();
        m_field->setProperty("text", u"1\n2\n3\n4\n5\n6"_s);
        QTRY_COMPARE(qRound(m_field->height() - oneLine), qRound((shownLines - 1) * lineHeight));
    }

private:
    void make(const QString &properties)
    {
        QQmlComponent component(m_view->engine());
        const QString source =
            u"import QtQuick\nimport Voxaly\nTextFormFieldWidget { width: 300; "_s + properties + u" }"_s;
        component.setData(source.toUtf8(), QUrl(u"qrc:/field.qml"_s));
        m_field.reset(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(m_field, qPrintable(component.errorString()));
        m_field->setParentItem(m_view->contentItem());
        QVERIFY(voxaly::test::waitForFrame(m_view.get()));
    }

    void type(const char *text)
    {
        QQuickItem *input = findNamed(m_field.get(), u"textField"_s);
        QVERIFY(input);
        const QPoint centre = input->mapToScene(QPointF(input->width() / 2, input->height() / 2)).toPoint();
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centre);
        QTRY_VERIFY(input->hasActiveFocus());
        for (const char *c = text; *c; ++c)
            QTest::keyClick(m_view.get(), *c);
    }

    std::unique_ptr<QQuickView> m_view;
    std::unique_ptr<QQuickItem> m_field;
};

QTEST_MAIN(TextFormFieldTest)
#include "tst_text_form_field.moc"
