/*
 * Tests the component page of the setup wizard. The page lists the setup's components as checkable
 * items under group headings, and its boxes decide which handlers are enabled and which pages
 * follow. Each test gets a fresh InstallFixture in init, describes a setup in XML made with the
 * component helper, and builds the page through the fixture. The "scripted" handler factory is
 * registered once in initTestCase so those components can be created. Helpers turn the tree into
 * text lines, find items by name and compare item icons with pictures from the setup collection.
 * The last test works out where the page looks for its side bar image.
 */
#include "../../foundation/currentdirectoryguard.h"
#include "../../foundation/privatesettings.h"
#include "installfixture.h"
#include "scriptedhandler.h"
#include "stpcomponentpage.h"
#include "stplistview.h"
#include "ulkapppath.h"
#include "ulkpixmap.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidgetItem>

namespace {

// A component of the kind "scripted" in the status given; the extra text
// goes inside it.
QString component(const QString &name, const QString &group, const QString &extra = QString(),
    const QString &start = QStringLiteral("Ready"))
{
    // A null group leaves out the group element entirely. An empty but non-null group would still
    // write an empty group element.
    const QString groupElement
        = group.isNull() ? QString() : QStringLiteral("<group>%1</group>").arg(group);
    // All four values are filled in one pass, so a "%" inside them is not read again. For example,
    // component("docs", "g", QString(), "Unchecked") gives name and display name "docs", group
    // "g", start "Unchecked" and no extra text.
    return QStringLiteral("<component name=\"%1\"><handler>scripted</handler>"
                          "<display_name>%1</display_name>%2<start>%3</start>%4</component>")
        .arg(name, groupElement, start, extra);
}

// Each group heading with its items, top to bottom.
QStringList tree(const QTreeWidget *list)
{
    QStringList lines;
    // Only two levels are read: top-level items as group headings and their direct children as
    // components.
    for (int top = 0; top < list->topLevelItemCount(); ++top) {
        const QTreeWidgetItem *group = list->topLevelItem(top);
        QStringList names;
        for (int child = 0; child < group->childCount(); ++child)
            names.append(group->child(child)->text(0));
        // A line reads like "g1: first, third". A group with no children gives "g1: ".
        lines.append(group->text(0) + QStringLiteral(": ") + names.join(QStringLiteral(", ")));
    }
    return lines;
}

QTreeWidgetItem *itemNamed(const QTreeWidget *list, const QString &name)
{
    // MatchRecursive is needed because components are children of group items. The first match is
    // returned, or null when there is none.
    const QList<QTreeWidgetItem *> found
        = list->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Whether the item shows that picture of the setup collection.
bool shows(const QTreeWidgetItem *item, const char *picture)
{
    // The icon is drawn at 32 by 32 and compared as an image with the picture loaded from the
    // collection.
    const QImage shown = item->icon(0).pixmap(32, 32).toImage();
    return shown == ulkLoadPixmap(QLatin1String(picture)).toImage();
}

} // namespace

class tst_ComponentPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listsGroupsInHandlerOrder_data();
    void listsGroupsInHandlerOrder();
    void boxesFollowTheStatus();
    void nextFollowsTheBoxes();
    void commitEnablesTheCheckedHandlers();
    void skippedWithoutSelectableComponents();
    void handlerPagesReplaceTheBrowsePage_data();
    void handlerPagesReplaceTheBrowsePage();
    void rebuiltHandlerListLeavesNoStaleItems();
    void sideBar_data();
    void sideBar();

private:
    TStpComponentPage *builtPage(const QString &components);
    TStpListView *list() const;

    std::unique_ptr<InstallFixture> m_fixture;
};

void tst_ComponentPage::initTestCase()
{
    stpRegisterHandlerFactory(QStringLiteral("scripted"), newScriptedHandler);
}

void tst_ComponentPage::init()
{
    // A fresh fixture per test keeps page and manager state from carrying over. cleanup drops it
    // again.
    m_fixture = std::make_unique<InstallFixture>();
    QVERIFY(m_fixture->makePlugin());
}

void tst_ComponentPage::cleanup()
{
    m_fixture.reset();
}

TStpComponentPage *tst_ComponentPage::builtPage(const QString &components)
{
    // Wraps the components in a setup for product "Foo". It returns null when describing, finding
    // or building the page fails, which callers check with QVERIFY.
    if (!m_fixture->describe(
            QStringLiteral("<setup><product>Foo</product>%1</setup>").arg(components)))
        return nullptr;
    auto *page = m_fixture->page<TStpComponentPage>("StpComponentPage");
    return page && m_fixture->build(page) ? page : nullptr;
}

TStpListView *tst_ComponentPage::list() const
{
    // The list is found by its object name anywhere under the fixture's frame.
    return m_fixture->frame().findChild<TStpListView *>(QStringLiteral("handlerlist"));
}

void tst_ComponentPage::listsGroupsInHandlerOrder_data()
{
    QTest::addColumn<QString>("components");
    QTest::addColumn<QStringList>("expected");

    // Groups are ordered by their last handler. Group g1 ends with "third", which comes after g2's
    // "second", so g2 is listed first.
    QTest::newRow("groups by their last handler")
        << component("first", "g1") + component("second", "g2") + component("third", "g1")
        << QStringList { "g2: second", "g1: first, third" };
    // Components without a group are gathered under "all".
    QTest::newRow("components without a group")
        << component("a", QString()) + component("b", QString()) + component("c", "Documents")
        << QStringList { "all: a, b", "Documents: c" };
    // Components whose ui is quiet or silent get no item.
    QTest::newRow("quiet and silent components left out") << component("shown", "g")
            + component("quiet", "g", "<ui>quiet</ui>")
            + component("silent", "g", "<ui>silent</ui>") << QStringList { "g: shown" };
}

void tst_ComponentPage::listsGroupsInHandlerOrder()
{
    QFETCH(QString, components);

    QVERIFY(builtPage(components));
    QTEST(tree(list()), "expected");
    QCOMPARE(list()->objectName(), QString("handlerlist"));
    QCOMPARE(list()->sizeHint(), QSize(10, 10));
    QVERIFY(list()->isHeaderHidden());
    // Group headings are expanded and carry neither a checkable flag nor any check state.
    for (int top = 0; top < list()->topLevelItemCount(); ++top) {
        const QTreeWidgetItem *group = list()->topLevelItem(top);
        QVERIFY(group->isExpanded());
        QVERIFY(!(group->flags() & Qt::ItemIsUserCheckable));
        QVERIFY(!group->data(0, Qt::CheckStateRole).isValid());
    }
}

void tst_ComponentPage::boxesFollowTheStatus()
{
    QVERIFY(
        builtPage(component("ready", "g") + component("unavailable", "g", QString(), "Unavailable")
            + component("docs", "g", QString(), "Unchecked")
            + component("done", "g", QString(), "Ok")));

    // Ready and Unavailable start checked, while Unchecked and Ok start unchecked.
    QCOMPARE(itemNamed(list(), "ready")->checkState(0), Qt::Checked);
    QCOMPARE(itemNamed(list(), "unavailable")->checkState(0), Qt::Checked);
    QCOMPARE(itemNamed(list(), "docs")->checkState(0), Qt::Unchecked);
    QCOMPARE(itemNamed(list(), "done")->checkState(0), Qt::Unchecked);
    // Ready and Unavailable show the uninstalled picture and Ok shows the ok picture. Unchecked
    // gets no icon.
    QVERIFY(itemNamed(list(), "docs")->icon(0).isNull());
    QVERIFY(shows(itemNamed(list(), "ready"), "setup_uninstalled.png"));
    QVERIFY(shows(itemNamed(list(), "unavailable"), "setup_uninstalled.png"));
    QVERIFY(shows(itemNamed(list(), "done"), "setup_ok.png"));
}

void tst_ComponentPage::nextFollowsTheBoxes()
{
    auto *page = builtPage(component("a", "g") + component("b", "g"));
    QVERIFY(page);
    QSignalSpy next(page, &TUlkPluginPage::enableNext);
    QVERIFY(page->showing());
    // Showing the page sends the first Next state.
    QCOMPARE(next.takeLast().first().toBool(), true);

    itemNamed(list(), "a")->setCheckState(0, Qt::Unchecked);
    QCOMPARE(next.takeLast().first().toBool(), true);
    itemNamed(list(), "b")->setCheckState(0, Qt::Unchecked);
    // Next stays on while any box is checked and goes off only when the last one is cleared.
    QCOMPARE(next.takeLast().first().toBool(), false);
    QCOMPARE(page->selectedCount(), 0);

    // Focus and a current item let the space key toggle "b" through the view itself, not through
    // setCheckState.
    list()->setFocus();
    list()->setCurrentItem(itemNamed(list(), "b"));
    QTest::keyClick(list(), Qt::Key_Space);
    QCOMPARE(itemNamed(list(), "b")->checkState(0), Qt::Checked);
    QCOMPARE(next.takeLast().first().toBool(), true);
    QCOMPARE(page->selectedCount(), 1);
}

void tst_ComponentPage::commitEnablesTheCheckedHandlers()
{
    QSignalSpy captions(&m_fixture->manager(), &TUlkPluginManager::buttonCaption);
    auto *page = builtPage(component("kept", "g") + component("dropped", "g")
        + component("quiet", "g", "<ui>quiet</ui>"));
    QVERIFY(page);
    QSignalSpy back(page, &TUlkPluginPage::enableBack);
    QVERIFY(page->showing());
    // After showing, the last caption signal sets button 1 to "Cancel", and Back is off.
    QCOMPARE(captions.takeLast(), QVariantList({ 1, QString("Cancel") }));
    QCOMPARE(back.takeLast().first().toBool(), false);

    itemNamed(list(), "dropped")->setCheckState(0, Qt::Unchecked);
    page->commit();

    TStpManager *manager = m_fixture->setupManager();
    // Handlers follow the description's order. The quiet component has no box, and its handler
    // stays enabled.
    QCOMPARE(manager->handlerAt(0)->isEnabled(), true);
    QCOMPARE(manager->handlerAt(1)->isEnabled(), false);
    QCOMPARE(manager->handlerAt(2)->isEnabled(), true);

    // Checking the box again and committing enables the handler again, so commit sets both states.
    itemNamed(list(), "dropped")->setCheckState(0, Qt::Checked);
    page->commit();
    QCOMPARE(manager->handlerAt(1)->isEnabled(), true);
}

void tst_ComponentPage::skippedWithoutSelectableComponents()
{
    // Two components without a group: prepare returns false, Next is reported off, a request for
    // the browse page is queued, and both handlers stay enabled.
    QVERIFY(m_fixture->describe(QStringLiteral("<setup>%1%2</setup>")
                                    .arg(component("a", QString()), component("b", QString()))));
    auto *page = m_fixture->page<TStpComponentPage>("StpComponentPage");
    QVERIFY(page);
    QSignalSpy next(&m_fixture->manager(), &TUlkPluginManager::nextEnableChange);

    QVERIFY(!page->prepare());
    QCOMPARE(next.takeLast().first().toBool(), false);
    QCOMPARE(m_fixture->action()->pendingRequests().size(), 1);
    QCOMPARE(
        m_fixture->action()->pendingRequests().first()->pages.first(), QString("StpBrowsePage"));
    QCOMPARE(m_fixture->setupManager()->handlerAt(0)->isEnabled(), true);
    QCOMPARE(m_fixture->setupManager()->handlerAt(1)->isEnabled(), true);

    // With one grouped component prepare returns true, and Next is still reported off at that
    // point.
    QVERIFY(m_fixture->describe(QStringLiteral("<setup>%1</setup>").arg(component("a", "g"))));
    QVERIFY(page->prepare());
    QCOMPARE(next.takeLast().first().toBool(), false);
}

void tst_ComponentPage::handlerPagesReplaceTheBrowsePage_data()
{
    QTest::addColumn<bool>("withPage");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QStringList>("expected");

    // Without handler pages the page is followed by the browse page. Once the docs handler has a
    // page, that page and the list page follow, whether its box is on or off.
    QTest::newRow("no handler pages") << false << true << QStringList { "StpBrowsePage" };
    QTest::newRow("handler page, box on")
        << true << true << QStringList { "DocsDestinationPage", "StpListPage" };
    QTest::newRow("handler page, box off")
        << true << false << QStringList { "DocsDestinationPage", "StpListPage" };
}

void tst_ComponentPage::handlerPagesReplaceTheBrowsePage()
{
    QFETCH(bool, withPage);
    QFETCH(bool, checked);

    auto *page = builtPage(component("app", "g") + component("docs", "g"));
    QVERIFY(page);
    if (withPage) {
        auto *own = new TUlkPluginPage(m_fixture->action(), "DocsDestinationPage", "Docs", nullptr);
        // Handler 1 is the "docs" component, the second in the description.
        m_fixture->setupManager()->handlerAt(1)->addPage(m_fixture->action(), own);
    }
    itemNamed(list(), "docs")->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    page->commit();
    page->requestPages();

    // The task may add its own next page after those of the page.
    QFETCH(QStringList, expected);
    QCOMPARE(page->nextPages().mid(0, expected.size()), expected);
    // requestPages queues exactly the page's next pages as the first pending request.
    QCOMPARE(m_fixture->action()->pendingRequests().first()->pages, page->nextPages());
}

void tst_ComponentPage::rebuiltHandlerListLeavesNoStaleItems()
{
    auto *page = builtPage(component("a", "g"));
    QVERIFY(page);
    QCOMPARE(page->selectedCount(), 1);

    // Rebuilding the manager's handler list empties the page's count. A commit afterwards leaves
    // handler 0 enabled instead of clearing it.
    m_fixture->setupManager()->rebuildHandlerList();
    QCOMPARE(page->selectedCount(), 0);
    page->commit();
    QCOMPARE(m_fixture->setupManager()->handlerAt(0)->isEnabled(), true);
}

void tst_ComponentPage::sideBar_data()
{
    QTest::addColumn<QString>("sidebar");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("rootPath");
    QTest::addColumn<QString>("expected");

    // "{dir}" is the fixture's directory, which holds "bar.png" and
    // "r/bar.png"; the working directory is "{dir}/cwd" with "here.png".
    QTest::newRow("no side bar") << QString() << "r" << QString() << QString();
    // An existing absolute path is kept as it is. A relative name found in the working directory
    // is also kept as written.
    QTest::newRow("existing file") << "{dir}/bar.png" << QString() << QString() << "{dir}/bar.png";
    QTest::newRow("existing in the working directory") << "here.png"
                                                       << "{dir}/r" << QString() << "here.png";
    // Otherwise the name is looked up below the root element or, failing that, below the manager's
    // root path.
    QTest::newRow("below the root") << "bar.png"
                                    << "{dir}/r" << QString() << "{dir}/r/bar.png";
    QTest::newRow("below the root path") << "bar.png" << QString() << "{dir}/r"
                                         << "{dir}/r/bar.png";
    // A name missing below a relative root falls back to the program directory joined with that
    // root, for example "{appdir}/rel/none.png".
    QTest::newRow("missing below the root goes beside the program")
        << "none.png"
        << "rel" << QString() << "{appdir}/rel/none.png";
    QTest::newRow("without any root beside the program")
        << "none.png" << QString() << QString() << "{appdir}/none.png";
    // Text that looks like an inline picture is still treated as a plain file name beside the
    // program.
    QTest::newRow("an inline picture is a file name here")
        << "PNG:{product}" << QString() << QString() << "{appdir}/PNG:{product}";
}

void tst_ComponentPage::sideBar()
{
    QFETCH(QString, sidebar);
    QFETCH(QString, root);
    QFETCH(QString, rootPath);
    QFETCH(QString, expected);

    // The guard restores the working directory that the test changes further down.
    const CurrentDirectoryGuard cwd;
    const QString dir = m_fixture->path(QStringLiteral("sidebar"));
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/cwd")));
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/r")));
    for (const char *file : { "/bar.png", "/r/bar.png", "/cwd/here.png" }) {
        QFile picture(dir + QLatin1String(file));
        // Opening each file for writing creates it as an empty file.
        QVERIFY(picture.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir::setCurrent(dir + QStringLiteral("/cwd")));
    // The placeholders are replaced in the data and in the expected value alike, so both name the
    // same paths.
    const auto filled = [&](QString text) {
        return text.replace("{dir}", dir).replace("{appdir}", ulkAppPath());
    };
    QString values;
    if (!sidebar.isNull())
        values += QStringLiteral("<sidebar>%1</sidebar>").arg(filled(sidebar));
    if (!root.isNull())
        values += QStringLiteral("<root>%1</root>").arg(filled(root));
    // The root path is set on every row, with a null string when the row gives none.
    m_fixture->setupManager()->setRootPath(filled(rootPath));
    QVERIFY(m_fixture->describe(QStringLiteral("<setup>%1</setup>").arg(values)));
    auto *page = m_fixture->page<TStpComponentPage>("StpComponentPage");
    QVERIFY(page);

    const QString name = page->sideBarImageName();
    QCOMPARE(name, filled(expected));
    // QString comparison treats null and empty as equal, so nullness is checked on its own.
    QCOMPARE(name.isNull(), expected.isNull());
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_ComponentPage, QApplication)
#include "tst_componentpage.moc"
