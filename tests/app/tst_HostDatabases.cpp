#include "HostProgram.h"
#include "PgTestDatabase.h"
#include "StartProgram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The sample host on a PostgreSQL database named by a URI (--database or $OQUIVRAN_DATABASE):
// init creates the tables and the sample there, and the subcommands give what they give on
// the SQLite files.
class tst_HostDatabases : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void initCreatesSchemaAndSample();
    void sameResultsAsOnSqliteFiles();
    void environmentNamesTheDatabase();
    void connectionFailuresSayWhy_data();
    void connectionFailuresSayWhy();
    void querySettingsReachTheServer();
    void passwordNeverShown_data();
    void passwordNeverShown();
    void roleWithoutCreateReadsTheStock();
    void passwordLeavesTheProcessList();
    void applicationNameReachesTheServer();
    void auditTrailAsOnSqliteFiles_data();
    void auditTrailAsOnSqliteFiles();

private:
    using Result = HostRun;
    Result host(QStringList arguments, const QProcessEnvironment& extra = {});
    // Runs the host in the C locale, so that libpq speaks English, without Qt's own warnings.
    Result hostInC(QStringList arguments);
    // Runs a statement as the server's administrator on the test's database; false when it
    // failed.
    bool administer(const QString& sql);
    // The administrator's connection to the test's database, opened when it is not.
    QSqlDatabase owner() const;
    // Starts the window of the host, which runs until killed, on the sample in the database a
    // URI names (init --force first).
    void startWindow(QProcess& window, const QString& uri);
    // A URI of the throwaway server's socket: user[:password]@/database, then the settings.
    QString socketUri(const QString& userInfo, const QString& database,
                      const QString& settings = QString()) const;

    // The role of roleWithoutCreateReadsTheStock(), this process's own.
    static QString readerRole() { return u"lector_" + PgTestDatabase::processTag(); }

    QTemporaryDir m_dir;
    QString m_uri;
    QString m_database;
    QString m_socket;
    QString m_port;
    QString m_user;
};

tst_HostDatabases::Result tst_HostDatabases::host(QStringList arguments,
                                                  const QProcessEnvironment& extra)
{
    return runHost(arguments, QDir(m_dir.path()), extra);
}

void tst_HostDatabases::initTestCase()
{
    if (!PgTestDatabase::requested())
        QSKIP("runs on the throwaway PostgreSQL server (OQUIVRAN_TEST_DATABASE=postgresql)");
    QVERIFY(m_dir.isValid());
    // A database of this test's own on the throwaway server.
    QString host, port, user, database;
    for (const QString& setting : PgTestDatabase::connectionSettings()) {
        const QString key = setting.section(u'=', 0, 0);
        const QString value = setting.section(u'=', 1);
        if (key == u"host")
            host = value;
        else if (key == u"port")
            port = value;
        else if (key == u"user")
            user = value;
    }
    QVERIFY(!host.isEmpty());
    m_socket = host;
    m_port = port;
    m_user = user;
    m_database = QStringLiteral("host_%1").arg(PgTestDatabase::processTag());
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), "admin");
        PgTestDatabase::configure(admin, PgTestDatabase::connectionSettings());
        QVERIFY(admin.open());
        QSqlQuery query(admin);
        query.exec(u"drop database if exists " + m_database);
        QVERIFY(query.exec(u"create database " + m_database));
    }
    m_uri = QStringLiteral("postgresql://%1@/%2?host=%3&port=%4").arg(user, m_database, host, port);
}

tst_HostDatabases::Result tst_HostDatabases::hostInC(QStringList arguments)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    return host(arguments, env);
}

QSqlDatabase tst_HostDatabases::owner() const
{
    QSqlDatabase owner = QSqlDatabase::database(QStringLiteral("owner"), false);
    if (!owner.isValid()) {
        owner = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("owner"));
        PgTestDatabase::configure(owner, PgTestDatabase::connectionSettings());
        owner.setDatabaseName(m_database);
    }
    if (!owner.isOpen())
        owner.open();
    return owner;
}

bool tst_HostDatabases::administer(const QString& sql)
{
    QSqlQuery query(owner());
    if (query.exec(sql))
        return true;
    qWarning() << query.lastError().text();
    return false;
}

QString tst_HostDatabases::socketUri(const QString& userInfo, const QString& database,
                                     const QString& settings) const
{
    return QStringLiteral("postgresql://%1@/%2?host=%3&port=%4%5")
        .arg(userInfo, database, m_socket, m_port, settings);
}

void tst_HostDatabases::cleanupTestCase()
{
    if (m_database.isEmpty())
        return;
    QSqlDatabase admin = QSqlDatabase::database(QStringLiteral("admin"));
    QSqlQuery query(admin);
    query.exec(u"drop database if exists " + m_database + u" with (force)");
    // The role of roleWithoutCreateReadsTheStock(), whose rights went with the database.
    query.exec(u"drop role if exists " + readerRole());
}

void tst_HostDatabases::initCreatesSchemaAndSample()
{
    Result result = host({QStringLiteral("discharge"), QStringLiteral("--all"),
                          QStringLiteral("--database"), m_uri});
    QCOMPARE(result.exitCode, 2); // not created yet
    QVERIFY2(result.err.contains(u"init"), qPrintable(result.err));
    result = host({QStringLiteral("init"), QStringLiteral("--database"), m_uri});
    QCOMPARE(result.exitCode, 0);
    result = host({QStringLiteral("init"), QStringLiteral("--database"), m_uri});
    QCOMPARE(result.exitCode, 1); // exists: refused without --force
    result = host(
        {QStringLiteral("init"), QStringLiteral("--force"), QStringLiteral("--database"), m_uri});
    QCOMPARE(result.exitCode, 0);
    result = host({QStringLiteral("check-stock"), QStringLiteral("--database"), m_uri});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.contains(u"ARTDSC = ARTCAT - suma(DIPCAN)"), qPrintable(result.out));
}

// The same work on the server and on files gives the same totals, item inputs and reports.
void tst_HostDatabases::sameResultsAsOnSqliteFiles()
{
    const QStringList files = {
        QStringLiteral("--discharge-db"), m_dir.filePath(QStringLiteral("d.sqlite")),
        QStringLiteral("--host-db"), m_dir.filePath(QStringLiteral("h.sqlite"))};
    const QStringList server = {QStringLiteral("--database"), m_uri};
    QCOMPARE(host(QStringList{QStringLiteral("init"), QStringLiteral("--force")} + server).exitCode,
             0);
    QCOMPARE(host(QStringList{QStringLiteral("init")} + files).exitCode, 0);
    const QList<QStringList> commands = {
        {QStringLiteral("discharge"), QStringLiteral("--all")},
        {QStringLiteral("number")},
        {QStringLiteral("inputs"), QStringLiteral("--item"), QStringLiteral("2")},
        {QStringLiteral("check-stock")},
        {QStringLiteral("remove"), QStringLiteral("--subitem"), QStringLiteral("2")},
    };
    for (const QStringList& command : commands) {
        const Result onServer = host(command + server);
        const Result onFiles = host(command + files);
        QCOMPARE(onServer.exitCode, onFiles.exitCode);
        if (command.first() == u"discharge") {
            // The lines of a sub-item are listed in the order each database keeps them; the
            // totals follow them.
            const QString totals = QStringLiteral("Totales");
            QCOMPARE(onServer.out.mid(onServer.out.indexOf(totals)),
                     onFiles.out.mid(onFiles.out.indexOf(totals)));
            QCOMPARE(onServer.out.split(u'\n').size(), onFiles.out.split(u'\n').size());
        } else {
            QCOMPARE(onServer.out, onFiles.out);
        }
    }
    // The declaration first: it records the export data the other two then read.
    for (const QString& report : {QStringLiteral("declaracion"), QStringLiteral("control"),
                                  QStringLiteral("comparativo")}) {
        QStringList print = {QStringLiteral("print"),
                             QStringLiteral("--report"),
                             report,
                             QStringLiteral("--method"),
                             QStringLiteral("text"),
                             QStringLiteral("--aat"),
                             QStringLiteral("25/001/EC01/000123/K"),
                             QStringLiteral("--date"),
                             QStringLiteral("2025-03-05"),
                             QStringLiteral("--out")};
        const QString onServer = m_dir.filePath(report + QStringLiteral("-server.txt"));
        const QString onFiles = m_dir.filePath(report + QStringLiteral("-files.txt"));
        const Result a = host(print + QStringList{onServer} + server);
        QVERIFY2(a.exitCode == 0, qPrintable(a.err));
        const Result b = host(print + QStringList{onFiles} + files);
        QVERIFY2(b.exitCode == 0, qPrintable(b.err));
        QFile serverPages(onServer);
        QFile filePages(onFiles);
        QVERIFY(serverPages.open(QIODevice::ReadOnly));
        QVERIFY(filePages.open(QIODevice::ReadOnly));
        const QByteArray pages = serverPages.readAll();
        QVERIFY(pages.size() > 200);
        QCOMPARE(pages, filePages.readAll());
    }
}

void tst_HostDatabases::environmentNamesTheDatabase()
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("OQUIVRAN_DATABASE"), m_uri);
    const Result result = host({QStringLiteral("check-stock")}, env);
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.contains(u"ARTDSC = ARTCAT - suma(DIPCAN)"), qPrintable(result.out));
}

void tst_HostDatabases::connectionFailuresSayWhy_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<int>("exitCode");
    // The host's words before libpq's text, the server's reason within that text (libpq's
    // wording around it differs between systems: a socket or TCP, Winsock's error numbers),
    // and the host's words after it.
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("closing");
    // Port 1 of this machine: nothing listens there.
    const QString refused =
        QStringLiteral("postgresql://%1@127.0.0.1:1/%2").arg(m_user, m_database);
    QTest::newRow("no server on the port")
        << refused << 9 << QStringLiteral("No se pudo conectar con %1: ").arg(refused)
        << QStringLiteral("port 1 failed: Connection refused") << QStringLiteral("\n");
    const QString role = socketUri(QStringLiteral("nadie"), m_database);
    QTest::newRow("unknown role") << role << 9
                                  << QStringLiteral("No se pudo conectar con %1: ").arg(role)
                                  << QStringLiteral("FATAL:  role \"nadie\" does not exist")
                                  << QStringLiteral("\n");
    const QString database = socketUri(m_user, QStringLiteral("ninguna"));
    QTest::newRow("missing database")
        << database << 2
        << QStringLiteral("No existe la base de datos ninguna en el servidor de %1: ").arg(database)
        << QStringLiteral("FATAL:  database \"ninguna\" does not exist")
        << QStringLiteral("\nCréela en el servidor (CREATE DATABASE) y luego sus tablas con: "
                          "oquivran-host init --discharge-db %1 --host-db %1\n")
               .arg(database);
}

// A connection that fails says the server's reason, with an exit code for the server that
// refused and another for the database that is not there; init says the same.
void tst_HostDatabases::connectionFailuresSayWhy()
{
    QFETCH(QString, uri);
    QFETCH(int, exitCode);
    QFETCH(QString, opening);
    QFETCH(QString, reason);
    QFETCH(QString, closing);
    QList<QStringList> commands = {{QStringLiteral("check-stock")}, {QStringLiteral("init")}};
    // init --force first removes the tables: a server that refuses says so there.
    if (exitCode == 9)
        commands.append({QStringLiteral("init"), QStringLiteral("--force")});
    for (const QStringList& command : commands) {
        const Result result = hostInC(command + QStringList{QStringLiteral("--database"), uri});
        QVERIFY2(result.err.startsWith(opening), qPrintable(result.err));
        QVERIFY2(result.err.endsWith(closing), qPrintable(result.err));
        // libpq's text stands between them, and holds the server's reason.
        const QString server =
            result.err.mid(opening.size(), result.err.size() - opening.size() - closing.size());
        QVERIFY2(server.contains(reason), qPrintable(result.err));
        QVERIFY2(!server.contains(u'\n') || server.contains(QStringLiteral("\n\tIs the server")),
                 qPrintable(result.err));
        QCOMPARE(result.out, QString());
        QCOMPARE(result.exitCode, exitCode);
    }
}

// The URI's query settings reach libpq: the server runs with the options it gives.
void tst_HostDatabases::querySettingsReachTheServer()
{
    const QString schema = QStringLiteral("otra_%1").arg(PgTestDatabase::processTag());
    QVERIFY(administer(u"create schema " + schema));
    const QString uri = m_uri +
                        QStringLiteral("&application_name=anfitrion&connect_timeout=5"
                                       "&options=-c%20search_path%3D") +
                        schema;
    const Result result = hostInC({QStringLiteral("init"), QStringLiteral("--database"), uri});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QSqlQuery query(owner());
    QVERIFY(query.exec(QStringLiteral("select string_agg(table_name, ' ' order by table_name) "
                                      "from information_schema.tables where table_schema = '") +
                       schema + u'\'') &&
            query.next());
    QCOMPARE(query.value(0).toString(),
             QStringLiteral("dip facturas groupsubitems grupos ins intins item prd rip"));
    QVERIFY(administer(u"drop schema " + schema + u" cascade"));
}

void tst_HostDatabases::passwordNeverShown_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("shown");
    // The throwaway server trusts its socket: any password opens it.
    const QString uri = socketUri(m_user + QStringLiteral(":pw-secreta"), m_database);
    const QString masked = socketUri(m_user + QStringLiteral(":***"), m_database);
    QTest::newRow("succeeds") << QStringList{"check-stock", "--format", "json", "--database", uri}
                              << 0 << QStringLiteral("\"database\": \"%1\"").arg(masked);
    QTest::newRow("init refuses")
        << QStringList{"init", "--database", uri} << 1
        << QStringLiteral("Las bases ya existen (use --force para reemplazarlas): %1, %1")
               .arg(masked);
    QTest::newRow("unknown operation")
        << QStringList{"discharge", "--all", "--operation", "NINGUNA", "--database", uri} << 3
        << QStringLiteral("No existe la operación NINGUNA en la base del anfitrión %1").arg(masked);
    const QString database = socketUri(m_user + QStringLiteral(":pw-secreta"), "ninguna");
    QTest::newRow("missing database")
        << QStringList{"check-stock", "--database", database} << 2
        << QStringLiteral("--discharge-db %1 --host-db %1")
               .arg(socketUri(m_user + QStringLiteral(":***"), "ninguna"));
    const QString setting = socketUri(m_user, "ninguna", QStringLiteral("&password=pw-secreta"));
    QTest::newRow("password setting")
        << QStringList{"check-stock", "--database", setting} << 2
        << socketUri(m_user, "ninguna", QStringLiteral("&password=***"));
    QTest::newRow("another scheme")
        << QStringList{"check-stock", "--database", "mysql://ana:pw-secreta@servidor/base"} << 1
        << QStringLiteral("mysql://ana:***@servidor/base");
}

// A password in the URI appears nowhere the host writes: it is masked where the URI is shown.
void tst_HostDatabases::passwordNeverShown()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, shown);
    if (arguments.first() == u"check-stock" && exitCode == 0)
        QCOMPARE(host({QStringLiteral("init"), QStringLiteral("--force"),
                       QStringLiteral("--database"), m_uri})
                     .exitCode,
                 0);
    const Result result = hostInC(arguments);
    QCOMPARE(result.exitCode, exitCode);
    const QString written = result.out + result.err;
    QVERIFY2(written.contains(shown), qPrintable(written));
    QVERIFY2(!written.contains(QStringLiteral("pw-secreta")), qPrintable(written));
}

// Opening creates nothing: a role that may only read and write the tables checks the stock
// and lists the expiring lines as the owner does.
void tst_HostDatabases::roleWithoutCreateReadsTheStock()
{
    QCOMPARE(host({QStringLiteral("init"), QStringLiteral("--force"), QStringLiteral("--database"),
                   m_uri})
                 .exitCode,
             0);
    const QString role = readerRole();
    QVERIFY(administer(u"drop role if exists " + role));
    QVERIFY(administer(u"create role " + role + u" login"));
    QVERIFY(administer(QStringLiteral("revoke create on schema public from public")));
    QVERIFY(administer(u"grant select, insert, update, delete on all tables in schema public to " +
                       role));
    const QString reader = socketUri(role, m_database);
    for (const QStringList& command :
         {QStringList{QStringLiteral("check-stock")}, QStringList{QStringLiteral("expiring")}}) {
        const Result asOwner = host(command + QStringList{QStringLiteral("--database"), m_uri});
        const Result asReader = host(command + QStringList{QStringLiteral("--database"), reader});
        QVERIFY2(asReader.exitCode == asOwner.exitCode, qPrintable(asReader.err));
        QCOMPARE(asReader.out, asOwner.out);
        QVERIFY(!asReader.out.isEmpty());
    }
    // Nothing the role may not do was tried: creating is refused to it.
    QSqlDatabase asRole = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), "role");
    PgTestDatabase::configure(asRole, PgTestDatabase::connectionSettings());
    asRole.setDatabaseName(m_database);
    asRole.setUserName(role);
    QVERIFY(asRole.open());
    QVERIFY(!QSqlQuery(asRole).exec(QStringLiteral("create table intento (x integer)")));
    asRole.close();
}

// Once the host has read its arguments, the process list shows the URI's password masked: the
// window, which runs until closed, is looked at from outside.
void tst_HostDatabases::passwordLeavesTheProcessList()
{
#ifndef Q_OS_LINUX
    QSKIP("reads the process's command line from /proc");
#else
    QProcess window;
    const QString uri = socketUri(m_user + QStringLiteral(":pw-secreta"), m_database);
    startWindow(window, uri);
    if (QTest::currentTestFailed())
        return;
    // The arguments are overwritten once read: until then the typed ones show.
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(window.processId()));
    QString shown;
    QTRY_VERIFY_WITH_TIMEOUT(
        (commandLine.open(QIODevice::ReadOnly),
         shown = QString::fromLocal8Bit(commandLine.readAll()).replace(QChar(0), u' '),
         commandLine.close(), shown.contains(u"***")),
        30000);
    QVERIFY2(!shown.contains(QStringLiteral("pw-secreta")), qPrintable(shown));
    QVERIFY2(shown.contains(socketUri(m_user + QStringLiteral(":***"), m_database)),
             qPrintable(shown));
    window.kill();
    window.waitForFinished();
#endif
}

void tst_HostDatabases::startWindow(QProcess& window, const QString& uri)
{
    QCOMPARE(host({QStringLiteral("init"), QStringLiteral("--force"), QStringLiteral("--database"),
                   m_uri})
                 .exitCode,
             0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    window.setProcessEnvironment(env);
    QVERIFY2(startProgram(window, QStringLiteral(OQUIVRAN_HOST_EXECUTABLE),
                          {QStringLiteral("--database"), uri}),
             qPrintable(window.errorString()));
}

// The application_name of the URI is what the server lists for the window's two connections.
void tst_HostDatabases::applicationNameReachesTheServer()
{
    const QString name = QStringLiteral("anfitrion_%1").arg(PgTestDatabase::processTag());
    QProcess window;
    startWindow(window, m_uri + QStringLiteral("&application_name=") + name);
    if (QTest::currentTestFailed())
        return;
    QSqlQuery query(owner());
    const auto connections = [&query, &name] {
        return query.exec(QStringLiteral("select count(*) from pg_stat_activity where "
                                         "application_name = '") +
                          name + u'\'') &&
                       query.next()
                   ? query.value(0).toInt()
                   : -1;
    };
    QTRY_COMPARE_WITH_TIMEOUT(connections(), 2, 30000);
    window.kill();
    window.waitForFinished();
}

QTEST_GUILESS_MAIN(tst_HostDatabases)
#include "tst_HostDatabases.moc"

void tst_HostDatabases::auditTrailAsOnSqliteFiles_data()
{
    QTest::addColumn<QStringList>("filter");
    QTest::newRow("everything") << QStringList{};
    QTest::newRow("operation") << QStringList{"--operation", "OP-2025-0042"};
    QTest::newRow("declaration") << QStringList{"--declaration", "24073IT04000389P"};
    QTest::newRow("before the day") << QStringList{"--to", "2000-01-01"};
}

// The trail of the same discharges and removal on the server and on files: the same rows
// (their times and the order within one unit aside), and check-stock replays both.
void tst_HostDatabases::auditTrailAsOnSqliteFiles()
{
    QFETCH(QStringList, filter);
    const QStringList files = {
        QStringLiteral("--discharge-db"), m_dir.filePath(QStringLiteral("audit-d.sqlite")),
        QStringLiteral("--host-db"), m_dir.filePath(QStringLiteral("audit-h.sqlite"))};
    const QStringList server = {QStringLiteral("--database"), m_uri};
    const QStringList by = {QStringLiteral("--operator"), QStringLiteral("Ana Pérez")};
    const QList<QStringList> commands = {
        {QStringLiteral("init"), QStringLiteral("--force"), QStringLiteral("--audit")},
        {QStringLiteral("discharge"), QStringLiteral("--all")},
        {QStringLiteral("remove"), QStringLiteral("--subitem"), QStringLiteral("1")},
    };
    for (const QStringList& command : commands) {
        const Result onServer = host(command + server + by);
        QCOMPARE(onServer.exitCode, host(command + files + by).exitCode);
    }
    // The rows of a listing without their numbers and times, sorted.
    const auto rows = [this](const QStringList& arguments) {
        const Result result = host(QStringList{QStringLiteral("audit"), QStringLiteral("--format"),
                                               QStringLiteral("json")} +
                                   arguments);
        QStringList texts;
        for (const QJsonValue& value :
             QJsonDocument::fromJson(result.out.toUtf8()).object().value("audit").toArray()) {
            QJsonObject row = value.toObject();
            row.remove(QStringLiteral("number"));
            row.remove(QStringLiteral("time"));
            texts << QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact));
        }
        texts.sort();
        return std::pair(result.exitCode, texts);
    };
    const auto onServer = rows(filter + server);
    QCOMPARE(onServer.first, 0);
    QCOMPARE(onServer, rows(filter + files));
    QCOMPARE(onServer.second.isEmpty(), filter.contains(QStringLiteral("--to")));

    const Result clean = host(QStringList{QStringLiteral("check-stock")} + server);
    QCOMPARE(clean.exitCode, 0);
    QVERIFY2(clean.out.contains(u"Registro de auditoría correcto"), qPrintable(clean.out));
    // Without --operator the rows name the role.
    QCOMPARE(host(QStringList{QStringLiteral("remove"), QStringLiteral("--subitem"),
                              QStringLiteral("2")} +
                  server)
                 .exitCode,
             0);
    QSqlQuery who(owner());
    QVERIFY(who.exec(QStringLiteral("select distinct AUDUSR from DIPAUD where AUDQUE = 'DIP "
                                    "baja' and EXTSBT = 2")));
    QVERIFY(who.next());
    QCOMPARE(who.value(0).toString(), m_user);

    // An availability changed by hand, not through the component.
    QVERIFY(administer(QStringLiteral("update INS set ARTDSC = 999 where INTDCL = "
                                      "'24073IT04000389P' and ARTNRO = 'BOTON-12'")));
    const Result found = host(QStringList{QStringLiteral("check-stock"), QStringLiteral("--format"),
                                          QStringLiteral("json")} +
                              server);
    QCOMPARE(found.exitCode, 5);
    const QJsonArray unexplained =
        QJsonDocument::fromJson(found.out.toUtf8()).object().value("audit_differences").toArray();
    QCOMPARE(unexplained.size(), 1);
    QCOMPARE(unexplained.first().toObject().value("input").toString(), QStringLiteral("BOTON-12"));
    QSqlQuery count(owner());
    QVERIFY(count.exec(QStringLiteral("select count(*), max(AUDNRO) from DIPAUD")));
    QVERIFY(count.next());
    const QString before = count.value(0).toString() + u' ' + count.value(1).toString();
    QCOMPARE(host(QStringList{QStringLiteral("check-stock"), QStringLiteral("--repair")} + server)
                 .exitCode,
             5);
    QVERIFY(count.exec(QStringLiteral("select count(*), max(AUDNRO) from DIPAUD")));
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toString() + u' ' + count.value(1).toString(), before);

    // init --force takes the trail away with the discharges, as it does with a file.
    QCOMPARE(host(QStringList{QStringLiteral("init"), QStringLiteral("--force")} + server).exitCode,
             0);
    QVERIFY(count.exec(QStringLiteral("select to_regclass('dipaud') is null")));
    QVERIFY(count.next());
    QVERIFY(count.value(0).toBool());
    QCOMPARE(host(QStringList{QStringLiteral("audit")} + server).exitCode, 2);
}
