/*
 * Stores the program's records in SQLite, with one default database that is opened on first use.
 * Opening checks the file, moves a damaged or newer one aside and falls back to memory when no
 * file can be used. Changes run inside write, which holds the transaction's state: adding,
 * updating and removing are refused without it, one failure fails the whole transaction, and a
 * rollback also restores the objects' row ids. Reads go through readRows, which gives the values
 * in the order of the table's columns.
 */
#include "Model/Database.h"

#include "Model/FolderItem.h"
#include "Model/SettingsStorage.h"
#include "base/Console.h"
#include "base/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

namespace {

// Every record table, linked tables before the tables that link to them.
std::vector<const DatabaseTable*> recordTables()
{
    return { &FolderItem::recordTable(), &BackupFolderItem::recordTable(), &SettingsStorage::recordTable() };
}

// Quoting lets an SQL keyword serve as a table or column name. The name itself must hold no double
// quote.
QString quoted(const QString& identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// A prepared statement with bound parameters; finalized when it goes out of scope.
class Statement {
public:
    // When preparing fails the statement stays null: callers must ask isValid before they step,
    // and finalizing null does nothing.
    Statement(sqlite3* connection, const QString& sql)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(connection, text.constData(), static_cast<int>(text.size()), &statement_, nullptr)
            != SQLITE_OK) {
            statement_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const { return statement_ != nullptr; }

    // Parameters are counted from 1, unlike the result columns below, which are counted from 0.
    bool bind(int index, const DatabaseValue& value)
    {
        // The type held by the value picks the bind call; monostate stands for NULL.
        struct Binder {
            sqlite3_stmt* statement;
            int index;
            int operator()(std::monostate) const { return sqlite3_bind_null(statement, index); }
            int operator()(std::int64_t number) const { return sqlite3_bind_int64(statement, index, number); }
            int operator()(const QString& text) const
            {
                const QByteArray bytes = text.toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes at once, since this local buffer is
                // gone before the statement runs.
                return sqlite3_bind_text64(statement, index, bytes.constData(),
                    static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            int operator()(const QByteArray& bytes) const
            {
                return sqlite3_bind_blob64(
                    statement, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
            }
        };
        return std::visit(Binder { statement_, index }, value) == SQLITE_OK;
    }

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return sqlite3_step(statement_); }

    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }

    QString text(int column) const
    {
        // Must come before the byte count: this call may convert the value to UTF-8, and the count
        // is then that of the converted text. A NULL column gives an empty string.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(statement_, column));
    }

    DatabaseValue value(int column) const
    {
        switch (sqlite3_column_type(statement_, column)) {
        case SQLITE_INTEGER:
            return integer(column);
        case SQLITE_TEXT:
            return text(column);
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
            return QByteArray(bytes, sqlite3_column_bytes(statement_, column));
        }
        case SQLITE_FLOAT:
            // The fraction is cut off toward zero: 2.9 is read as 2 and -2.9 as -2.
            return static_cast<std::int64_t>(sqlite3_column_double(statement_, column));
        default:
            return std::monostate {};
        }
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

bool isDamage(int errorCode)
{
    // The low byte of an extended result code is its primary code: SQLITE_CORRUPT_VTAB is 267, and
    // 267 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = errorCode & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

Database::Configuration& defaultConfigurationStorage()
{
    // Made on the first call, so the settings folder is looked up then and not while the program's
    // statics are set up.
    static Database::Configuration configuration = Database::standardConfiguration();
    return configuration;
}

std::unique_ptr<Database>& defaultDatabaseStorage()
{
    static std::unique_ptr<Database> database;
    return database;
}

// Moves the file and its journal files to a name of their own beside it; the new name, or
// none when the main file could not be moved.
std::optional<QString> moveAside(const QString& path, const QString& reason)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QLatin1Char('.') + reason + QLatin1Char('-') + stamp;
    // The stamp is only good to the second, so a second file moved aside for the same reason
    // within it gets "-2" at the end, and the next one "-3".
    for (int attempt = 2; QFileInfo::exists(target); ++attempt) {
        target
            = path + QLatin1Char('.') + reason + QLatin1Char('-') + stamp + QLatin1Char('-') + QString::number(attempt);
    }
    if (!QFile::rename(path, target)) {
        return std::nullopt;
    }
    // The journal files belong to the moved file and follow it; left behind, they would lie beside
    // the new database made under the old name.
    for (const char* suffix : { "-wal", "-shm" }) {
        if (QFileInfo::exists(path + QLatin1String(suffix))) {
            QFile::rename(path + QLatin1String(suffix), target + QLatin1String(suffix));
        }
    }
    return target;
}

}

Database::Configuration Database::standardConfiguration()
{
    const QString folder = Paths::settingsFolder();
    return Configuration { QDir(folder).filePath(QLatin1String(defaultFileName)), currentSchemaVersion };
}

// With the same path and version the open database stays, and so do references to it. Otherwise it
// is closed here, which ends references taken earlier, and the next defaultDatabase call opens the
// new one.
void Database::setDefaultConfiguration(const Configuration& configuration)
{
    defaultConfigurationStorage() = configuration;
    auto& database = defaultDatabaseStorage();
    if (database
        && (database->filePath_ != configuration.filePath || database->schemaVersion_ != configuration.schemaVersion)) {
        database.reset();
    }
}

void Database::configureDefaultDatabase()
{
    setDefaultConfiguration(standardConfiguration());
}

Database& Database::defaultDatabase()
{
    auto& database = defaultDatabaseStorage();
    if (!database) {
        database = std::make_unique<Database>(defaultConfigurationStorage());
    }
    return *database;
}

// Tries the file once, and a second time when a damaged or newer one could be moved out of the
// way. A file that is merely unavailable is not moved, since nothing shows that its content is
// bad. Whatever the cause, a result other than opened ends in memory, with the reason printed and
// kept in openingProblem_.
Database::Database(const Configuration& configuration)
    : filePath_(configuration.filePath)
    , schemaVersion_(configuration.schemaVersion)
{
    QString problem;
    OpenResult result = openFile(problem);
    if (result == OpenResult::damaged || result == OpenResult::newerSchema) {
        // Lets go of the file before it is renamed, and of the connection before openFile puts a
        // new one in its place.
        close();
        const QString reason
            = result == OpenResult::damaged ? QStringLiteral("damaged") : QStringLiteral("newer-schema");
        const std::optional<QString> keptAs = moveAside(filePath_, reason);
        if (keptAs) {
            QString retryProblem;
            result = openFile(retryProblem);
            problem = QStringLiteral(
                "Database file %1 %2; it was kept as %3 and a new database with default settings was started")
                          .arg(filePath_, problem, *keptAs);
            if (result != OpenResult::opened) {
                problem += QStringLiteral(", which failed too (%1)").arg(retryProblem);
            }
        } else {
            problem = QStringLiteral("Database file %1 %2 and could not be moved aside; it is left as it is")
                          .arg(filePath_, problem);
            result = OpenResult::unavailable;
        }
    } else if (result == OpenResult::unavailable) {
        problem = QStringLiteral("Database file %1 cannot be opened (%2)").arg(filePath_, problem);
    }
    if (result != OpenResult::opened) {
        // The last attempt may have left a connection behind, which openInMemory would overwrite.
        // After the close above there may be none, and closing null does nothing.
        close();
        openInMemory();
        problem += QStringLiteral("; settings and folders are kept in memory until the program ends");
    }
    if (!problem.isEmpty()) {
        openingProblem_ = problem;
        printLine(problem);
    }
}

Database::~Database()
{
    close();
}

void Database::close()
{
    sqlite3_close_v2(connection_);
    // A null connection is how write and readRows know that there is no database.
    connection_ = nullptr;
}

QString Database::lastError() const
{
    return QString::fromUtf8(sqlite3_errmsg(connection_));
}

bool Database::execute(const char* sql, QString& problem)
{
    char* message = nullptr;
    if (sqlite3_exec(connection_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        problem = QString::fromUtf8(message != nullptr ? message : sqlite3_errmsg(connection_));
        // SQLite allocated the message, so it is freed here, after the copy into `problem`;
        // freeing null does nothing.
        sqlite3_free(message);
        return false;
    }
    return true;
}

// The order matters: the version and the integrity are checked before the journal mode or the
// tables are touched, so a newer file is turned away as it was found. On failure the connection
// stays open for the caller to close.
Database::OpenResult Database::openFile(QString& problem)
{
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    const QByteArray path = QFile::encodeName(filePath_);
    if (sqlite3_open_v2(path.constData(), &connection_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        // SQLite gives a connection even when opening fails, so that the error can be asked of it;
        // it is null only when there was no memory for one.
        problem = connection_ != nullptr ? lastError() : QStringLiteral("out of memory");
        return isDamage(sqlite3_errcode(connection_)) ? OpenResult::damaged : OpenResult::unavailable;
    }
    sqlite3_extended_result_codes(connection_, 1);
    // A lock held by another connection is waited for up to 5000 milliseconds before a statement
    // fails as busy.
    sqlite3_busy_timeout(connection_, 5000);

    std::optional<int> version;
    {
        // SQLite puts off reading the file until it is needed, so a file that is no database may
        // be noticed only here and not at opening. A new, empty file has version 0.
        Statement statement(connection_, QStringLiteral("PRAGMA user_version"));
        if (statement.isValid() && statement.step() == SQLITE_ROW) {
            version = static_cast<int>(statement.integer(0));
        }
    }
    if (!version) {
        problem = QStringLiteral("is damaged (%1)").arg(lastError());
        return isDamage(sqlite3_errcode(connection_)) ? OpenResult::damaged : OpenResult::unavailable;
    }
    // An older version passes, since prepareSchema adds what it lacks.
    if (*version > schemaVersion_) {
        problem = QStringLiteral("has schema version %1, newer than version %2 that this program knows")
                      .arg(*version)
                      .arg(schemaVersion_);
        return OpenResult::newerSchema;
    }
    {
        Statement check(connection_, QStringLiteral("PRAGMA quick_check"));
        // A sound file gives the single row "ok"; other text describes what is wrong.
        const bool checked = check.isValid() && check.step() == SQLITE_ROW;
        if (!checked || check.text(0) != QLatin1String("ok")) {
            problem = QStringLiteral("is damaged (%1)").arg(checked ? check.text(0) : lastError());
            // A check that ran and found something means damage, whatever the error code. A check
            // that could not run means damage only if its code says so; a busy file, for one, is
            // just unavailable.
            return checked || isDamage(sqlite3_errcode(connection_)) ? OpenResult::damaged : OpenResult::unavailable;
        }
    }
    QString pragmaProblem;
    // Foreign keys are switched on before prepareSchema because SQLite ignores that setting inside
    // a transaction.
    if (!execute("PRAGMA journal_mode=WAL", pragmaProblem) || !execute("PRAGMA foreign_keys=ON", pragmaProblem)
        || !prepareSchema(pragmaProblem)) {
        const bool damaged = isDamage(sqlite3_errcode(connection_));
        problem = damaged ? QStringLiteral("is damaged (%1)").arg(pragmaProblem) : pragmaProblem;
        return damaged ? OpenResult::damaged : OpenResult::unavailable;
    }
    return OpenResult::opened;
}

// Makes missing tables, adds missing columns and sets the version in one transaction, so a failure
// leaves the file's schema as it was. BEGIN IMMEDIATE takes the write lock at the start, so two
// programs can't prepare the same file at once.
bool Database::prepareSchema(QString& problem)
{
    if (!execute("BEGIN IMMEDIATE", problem)) {
        return false;
    }
    for (const DatabaseTable* table : recordTables()) {
        QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY").arg(quoted(table->name));
        for (const DatabaseColumn& column : table->columns) {
            sql += QStringLiteral(", %1 %2").arg(quoted(column.name), column.declaration);
        }
        sql += QLatin1Char(')');
        if (!execute(sql.toUtf8().constData(), problem) || !addMissingColumns(*table, problem)) {
            // The rollback's own error goes here, so that `problem` still names the step that
            // failed.
            QString ignored;
            execute("ROLLBACK", ignored);
            return false;
        }
    }
    const QByteArray setVersion = QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion_).toUtf8();
    if (!execute(setVersion.constData(), problem) || !execute("COMMIT", problem)) {
        QString ignored;
        execute("ROLLBACK", ignored);
        return false;
    }
    return true;
}

// Brings a table made under an earlier schema up to the present columns; columns that the program
// doesn't know stay. A declaration must suit ADD COLUMN: one with NOT NULL, for instance, needs a
// default that is not NULL.
bool Database::addMissingColumns(const DatabaseTable& table, QString& problem)
{
    QStringList present;
    {
        Statement columns(connection_, QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table.name)));
        if (!columns.isValid()) {
            problem = lastError();
            return false;
        }
        while (columns.step() == SQLITE_ROW) {
            // Column 0 of table_info is the position, column 1 the name.
            present << columns.text(1);
        }
    }
    for (const DatabaseColumn& column : table.columns) {
        if (present.contains(column.name)) {
            continue;
        }
        const QString sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                .arg(quoted(table.name), quoted(column.name), column.declaration);
        if (!execute(sql.toUtf8().constData(), problem)) {
            return false;
        }
    }
    return true;
}

// Builds the same tables as in a file. If even this fails the connection stays null: writes then
// return false and reads find no rows.
void Database::openInMemory()
{
    inMemory_ = true;
    QString problem;
    if (sqlite3_open_v2(":memory:", &connection_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
        sqlite3_extended_result_codes(connection_, 1);
        if (execute("PRAGMA foreign_keys=ON", problem) && prepareSchema(problem)) {
            return;
        }
    }
    printLine(QStringLiteral("Database in memory cannot be made: %1").arg(problem));
    close();
}

// Only the outermost call begins and ends the transaction. A nested call runs its changes as part
// of it, and its result tells whether anything has failed so far; true does not yet mean stored.
// When the transaction can't begin, `changes` is not run.
bool Database::write(const std::function<void()>& changes)
{
    if (transaction_) {
        changes();
        return !transaction_->failed;
    }
    QString problem;
    if (connection_ == nullptr || !execute("BEGIN IMMEDIATE", problem)) {
        printLine(QStringLiteral("Database write failed: %1")
                      .arg(connection_ == nullptr ? QStringLiteral("no database") : problem));
        return false;
    }
    transaction_ = Transaction {};
    changes();
    // Moved out because the row ids are still needed for a rollback after transaction_ has been
    // cleared.
    Transaction finished = std::move(*transaction_);
    transaction_.reset();
    if (!finished.failed && execute("COMMIT", problem)) {
        return true;
    }
    if (!finished.failed) {
        printLine(QStringLiteral("Database write failed: %1").arg(problem));
    }
    // Reached after a failed change as well as after a failed commit.
    QString ignored;
    execute("ROLLBACK", ignored);
    // Goes backwards so that an object changed more than once ends with its first id. If id 7 was
    // removed and the object added anew as 9, the list holds 7 and then none; undoing it sets none
    // first and 7 last.
    for (auto change = finished.changedRowIds.rbegin(); change != finished.changedRowIds.rend(); ++change) {
        change->first->rowId_ = change->second;
    }
    return false;
}

// A call outside a transaction is printed. After a failure inside one, the remaining changes are
// turned down quietly, as the failure itself has been printed.
bool Database::requireWrite(const char* operation)
{
    if (!transaction_) {
        printLine(QStringLiteral("Database %1 outside a write transaction was refused").arg(QLatin1String(operation)));
        return false;
    }
    return !transaction_->failed;
}

// Call it straight after the SQLite call that failed, since lastError tells of the connection's
// latest call. It needs a running transaction.
void Database::failTransaction(const QString& what)
{
    transaction_->failed = true;
    printLine(QStringLiteral("Database write failed: %1: %2").arg(what, lastError()));
}

// Notes the old id for a rollback. The list holds a plain pointer, so the object must live until
// the outermost write has ended.
void Database::setRowId(DatabaseObject& object, std::optional<std::int64_t> rowId)
{
    transaction_->changedRowIds.emplace_back(&object, object.rowId_);
    object.rowId_ = rowId;
}

// An object that has a row id is left alone, so adding it twice stores one record.
void Database::add(DatabaseObject& object)
{
    if (requireWrite("add") && !object.rowId_) {
        insert(object);
    }
}

void Database::addOrUpdate(DatabaseObject& object)
{
    if (!requireWrite("add or update")) {
        return;
    }
    if (object.rowId_) {
        update(object);
    } else {
        insert(object);
    }
}

void Database::insert(DatabaseObject& object)
{
    const DatabaseTable& table = object.table();
    const std::vector<DatabaseValue> values = object.values(*this);
    // Collecting the values gives the object access to this database and may itself fail the
    // transaction; the row is then not written.
    if (transaction_->failed) {
        return;
    }
    QStringList names;
    QStringList parameters;
    for (const DatabaseColumn& column : table.columns) {
        names << quoted(column.name);
        parameters << QStringLiteral("?");
    }
    Statement statement(connection_,
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoted(table.name), names.join(QLatin1Char(',')), parameters.join(QLatin1Char(','))));
    bool bound = statement.isValid();
    // The values must follow the order of the table's columns, the first going to parameter 1.
    // With fewer values than columns the last parameters would be stored as NULL; with more, the
    // bind fails.
    for (size_t index = 0; bound && index < values.size(); ++index) {
        bound = statement.bind(static_cast<int>(index) + 1, values[index]);
    }
    if (!bound || statement.step() != SQLITE_DONE) {
        failTransaction(QStringLiteral("adding a record to %1").arg(table.name));
        return;
    }
    setRowId(object, sqlite3_last_insert_rowid(connection_));
}

void Database::update(DatabaseObject& object)
{
    const DatabaseTable& table = object.table();
    const std::vector<DatabaseValue> values = object.values(*this);
    if (transaction_->failed) {
        return;
    }
    QStringList assignments;
    for (const DatabaseColumn& column : table.columns) {
        assignments << quoted(column.name) + QStringLiteral(" = ?");
    }
    Statement statement(connection_,
        QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(quoted(table.name), assignments.join(QLatin1Char(','))));
    bool bound = statement.isValid();
    for (size_t index = 0; bound && index < values.size(); ++index) {
        bound = statement.bind(static_cast<int>(index) + 1, values[index]);
    }
    // The id comes after the values: with three columns it is parameter 4.
    bound = bound && statement.bind(static_cast<int>(values.size()) + 1, *object.rowId_);
    if (!bound || statement.step() != SQLITE_DONE) {
        failTransaction(QStringLiteral("updating a record of %1").arg(table.name));
        return;
    }
    // SQLite counts a matched row even when its values stay the same, so 0 means that no row has
    // this id. The insert gives the object a new one.
    if (sqlite3_changes(connection_) == 0) {
        // The row was deleted meanwhile: store the record anew.
        insert(object);
    }
}

// An object without a row id has nothing to delete. After the delete the id is none, so the same
// object can be added again.
void Database::remove(DatabaseObject& object)
{
    if (!requireWrite("delete") || !object.rowId_) {
        return;
    }
    const DatabaseTable& table = object.table();
    Statement statement(connection_, QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(quoted(table.name)));
    // A delete that finds no row also ends with SQLITE_DONE and counts as done.
    if (!statement.isValid() || !statement.bind(1, *object.rowId_) || statement.step() != SQLITE_DONE) {
        failTransaction(QStringLiteral("deleting a record of %1").arg(table.name));
        return;
    }
    setRowId(object, std::nullopt);
}

void Database::load(DatabaseObject& object, std::int64_t rowId, const std::vector<DatabaseValue>& row)
{
    // Set directly and not through setRowId, which needs a running transaction: loading also
    // happens outside one and leaves nothing to undo.
    object.rowId_ = rowId;
    object.setValues(row, *this);
}

// Gives the visitor the one row with the id, or the table's rows in the order of their ids, until
// it returns false. The id is passed on its own and is not part of the values.
void Database::readRows(const DatabaseTable& table, std::optional<std::int64_t> rowId,
    const std::function<bool(std::int64_t, const std::vector<DatabaseValue>&)>& visitor)
{
    if (connection_ == nullptr) {
        return;
    }
    QStringList names { QStringLiteral("id") };
    for (const DatabaseColumn& column : table.columns) {
        names << quoted(column.name);
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(names.join(QLatin1Char(',')), quoted(table.name));
    sql += rowId ? QStringLiteral(" WHERE id = ?") : QStringLiteral(" ORDER BY id");
    Statement statement(connection_, sql);
    if (!statement.isValid() || (rowId && !statement.bind(1, *rowId))) {
        printLine(QStringLiteral("Database read of %1 failed: %2").arg(table.name, lastError()));
        return;
    }
    int result = SQLITE_ROW;
    while ((result = statement.step()) == SQLITE_ROW) {
        std::vector<DatabaseValue> row;
        row.reserve(table.columns.size());
        for (size_t column = 0; column < table.columns.size(); ++column) {
            // The id is result column 0, so the table's first column is result column 1.
            row.push_back(statement.value(static_cast<int>(column) + 1));
        }
        // Stopping early is no error; the statement is finalized as it goes out of scope.
        if (!visitor(statement.integer(0), row)) {
            return;
        }
    }
    // The loop also ends on an error, and the visitor has by then been given the rows before it.
    if (result != SQLITE_DONE) {
        printLine(QStringLiteral("Database read of %1 failed: %2").arg(table.name, lastError()));
    }
}
