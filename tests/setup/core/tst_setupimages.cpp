/*
 * Checks that the setup plugin's pictures are already in the picture registry after static
 * initialisation, each with its expected size and alpha. It also checks that unknown names, names
 * with a directory prefix and an empty name are not found, and that the collection's init and
 * cleanup calls can be repeated.
 */
#include "stpimages.h"
#include "registeredpicture.h"
#include "ulkpictureregistry.h"

#include <QTest>

class tst_SetupImages : public QObject
{
    Q_OBJECT

private slots:
    void pictures_data();
    void pictures();
    void namesNotInTheCollection();
    void installedOnce();
};

void tst_SetupImages::pictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("alpha");

    const QSize icon(32, 32);
    // The seven icons share one 32 by 32 size and all have alpha; the sidebar row differs in both.
    for (const char *name : { "setup.png", "setup_box.png", "setup_ok.png", "setup_uninstalled.png",
             "setup_fail.png", "setup_installing.png", "setup_pending.png" })
        QTest::newRow(name) << name << icon << true;
    QTest::newRow("side bar") << "sidebar.png" << QSize(162, 312) << false;
}

// Installed at static initialisation, before the test runs.
void tst_SetupImages::pictures()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(bool, alpha);

    verifyRegisteredPicture(name, size, alpha);
}

void tst_SetupImages::namesNotInTheCollection()
{
    QVERIFY(!ulkPictureRegistry().find("setup_unknown.png"));
    QVERIFY(!ulkPictureRegistry().find("images/setup.png"));
    QVERIFY(!ulkPictureRegistry().find(QString()));
}

void tst_SetupImages::installedOnce()
{
    // The test expects one cleanup after an init to remove the pictures, a second cleanup to find
    // nothing left, and two inits in a row to still leave them registered.
    qInitImages_plugins_setup();
    qCleanupImages_plugins_setup();
    QVERIFY(!ulkPictureRegistry().find("setup_ok.png"));
    qCleanupImages_plugins_setup();
    qInitImages_plugins_setup();
    qInitImages_plugins_setup();
    QVERIFY(ulkPictureRegistry().find("setup_ok.png"));
}

QTEST_MAIN(tst_SetupImages)
#include "tst_setupimages.moc"
