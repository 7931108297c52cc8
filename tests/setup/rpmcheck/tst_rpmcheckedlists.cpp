#include "../../foundation/privatesettings.h"
#include "rootonly.h"
#include "rpmfixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <sys/utsname.h>

// The files that rpm reads by what other files list: a manifest's
// packages, what a spec and an rc file include or load, each judged as the
// handler hands the command line to the real rpm.
class tst_RpmCheckedLists : public RpmFixture
{
    Q_OBJECT

private slots:
    void manifestsAreJudgedByWhatTheyName_data();
    void manifestsAreJudgedByWhatTheyName();
    void specIncludesPassTheRule_data();
    void specIncludesPassTheRule();
    void rcFilesPassTheRule_data();
    void rcFilesPassTheRule();
    void listsNestUpToTheLimit_data();
    void listsNestUpToTheLimit();

private:
    // What rpm says, as it reads a package file of the case's directory,
    // there, for a query.
    QString rpmReading(const QString &packageFile);
    void copyPackageAs(const QString &package, const QString &name, bool nobodys);
};

QString tst_RpmCheckedLists::rpmReading(const QString &packageFile)
{
    QProcess process;
    process.setWorkingDirectory(m_case->path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("rpm"),
        words(rpmOptions()) + QStringList { QStringLiteral("--force-debian"), "-qp", packageFile });
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAll());
}

void tst_RpmCheckedLists::copyPackageAs(const QString &package, const QString &name, bool nobodys)
{
    QVERIFY(QFile::copy(m_packages + QStringLiteral("/%1-1.0-1.noarch.rpm").arg(package),
        QDir(m_case->path()).filePath(name)));
    if (nobodys)
        giveToNobody(name);
}

// rpm reads a package file that is no package as a list of more of them,
// by names relative to where it runs: root's list beside another user's
// files.
void tst_RpmCheckedLists::manifestsAreJudgedByWhatTheyName_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QString>("othersFile");
    QTest::addColumn<CasePlace>("place");
    // Empty when root's package installs.
    QTest::addColumn<QString>("fault");
    // What rpm itself says when it reads the manifest; null when not asked.
    QTest::addColumn<QString>("rpmSays");

    const QString owned = QStringLiteral("is owned by uid");
    QTest::newRow("a relative name")
        << QByteArray("lf.rpm\n") << "lf.rpm" << Shared << owned << QString();
    QTest::newRow("a wildcard") << QByteArray("pkgs-*.rpm\n") << "pkgs-z.rpm" << Shared << owned
                                << QString();
    QTest::newRow("a manifest in the manifest")
        << QByteArray("inner.rpm") << "inner.rpm" << Shared << owned << QString();
    QTest::newRow("root's package in a shared directory")
        << QByteArray("# root's own\n  pkgs-a.rpm\n") << "" << Shared << "" << QString();
    QTest::newRow("root's package in a root-only directory")
        << QByteArray("pkgs-a.rpm\n") << "" << RootOnly << "" << QString();
    // Measured with rpm 4.18: a "#" makes a comment only where it begins the
    // line.
    const QString noHash = QStringLiteral("/# cannot be opened");
    QTest::newRow("a \"#\" after a name")
        << QByteArray("pkgs-a.rpm # one\n") << "" << RootOnly << noHash << "open of # failed";
    QTest::newRow("a \"#\" after blanks")
        << QByteArray("  # one\npkgs-a.rpm\n") << "" << RootOnly << noHash << "open of # failed";
    QTest::newRow("a \"#\" within a name")
        << QByteArray("pkgs-a.rpm#x\n") << "" << RootOnly
        << QStringLiteral("/pkgs-a.rpm#x cannot be opened") << "open of pkgs-a.rpm#x failed";
    QTest::newRow("a quote") << QByteArray("'pkgs-a.rpm'\n") << "" << RootOnly
                             << "has a quote in its names" << QString();
    // rpm reads the lines of these otherwise than as they stand, or not at
    // all.
    QTest::newRow("a NUL line before another user's package") << QByteArray("\0\n@DIR@/lf.rpm\n",
        14) << "lf.rpm" << Shared << "has a NUL byte" << QString();
    const QByteArray longComment = '#' + QByteArray(8189, 'x');
    QTest::newRow("a comment as long as rpm's line") << longComment + "\npkgs-a.rpm\n"
                                                     << "" << Shared << "" << QString();
    QTest::newRow("a comment longer than rpm's line, then another user's package")
        << "pkgs-a.rpm\n" + longComment + " @DIR@/lf.rpm\n"
        << "lf.rpm" << Shared << "has a line longer than the 8190 bytes rpm reads at once"
        << QString();
    QTest::newRow("a line beginning with a byte above 127")
        << QByteArray("pkgs-a.rpm\n\xc3\xa9.rpm\n") << "" << RootOnly
        << "has a line that begins with a control character or a byte above 127" << QString();
    // Measured with rpm 4.18: it reads a line of 8190 bytes, the line feed
    // not counted, at once, and the rest of a longer one as a line of its
    // own; a line that begins below a space is binary to it.
    const QByteArray pkg("pkgs-a.rpm");
    const QByteArray padding(8190 - pkg.size(), ' ');
    QTest::newRow("a line of 8190 bytes") << padding + pkg + "\n"
                                          << "" << RootOnly << ""
                                          << "tinypkg-1.0-1.noarch";
    QTest::newRow("a line of 8191 bytes")
        << padding + ' ' + pkg + "\n"
        << "" << RootOnly << "has a line longer than the 8190 bytes rpm reads at once"
        << "open of pkgs-a.rp failed";
    QTest::newRow("a line beginning with 0x1f")
        << QByteArray("\x1fpkgs-a.rpm\n") << "" << RootOnly << "begins with a control character"
        << "not an rpm package (or package manifest)";
    QTest::newRow("a line beginning with a control character")
        << QByteArray("\x01pkgs-a.rpm\n") << "" << RootOnly << "begins with a control character"
        << QString();
    QTest::newRow("no name") << QByteArray("# none\n\n") << "" << RootOnly << "lists no file"
                             << QString();
    // What the payload carries is root's own, not what it names.
    QTest::newRow("a payload's manifest naming another user's package outside")
        << QByteArray("@OUT@/lf.rpm\n") << "lf.rpm" << Payload << owned << QString();
    QTest::newRow("a payload's manifest naming its own package")
        << QByteArray("pkgs-a.rpm\n") << "" << Payload << "" << QString();
}

void tst_RpmCheckedLists::manifestsAreJudgedByWhatTheyName()
{
    ULK_REQUIRE_ROOT("the file rule applies to root only");
    QFETCH(QByteArray, manifest);
    QFETCH(QString, othersFile);
    QFETCH(CasePlace, place);
    QFETCH(QString, fault);
    const QDir others(placeTheCase(place));
    copyPackageAs(QStringLiteral("tinypkg"), QStringLiteral("pkgs-a.rpm"), false);
    writeFile(QStringLiteral("list.rpm"),
        manifest.replace("@DIR@", QFile::encodeName(m_case->path()))
            .replace("@OUT@", QFile::encodeName(others.path())));
    if (othersFile == QLatin1String("inner.rpm"))
        writeFile(othersFile, "pkgs-a.rpm\n", true);
    else if (!othersFile.isEmpty())
        copyPackageAs(QStringLiteral("tinyb"), others.filePath(othersFile), true);
    describe(QStringLiteral("<installer>rpm</installer><command_line>--force-debian -ivh --root "
                            "{rpmroot} --dbpath {rpmdb} list.rpm</command_line>"));

    expectOutcome(fault);
    QCOMPARE(rpm(QStringLiteral("--force-debian -q tinypkg")) == 0, fault.isEmpty());
    QVERIFY(rpm(QStringLiteral("--force-debian -q tinyb")) != 0);
    QFETCH(QString, rpmSays);
    if (!rpmSays.isNull()) {
        const QString said = rpmReading(QStringLiteral("list.rpm"));
        QVERIFY2(said.contains(rpmSays), qPrintable(said));
    }
}

// rpm reads what a spec includes by the name the spec gives: the rest of
// the line, neither expanded nor taken apart. It expands each line's macros
// first, so a line that loads or includes a file otherwise is refused.
void tst_RpmCheckedLists::specIncludesPassTheRule_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<CasePlace>("place");
    // Another user's file beside root's extra.inc, or in its place.
    QTest::addColumn<QString>("othersFile");
    QTest::addColumn<QString>("fault");
    // Tags and macros of the spec's preamble, before its own lines.
    QTest::addColumn<QByteArray>("preamble");

    const QString owned = QStringLiteral("is owned by uid");
    const QString otherLoad
        = QStringLiteral("loads a file through a form of %load other than %{load:FILE}, ");
    const QString include
        = QStringLiteral("includes a file through %include other than as the spec's directive");
    QTest::newRow("root's file in a root-only directory")
        << QByteArray("%include extra.inc") << RootOnly << ""
        << "" << QByteArray();
    QTest::newRow("another user's file")
        << QByteArray("%include @DIR@/extra.inc") << Shared << "extra.inc" << owned << QByteArray();
    QTest::newRow("a missing file") << QByteArray("%include gone.inc") << RootOnly << ""
                                    << "cannot be opened" << QByteArray();
    QTest::newRow("a name from a macro")
        << QByteArray("%include %{_sourcedir}/extra.inc") << RootOnly << ""
        << "named by a macro" << QByteArray();
    QTest::newRow("a name on lines rpm joins")
        << QByteArray("%include @DIR@/extra.inc\\\nx") << Shared << "extra.inc  x"
        << "includes a file named on lines rpm joins" << QByteArray();
    QTest::newRow("another user's file named by the whole line")
        << QByteArray("%include @DIR@/extra.inc x  ") << Shared << "extra.inc x" << owned
        << QByteArray();
    QTest::newRow("a wildcard rpm does not expand")
        << QByteArray("%include ext*.inc") << RootOnly << ""
        << "cannot be opened" << QByteArray();
    QTest::newRow("an include after a macro")
        << QByteArray("%{?nil}%include @DIR@/extra.inc") << Shared << "extra.inc"
        << include + ", %{?nil}%include" << QByteArray();
    QTest::newRow("an include made by a macro")
        << QByteArray("%define inc %%include\n%{inc} @DIR@/extra.inc") << Shared << "extra.inc"
        << include + " once expanded again, %define inc %%include" << QByteArray();
    QTest::newRow("a load of root's file") << QByteArray("%{load:extra.inc}") << RootOnly << ""
                                           << "" << QByteArray();
    QTest::newRow("a load of another user's file")
        << QByteArray("%{load:@DIR@/extra.inc}") << Shared << "extra.inc" << owned << QByteArray();
    QTest::newRow("a load in a comment") << QByteArray("# %load @DIR@/extra.inc") << Shared
                                         << "extra.inc" << otherLoad + "# %load" << QByteArray();
    QTest::newRow("a load in an included file")
        << QByteArray("%include @DIR@/root.inc") << Shared << "extra.inc" << otherLoad + "%load"
        << QByteArray();
    // Lines that become the directive, or run a file, once expanded.
    QTest::newRow("an include the spec's own macro makes")
        << QByteArray("%global x %%\n%{x}include @DIR@/extra.inc") << Shared << "extra.inc"
        << "can begin with \"%\" once expanded, so rpm may read it as another directive"
        << QByteArray();
    QTest::newRow("an include a macro of an included file makes")
        << QByteArray("%include @DIR@/percent.inc\n%{x}include @DIR@/extra.inc") << Shared
        << "extra.inc"
        << "can begin with \"%\" once expanded, so rpm may read it as another directive"
        << QByteArray();
    QTest::newRow("an include a macro of a loaded macro file makes")
        << QByteArray("%{load:@DIR@/percent.macros}\n%{x}include @DIR@/extra.inc") << Shared
        << "extra.inc"
        << "can begin with \"%\" once expanded, so rpm may read it as another directive"
        << QByteArray();
    QTest::newRow("a load of a macro file, the database in another user's directory")
        << QByteArray("%{load:@DIR@/dbother.macros}") << Shared << ""
        << "nobodys is owned by uid" << QByteArray();
    QTest::newRow("an include an expression makes")
        << QByteArray("%[\"%\"]include @DIR@/extra.inc") << Shared << "extra.inc"
        << "evaluates an expression through %[...]" << QByteArray();
    QTest::newRow("an include a text expanded again makes")
        << QByteArray("%{expand:%%}include @DIR@/extra.inc") << Shared << "extra.inc"
        << "expands a text again through %{expand:...}" << QByteArray();
    QTest::newRow("another user's file run through Lua")
        << QByteArray("%{lua:dofile(\"@DIR@/extra.lua\")}") << Shared << ""
        << "runs Lua through %{lua:...}" << QByteArray();
    QTest::newRow("a define naming another user's file")
        << QByteArray("%define kvfile @DIR@/extra.inc") << Shared << "extra.inc" << owned
        << QByteArray();
    QTest::newRow("a global naming another user's file in the preamble")
        << QByteArray() << Shared << "extra.inc" << owned
        << QByteArray("%global kvfile @DIR@/extra.inc\n");
    // rpm opens the name as written, so each link on its way must be root's.
    QTest::newRow("root's link to root's file")
        << QByteArray("%include rootlink.inc") << RootOnly << ""
        << "" << QByteArray();
    QTest::newRow("a load by root's link to another user's file")
        << QByteArray("%{load:@DIR@/rootlink.inc}") << Shared << "extra.inc" << owned
        << QByteArray();
    QTest::newRow("another user's link to root's directory")
        << QByteArray("%include @DIR@/nobodys/extra.inc") << Shared << ""
        << "nobodys is owned by uid" << QByteArray();
    QTest::newRow("a payload's spec including another user's file outside") << QByteArray(
        "%include @OUT@/extra.inc") << Payload << "extra.inc" << owned << QByteArray();
    // Specs as packagers and converters write them.
    QTest::newRow("a converter's spec")
        << QByteArray("%dir /opt/tinyspec\n\"/opt/tinyspec/a b.txt\"\n") << RootOnly << ""
        << ""
        << QByteArray("%define _rpmfilename "
                      "%%{NAME}-%%{VERSION}-%%{RELEASE}.%%{ARCH}.rpm\n");
    QTest::newRow("a packager's spec")
        << QByteArray("%{_bindir}/tinyspec\n%doc README\n%prep\n%setup -q\n%build\n"
                      "make %{?_smp_mflags}\n%changelog\n* Mon Jan 01 2024 A <a@b.example> - "
                      "1.0-1%{?dist}\n- first\n")
        << RootOnly << ""
        << ""
        << QByteArray("Source0: tinyspec-1.0.tar.gz\nURL: https://example.org/\n"
                      "%global kvdoc %{_datadir}/doc/%{name}\n");
}

void tst_RpmCheckedLists::specIncludesPassTheRule()
{
    ULK_REQUIRE_ROOT("the file rule applies to root only");
    QFETCH(QByteArray, lines);
    QFETCH(CasePlace, place);
    QFETCH(QString, othersFile);
    QFETCH(QString, fault);
    QFETCH(QByteArray, preamble);
    const QDir others(placeTheCase(place));
    const QByteArray directory = QFile::encodeName(m_case->path());
    writeFile(QStringLiteral("x.spec"),
        spec("tinyspec", preamble.replace("@DIR@", directory).constData())
            + lines.replace("@DIR@", directory).replace("@OUT@", QFile::encodeName(others.path()))
            + "\n");
    writeFile(QStringLiteral("root.inc"), "%load " + directory + "/extra.inc\n");
    writeFile(QStringLiteral("percent.inc"), "%global x %%\n");
    writeFile(QStringLiteral("percent.macros"), "%x %%\n");
    writeFile(QStringLiteral("dbother.macros"), "%_dbpath " + directory + "/nobodys\n");
    const QDir here(m_case->path());
    QVERIFY(
        QFile::link(QStringLiteral("extra.inc"), here.filePath(QStringLiteral("rootlink.inc"))));
    QVERIFY(QFile::link(QStringLiteral("."), here.filePath(QStringLiteral("nobodys"))));
    giveToNobody(QStringLiteral("nobodys"));
    // A line rpm takes both as spec and as macros; another user's files
    // leave a mark when root runs them.
    if (othersFile != QLatin1String("extra.inc"))
        writeFile(QStringLiteral("extra.inc"), "%kvextra 1\n");
    const QByteArray mark = QFile::encodeName(m_case->filePath(QStringLiteral("ran")));
    const QByteArray marking = "io.open('" + mark + "', 'w'):close()";
    if (!othersFile.isEmpty())
        writeFile(others.filePath(othersFile), "%kvextra 1\n%{lua:" + marking + "}\n", true);
    writeFile(others.filePath(QStringLiteral("extra.lua")), marking + "\n", true);
    describe(QStringLiteral("<installer>rpm</installer><command_line>-q --specfile "
                            "x.spec</command_line>"));

    expectOutcome(fault);
    QVERIFY(!QFile::exists(m_case->filePath(QStringLiteral("ran"))));
}

// rpm reads what an rc file of --rcfile includes by the name on its
// "include:" line, as written, and what that includes in turn. It keeps
// the value of an "optflags:" line as a macro, which it expands where it is
// used: another user's macros a value loads run as root, and leave a mark.
void tst_RpmCheckedLists::rcFilesPassTheRule_data()
{
    QTest::addColumn<QByteArray>("rcFile");
    QTest::addColumn<CasePlace>("place");
    // Whether the files included and loaded, nb.rc and nb.macros, are
    // another user's.
    QTest::addColumn<bool>("othersFile");
    // What follows the rc files on the command line.
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("fault");

    const QString owned = QStringLiteral("is owned by uid");
    const QString eval = QStringLiteral("--eval 1");
    QTest::newRow("root's file") << QByteArray("include: nb.rc\n") << RootOnly << false << eval
                                 << "";
    QTest::newRow("another user's file")
        << QByteArray("include: @DIR@/nb.rc\n") << Shared << true << eval << owned;
    QTest::newRow("the keyword in capitals, among blanks")
        << QByteArray("  INCLUDE  :  @DIR@/nb.rc  more\n") << Shared << true << eval << owned;
    QTest::newRow("a comment") << QByteArray("# include: @DIR@/nb.rc\n") << Shared << true << eval
                               << "";
    QTest::newRow("missing in a root-only directory")
        << QByteArray("include: gone.rc\n") << RootOnly << false << eval << "";
    QTest::newRow("missing where others add files")
        << QByteArray("include: @DIR@/gone.rc\n") << Shared << false << eval
        << "is missing, and another user could make it";
    QTest::newRow("another user's file an include includes")
        << QByteArray("include: @DIR@/inner.rc\n") << Shared << true << eval << owned;
    QTest::newRow("an rc file that includes itself")
        << QByteArray("include: @DIR@/site.rc\n") << RootOnly << false << eval
        << "lies more than 16 lists deep";
    // Values rpm keeps as macros.
    const QByteArray loads("include: /usr/lib/rpm/rpmrc\noptflags: @ARCH@ "
                           "%{load:@DIR@/nb.macros}%{?nbmac}\n");
    const QString spec = QStringLiteral("-q --specfile x.spec");
    const QString optflags = QStringLiteral("--root {rpmroot} --dbpath {rpmdb} -qa -E %{optflags}");
    QTest::newRow("a payload's value that loads another user's file, for --eval")
        << loads << Payload << true << optflags << owned;
    QTest::newRow("a payload's value that loads another user's file, for a spec's build")
        << loads << Payload << true << spec << owned;
    QTest::newRow("a value that loads root's file") << loads << RootOnly << false << optflags << "";
    QTest::newRow("an included file's value that loads another user's file")
        << QByteArray("include: values.rc\n") << RootOnly << true << optflags << owned;
    QTest::newRow("a value that runs Lua")
        << QByteArray("optflags: @ARCH@ %{lua:x()}\n") << RootOnly << false << spec
        << "runs Lua through %{lua:...}, optflags: ";
    QTest::newRow("an ordinary value")
        << QByteArray("optflags: @ARCH@ -O2 -g -fstack-protector-strong\n") << RootOnly << false
        << spec << "";
}

void tst_RpmCheckedLists::rcFilesPassTheRule()
{
    ULK_REQUIRE_ROOT("the file rule applies to root only");
    QFETCH(QByteArray, rcFile);
    QFETCH(CasePlace, place);
    QFETCH(bool, othersFile);
    QFETCH(QString, options);
    QFETCH(QString, fault);
    const QDir others(placeTheCase(place));
    const QByteArray directory = QFile::encodeName(others.path());
    utsname machine;
    QCOMPARE(::uname(&machine), 0);
    const auto placed = [&](QByteArray text) {
        return text.replace("@DIR@", directory).replace("@ARCH@", machine.machine);
    };
    writeFile(QStringLiteral("site.rc"), placed(rcFile));
    writeFile(QStringLiteral("inner.rc"), placed("include: @DIR@/nb.rc\n"));
    writeFile(
        QStringLiteral("values.rc"), placed("optflags: @ARCH@ %{load:@DIR@/nb.macros}%{?nbmac}\n"));
    writeFile(others.filePath(QStringLiteral("nb.rc")), "optflags: noarch -O0\n", othersFile);
    const QByteArray mark = QFile::encodeName(m_case->filePath(QStringLiteral("ran")));
    writeFile(others.filePath(QStringLiteral("nb.macros")),
        othersFile ? "%nbmac %{lua:io.open('" + mark + "', 'w'):close()}\n" : "%nbmac 1\n",
        othersFile);
    writeFile(
        QStringLiteral("x.spec"), spec("tinyspec", "") + "%build\nCFLAGS=\"%{optflags}\" true\n");
    describe(QStringLiteral("<installer>rpm</installer><command_line>--rcfile "
                            "/usr/lib/rpm/rpmrc:site.rc %1</command_line>")
                 .arg(options));

    expectOutcome(fault);
    QVERIFY(!QFile::exists(m_case->filePath(QStringLiteral("ran"))));
}

// A manifest in a manifest, and a spec's include's include, are followed to
// a depth, so that a list that names itself ends.
void tst_RpmCheckedLists::listsNestUpToTheLimit_data()
{
    QTest::addColumn<bool>("spec");
    // How many files deep the lists go; none when the first names itself.
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("fault");

    const QString tooDeep = QStringLiteral("lies more than 16 lists deep");
    QTest::newRow("manifests as deep as the limit") << false << 16 << "";
    QTest::newRow("one manifest more") << false << 17 << tooDeep;
    QTest::newRow("a manifest that names itself") << false << 0 << tooDeep;
    QTest::newRow("includes as deep as the limit") << true << 16 << "";
    QTest::newRow("one include more") << true << 17 << tooDeep;
    QTest::newRow("a spec that includes itself") << true << 0 << tooDeep;
}

void tst_RpmCheckedLists::listsNestUpToTheLimit()
{
    ULK_REQUIRE_ROOT("the file rule applies to root only");
    QFETCH(bool, spec);
    QFETCH(int, depth);
    QFETCH(QString, fault);
    const QString suffix = spec ? QStringLiteral("inc") : QStringLiteral("rpm");
    const auto list = [&suffix](int level) {
        return QStringLiteral("list%1.%2").arg(QString::number(level), suffix);
    };
    const QByteArray directive = spec ? "%include " : "";
    const QByteArray last = spec ? "%define kvlast 1\n" : "tinypkg-1.0-1.noarch.rpm\n";
    // Each names the next, the last none; with no depth the first names itself.
    const int files = std::max(depth, 1);
    for (int level = 0; level < files; ++level) {
        const int next = depth == 0 ? 0 : level + 1;
        const QByteArray content = next < files ? directive + list(next).toUtf8() + "\n" : last;
        writeFile(list(level), level == 0 && spec ? ::spec("tinyspec", "") + content : content);
    }
    copyPackage(QStringLiteral("tinypkg"));
    describe(
        QStringLiteral("<installer>rpm</installer><command_line>%1 %2</command_line>")
            .arg(spec ? QStringLiteral("-q --specfile")
                      : QStringLiteral("--force-debian -ivh --root {rpmroot} --dbpath {rpmdb}"),
                list(0)));

    expectOutcome(fault);
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_RpmCheckedLists, QApplication)
#include "tst_rpmcheckedlists.moc"
