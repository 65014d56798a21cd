#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

struct sqlite3;

// One stored value: NULL, an integer, a text or bytes.
using DatabaseValue = std::variant<std::monostate, std::int64_t, QString, QByteArray>;

class Database;

// A column of a record table: its name and its SQL declaration (type, constraints, default).
struct DatabaseColumn {
    QString name;
    QString declaration;
};

// The table of one record type. Every table also has the row id column "id".
struct DatabaseTable {
    QString name;
    std::vector<DatabaseColumn> columns;
};

// A record of the database, held in memory as a plain object. Reading gives detached copies
// that know their row id; changes reach the file only through add, addOrUpdate and remove
// inside a write transaction. A record removed from the database keeps its values in memory.
class DatabaseObject {
public:
    DatabaseObject() = default;
    DatabaseObject(const DatabaseObject&) = default;
    DatabaseObject& operator=(const DatabaseObject&) = default;
    virtual ~DatabaseObject() = default;

    std::optional<std::int64_t> rowId() const { return rowId_; }

protected:
    friend class Database;

    virtual const DatabaseTable& table() const = 0;
    // The values of the table's columns, in column order. May store linked records first.
    virtual std::vector<DatabaseValue> values(Database& database) const = 0;
    // Takes the values of the table's columns, in column order, as read from the file.
    virtual void setValues(const std::vector<DatabaseValue>& values, Database& database) = 0;

private:
    std::optional<std::int64_t> rowId_;
};

// The SQLite file that keeps the settings record and the root folders. Main thread only.
class Database {
public:
    static constexpr int currentSchemaVersion = 2;
    static constexpr const char* defaultFileName = "Pelmora.sqlite";

    struct Configuration {
        QString filePath;
        int schemaVersion = currentSchemaVersion;
    };

    // The file in the settings folder, schema version 2.
    static Configuration standardConfiguration();
    // Sets the configuration every later defaultDatabase() uses; a database already opened
    // with another configuration is closed.
    static void setDefaultConfiguration(const Configuration& configuration);
    static void configureDefaultDatabase();
    // Opens the default database on first use and keeps it open.
    static Database& defaultDatabase();

    // Opens or creates the file. Never fails: a damaged file or one with a newer schema is
    // renamed aside and a new file started; a file that cannot be opened at all gives a
    // database in memory. Either way openingProblem() says what happened.
    explicit Database(const Configuration& configuration);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& filePath() const { return filePath_; }
    bool isInMemory() const { return inMemory_; }
    const std::optional<QString>& openingProblem() const { return openingProblem_; }

    // Runs the changes in one transaction; true when they were committed. A failed change or
    // commit rolls the whole transaction back (row ids given inside it are taken back too)
    // and is printed. A write inside a write joins the outer transaction.
    bool write(const std::function<void()>& changes);
    bool isInWriteTransaction() const { return transaction_.has_value(); }

    // Inside a write: stores a record that is not stored yet; a stored one stays as it is.
    void add(DatabaseObject& object);
    // Inside a write: stores a new record, or writes the values of a stored one over its row.
    void addOrUpdate(DatabaseObject& object);
    // Inside a write: deletes the record's row. The object keeps its values, without row id.
    void remove(DatabaseObject& object);

    // Every record of a type, in the order they were added.
    template <class Record>
    std::vector<std::shared_ptr<Record>> objects()
    {
        std::vector<std::shared_ptr<Record>> records;
        readRows(Record::recordTable(), std::nullopt, [&](std::int64_t rowId, const std::vector<DatabaseValue>& row) {
            auto record = std::make_shared<Record>();
            load(*record, rowId, row);
            records.push_back(std::move(record));
            return true;
        });
        return records;
    }

    // The first record of a type, or none.
    template <class Record>
    std::shared_ptr<Record> first()
    {
        return objectWhere<Record>(std::nullopt);
    }

    // The record of a type with that row id, or none.
    template <class Record>
    std::shared_ptr<Record> object(std::int64_t rowId)
    {
        return objectWhere<Record>(rowId);
    }

private:
    struct Transaction {
        bool failed = false;
        // Row ids changed inside the transaction, with their earlier value.
        std::vector<std::pair<DatabaseObject*, std::optional<std::int64_t>>> changedRowIds;
    };

    template <class Record>
    std::shared_ptr<Record> objectWhere(std::optional<std::int64_t> rowId)
    {
        std::shared_ptr<Record> found;
        readRows(Record::recordTable(), rowId, [&](std::int64_t id, const std::vector<DatabaseValue>& row) {
            found = std::make_shared<Record>();
            load(*found, id, row);
            return false;
        });
        return found;
    }

    void load(DatabaseObject& object, std::int64_t rowId, const std::vector<DatabaseValue>& row);
    // Calls the visitor with each row of the table (one row when rowId is given) in row id
    // order while it answers true.
    void readRows(const DatabaseTable& table, std::optional<std::int64_t> rowId,
        const std::function<bool(std::int64_t, const std::vector<DatabaseValue>&)>& visitor);

    bool requireWrite(const char* operation);
    void insert(DatabaseObject& object);
    void update(DatabaseObject& object);
    void setRowId(DatabaseObject& object, std::optional<std::int64_t> rowId);
    void failTransaction(const QString& what);

    enum class OpenResult { opened, damaged, newerSchema, unavailable };
    OpenResult openFile(QString& problem);
    bool prepareSchema(QString& problem);
    // Adds the columns a table made by an earlier version of the program lacks, with their defaults.
    bool addMissingColumns(const DatabaseTable& table, QString& problem);
    void openInMemory();
    bool execute(const char* sql, QString& problem);
    QString lastError() const;
    void close();

    QString filePath_;
    int schemaVersion_;
    sqlite3* connection_ = nullptr;
    bool inMemory_ = false;
    std::optional<QString> openingProblem_;
    std::optional<Transaction> transaction_;
};
