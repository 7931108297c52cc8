/*
 * Checks that the install application's image collection puts its pictures into the picture
 * registry when initialised and takes them out on cleanup. initTestCase registers the collection
 * once for every test and cleanupTestCase removes it at the end. The data-driven tests look
 * pictures up by exact name, checking size and alpha through verifyRegisteredPicture, and confirm
 * that near-miss names are not found.
 */
#include "installimages.h"
#include "registeredpicture.h"
#include "ulkpictureregistry.h"

#include <QTest>

class tst_InstallImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowPictures_data();
    void windowPictures();
    void namesNotInTheCollection_data();
    void namesNotInTheCollection();
    void installedAndRemovedOnce();
};

void tst_InstallImages::initTestCase()
{
    qInitImages_applications_install();
}

void tst_InstallImages::cleanupTestCase()
{
    qCleanupImages_applications_install();
}

void tst_InstallImages::windowPictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("alpha");

    QTest::newRow("icon") << "ulk.png" << QSize(34, 34) << true;
    QTest::newRow("hyl side bar") << "hyl_defsidebar.png" << QSize(120, 258) << false;
    QTest::newRow("tqa side bar") << "tqa_defsidebar.png" << QSize(162, 312) << false;
}

void tst_InstallImages::windowPictures()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(bool, alpha);

    verifyRegisteredPicture(name, size, alpha);
}

void tst_InstallImages::namesNotInTheCollection_data()
{
    QTest::addColumn<QString>("name");

    // Lookup is by bare file name only: a different case, a folder prefix or a resource path must
    // all miss.
    QTest::newRow("unbranded side bar") << "defsidebar.png";
    QTest::newRow("other case") << "ULK.png";
    QTest::newRow("with its folder") << "images/ulk.png";
    QTest::newRow("climbing out") << "../images/ulk.png";
    QTest::newRow("resource path") << ":/applications/install/images/ulk.png";
}

void tst_InstallImages::namesNotInTheCollection()
{
    QFETCH(QString, name);

    QVERIFY(!ulkPictureRegistry().find(name));
}

void tst_InstallImages::installedAndRemovedOnce()
{
    const QString name = QStringLiteral("tqa_defsidebar.png");
    // initTestCase already registered the collection, so this is a second registration; one
    // cleanup below must still remove the name.
    qInitImages_applications_install();
    QVERIFY(ulkPictureRegistry().find(name));

    qCleanupImages_applications_install();
    QVERIFY(!ulkPictureRegistry().find(name));
    // A further cleanup with nothing left registered runs before the next registration.
    qCleanupImages_applications_install();

    // Registers once more so the picture is back for cleanupTestCase to remove.
    qInitImages_applications_install();
    QCOMPARE(ulkPictureRegistry().find(name)->size(), QSize(162, 312));
}

QTEST_MAIN(tst_InstallImages)
#include "tst_installimages.moc"
