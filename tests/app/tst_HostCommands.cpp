#include "ExternalTool.h"
#include "HostProgram.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The headless subcommands of oquivran-host, run as a script would run them, on sample
// databases created fresh in a temporary folder.
class tst_HostCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void helpOfEverySubcommand();
    void version();
    void withoutDisplayOrSubcommand();
    void initRefusesExistingDatabases();
    void initCreatesOnlyWhatIsMissing();
    void unknownSubcommandIsUsageError();
    void sampleCtcFitsThePrintedColumn();
    void missingDatabase();
    void locationsThatAreNoDatabase_data();
    void locationsThatAreNoDatabase();
    void unknownOperationSubItemAndItem();
    void dischargeOneSubItem();
    void dischargeRefusedWithoutCtc();
    void dischargeWhileTheDatabaseStaysBusy();
    void dischargeAllNumberAndInputs();
    void printReports();
    void printRefusals();
    void printKeepsTheRecordedOfficialData_data();
    void printKeepsTheRecordedOfficialData();
    void checkStockFindsAndRepairs();
    void checkStockRefusesWhatItCannotCheck_data();
    void checkStockRefusesWhatItCannotCheck();
    void checkStockNeverRepairsOverDischarged();
    void printOptionsCheckedBeforeSaving_data();
    void printOptionsCheckedBeforeSaving();
    void printOutFolderChecked();
    void printPdfFitsTheLongestLine();
    void formatsParse();
    void removeGivesStockBack();
    void expiringTableAndExitCode();
    void expiringCsvAndJson();
    void expiringHorizonAndReferenceDate();
    void expiringLineWithoutExpiryDate();
    void expiringPdf();
    void expiringRefusesBadOptions();
    void auditListsTheTrail();
    void auditFilters_data();
    void auditFilters();
    void auditRefusesBadDates_data();
    void auditRefusesBadDates();
    void auditWithoutTheTrail();
    void operatorWithAQuoteIsRefused();
    void openingRowsNameWhoTheComponentNames();
    void checkStockReplaysTheTrail_data();
    void checkStockReplaysTheTrail();

private:
    using Result = HostRun;
    Result host(const QStringList& arguments, bool withDatabases = true,
                const QProcessEnvironment& extra = {});
    QVariant scalar(const QString& sql, const QString& path = {});
    void execute(const QString& sql, const QString& path = {});
    // Standard error without the lines Qt's own warnings add.
    static QString said(const Result& result);
    // The settings the host's processes of this test read and write: the component's
    // (application "oQUIVRAN") or the sample host's ("oquivran-host"). On Linux the files of
    // the test's own XDG_CONFIG_HOME; on Windows the user's registry, emptied by init().
    std::unique_ptr<QSettings> settingsOf(const QString& application) const;
    // Replaces the sample with one whose discharge database keeps the audit trail, then
    // discharges every sub-item and removes the first, all in the name of operatorName.
    void dischargeWithTheTrail();
    // The JSON object a run wrote.
    static QJsonObject json(const Result& result);

    const QString operatorName = QStringLiteral("Ana Pérez");

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_discharge;
    QString m_host;
};

tst_HostCommands::Result tst_HostCommands::host(const QStringList& arguments, bool withDatabases,
                                                const QProcessEnvironment& extra)
{
    QStringList all = arguments;
    if (withDatabases)
        all << QStringLiteral("--discharge-db") << m_discharge << QStringLiteral("--host-db")
            << m_host;
    return runHost(all, QDir(m_dir->path()), extra);
}

std::unique_ptr<QSettings> tst_HostCommands::settingsOf(const QString& application) const
{
#ifdef Q_OS_WIN
    const QString organization =
        application == u"oQUIVRAN" ? QStringLiteral("VB and VBA Program Settings") : application;
    return std::make_unique<QSettings>(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\%1\\%2").arg(organization, application),
        QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(
        m_dir->filePath(QStringLiteral("config/%1/%1.conf").arg(application)),
        QSettings::IniFormat);
#endif
}

QVariant tst_HostCommands::scalar(const QString& sql, const QString& path)
{
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t"));
        db.setDatabaseName(path.isEmpty() ? m_discharge : path);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                value = query.value(0);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("t"));
    return value;
}

void tst_HostCommands::execute(const QString& sql, const QString& path)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t"));
        db.setDatabaseName(path.isEmpty() ? m_discharge : path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(sql));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("t"));
}

QString tst_HostCommands::said(const Result& result)
{
    QStringList lines = result.err.split(u'\n');
    lines.removeIf([](const QString& line) { return line.startsWith(u"QStandardPaths: "); });
    return lines.join(u'\n');
}

void tst_HostCommands::dischargeWithTheTrail()
{
    const QStringList by = {QStringLiteral("--operator"), operatorName};
    const Result created = host(
        QStringList{QStringLiteral("init"), QStringLiteral("--force"), QStringLiteral("--audit")} +
        by);
    QCOMPARE(created.exitCode, 0);
    QVERIFY(created.out.contains(QStringLiteral("Registro de auditoría (DIPAUD)")));
    // One sub-item of the sample has no C.T.C.: its refusal is exit 4.
    QCOMPARE(host(QStringList{QStringLiteral("discharge"), QStringLiteral("--all")} + by).exitCode,
             4);
    QCOMPARE(host(QStringList{QStringLiteral("remove"), QStringLiteral("--subitem"),
                              QStringLiteral("1")} +
                  by)
                 .exitCode,
             0);
}

// Without --operator, the rows that init writes for the lines already there name the same
// person, the same way, as the rows the component writes afterwards: the account, not what the
// environment says.
void tst_HostCommands::openingRowsNameWhoTheComponentNames()
{
    QProcessEnvironment impostor;
    for (const char* variable : {"USER", "LOGNAME"})
        impostor.insert(QString::fromLatin1(variable), QStringLiteral("otro"));
    QCOMPARE(host({QStringLiteral("init"), QStringLiteral("--force"), QStringLiteral("--audit")},
                  true, impostor)
                 .exitCode,
             0);
    const int opening = scalar("select count(*) from DIPAUD").toInt();
    QCOMPARE(opening, 2);
    QCOMPARE(host({QStringLiteral("discharge"), QStringLiteral("--subitem"), QStringLiteral("2")},
                  true, impostor)
                 .exitCode,
             0);
    QVERIFY(scalar("select count(*) from DIPAUD").toInt() > opening);
    QCOMPARE(scalar("select count(distinct AUDUSR) from DIPAUD").toInt(), 1);
    const QString who = scalar("select AUDUSR from DIPAUD where AUDNRO = 1").toString();
    QVERIFY(!who.isEmpty() && who != u"?");
#ifndef Q_OS_WIN
    QVERIFY2(who != u"otro", qPrintable(who));
#endif
    // When, as the component writes it: local time with milliseconds and its offset.
    QVERIFY(QRegularExpression(
                QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d)$)"))
                .match(scalar("select AUDFEC from DIPAUD where AUDNRO = 1").toString())
                .hasMatch());
}

QJsonObject tst_HostCommands::json(const Result& result)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning() << "not JSON:" << error.errorString() << result.out;
    return document.object();
}

void tst_HostCommands::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    settingsOf(QStringLiteral("oQUIVRAN"))->clear();
    settingsOf(QStringLiteral("oquivran-host"))->clear();
    m_discharge = m_dir->filePath(QStringLiteral("descargas.sqlite"));
    m_host = m_dir->filePath(QStringLiteral("anfitrion.sqlite"));
    const Result created = host({QStringLiteral("init")});
    QCOMPARE(created.exitCode, 0);
    QVERIFY(QFile::exists(m_discharge) && QFile::exists(m_host));
}

void tst_HostCommands::helpOfEverySubcommand()
{
    for (const char* name : {"init", "discharge", "remove", "number", "inputs", "print",
                             "check-stock", "audit", "expiring"}) {
        const Result help = host({QString::fromLatin1(name), QStringLiteral("--help")}, false);
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.out.contains(QStringLiteral("Códigos de salida")), name);
        QVERIFY2(help.out.contains(QStringLiteral("--discharge-db")), name);
    }
    const Result overview = host({QStringLiteral("--help")}, false);
    QCOMPARE(overview.exitCode, 0);
    QVERIFY(overview.out.contains(QStringLiteral("check-stock")));
    QVERIFY(overview.out.contains(QStringLiteral("Escrituras atómicas: activadas.")));
    QVERIFY(
        overview.out.contains(QStringLiteral("  8  una descarga o eliminación no se escribió")));
    const Result unknownOption = host({QStringLiteral("number"), QStringLiteral("--bogus")});
    QCOMPARE(unknownOption.exitCode, 1);
}

void tst_HostCommands::version()
{
    const Result version = host({QStringLiteral("--version")}, false);
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out.trimmed(), QStringLiteral("oquivran-host " OQUIVRAN_VERSION));
    QVERIFY(host({QStringLiteral("--help")}, false).out.contains(QStringLiteral("--version")));
}

void tst_HostCommands::withoutDisplayOrSubcommand()
{
#ifdef Q_OS_WIN
    QSKIP("A Windows session always has its desktop: without a subcommand the window opens");
#endif
    const Result window = host({}, true);
    QCOMPARE(window.exitCode, 1);
    QVERIFY(window.err.contains(QStringLiteral("No hay pantalla")));
}

void tst_HostCommands::initRefusesExistingDatabases()
{
    QCOMPARE(host({QStringLiteral("init")}).exitCode, 1);
    QCOMPARE(host({QStringLiteral("init"), QStringLiteral("--force")}).exitCode, 0);
}

void tst_HostCommands::initCreatesOnlyWhatIsMissing()
{
    // The host database is lost; the discharge database holds a discharge.
    QCOMPARE(host({QStringLiteral("discharge"), QStringLiteral("--subitem"), QStringLiteral("1")})
                 .exitCode,
             0);
    QVERIFY(QFile::remove(m_host));
    const Result hostOnly = host({QStringLiteral("init")});
    QCOMPARE(hostOnly.exitCode, 0);
    QVERIFY2(hostOnly.out.contains(QStringLiteral("se conserva")), qPrintable(hostOnly.out));
    QCOMPARE(scalar("select count(*) from DIP where EXTINT = 'OP-2025-0042'").toInt(), 4);
    QCOMPARE(scalar("select count(*) from groupsubitems", m_host).toInt(), 5);

    // Now the discharge database is lost; the host database keeps a change of its own.
    execute("update facturas set FACTURA = 'B-0001-00000001' where ORDEN = 1", m_host);
    QVERIFY(QFile::remove(m_discharge));
    QCOMPARE(host({QStringLiteral("init")}).exitCode, 0);
    QCOMPARE(scalar("select count(*) from DIP where EXTINT = 'OP-2025-0042'").toInt(), 0);
    QCOMPARE(scalar("select count(*) from INS").toInt(), 14);
    QCOMPARE(scalar("select FACTURA from facturas where ORDEN = 1", m_host).toString(),
             QStringLiteral("B-0001-00000001"));
    // Both present: nothing to do without --force.
    QCOMPARE(host({QStringLiteral("init")}).exitCode, 1);
}

void tst_HostCommands::unknownSubcommandIsUsageError()
{
    // With a screen at hand too: an unknown subcommand never opens the window.
    QProcessEnvironment screen;
    screen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("bogus")},
          QStringList{QStringLiteral("bogus"), QStringLiteral("--help")}}) {
        const Result bogus = host(arguments, false, screen);
        QCOMPARE(bogus.exitCode, 1);
        QVERIFY2(bogus.err.contains(QStringLiteral("Subcomando desconocido: bogus")),
                 qPrintable(bogus.err));
        QVERIFY(bogus.out.isEmpty());
    }
    const Result afterOptions = host({QStringLiteral("bogus")}, true, screen);
    QCOMPARE(afterOptions.exitCode, 1);
}

void tst_HostCommands::sampleCtcFitsThePrintedColumn()
{
    // Every report prints the C.T.C. number in a column of 10 characters.
    QVERIFY(scalar("select max(length(ARTCTC)) from INS").toInt() <= 10);
    QVERIFY(scalar("select max(length(DIPCTC)) from DIP").toInt() <= 10);
    QCOMPARE(host({QStringLiteral("discharge"), QStringLiteral("--subitem"), QStringLiteral("1")})
                 .exitCode,
             0);
    const QString text = m_dir->filePath(QStringLiteral("control.txt"));
    QCOMPARE(
        host({QStringLiteral("print"), QStringLiteral("--report"), QStringLiteral("control"),
              QStringLiteral("--method"), QStringLiteral("text"), QStringLiteral("--out"), text})
            .exitCode,
        0);
    QFile file(text);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString pages = QString::fromUtf8(file.readAll());
    const QString ctc =
        scalar("select ARTCTC from INS where INTDCL = '24073IT04000389P' limit 1").toString();
    QVERIFY(!ctc.isEmpty());
    QVERIFY2(pages.contains(ctc + u' ') || pages.contains(ctc + u'\r'), qPrintable(pages));
}

void tst_HostCommands::missingDatabase()
{
    const Result missing =
        host({QStringLiteral("number"), QStringLiteral("--discharge-db"),
              m_dir->filePath(QStringLiteral("nada.sqlite")), QStringLiteral("--host-db"), m_host},
             false);
    QCOMPARE(missing.exitCode, 2);
    QVERIFY2(missing.err.contains(QStringLiteral("No existe la base de datos")),
             qPrintable(missing.err));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("nada.sqlite"))));
}

void tst_HostCommands::locationsThatAreNoDatabase_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    const auto refused = [](const QString& location) {
        return QStringLiteral("No es una URI de PostgreSQL: %1 (use postgresql://usuario@"
                              "servidor/base, o la ruta de un archivo)\n")
            .arg(location);
    };
    for (const QString command : {QStringLiteral("init"), QStringLiteral("check-stock")}) {
        const auto row = [&command](const char* name) -> QTestData& {
            return QTest::addRow("%s %s", qPrintable(command), name) << command;
        };
        row("one slash") << QStringLiteral("postgresql:/oops") << 1
                         << refused(QStringLiteral("postgresql:/oops"));
        row("no slash") << QStringLiteral("postgres:oops") << 1
                        << refused(QStringLiteral("postgres:oops"));
        row("another scheme") << QStringLiteral("mysql://ana:clave@servidor/base") << 1
                              << refused(QStringLiteral("mysql://ana:***@servidor/base"));
    }
    // A drive letter is no scheme: a file, that does not exist.
    for (const QString file :
         {QStringLiteral("C:\\datos\\x.sqlite"), QStringLiteral("C:/datos/x.sqlite")}) {
        QTest::addRow("check-stock %s", qPrintable(file))
            << QStringLiteral("check-stock") << file << 2
            << QStringLiteral("No existe la base de datos %1\nCréela con: oquivran-host init "
                              "--discharge-db %1 --host-db %1\n")
                   .arg(file);
    }
}

// A --database that looks like a URI but names no PostgreSQL database is refused before
// anything is created; a Windows path is a file.
void tst_HostCommands::locationsThatAreNoDatabase()
{
    QFETCH(QString, command);
    QFETCH(QString, location);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    const QStringList before =
        QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const Result result = host({command, QStringLiteral("--database"), location}, false);
    QCOMPARE(said(result), error);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void tst_HostCommands::unknownOperationSubItemAndItem()
{
    const Result operation =
        host({QStringLiteral("number"), QStringLiteral("--operation"), QStringLiteral("OP-X")});
    QCOMPARE(operation.exitCode, 3);
    QVERIFY(operation.err.contains(QStringLiteral("No existe la operación OP-X")));
    QCOMPARE(host({QStringLiteral("discharge"), QStringLiteral("--subitem"), QStringLiteral("77")})
                 .exitCode,
             3);
    QCOMPARE(
        host({QStringLiteral("inputs"), QStringLiteral("--item"), QStringLiteral("9")}).exitCode,
        3);
    QCOMPARE(host({QStringLiteral("discharge")}).exitCode, 1);
}

void tst_HostCommands::dischargeOneSubItem()
{
    const Result discharged =
        host({QStringLiteral("discharge"), QStringLiteral("--subitem"), QStringLiteral("1")});
    QCOMPARE(discharged.exitCode, 0);
    QVERIFY2(discharged.out.contains(QStringLiteral("descargado")), qPrintable(discharged.out));
    // FIFO: the oldest authorised declaration with stock first, the exhausted one passed over.
    QVERIFY(discharged.out.contains(QStringLiteral("24073IT04000389P  TELA-ALG")));
    QVERIFY(!discharged.out.contains(QStringLiteral("23001IT04001187M")));
    QCOMPARE(
        scalar("select count(*) from DIP where EXTINT = 'OP-2025-0042' and EXTSBT = 1").toInt(), 4);
    QCOMPARE(scalar("select ARTDSC from INS where INTDCL = '24073IT04000389P' and ARTNRO = "
                    "'TELA-ALG'")
                 .toDouble(),
             28.0);
    // Discharging it again would write its lines twice: refused.
    const Result again =
        host({QStringLiteral("discharge"), QStringLiteral("--subitem"), QStringLiteral("1")});
    QCOMPARE(again.exitCode, 4);
    QVERIFY(again.err.contains(QStringLiteral("ya tiene líneas de descarga")));
}

void tst_HostCommands::dischargeRefusedWithoutCtc()
{
    const Result refused =
        host({QStringLiteral("discharge"), QStringLiteral("--subitem"), QStringLiteral("4")});
    QCOMPARE(refused.exitCode, 4);
    QVERIFY(refused.out.contains(QStringLiteral("RECHAZADO")));
    QVERIFY2(refused.err.contains(QStringLiteral("verifique el numero de CTC")),
             qPrintable(refused.err));
    QCOMPARE(scalar("select count(*) from DIP where EXTINT = 'OP-2025-0042'").toInt(), 0);
}

// Another operator holds the database's writer lock longer than the host waits: the discharge
// is not written, and the exit code tells the database from a refusal by the rules.
void tst_HostCommands::dischargeWhileTheDatabaseStaysBusy()
{
    const QString lines = QStringLiteral("select count(*) from DIP");
    const int before = scalar(lines).toInt();
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(m_discharge);
        QVERIFY(db.open());
        QSqlQuery lock(db);
        QVERIFY(lock.exec(QStringLiteral("begin immediate")));
        const Result busy =
            host({QStringLiteral("discharge"), QStringLiteral("--subitem"), QStringLiteral("1")});
        QCOMPARE(busy.exitCode, 8);
        QVERIFY(busy.out.contains(QStringLiteral("RECHAZADO")));
        QVERIFY2(busy.err.contains(QStringLiteral("database is locked")), qPrintable(busy.err));
        QVERIFY2(busy.err.contains(QStringLiteral("la base de datos no dejó escribir")),
                 qPrintable(busy.err));
        QVERIFY(lock.exec(QStringLiteral("rollback")));
        lock.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QCOMPARE(scalar(lines).toInt(), before);
    const Result done =
        host({QStringLiteral("discharge"), QStringLiteral("--subitem"), QStringLiteral("1")});
    QCOMPARE(done.exitCode, 0);
    QVERIFY(scalar(lines).toInt() > before);
}

void tst_HostCommands::dischargeAllNumberAndInputs()
{
    const Result all = host({QStringLiteral("discharge"), QStringLiteral("--all")});
    QCOMPARE(all.exitCode, 4);
    QCOMPARE(all.out.count(QStringLiteral("descargado")), 4);
    QVERIFY(all.err.contains(QStringLiteral("[5/5]")));

    const Result numbered = host({QStringLiteral("number")});
    QCOMPARE(numbered.exitCode, 0);
    QVERIFY(numbered.out.contains(QStringLiteral("sin descarga, no numerado")));
    // The group member (sub-item 5, under 3) is numbered with its root's item.
    QCOMPARE(scalar("select count(*) from DIP where EXTINT = 'OP-2025-0042' and EXTSBT = 5 and "
                    "EXTITM = 2 and idroot = 3")
                 .toInt(),
             2);
    QCOMPARE(
        scalar("select count(*) from DIP where EXTINT = 'OP-2025-0042' and EXTITM = 0").toInt(), 0);

    const Result inputs =
        host({QStringLiteral("inputs"), QStringLiteral("--item"), QStringLiteral("2")});
    QCOMPARE(inputs.exitCode, 0);
    QVERIFY2(inputs.out.contains(QStringLiteral("insumos del ítem 2 (5)")), qPrintable(inputs.out));
    QVERIFY(inputs.out.contains(QStringLiteral("9607.11.00")));
    const Result none =
        host({QStringLiteral("inputs"), QStringLiteral("--item"), QStringLiteral("3")});
    QCOMPARE(none.exitCode, 0);
    QVERIFY(none.out.contains(QStringLiteral("(0)")));
}

void tst_HostCommands::printReports()
{
    QCOMPARE(host({QStringLiteral("discharge"), QStringLiteral("--all")}).exitCode, 4);
    QCOMPARE(host({QStringLiteral("number")}).exitCode, 0);
    const QString text = m_dir->filePath(QStringLiteral("declaracion.txt"));
    const Result declaration =
        host({QStringLiteral("print"), QStringLiteral("--method"), QStringLiteral("text"),
              QStringLiteral("--out"), text, QStringLiteral("--aat"),
              QStringLiteral("25/001/EC01/000123/K"), QStringLiteral("--date"),
              QStringLiteral("2025-03-05")});
    QCOMPARE(declaration.exitCode, 0);
    QCOMPARE(declaration.out.trimmed(), text);
    QVERIFY(declaration.err.contains(QStringLiteral("Imprimiendo hoja 1 de 1")));
    QFile file(text);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString pages = QString::fromUtf8(file.readAll());
    QVERIFY(
        pages.contains(QStringLiteral("DECLARACION JURADA DE DESCARGA DE IMPORTACION TEMPORAL")));
    QVERIFY(pages.contains(QStringLiteral("CAMISA-ML - ITEM: 0001")));
    // The declaration recorded the export data and the operation's invoices.
    QCOMPARE(scalar("select EXTFOF from DIP where EXTINT = 'OP-2025-0042' limit 1").toString(),
             QStringLiteral("2025-03-05"));
    QCOMPARE(scalar("select EXTFAC from DIP where EXTINT = 'OP-2025-0042' limit 1").toString(),
             QStringLiteral("A-0003-00001422,A-0003-00001423"));

    for (const char* report : {"declaracion", "control", "comparativo"}) {
        for (const char* method : {"pdf", "form"}) {
            const QString pdf = m_dir->filePath(QStringLiteral("%1-%2.pdf").arg(report, method));
            const Result printed =
                host({QStringLiteral("print"), QStringLiteral("--report"),
                      QString::fromLatin1(report), QStringLiteral("--method"),
                      QString::fromLatin1(method), QStringLiteral("--out"), pdf});
            QCOMPARE(printed.exitCode, 0);
            QFile out(pdf);
            QVERIFY(out.open(QIODevice::ReadOnly));
            QVERIFY(out.read(5) == "%PDF-");
        }
    }
}

void tst_HostCommands::printRefusals()
{
    const QString out = m_dir->filePath(QStringLiteral("x.pdf"));
    QCOMPARE(host({QStringLiteral("print"), QStringLiteral("--report"), QStringLiteral("otro"),
                   QStringLiteral("--out"), out})
                 .exitCode,
             1);
    QCOMPARE(host({QStringLiteral("print"), QStringLiteral("--method"), QStringLiteral("fax"),
                   QStringLiteral("--out"), out})
                 .exitCode,
             1);
    QCOMPARE(host({QStringLiteral("print")}).exitCode, 1);
    // The declaration needs a valid official date: the component refuses it.
    const Result invalid =
        host({QStringLiteral("print"), QStringLiteral("--out"), out, QStringLiteral("--aat"),
              QStringLiteral("25/1"), QStringLiteral("--date"), QStringLiteral("2025-02-31")});
    QCOMPARE(invalid.exitCode, 6);
    QVERIFY(invalid.err.contains(QStringLiteral("Fecha Valida")));
}

void tst_HostCommands::printKeepsTheRecordedOfficialData_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("recorded");
    const QString kept = QStringLiteral("25/001/EC01/000123/K 2025-03-05");
    const auto refusal = [](const char* printed) {
        return QStringLiteral("La operación OP-2025-0042 ya tiene registrados el número oficial "
                              "y la fecha 25/001/EC01/000123/K del 2025-03-05; para "
                              "reemplazarlos por %1 use --replace.\n")
            .arg(QLatin1String(printed));
    };
    const auto replaced = [](const char* printed) {
        return QStringLiteral("Reemplazados el número oficial y la fecha de la operación "
                              "OP-2025-0042: 25/001/EC01/000123/K del 2025-03-05 -> %1\n")
            .arg(QLatin1String(printed));
    };
    QTest::newRow("the same again")
        << QStringList{"--aat", "25/001/EC01/000123/K", "--date", "2025-03-05"} << 0 << QString()
        << kept;
    QTest::newRow("nothing given") << QStringList() << 0 << QString() << kept;
    QTest::newRow("another number") << QStringList{"--aat", "25/002/EC01/000999/K"} << 10
                                    << refusal("25/002/EC01/000999/K del 2025-03-05") << kept;
    QTest::newRow("another date") << QStringList{"--date", "2025-03-06"} << 10
                                  << refusal("25/001/EC01/000123/K del 2025-03-06") << kept;
    QTest::newRow("another number, replaced")
        << QStringList{"--aat", "25/002/EC01/000999/K", "--replace"} << 0
        << replaced("25/002/EC01/000999/K del 2025-03-05")
        << QStringLiteral("25/002/EC01/000999/K 2025-03-05");
    QTest::newRow("both, replaced")
        << QStringList{"--aat", "25/002/EC01/000999/K", "--date", "06/03/2025", "--replace"} << 0
        << replaced("25/002/EC01/000999/K del 2025-03-06")
        << QStringLiteral("25/002/EC01/000999/K 2025-03-06");
    QTest::newRow("a listing records nothing")
        << QStringList{"--report", "control", "--aat", "25/002/EC01/000999/K"} << 0 << QString()
        << kept;
}

// The official number and date the declaration recorded are replaced only with --replace,
// which says what it replaced.
void tst_HostCommands::printKeepsTheRecordedOfficialData()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    QFETCH(QString, recorded);
    QCOMPARE(host({QStringLiteral("discharge"), QStringLiteral("--all")}).exitCode, 4);
    const QStringList print = {QStringLiteral("print"), QStringLiteral("--method"),
                               QStringLiteral("text"), QStringLiteral("--out"),
                               m_dir->filePath(QStringLiteral("declaracion.txt"))};
    QCOMPARE(
        host(print + QStringList{"--aat", "25/001/EC01/000123/K", "--date", "2025-03-05"}).exitCode,
        0);
    const Result result = host(print + options);
    QCOMPARE(result.exitCode, exitCode);
    // What printing says of its progress and font size is left aside.
    QStringList lines = said(result).split(u'\n');
    lines.removeIf([](const QString& line) {
        return line.startsWith(u"Generando") || line.startsWith(u"Imprimiendo") ||
               line.startsWith(u"Tamaño de fuente");
    });
    QCOMPARE(lines.join(u'\n'), error);
    QCOMPARE(scalar("select count(distinct EXTNOF || ' ' || EXTFOF) from DIP where EXTINT = "
                    "'OP-2025-0042'")
                 .toInt(),
             1);
    QCOMPARE(scalar("select EXTNOF || ' ' || EXTFOF from DIP where EXTINT = 'OP-2025-0042' "
                    "limit 1")
                 .toString(),
             recorded);
}

void tst_HostCommands::checkStockFindsAndRepairs()
{
    QCOMPARE(host({QStringLiteral("discharge"), QStringLiteral("--subitem"), QStringLiteral("2")})
                 .exitCode,
             0);
    const Result clean = host({QStringLiteral("check-stock")});
    QCOMPARE(clean.exitCode, 0);
    QVERIFY(clean.out.contains(QStringLiteral("Stock correcto")));

    // An availability altered by hand.
    execute("update INS set ARTDSC = 999 where INTDCL = '24001IT04000552X' and ARTNRO = "
            "'TELA-ALG' and ARTSBT = 1");
    const Result found = host({QStringLiteral("check-stock")});
    QCOMPARE(found.exitCode, 5);
    QVERIFY2(found.out.contains(QStringLiteral("Líneas de stock con diferencias: 1")),
             qPrintable(found.out));
    QVERIFY(found.out.contains(QStringLiteral("24001IT04000552X  TELA-ALG")));
    QVERIFY(found.err.contains(QStringLiteral("verificadas 14 de 14")));

    const Result repaired = host({QStringLiteral("check-stock"), QStringLiteral("--repair")});
    QCOMPARE(repaired.exitCode, 0);
    QVERIFY(repaired.out.contains(QStringLiteral("Reparadas 1 líneas")));
    QCOMPARE(scalar("select ARTDSC from INS where INTDCL = '24001IT04000552X' and ARTNRO = "
                    "'TELA-ALG' and ARTSBT = 1")
                 .toDouble(),
             400.0);
    QCOMPARE(host({QStringLiteral("check-stock")}).exitCode, 0);
}

void tst_HostCommands::checkStockRefusesWhatItCannotCheck_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("said");
    QTest::newRow("empty") << QByteArray("") << QString() << QStringLiteral("vacía");
    QTest::newRow("not a database")
        << QByteArray("Declaraciones del mes, exportadas a texto plano por error.\n") << QString()
        << QStringLiteral("no es una base de datos");
    QTest::newRow("without INS") << QByteArray() << QStringLiteral("drop table INS")
                                 << QStringLiteral("falta la tabla de stock INS");
    QTest::newRow("without DIP") << QByteArray() << QStringLiteral("drop table DIP")
                                 << QStringLiteral("falta la tabla de descargas DIP");
    QTest::newRow("damaged") << QByteArray("damage") << QString() << QStringLiteral("dañada");
}

// A database that cannot be audited is never reported as correct stock.
void tst_HostCommands::checkStockRefusesWhatItCannotCheck()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, sql);
    QFETCH(QString, said);
    if (!sql.isEmpty()) {
        execute(sql);
    } else if (content == "damage") {
        // The root page of INS overwritten: the file still opens, its pages do not add up.
        const int page = scalar("pragma page_size").toInt();
        const int root = scalar("select rootpage from sqlite_master where name = 'INS'").toInt();
        QFile file(m_discharge);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(qint64(root - 1) * page));
        file.write(QByteArray("\x0d\xff\xff\xff\xff\xff\xff\xff", 8));
    } else {
        QFile file(m_discharge);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    for (const char* repair : {"", "--repair"}) {
        QStringList arguments{QStringLiteral("check-stock")};
        if (*repair)
            arguments << QString::fromLatin1(repair);
        const Result checked = host(arguments);
        QCOMPARE(checked.exitCode, 2);
        QVERIFY2(checked.err.contains(QStringLiteral("No se puede verificar el stock de ") +
                                      m_discharge),
                 qPrintable(checked.err));
        QVERIFY2(checked.err.contains(said), qPrintable(checked.err));
        QVERIFY(!checked.out.contains(QStringLiteral("Stock correcto")));
    }
}

void tst_HostCommands::checkStockNeverRepairsOverDischarged()
{
    QCOMPARE(host({QStringLiteral("discharge"), QStringLiteral("--subitem"), QStringLiteral("1")})
                 .exitCode,
             0);
    // A discharge beyond what was declared (BOTON-12 of 24073IT04000389P declares 600, all of
    // it discharged), and another line whose availability is merely stale.
    execute("update DIP set DIPCAN = DIPCAN + 25.5 where ARTDCL = '24073IT04000389P' and "
            "ARTNRO = 'BOTON-12'");
    execute("update INS set ARTDSC = 1 where INTDCL = '24073IT04000120A' and ARTNRO = "
            "'HILO-POL'");
    const Result found = host({QStringLiteral("check-stock")});
    QCOMPARE(found.exitCode, 5);
    QVERIFY2(found.out.contains(QStringLiteral("Líneas de stock con diferencias: 1")),
             qPrintable(found.out));
    QVERIFY(found.out.contains(QStringLiteral("sobre-descargadas (suma(DIPCAN) > ARTCAT): 1")));
    QVERIFY(found.out.contains(QStringLiteral("24073IT04000389P  BOTON-12")));
    QVERIFY(found.out.contains(QStringLiteral("OP-2025-0042")));

    const Result repaired = host({QStringLiteral("check-stock"), QStringLiteral("--repair")});
    QCOMPARE(repaired.exitCode, 5);
    QVERIFY(repaired.out.contains(QStringLiteral("Reparadas 1 líneas")));
    QVERIFY2(repaired.err.contains(
                 QStringLiteral("Sobre-descargada, no se repara: despacho 24073IT04000389P, insumo "
                                "BOTON-12, ítem 3, subítem 1: ") +
                 QLocale::system().toString(25.5, 'f', 4)),
             qPrintable(repaired.err));
    // Never a negative availability; the stale line is repaired.
    QCOMPARE(scalar("select ARTDSC from INS where INTDCL = '24073IT04000389P' and ARTNRO = "
                    "'BOTON-12'")
                 .toDouble(),
             0.0);
    QCOMPARE(scalar("select ARTDSC from INS where INTDCL = '24073IT04000120A' and ARTNRO = "
                    "'HILO-POL'")
                 .toDouble(),
             5.0);
    const Result again = host({QStringLiteral("check-stock"), QStringLiteral("--repair")});
    QCOMPARE(again.exitCode, 5);
    QVERIFY(!again.out.contains(QStringLiteral("Líneas de stock con diferencias")));
}

void tst_HostCommands::printOptionsCheckedBeforeSaving_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("range");
    QTest::newRow("negative lines") << "--lines"
                                    << "-5"
                                    << "de 10 a 300";
    QTest::newRow("too many lines") << "--lines"
                                    << "100000"
                                    << "de 10 a 300";
    QTest::newRow("lines abc") << "--lines"
                               << "abc"
                               << "de 10 a 300";
    QTest::newRow("sheet 9") << "--sheet"
                             << "9"
                             << "de 1 a 5";
    QTest::newRow("font size 0") << "--font-size"
                                 << "0"
                                 << "de 4 a 72";
}

// A value the print options screen would not take is refused before anything runs, so the
// saved print settings never hold it.
void tst_HostCommands::printOptionsCheckedBeforeSaving()
{
    QFETCH(QString, option);
    QFETCH(QString, value);
    QFETCH(QString, range);
    const QString pdf = m_dir->filePath(QStringLiteral("x.pdf"));
    const Result refused =
        host({QStringLiteral("print"), QStringLiteral("--out"), pdf, QStringLiteral("--aat"),
              QStringLiteral("25/001/EC01/000123/K"), QStringLiteral("--date"),
              QStringLiteral("2025-03-05"), option, value});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(range), qPrintable(refused.err));
    QVERIFY(!QFile::exists(pdf));
    const std::unique_ptr<QSettings> settings = settingsOf(QStringLiteral("oQUIVRAN"));
    const QStringList keys = settings->allKeys();
    for (const QString& key : keys)
        QVERIFY2(!settings->value(key).toString().contains(value), qPrintable(key));
    // Nothing was recorded on the operation either.
    QCOMPARE(scalar("select count(*) from DIP where EXTNOF = '25/001/EC01/000123/K'").toInt(), 0);
}

void tst_HostCommands::printOutFolderChecked()
{
    const QString missing = m_dir->filePath(QStringLiteral("no-existe/decl.pdf"));
    const Result noFolder = host({QStringLiteral("print"), QStringLiteral("--out"), missing});
    QCOMPARE(noFolder.exitCode, 6);
    QVERIFY2(noFolder.err.contains(QStringLiteral("No existe la carpeta de salida: ") +
                                   m_dir->filePath(QStringLiteral("no-existe"))),
             qPrintable(noFolder.err));
    QVERIFY(!noFolder.err.contains(QStringLiteral("482")));
    // A file where the folder should be.
    const QString underFile = m_discharge + QStringLiteral("/decl.pdf");
    QCOMPARE(host({QStringLiteral("print"), QStringLiteral("--out"), underFile}).exitCode, 6);
    // A folder without write permission (root may write anywhere).
    const QString locked = m_dir->filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(locked));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    if (QFileInfo(locked).isWritable()) {
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QSKIP("running as a user who may write anywhere");
    }
    const Result denied = host(
        {QStringLiteral("print"), QStringLiteral("--out"), locked + QStringLiteral("/decl.pdf")});
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(denied.exitCode, 6);
    QVERIFY2(denied.err.contains(QStringLiteral("sin permiso de escritura")),
             qPrintable(denied.err));
}

// Without --font-size the PDF is printed at the largest size at which the report's longest
// line fits: its last column's title is on the page.
void tst_HostCommands::printPdfFitsTheLongestLine()
{
    QCOMPARE(host({QStringLiteral("discharge"), QStringLiteral("--all")}).exitCode, 4);
    QCOMPARE(host({QStringLiteral("number")}).exitCode, 0);
    const QList<std::pair<const char*, const char*>> reports = {
        {"declaracion", "CIF Total"}, {"control", "C.T.C."}, {"comparativo", "Resto"}};
    for (const auto& [report, lastColumn] : reports) {
        for (const char* method : {"pdf", "form"}) {
            const QString pdf = m_dir->filePath(QStringLiteral("%1-%2.pdf").arg(report, method));
            const Result printed = host(
                {QStringLiteral("print"), QStringLiteral("--report"), QString::fromLatin1(report),
                 QStringLiteral("--method"), QString::fromLatin1(method), QStringLiteral("--out"),
                 pdf, QStringLiteral("--aat"), QStringLiteral("25/001/EC01/000123/K"),
                 QStringLiteral("--date"), QStringLiteral("2025-03-05")});
            QCOMPARE(printed.exitCode, 0);
            QVERIFY2(printed.err.contains(QStringLiteral("Tamaño de fuente ")),
                     qPrintable(printed.err));
            const ExternalToolResult pdftotext = runExternalTool(
                QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), QStringLiteral("-f"), QStringLiteral("1"),
                 QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")},
                60000);
            QCOMPARE(pdftotext.exitCode, 0);
            const QString page = QString::fromUtf8(pdftotext.output);
            QVERIFY2(page.contains(QString::fromLatin1(lastColumn)),
                     qPrintable(QStringLiteral("%1 %2:\n%3").arg(report, method, page)));
        }
    }
    // The size chosen was this print's: the operator's saved size is not changed.
    QVERIFY(!settingsOf(QStringLiteral("oQUIVRAN"))->contains(QStringLiteral("IMPRESION/IMPTAM")));
    // A size given is used as given.
    const QString pdf = m_dir->filePath(QStringLiteral("given.pdf"));
    const Result given =
        host({QStringLiteral("print"), QStringLiteral("--report"), QStringLiteral("comparativo"),
              QStringLiteral("--font-size"), QStringLiteral("9"), QStringLiteral("--out"), pdf});
    QCOMPARE(given.exitCode, 0);
    QVERIFY(!given.err.contains(QStringLiteral("Tamaño de fuente ")));
}

namespace {

// A CSV text split into sections (an empty line between tables), rows and fields: commas,
// fields in double quotes may hold commas and doubled quotes.
QList<QList<QStringList>> parseCsv(const QString& text)
{
    QList<QList<QStringList>> sections{{}};
    QStringList fields;
    QString field;
    bool quoted = false;
    bool lineStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
            lineStart = false;
        } else if (c == u',') {
            fields << field;
            field.clear();
            lineStart = false;
        } else if (c == u'\n') {
            if (lineStart) {
                sections.append(QList<QStringList>());
            } else {
                fields << field;
                sections.last().append(fields);
            }
            fields.clear();
            field.clear();
            lineStart = true;
        } else {
            field += c;
            lineStart = false;
        }
    }
    return sections;
}

} // namespace

void tst_HostCommands::formatsParse()
{
    // discharge: CSV with a dot decimal whatever the locale.
    const Result csv =
        host({QStringLiteral("discharge"), QStringLiteral("--subitem"), QStringLiteral("2"),
              QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(csv.exitCode, 0);
    const QList<QList<QStringList>> sections = parseCsv(csv.out);
    QCOMPARE(sections.size(), 2);
    const QList<QStringList>& lines = sections[0];
    QCOMPARE(lines[0], (QStringList{"subitem", "declaration", "input", "item", "sub", "quantity",
                                    "real_quantity", "unit_price", "ctc"}));
    QCOMPARE(
        lines.size() - 1,
        scalar("select count(*) from DIP where EXTINT = 'OP-2025-0042' and EXTSBT = 2").toInt());
    double quantity = 0;
    for (int row = 1; row < lines.size(); ++row) {
        QCOMPARE(lines[row].size(), 9);
        bool ok = false;
        quantity += lines[row][5].toDouble(&ok);
        QVERIFY2(ok, qPrintable(lines[row][5]));
        QCOMPARE(lines[row][5].contains(u'.'), true);
    }
    QCOMPARE(sections[1][1][4], QStringLiteral("descargado"));
    QCOMPARE(sections[1][1][5].toDouble(), quantity);

    // discharge as JSON: numbers are numbers.
    const Result json =
        host({QStringLiteral("discharge"), QStringLiteral("--subitem"), QStringLiteral("1"),
              QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(json.exitCode, 0);
    QJsonParseError error;
    const QJsonObject discharged = QJsonDocument::fromJson(json.out.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(discharged.value("operation").toString(), QStringLiteral("OP-2025-0042"));
    const QJsonArray written = discharged.value("lines").toArray();
    QCOMPARE(
        written.size(),
        scalar("select count(*) from DIP where EXTINT = 'OP-2025-0042' and EXTSBT = 1").toInt());
    for (const QJsonValue& line : written) {
        QVERIFY(line.toObject().value("quantity").isDouble());
        QVERIFY(line.toObject().value("item").isDouble());
        QVERIFY(line.toObject().value("declaration").isString());
    }
    QCOMPARE(discharged.value("totals")
                 .toArray()
                 .at(0)
                 .toObject()
                 .value("discharged_quantity")
                 .toDouble(),
             scalar("select sum(DIPCAN) from DIP where EXTINT = 'OP-2025-0042' and EXTSBT = 1")
                 .toDouble());

    // number, inputs and check-stock as JSON and CSV.
    const Result numbered =
        host({QStringLiteral("number"), QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(numbered.exitCode, 0);
    const QJsonArray items =
        QJsonDocument::fromJson(numbered.out.toUtf8()).object().value("items").toArray();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(0).toObject().value("numbered_lines").toInt(), written.size());
    QVERIFY(items.at(2).toObject().value("numbered_lines").isNull());
    QCOMPARE(items.at(2).toObject().value("status").toString(),
             QStringLiteral("sin descarga, no numerado"));

    const Result inputs =
        host({QStringLiteral("inputs"), QStringLiteral("--item"), QStringLiteral("1"),
              QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(inputs.exitCode, 0);
    const QJsonArray rows =
        QJsonDocument::fromJson(inputs.out.toUtf8()).object().value("inputs").toArray();
    QVERIFY(!rows.isEmpty());
    double real = 0;
    for (const QJsonValue& row : rows) {
        QVERIFY(row.toObject().value("real_quantity").isDouble());
        real += row.toObject().value("real_quantity").toDouble();
    }
    QCOMPARE(real,
             scalar("select sum(RALCAN) from DIP where EXTINT = 'OP-2025-0042' and EXTITM = 1")
                 .toDouble());
    const Result inputsCsv =
        host({QStringLiteral("inputs"), QStringLiteral("--item"), QStringLiteral("1"),
              QStringLiteral("--format"), QStringLiteral("csv")});
    const QList<QList<QStringList>> inputTable = parseCsv(inputsCsv.out);
    QCOMPARE(inputTable.size(), 1);
    QCOMPARE(inputTable[0].size(), rows.size() + 1);
    QVERIFY(inputTable[0][0].contains(QStringLiteral("real_quantity")));

    execute("update INS set ARTDSC = 1 where INTDCL = '24073IT04000120A' and ARTNRO = "
            "'HILO-POL'");
    const Result stock =
        host({QStringLiteral("check-stock"), QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(stock.exitCode, 5);
    const QJsonObject checked = QJsonDocument::fromJson(stock.out.toUtf8()).object();
    QCOMPARE(checked.value("stock_lines").toInt(), 14);
    QCOMPARE(checked.value("differences").toArray().size(), 1);
    QCOMPARE(checked.value("differences").toArray().at(0).toObject().value("expected").toDouble(),
             5.0);
    QCOMPARE(checked.value("over_discharged").toArray().size(), 0);
    const Result stockCsv =
        host({QStringLiteral("check-stock"), QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(parseCsv(stockCsv.out)[0][1][0], QStringLiteral("24073IT04000120A"));

    // The table stays the default; an unknown format is a usage error.
    QVERIFY(host({QStringLiteral("number")}).out.contains(QStringLiteral("Ítem  Subítems")));
    QCOMPARE(host({QStringLiteral("number"), QStringLiteral("--format"), QStringLiteral("xml")})
                 .exitCode,
             1);
}

void tst_HostCommands::removeGivesStockBack()
{
    QCOMPARE(host({QStringLiteral("discharge"), QStringLiteral("--all")}).exitCode, 4);
    const Result removed =
        host({QStringLiteral("remove"), QStringLiteral("--subitem"), QStringLiteral("1")});
    QCOMPARE(removed.exitCode, 0);
    QVERIFY(removed.out.contains(QStringLiteral("eliminado")));
    QCOMPARE(
        scalar("select count(*) from DIP where EXTINT = 'OP-2025-0042' and EXTSBT = 1").toInt(), 0);
    QCOMPARE(scalar("select ARTDSC from INS where INTDCL = '24073IT04000389P' and ARTNRO = "
                    "'BOTON-12'")
                 .toDouble(),
             600.0);
    const Result all = host({QStringLiteral("remove"), QStringLiteral("--all")});
    QCOMPARE(all.exitCode, 0);
    QVERIFY(all.out.contains(QStringLiteral("sin descarga")));
    QCOMPARE(scalar("select count(*) from DIP where EXTINT = 'OP-2025-0042'").toInt(), 0);
    QCOMPARE(host({QStringLiteral("check-stock")}).exitCode, 0);
}

void tst_HostCommands::expiringTableAndExitCode()
{
    const Result expiring = host({QStringLiteral("expiring")});
    // The sample has one declaration with stock expired 12 days before: a daily job alerts.
    QCOMPARE(expiring.exitCode, 7);
    QVERIFY2(expiring.err.contains(
                 QStringLiteral("Líneas de stock con la importación temporal vencida: 1")),
             qPrintable(expiring.err));
    const QStringList lines = expiring.out.split(u'\n');
    QVERIFY2(lines.first().startsWith(QStringLiteral("Vencimientos de importación temporal al ")),
             qPrintable(expiring.out));
    QVERIFY(lines.first().endsWith(QStringLiteral("(horizonte de 60 días)")));
    // The expired line first, then the three lines due in 25 days; nothing later.
    QStringList rows;
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("24")) &&
            (line.endsWith(QStringLiteral("vencida")) || line.endsWith(QStringLiteral("vencer"))))
            rows << line.section(u' ', 0, 0) + u' ' + line.section(QStringLiteral("  "), -1);
    }
    QCOMPARE(rows, QStringList({"24001IT04000215K vencida", "24073IT04000389P por vencer",
                                "24073IT04000389P por vencer", "24073IT04000389P por vencer"}));
    QVERIFY(expiring.out.contains(QStringLiteral("Líneas vencidas: 1, por vencer: 3, sin "
                                                 "vencimiento: 0")));
    QVERIFY(!expiring.out.contains(QStringLiteral("24001IT04000552X")));
    // Dates as the component writes them: two-digit day and month, four-digit year.
    QVERIFY(expiring.out.contains(
        QStringLiteral("24001IT04000215K  001 Buenos Aires  01/02/2024      28/04/2027")));
}

void tst_HostCommands::expiringCsvAndJson()
{
    const Result csv =
        host({QStringLiteral("expiring"), QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(csv.exitCode, 7);
    // The lines, an empty line, then the declarations, as every subcommand writes its tables.
    const QStringList tables = csv.out.trimmed().split(QStringLiteral("\n\n"));
    QCOMPARE(tables.size(), 2);
    const QStringList rows = tables.at(0).split(u'\n');
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.at(0), QStringLiteral("declaration,customs_office,official_date,expiry_date,"
                                        "days_left,input,item,sub,declared,discharged,available,"
                                        "unit_cif,cif_at_risk,status"));
    // Machine numbers and ISO dates whatever the locale.
    QCOMPARE(rows.at(1), QStringLiteral("24001IT04000215K,001 Buenos Aires,2024-02-01,2027-04-28,"
                                        "-12,CUERO-VAC,1,1,80,0,80,18.3,1464,vencida"));
    QCOMPARE(rows.at(2), QStringLiteral("24073IT04000389P,073 Ezeiza,2024-03-12,2027-06-04,25,"
                                        "TELA-ALG,1,1,220,0,220,3.92,862.4,por vencer"));
    const QStringList declarationRows = tables.at(1).split(u'\n');
    QCOMPARE(declarationRows.size(), 3);
    QCOMPARE(declarationRows.at(0),
             QStringLiteral("declaration,expiry_date,days_left,status,lines,cif_at_risk"));
    QCOMPARE(declarationRows.at(1),
             QStringLiteral("24001IT04000215K,2027-04-28,-12,vencida,1,1464"));

    // A discharge shows in what is discharged and what is left.
    QCOMPARE(host({QStringLiteral("discharge"), QStringLiteral("--subitem"), QStringLiteral("1")})
                 .exitCode,
             0);
    const Result json =
        host({QStringLiteral("expiring"), QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(json.exitCode, 7);
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(json.out.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(root.value("as_of").toString(), QStringLiteral("2027-05-10"));
    QCOMPARE(root.value("horizon_days").toInt(), 60);
    QCOMPARE(root.value("expired_lines").toInt(), 1);
    // The discharge used up the buttons of 24073IT04000389P: that line is no longer at risk.
    QCOMPARE(root.value("due_soon_lines").toInt(), 2);
    QCOMPARE(root.value("no_expiry_lines").toInt(), 0);
    const QJsonArray lines = root.value("lines").toArray();
    QCOMPARE(lines.size(), 3);
    for (const QJsonValue& line : lines)
        QVERIFY(line.toObject().value("input").toString() != QStringLiteral("BOTON-12"));
    const QJsonObject fabric = lines.at(1).toObject();
    QCOMPARE(fabric.value("input").toString(), QStringLiteral("TELA-ALG"));
    QCOMPARE(fabric.value("expiry_date").toString(), QStringLiteral("2027-06-04"));
    QVERIFY(fabric.value("days_left").isDouble());
    QCOMPARE(fabric.value("days_left").toInt(), 25);
    QVERIFY(fabric.value("sub").isDouble());
    QCOMPARE(fabric.value("sub").toInt(), 1);
    // 120 shirts at 1.6 m2: 192 m2 discharged of 220.
    QVERIFY(fabric.value("discharged").isDouble());
    QCOMPARE(fabric.value("discharged").toDouble(), 192.0);
    QCOMPARE(fabric.value("available").toDouble(), 28.0);
    QCOMPARE(fabric.value("unit_cif").toDouble(), 3.92);
    QCOMPARE(fabric.value("cif_at_risk").toDouble(), 109.76);
    QCOMPARE(fabric.value("status").toString(), QStringLiteral("por vencer"));
    QCOMPARE(lines.at(0).toObject().value("days_left").toInt(), -12);
    const QJsonArray declarations = root.value("declarations").toArray();
    QCOMPARE(declarations.size(), 2);
    QCOMPARE(declarations.at(0).toObject().value("status").toString(), QStringLiteral("vencida"));
    QCOMPARE(declarations.at(1).toObject().value("lines").toInt(), 2);
    QCOMPARE(root.value("cif_at_risk").toDouble(),
             declarations.at(0).toObject().value("cif_at_risk").toDouble() +
                 declarations.at(1).toObject().value("cif_at_risk").toDouble());
}

void tst_HostCommands::expiringHorizonAndReferenceDate()
{
    // Ten days reach nothing but the expired line.
    const Result tenDays =
        host({QStringLiteral("expiring"), QStringLiteral("--days"), QStringLiteral("10"),
              QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(tenDays.exitCode, 7);
    QCOMPARE(tenDays.out.section(QStringLiteral("\n\n"), 0, 0).split(u'\n').size(), 2);

    // Twenty days earlier nothing had expired yet: exit code 0.
    const Result earlier =
        host({QStringLiteral("expiring"), QStringLiteral("--as-of"), QStringLiteral("2027-04-20"),
              QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(earlier.exitCode, 0);
    const QStringList rows = earlier.out.section(QStringLiteral("\n\n"), 0, 0).split(u'\n');
    QCOMPARE(rows.size(), 5);
    QVERIFY(rows.at(1).endsWith(QStringLiteral(",8,CUERO-VAC,1,1,80,0,80,18.3,1464,por vencer")));

    // The horizon is a setting of the host.
    settingsOf(QStringLiteral("oquivran-host"))
        ->setValue(QStringLiteral("vencimientos/horizonte"), 10);
    const Result fromSettings =
        host({QStringLiteral("expiring"), QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(fromSettings.exitCode, 7);
    const QJsonObject root = QJsonDocument::fromJson(fromSettings.out.toUtf8()).object();
    QCOMPARE(root.value("horizon_days").toInt(), 10);
    QCOMPARE(root.value("lines").toArray().size(), 1);
}

void tst_HostCommands::expiringLineWithoutExpiryDate()
{
    execute(QStringLiteral("UPDATE INTINS SET INTVEN = NULL WHERE INTDCL = '24001IT04000215K'"));
    // Nothing has expired now; the line without expiry date is listed last.
    const Result csv =
        host({QStringLiteral("expiring"), QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(csv.exitCode, 0);
    const QStringList rows = csv.out.section(QStringLiteral("\n\n"), 0, 0).split(u'\n');
    QCOMPARE(rows.size(), 5);
    // No expiry date and no days left: empty fields.
    QCOMPARE(rows.at(4), QStringLiteral("24001IT04000215K,001 Buenos Aires,2024-02-01,,,CUERO-VAC,"
                                        "1,1,80,0,80,18.3,1464,sin vencimiento"));

    const Result json =
        host({QStringLiteral("expiring"), QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(json.exitCode, 0);
    const QJsonObject root = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QCOMPARE(root.value("no_expiry_lines").toInt(), 1);
    const QJsonObject leather = root.value("lines").toArray().at(3).toObject();
    QCOMPARE(leather.value("input").toString(), QStringLiteral("CUERO-VAC"));
    QVERIFY(leather.value("expiry_date").isNull());
    QVERIFY(leather.value("days_left").isNull());
    QCOMPARE(leather.value("official_date").toString(), QStringLiteral("2024-02-01"));

    // The table leaves both cells empty: the date of the official column, then the input.
    const Result table = host({QStringLiteral("expiring")});
    QCOMPARE(table.exitCode, 0);
    QVERIFY2(table.out.contains(QRegularExpression(
                 QStringLiteral("24001IT04000215K  001 Buenos Aires  01/02/2024 +CUERO-VAC"))),
             qPrintable(table.out));
}

void tst_HostCommands::expiringPdf()
{
    const QString pdf = m_dir->filePath(QStringLiteral("vencimientos.pdf"));
    const Result printed = host({QStringLiteral("expiring"), QStringLiteral("--pdf"), pdf});
    QCOMPARE(printed.exitCode, 7);
    QVERIFY2(printed.err.contains(QStringLiteral("Listado de vencimientos: ")),
             qPrintable(printed.err));
    const ExternalToolResult text = runExternalTool(
        QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    const QString pages = QString::fromUtf8(text.output);
    QVERIFY2(pages.contains(QStringLiteral("VENCIMIENTOS DE IMPORTACION TEMPORAL AL 10/05/2027 - "
                                           "HORIZONTE: 60 DIAS")),
             qPrintable(pages));
    QVERIFY(pages.contains(QStringLiteral("VENCIDA")));
}

void tst_HostCommands::expiringRefusesBadOptions()
{
    for (const QStringList& options :
         {QStringList{"--days", "x"}, QStringList{"--days", "-1"}, QStringList{"--days", "99999"},
          QStringList{"--format", "xml"}, QStringList{"--as-of", "mañana"}}) {
        const Result refused = host(QStringList{QStringLiteral("expiring")} + options);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY(refused.out.isEmpty());
    }
}

QTEST_GUILESS_MAIN(tst_HostCommands)
#include "tst_HostCommands.moc"

void tst_HostCommands::auditListsTheTrail()
{
    dischargeWithTheTrail();
    const int count = scalar("select count(*) from DIPAUD").toInt();
    // The sample's two discharge lines that were there, the discharges and the removal.
    QCOMPARE(count, 36);

    // The whole table of one declaration, its times (each as long as the others) masked and
    // its decimals written with a dot whatever the locale.
    const Result table = host({QStringLiteral("audit"), QStringLiteral("--declaration"),
                               QStringLiteral("24073IT04000389P")});
    QCOMPARE(table.exitCode, 0);
    const QRegularExpression time(
        QStringLiteral(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:?\d\d))"));
    const QRegularExpressionMatch first = time.match(table.out);
    QVERIFY2(first.hasMatch(), qPrintable(table.out));
    const qsizetype width = first.capturedLength();
    QString shown = table.out;
    shown.replace(time, QString(width, u'F')).replace(u',', u'.');
    const QString f(width, u'F');
    const QString expected =
        QStringLiteral(
            "Registro de auditoría: 16 filas\n"
            "Nro  %1  Operador   Cambio      Operación     Subítem  Despacho          Insumo    "
            "Ítem  Sub     Antes   Después  Valor antes  Valor después\n"
            "---  %2  ---------  ----------  ------------  -------  ----------------  --------  "
            "----  ---  --------  --------  -----------  -------------\n")
            .arg(QStringLiteral("Fecha").leftJustified(int(width)), QString(width, u'-')) +
        QStringLiteral(
            "  3  %1  Ana Pérez  DIP alta    OP-2025-0042        1  24073IT04000389P  BOTON-12     "
            "3    1    0.0000  600.0000\n"
            "  5  %1  Ana Pérez  DIP alta    OP-2025-0042        1  24073IT04000389P  HILO-POL     "
            "2    1    0.0000    1.8000\n"
            "  6  %1  Ana Pérez  DIP alta    OP-2025-0042        1  24073IT04000389P  TELA-ALG     "
            "1    1    0.0000  192.0000\n"
            "  7  %1  Ana Pérez  INS.ARTDSC  OP-2025-0042        1  24073IT04000389P  BOTON-12     "
            "3    1  600.0000    0.0000\n"
            "  9  %1  Ana Pérez  INS.ARTDSC  OP-2025-0042        1  24073IT04000389P  HILO-POL     "
            "2    1    2.5000    0.7000\n"
            " 10  %1  Ana Pérez  INS.ARTDSC  OP-2025-0042        1  24073IT04000389P  TELA-ALG     "
            "1    1  220.0000   28.0000\n"
            " 12  %1  Ana Pérez  DIP alta    OP-2025-0042        2  24073IT04000389P  HILO-POL     "
            "2    1    0.0000    0.7000\n"
            " 14  %1  Ana Pérez  DIP alta    OP-2025-0042        2  24073IT04000389P  TELA-ALG     "
            "1    1    0.0000   28.0000\n"
            " 17  %1  Ana Pérez  INS.ARTDSC  OP-2025-0042        2  24073IT04000389P  HILO-POL     "
            "2    1    0.7000    0.0000\n"
            " 19  %1  Ana Pérez  INS.ARTDSC  OP-2025-0042        2  24073IT04000389P  TELA-ALG     "
            "1    1   28.0000    0.0000\n"
            " 29  %1  Ana Pérez  DIP baja    OP-2025-0042        1  24073IT04000389P  BOTON-12     "
            "3    1  600.0000    0.0000\n"
            " 31  %1  Ana Pérez  DIP baja    OP-2025-0042        1  24073IT04000389P  HILO-POL     "
            "2    1    1.8000    0.0000\n"
            " 32  %1  Ana Pérez  DIP baja    OP-2025-0042        1  24073IT04000389P  TELA-ALG     "
            "1    1  192.0000    0.0000\n"
            " 33  %1  Ana Pérez  INS.ARTDSC  OP-2025-0042        1  24073IT04000389P  BOTON-12     "
            "3    1    0.0000  600.0000\n"
            " 35  %1  Ana Pérez  INS.ARTDSC  OP-2025-0042        1  24073IT04000389P  HILO-POL     "
            "2    1    0.0000    1.8000\n"
            " 36  %1  Ana Pérez  INS.ARTDSC  OP-2025-0042        1  24073IT04000389P  TELA-ALG     "
            "1    1    0.0000  192.0000\n")
            .arg(f);
    QCOMPARE(shown, expected);

    // CSV: the keys, then every row oldest first, each in the operator's name.
    const Result csv =
        host({QStringLiteral("audit"), QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(csv.exitCode, 0);
    QStringList lines = csv.out.split(u'\n');
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines.takeFirst(),
             QStringLiteral("number,time,user,what,operation,sub_item,declaration,input,item,sub,"
                            "before,after,value_before,value_after"));
    QCOMPARE(lines.size(), count);
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(u',');
        QCOMPARE(fields.size(), 14);
        QCOMPARE(fields[0].toInt(), i + 1);
        QCOMPARE(fields[2], operatorName);
    }
    QCOMPARE(lines.first(),
             QStringLiteral("1,%1,Ana Pérez,DIP alta,OP-2024-0117,1,"
                            "23001IT04001187M,TELA-ALG,1,1,0.0000,300.0000,,")
                 .arg(scalar("select AUDFEC from DIPAUD where AUDNRO = 1").toString()));

    // JSON: the database, the number of rows and the rows keyed in English.
    const QJsonObject object =
        json(host({QStringLiteral("audit"), QStringLiteral("--format"), QStringLiteral("json")}));
    QCOMPARE(object.value("database").toString(), m_discharge);
    QCOMPARE(object.value("rows").toInt(), count);
    const QJsonArray rows = object.value("audit").toArray();
    QCOMPARE(rows.size(), count);
    const QStringList keys = {"after",  "before",      "declaration",  "input",    "item",
                              "number", "operation",   "sub",          "sub_item", "time",
                              "user",   "value_after", "value_before", "what"};
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows[i].toObject();
        QCOMPARE(row.keys(), keys);
        QCOMPARE(row.value("number").toInt(), i + 1);
    }
    const QJsonObject baja = rows[28].toObject();
    QCOMPARE(baja.value("what").toString(), QStringLiteral("DIP baja"));
    QCOMPARE(baja.value("before").toDouble(), 600.0);
    QCOMPARE(baja.value("after").toDouble(), 0.0);
    QVERIFY(baja.value("value_before").isNull());
}

void tst_HostCommands::auditFilters_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The rows it must list, as a condition on DIPAUD (TODAY: the trail's day).
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("some");
    QTest::newRow("everything") << QStringList{} << QStringLiteral("1 = 1") << true;
    QTest::newRow("operation of the sample's lines")
        << QStringList{"--operation", "OP-2024-0117"} << QStringLiteral("EXTINT = 'OP-2024-0117'")
        << true;
    QTest::newRow("operation discharged") << QStringList{"--operation", "OP-2025-0042"}
                                          << QStringLiteral("EXTINT = 'OP-2025-0042'") << true;
    QTest::newRow("unknown operation")
        << QStringList{"--operation", "OP-1999-0001"} << QStringLiteral("1 = 0") << false;
    QTest::newRow("declaration") << QStringList{"--declaration", "24001IT04000552X"}
                                 << QStringLiteral("INTDCL = '24001IT04000552X'") << true;
    QTest::newRow("operation and declaration")
        << QStringList{"--operation", "OP-2024-0117", "--declaration", "24001IT04000552X"}
        << QStringLiteral("1 = 0") << false;
    QTest::newRow("from the day") << QStringList{"--from", "TODAY"} << QStringLiteral("1 = 1")
                                  << true;
    QTest::newRow("to the day") << QStringList{"--to", "TODAY"} << QStringLiteral("1 = 1") << true;
    QTest::newRow("the day only") << QStringList{"--from", "TODAY", "--to", "TODAY"}
                                  << QStringLiteral("1 = 1") << true;
    QTest::newRow("to the day before")
        << QStringList{"--to", "YESTERDAY"} << QStringLiteral("1 = 0") << false;
    QTest::newRow("from the day after")
        << QStringList{"--from", "TOMORROW"} << QStringLiteral("1 = 0") << false;
    QTest::newRow("declaration from the day")
        << QStringList{"--declaration", "24073IT04000389P", "--from", "TODAY"}
        << QStringLiteral("INTDCL = '24073IT04000389P'") << true;
}

void tst_HostCommands::auditFilters()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, condition);
    QFETCH(bool, some);
    dischargeWithTheTrail();
    const QDate day = QDate::fromString(
        scalar("select substr(min(AUDFEC), 1, 10) from DIPAUD").toString(), Qt::ISODate);
    QVERIFY(day.isValid());
    QCOMPARE(scalar("select substr(max(AUDFEC), 1, 10) from DIPAUD").toDate(), day);
    for (QString& argument : arguments) {
        if (argument == u"TODAY")
            argument = day.toString(Qt::ISODate);
        else if (argument == u"YESTERDAY")
            argument = day.addDays(-1).toString(Qt::ISODate);
        else if (argument == u"TOMORROW")
            argument = day.addDays(1).toString(Qt::ISODate);
    }
    const Result result = host(
        QStringList{QStringLiteral("audit"), QStringLiteral("--format"), QStringLiteral("json")} +
        arguments);
    QCOMPARE(result.exitCode, 0);
    const QJsonArray rows = json(result).value("audit").toArray();
    QList<int> listed;
    for (const QJsonValue& row : rows)
        listed << row.toObject().value("number").toInt();
    QList<int> expected;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t"));
        db.setDatabaseName(m_discharge);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec("select AUDNRO from DIPAUD where " + condition + " order by AUDNRO"));
        while (query.next())
            expected << query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("t"));
    QCOMPARE(listed, expected);
    QCOMPARE(!listed.isEmpty(), some);
}

void tst_HostCommands::auditRefusesBadDates_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    QTest::newRow("no such month") << QStringList{"--from", "2027-13-01"}
                                   << QStringLiteral("Fecha inválida para --from: 2027-13-01");
    QTest::newRow("the locale's order") << QStringList{"--to", "10/05/2027"}
                                        << QStringLiteral("Fecha inválida para --to: 10/05/2027");
    QTest::newRow("a word") << QStringList{"--from", "ayer"}
                            << QStringLiteral("Fecha inválida para --from: ayer (AAAA-MM-DD)");
    QTest::newRow("from after to") << QStringList{"--from", "2027-05-10", "--to", "2027-05-09"}
                                   << QStringLiteral("--from (2027-05-10) es posterior a --to");
}

void tst_HostCommands::auditRefusesBadDates()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    // Dates are read before the databases are opened.
    const Result result = host(QStringList{QStringLiteral("audit")} + arguments);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(said), qPrintable(result.err));
    QCOMPARE(result.out, QString());
}

void tst_HostCommands::auditWithoutTheTrail()
{
    // The sample of init(): no DIPAUD, and discharging does not make one.
    QCOMPARE(host({QStringLiteral("discharge"), QStringLiteral("--subitem"), QStringLiteral("2"),
                   QStringLiteral("--operator"), operatorName})
                 .exitCode,
             0);
    QCOMPARE(scalar("select count(*) from sqlite_master where name = 'DIPAUD'").toInt(), 0);
    const Result audit = host({QStringLiteral("audit")});
    QCOMPARE(audit.exitCode, 2);
    QVERIFY2(audit.err.contains(QStringLiteral("no tiene registro de auditoría (tabla DIPAUD)")),
             qPrintable(audit.err));
    QVERIFY(audit.err.contains(QStringLiteral("oquivran-host init --audit")));
    QCOMPARE(audit.out, QString());
    QVERIFY(host({QStringLiteral("--help")}, false)
                .out.contains(QStringLiteral("Registro de auditoría: cuando la base de descargas "
                                             "tiene la tabla DIPAUD")));
    // check-stock says what it always said.
    const Result table = host({QStringLiteral("check-stock")});
    QCOMPARE(table.exitCode, 0);
    QCOMPARE(table.out,
             QStringLiteral("Stock correcto: ARTDSC = ARTCAT - suma(DIPCAN) en las 14 líneas de "
                            "stock.\n"));
    const QJsonObject object = json(
        host({QStringLiteral("check-stock"), QStringLiteral("--format"), QStringLiteral("json")}));
    QCOMPARE(object.keys(), (QStringList{"database", "differences", "over_discharged", "repaired",
                                         "stock_lines"}));
}

void tst_HostCommands::operatorWithAQuoteIsRefused()
{
    QCOMPARE(host({QStringLiteral("init"), QStringLiteral("--force"), QStringLiteral("--audit")})
                 .exitCode,
             0);
    const int rows = scalar("select count(*) from DIPAUD").toInt();
    const Result refused =
        host({QStringLiteral("discharge"), QStringLiteral("--subitem"), QStringLiteral("2"),
              QStringLiteral("--operator"), QStringLiteral("O'Brien")});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("Nombre de operador inválido (sin comillas): "
                                                 "O'Brien")),
             qPrintable(refused.err));
    QCOMPARE(scalar("select count(*) from DIP where EXTINT = 'OP-2025-0042'").toInt(), 0);
    QCOMPARE(scalar("select count(*) from DIPAUD").toInt(), rows);
}

void tst_HostCommands::checkStockReplaysTheTrail_data()
{
    // Changes made by hand, not through the component, and what check-stock then finds.
    QTest::addColumn<QStringList>("changes");
    // Whether ARTDSC = ARTCAT - suma(DIPCAN) breaks too.
    QTest::addColumn<bool>("stockDifference");
    // The stock line the audit table must name.
    QTest::addColumn<QString>("line");
    // check-stock's exit code after --repair.
    QTest::addColumn<int>("afterRepair");
    QTest::newRow("availability updated")
        << QStringList{"update INS set ARTDSC = 999 where INTDCL = '24001IT04000552X' and ARTNRO "
                       "= 'TELA-ALG' and ARTSBT = 1"}
        << true << QStringLiteral("24001IT04000552X  TELA-ALG") << 0;
    QTest::newRow("discharge line and availability updated together")
        << QStringList{"update DIP set DIPCAN = DIPCAN + 1 where rowid = (select min(rowid) from "
                       "DIP where ARTDCL = '24001IT04000552X' and ARTNRO = 'TELA-ALG' and ARTSBT "
                       "= 1)",
                       "update INS set ARTDSC = ARTDSC - 1 where INTDCL = '24001IT04000552X' and "
                       "ARTNRO = 'TELA-ALG' and ARTSBT = 1"}
        << false << QStringLiteral("24001IT04000552X  TELA-ALG") << 5;
    QTest::newRow("discharge line inserted with its availability")
        << QStringList{"insert into DIP (EXTINT, EXTSBT, CATNRO, PRDNRO, ARTDCL, ARTNRO, ARTITM, "
                       "ARTSBT, DIPCAN) select EXTINT, EXTSBT, CATNRO, PRDNRO, ARTDCL, ARTNRO, "
                       "ARTITM, ARTSBT, 5 from DIP where ARTDCL = '24001IT04000552X' and ARTNRO = "
                       "'CIERRE-20'",
                       "update INS set ARTDSC = ARTDSC - 5 where INTDCL = '24001IT04000552X' and "
                       "ARTNRO = 'CIERRE-20'"}
        << false << QStringLiteral("24001IT04000552X  CIERRE-20") << 5;
    QTest::newRow("audit row appended")
        << QStringList{"insert into DIPAUD (AUDFEC, AUDUSR, AUDQUE, EXTINT, EXTSBT, INTDCL, "
                       "ARTNRO, "
                       "ARTITM, ARTSBT, AUDANT, AUDNUE) values ('2027-05-10T00:00:00.000Z', 'x', "
                       "'DIP alta', 'OP-2025-0042', 2, '24073IT04000389P', 'BOTON-12', 3, 1, 0, "
                       "5)"}
        << false << QStringLiteral("24073IT04000389P  BOTON-12") << 5;
}

void tst_HostCommands::checkStockReplaysTheTrail()
{
    QFETCH(QStringList, changes);
    QFETCH(bool, stockDifference);
    QFETCH(QString, line);
    QFETCH(int, afterRepair);
    dischargeWithTheTrail();
    const Result clean = host({QStringLiteral("check-stock")});
    QCOMPARE(clean.exitCode, 0);
    QVERIFY2(clean.out.contains(QStringLiteral("Registro de auditoría correcto")),
             qPrintable(clean.out));
    const QJsonObject cleanObject = json(
        host({QStringLiteral("check-stock"), QStringLiteral("--format"), QStringLiteral("json")}));
    QCOMPARE(cleanObject.value("audit_differences").toArray().size(), 0);
    QVERIFY(cleanObject.contains("audit_differences"));

    for (const QString& change : changes)
        execute(change);
    const Result found = host({QStringLiteral("check-stock")});
    QCOMPARE(found.exitCode, 5);
    const QString heading =
        QStringLiteral("Líneas de stock que el registro de auditoría no explica: 1");
    QVERIFY2(found.out.contains(heading), qPrintable(found.out));
    QVERIFY2(found.out.mid(found.out.indexOf(heading)).contains(line), qPrintable(found.out));
    QCOMPARE(found.out.contains(QStringLiteral("Líneas de stock con diferencias")),
             stockDifference);
    const Result asJson =
        host({QStringLiteral("check-stock"), QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(asJson.exitCode, 5);
    const QJsonArray unexplained = json(asJson).value("audit_differences").toArray();
    QCOMPARE(unexplained.size(), 1);
    const QJsonObject row = unexplained.first().toObject();
    QCOMPARE(row.value("declaration").toString() + u"  " + row.value("input").toString(), line);
    QCOMPARE(row.keys(), (QStringList{"available", "declaration", "declared", "input", "item",
                                      "last_recorded", "moved", "replayed", "sub"}));

    // --repair writes availabilities only: the trail keeps every row as it was.
    const int rows = scalar("select count(*) from DIPAUD").toInt();
    const QString last = scalar("select AUDFEC || AUDUSR || AUDQUE from DIPAUD order by AUDNRO "
                                "desc limit 1")
                             .toString();
    QCOMPARE(host({QStringLiteral("check-stock"), QStringLiteral("--repair")}).exitCode, 5);
    QCOMPARE(scalar("select count(*) from DIPAUD").toInt(), rows);
    QCOMPARE(scalar("select AUDFEC || AUDUSR || AUDQUE from DIPAUD order by AUDNRO desc limit 1")
                 .toString(),
             last);
    QCOMPARE(host({QStringLiteral("check-stock")}).exitCode, afterRepair);
}
