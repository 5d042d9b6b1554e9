#pragma once

#include <oquivran/DataObject.h>
#include <oquivran/Schema.h>

#include <QCommandLineParser>
#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace oquivran {
class clQUIVRAN;
}

// The host's two databases: the discharge database (the component's tables) and the host
// database (item, groupsubitems, facturas and the host's own grupos), each with the data
// object the component runs its SQL through. Each is an SQLite file (SqlDataObject) or a
// PostgreSQL database named by a URI postgresql://user[:password]@host[:port]/database, with
// ?host=/socket/folder&port=N for a Unix socket and any other libpq connection setting as a
// query item (PgDataObject); both may be the same database. Opening never changes a schema:
// only a database it creates gets tables. A URI's password is never shown: every text of
// this class masks it.
class HostDatabases
{
public:
    // What to do when a database file does not exist yet.
    enum class Missing {
        Fail,          // a missing file is an error
        CreateSample,  // when neither exists, create both with the sample
        CreateMissing, // create each missing one with its part of the sample
    };
    enum class Status {
        Opened,
        Created,     // a database did not exist and was created with the sample
        NotFound,    // a file, the tables of a server database or the server database
                     // itself do not exist (Missing::Fail)
        Failed,      // a file could not be opened or created
        Unreachable, // the server refused the connection or could not be reached
        Invalid,     // a location looks like a URI but names no PostgreSQL database
    };

    HostDatabases() = default;
    ~HostDatabases();
    HostDatabases(const HostDatabases&) = delete;
    HostDatabases& operator=(const HostDatabases&) = delete;

    // Which of the two databases.
    enum class Which { Discharge, Host };
    // Where a database is: the option naming it (--discharge-db, --host-db), else --database,
    // else $OQUIVRAN_DATABASE, else the default file. explicitly tells whether one of those
    // named it.
    static QString location(const QCommandLineParser& parser, Which which,
                            bool* explicitly = nullptr);
    // True when a location is a PostgreSQL URI rather than a file.
    static bool isServer(const QString& location);
    // Why a location names no database: a URI (a scheme of two or more letters before any
    // path separator; C:\x is a file) that is not postgresql:// or postgres://, or a URI that
    // cannot be read. Empty when it names one.
    static QString locationError(const QString& location);
    // A location as the host shows it: a URI with its password masked
    // (postgresql://user:***@host/db); a file as it is.
    static QString shown(const QString& location);
    // True when the database at a location holds its tables (a file: exists).
    static bool exists(const QString& location, Which which);
    // Removes a database: the file and its journals, or the tables on the server. False, with
    // errorText(), when it could not (isUnreachable() tells whether the server refused).
    bool remove(const QString& location, Which which);

    // The user's data folder where the default databases live.
    static QString defaultFolder();
    static QString defaultDischargePath();
    static QString defaultHostPath();
    // The folder of the sample form images: the installed one next to the program when it
    // exists, else the one the build generated.
    static QString defaultFormsFolder();

    // Opens both databases, creating and seeding the missing ones as missing says (see
    // createdDischarge() and createdHost()). errorText() tells what failed.
    Status open(const QString& dischargePath, const QString& hostPath, Missing missing);
    // Opens the databases the options name (see location()): one named there must exist; when
    // none is named, the default files are created with the sample if neither exists.
    Status open(const QCommandLineParser& parser);
    // Whether the open discharge database holds the audit trail (the table DIPAUD).
    bool hasAuditTrail() const;
    // Creates the audit trail's table and functions in the open discharge database where
    // missing. A new trail opens with a "DIP alta" row for each discharge line already there,
    // in the name of operatorName (when empty the database's user: the role on the server, the
    // operating-system user on SQLite), so that it replays to every availability from the
    // start. False, with errorText(), when a statement failed.
    bool createAuditTrail(const QString& operatorName);
    // Binds the two data objects to the component (the first binding stays).
    void bind(oquivran::clQUIVRAN& component);

    QSqlDatabase discharge() const { return m_discharge; }
    // The data object of the discharge database; null before open().
    const oquivran::DataObject* dischargeData() const { return m_dischargeData.get(); }
    QSqlDatabase host() const { return m_host; }
    // The locations open() was given, as shown (see shown()).
    QString dischargePath() const { return shown(m_dischargePath); }
    QString hostPath() const { return shown(m_hostPath); }
    // Whether the database open() found missing (Status::NotFound) is a server database that
    // does not exist, rather than a file or the tables of a database.
    bool isServerDatabaseMissing() const { return m_serverDatabaseMissing; }
    // Whether the last connection to a server failed for another reason than a missing
    // database (refused, unreachable, authentication).
    bool isUnreachable() const { return m_unreachable; }
    QString errorText() const { return m_errorText; }
    // Whether open() created the database.
    bool createdDischarge() const { return m_createdDischarge; }
    bool createdHost() const { return m_createdHost; }

private:
    // Whether a database holds its tables; Unreachable and ServerDatabaseMissing with
    // errorText().
    enum class Presence { Present, Absent, ServerDatabaseMissing, Unreachable };
    Presence presence(const QString& location, Which which);
    // Opens a QPSQL connection to a URI; when it fails, errorText() says the server's text
    // and whether the server has no such database (ServerDatabaseMissing) or refused
    // otherwise (Unreachable).
    Presence connectServer(QSqlDatabase& database, const QString& name, const QString& location);
    bool openConnection(QSqlDatabase& database, const QString& name, const QString& location);
    // Creates the component's tables of a database that are missing; false, with
    // errorText(), when a statement failed.
    bool createTables(const QSqlDatabase& database, oquivran::SchemaDatabase which);
    // Says in errorText() why the tables of a database could not be created.
    void setTablesError(const QSqlDatabase& database, const QString& message);

    QSqlDatabase m_discharge;
    QSqlDatabase m_host;
    QString m_dischargePath;
    QString m_hostPath;
    QString m_errorText;
    bool m_createdDischarge = false;
    bool m_createdHost = false;
    bool m_serverDatabaseMissing = false;
    bool m_unreachable = false;
    std::unique_ptr<oquivran::DataObject> m_dischargeData;
    std::unique_ptr<oquivran::DataObject> m_hostData;
};
