// A library of 10,000 glass head rows with 100 spectral rows each (1,000,000 rows), built once:
// walks through recordsets with field exchange, finds by ID, and the same reads as a plain
// sqlite3_step loop for comparison.

#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/dao/DaoConnection.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoEngine.h"
#include "platform/dao/DaoFieldExchange.h"
#include "platform/dao/DaoRecordset.h"

using namespace fenrik::dao;

namespace {

constexpr int kHeads = 10000;
constexpr int kWavelengths = 100;

// One glass head row as a recordset. m_nFields equals the number of DFX calls in DoFieldExchange,
// 16 here, so a field added to one has to be counted in the other.
class HeadRS : public DaoRecordset {
public:
    explicit HeadRS(DaoDatabase* db) : DaoRecordset(db) { m_nFields = 16; }
    std::int32_t GlazingID = 0, NFRC_ID = 0, GlazingTypeID = 0, Status = 0, Timestamp = 0;
    std::string ProductName, FileName, Manufacturer;
    float Thickness = 0, Conductivity = 0, Tsol = 0, Rfsol = 0, Rbsol = 0, Tvis = 0, ef = 0, eb = 0;
    std::string GetDefaultSQL() override { return "[GlazingProperties]"; }
    // Ties each member to its column by name. The members serve both ways: a walk reads them after
    // each move, and the library build sets them between AddNew and Update.
    void DoFieldExchange(DaoFieldExchange* pFX) override {
        DFX_Long(pFX, "GlazingID", GlazingID);
        DFX_Long(pFX, "NFRC_ID", NFRC_ID);
        DFX_Text(pFX, "ProductName", ProductName);
        DFX_Text(pFX, "FileName", FileName);
        DFX_Text(pFX, "Manufacturer", Manufacturer);
        DFX_Single(pFX, "Thickness", Thickness);
        DFX_Single(pFX, "Conductivity", Conductivity);
        DFX_Single(pFX, "Tsol", Tsol);
        DFX_Single(pFX, "Rfsol", Rfsol);
        DFX_Single(pFX, "Rbsol", Rbsol);
        DFX_Single(pFX, "Tvis", Tvis);
        DFX_Single(pFX, "ef", ef);
        DFX_Single(pFX, "eb", eb);
        DFX_Long(pFX, "GlazingTypeID", GlazingTypeID);
        DFX_Long(pFX, "Status", Status);
        DFX_Long(pFX, "Timestamp", Timestamp);
    }
};

// One spectral row, with 8 exchanged fields to match m_nFields. AngleIndex is a 16-bit member and
// so goes through DFX_Short, unlike the two long keys.
class SpectralRS : public DaoRecordset {
public:
    explicit SpectralRS(DaoDatabase* db) : DaoRecordset(db) { m_nFields = 8; }
    std::int32_t GlazingID = 0, WavelengthIndex = 0;
    std::int16_t AngleIndex = 0;
    float Wavelength = 0, T = 0, Rf = 0, Rb = 0, Tb = 0;
    std::string GetDefaultSQL() override { return "[SpectralData]"; }
    void DoFieldExchange(DaoFieldExchange* pFX) override {
        DFX_Long(pFX, "GlazingID", GlazingID);
        DFX_Short(pFX, "AngleIndex", AngleIndex);
        DFX_Long(pFX, "WavelengthIndex", WavelengthIndex);
        DFX_Single(pFX, "Wavelength", Wavelength);
        DFX_Single(pFX, "T", T);
        DFX_Single(pFX, "Rf", Rf);
        DFX_Single(pFX, "Rb", Rb);
        DFX_Single(pFX, "Tb", Tb);
    }
};

// Builds the test database in its constructor and deletes the folder in its destructor. The
// benchmarks reach it by path, each opening its own DaoDatabase on the finished file.
struct Library {
    std::filesystem::path dir;
    std::string path;
    Library() {
        // The process number in the folder name keeps two runs at the same time from sharing a
        // database.
        dir = std::filesystem::temp_directory_path() / ("fenrik_dao_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        path = (dir / "lib.db").string();
        DaoDatabase db;
        db.Create(path);
        // The column order matters: the plain loops use SELECT * and read columns by number, so
        // GlazingID must stay 0, the three texts 2 to 4, Thickness 5, the other singles 6 to 12
        // and the last three longs 13 to 15.
        db.Execute("CREATE TABLE GlazingProperties (GlazingID long, NFRC_ID long, ProductName text(255), FileName text(50), "
                   "Manufacturer text(255), Thickness single, Conductivity single, Tsol single, Rfsol single, Rbsol single, "
                   "Tvis single, ef single, eb single, GlazingTypeID long, Status long, Timestamp long, "
                   "CONSTRAINT PrimaryKey PRIMARY KEY (GlazingID))", dbFailOnError);
        // The key starts with GlazingID and AngleIndex, the two columns the per-layer query fixes,
        // and as a whole it gives the sort order of the full plain walk. The insert below lists
        // its values in this column order.
        db.Execute("CREATE TABLE SpectralData (GlazingID long, AngleIndex short, WavelengthIndex long, Wavelength single, "
                   "T single, Rf single, Rb single, Tb single, "
                   "CONSTRAINT PrimaryKey PRIMARY KEY (GlazingID, AngleIndex, WavelengthIndex))", dbFailOnError);
        // The rows go in as one transaction, whatever their number.
        const LockLimitForRun fixture;
        db.BeginTrans();
        {
            // The inner block ends the recordset's life before the raw inserts start on the same
            // connection.
            HeadRS rs(&db);
            rs.Open();
            for (int i = 1; i <= kHeads; ++i) {
                rs.AddNew();
                rs.GlazingID = i;
                rs.NFRC_ID = 100000 + i;
                rs.ProductName = "Clear glass product " + std::to_string(i);
                rs.FileName = "CLEAR_" + std::to_string(i) + ".DAT";
                rs.Manufacturer = "Generic";
                // Thickness cycles through 3 to 12: row 7 gets 10, and row 10 starts again at 3.
                rs.Thickness = 3.0f + static_cast<float>(i % 10);
                rs.Conductivity = 1.0f;
                rs.Tsol = 0.8f;
                rs.Rfsol = rs.Rbsol = 0.07f;
                rs.Tvis = 0.9f;
                rs.ef = rs.eb = 0.84f;
                rs.GlazingTypeID = 1;
                rs.Update();
            }
        }
        // This is the handle of the connection that began the transaction, so the raw inserts
        // belong to it as well and are committed with the head rows.
        sqlite3* raw = db.Connection()->Db();
        sqlite3_stmt* st = nullptr;
        // Prepared once and run a million times. AngleIndex is the literal 1, so the parameter
        // numbers lag the columns from there on: parameter 2 is WavelengthIndex and parameter 3 is
        // Wavelength.
        sqlite3_prepare_v2(raw, "INSERT INTO SpectralData VALUES (?,1,?,?,?,?,?,?)", -1, &st, nullptr);
        for (int g = 1; g <= kHeads; ++g)
            for (int w = 1; w <= kWavelengths; ++w) {
                sqlite3_bind_int(st, 1, g);
                sqlite3_bind_int(st, 2, w);
                // Rounded to float before binding, so that reading it back into a single field
                // loses nothing more. The wavelengths run from 0.325 at w = 1 to 2.8 at w = 100.
                sqlite3_bind_double(st, 3, static_cast<float>(0.3 + 0.025 * w));
                sqlite3_bind_double(st, 4, 0.8f);
                sqlite3_bind_double(st, 5, 0.07f);
                sqlite3_bind_double(st, 6, 0.07f);
                sqlite3_bind_double(st, 7, 0.8f);
                sqlite3_step(st);
                // A stepped statement must be reset before its parameters can be bound again.
                sqlite3_reset(st);
            }
        sqlite3_finalize(st);
        db.CommitTrans();
    }
    ~Library() {
        // With an error code remove_all reports a failure instead of throwing it, so a file that
        // can't be removed doesn't end the program from a destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// The library is built on the first call and removed at normal program exit. The benchmarks call
// this before their timed loops, so the build never counts in a result.
Library& Lib() {
    static Library lib;
    return lib;
}

// --- head rows: 10,000 rows of 16 fields

void BM_WalkHeads_Recordset(benchmark::State& state) {
    DaoDatabase db;
    db.Open(Lib().path);
    for (auto _ : state) {
        // The recordset is made inside the loop, so each pass pays for opening and closing it as
        // well as for the walk.
        HeadRS rs(&db);
        rs.Open(static_cast<int>(state.range(0)));
        double sum = 0;
        // Uses a float, an integer and a text field of each row, so the exchanged values are
        // really consumed.
        for (; !rs.IsEOF(); rs.MoveNext()) sum += rs.Thickness + rs.GlazingID + static_cast<double>(rs.ProductName.size());
        benchmark::DoNotOptimize(sum);
    }
    // Counts rows, not passes, so that the items per second compare directly with the plain loop.
    state.SetItemsProcessed(state.iterations() * kHeads);
}
// The argument is the open type handed to Open, giving one result for each of the three types.
BENCHMARK(BM_WalkHeads_Recordset)->Arg(dbOpenDynaset)->Arg(dbOpenSnapshot)->Arg(dbOpenForwardOnly)->Unit(benchmark::kMillisecond);


void BM_WalkHeads_PlainStep(benchmark::State& state) {
    DaoDatabase db;
    db.Open(Lib().path);
    sqlite3* raw = db.Connection()->Db();
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        // Prepared and finalized in each pass, as the recordset is opened and closed in each pass
        // of the other walk.
        sqlite3_prepare_v2(raw, "SELECT * FROM GlazingProperties ORDER BY GlazingID", -1, &st, nullptr);
        double sum = 0;
        // Declared outside the row loop so that their buffers are reused from row to row.
        std::string product, file, maker;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::int32_t id = sqlite3_column_int(st, 0);
            benchmark::DoNotOptimize(sqlite3_column_int(st, 1));
            // Assigning a null pointer to a string is undefined, so this relies on the build
            // having filled all three text columns in every head row.
            product = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            file = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
            maker = reinterpret_cast<const char*>(sqlite3_column_text(st, 4));
            const float thickness = static_cast<float>(sqlite3_column_double(st, 5));
            // Columns the sum doesn't need are still fetched and converted, so the loop reads all
            // 16 fields as the recordset does.
            for (int c = 6; c <= 12; ++c) benchmark::DoNotOptimize(static_cast<float>(sqlite3_column_double(st, c)));
            for (int c = 13; c <= 15; ++c) benchmark::DoNotOptimize(sqlite3_column_int(st, c));
            sum += thickness + id + static_cast<double>(product.size());
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kHeads);
}
BENCHMARK(BM_WalkHeads_PlainStep)->Unit(benchmark::kMillisecond);

// Looks up 1,000 IDs through one dynaset that stays open over all passes, so opening it is not
// timed and whatever state it keeps carries over from one pass to the next.
void BM_FindFirst1000Ids(benchmark::State& state) {
    DaoDatabase db;
    db.Open(Lib().path);
    HeadRS rs(&db);
    rs.Open();
    // The seed and the range are the same as in the plain select, so both look up the same IDs in
    // the same order, repeats included.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(1, kHeads);
    std::vector<std::string> criteria;
    // The criteria are put together ahead of the loop, which leaves the text formatting out of the
    // time but not the reading of the criteria by FindFirst.
    for (int i = 0; i < 1000; ++i) criteria.push_back("GlazingID=" + std::to_string(pick(rng)));
    for (auto _ : state) {
        int found = 0;
        for (const auto& c : criteria) found += rs.FindFirst(c) ? 1 : 0;
        // IDs are drawn from 1 to kHeads and the build wrote a row for each, so all 1,000 must be
        // found.
        if (found != 1000) state.SkipWithError("a find missed");
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FindFirst1000Ids)->Unit(benchmark::kMillisecond);

void BM_Select1000Ids_PlainStep(benchmark::State& state) {
    DaoDatabase db;
    db.Open(Lib().path);
    sqlite3* raw = db.Connection()->Db();
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(1, kHeads);
    std::vector<int> ids;
    for (int i = 0; i < 1000; ++i) ids.push_back(pick(rng));
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        // One prepare serves the 1,000 lookups of a pass; only the bound ID changes between them.
        sqlite3_prepare_v2(raw, "SELECT * FROM GlazingProperties WHERE GlazingID=?", -1, &st, nullptr);
        int found = 0;
        for (int id : ids) {
            sqlite3_bind_int(st, 1, id);
            if (sqlite3_step(st) == SQLITE_ROW) ++found;
            // Ends the current lookup after its one row, which the next bind requires.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Select1000Ids_PlainStep)->Unit(benchmark::kMillisecond);

// --- spectral rows: the per-layer read of the calculation, 100 rows for each of 1,000 layers

void BM_SpectralPerLayer_Recordset(benchmark::State& state) {
    DaoDatabase db;
    db.Open(Lib().path);
    for (auto _ : state) {
        double sum = 0;
        for (int g = 1; g <= 1000; ++g) {
            // A new recordset for each layer, so a pass measures 1,000 opens with only 100 rows
            // each, and the cost of opening weighs far more than in the long walks.
            SpectralRS rs(&db);
            rs.Open(dbOpenForwardOnly, "SELECT * from SpectralData where GlazingID=" + std::to_string(g) + " and AngleIndex=1", dbReadOnly);
            for (; !rs.IsEOF(); rs.MoveNext()) sum += rs.T + rs.Wavelength;
        }
        benchmark::DoNotOptimize(sum);
    }
    // 1,000 layers of 100 rows make 100,000 rows per pass.
    state.SetItemsProcessed(state.iterations() * 1000 * kWavelengths);
}
BENCHMARK(BM_SpectralPerLayer_Recordset)->Unit(benchmark::kMillisecond);

void BM_SpectralPerLayer_PlainStep(benchmark::State& state) {
    DaoDatabase db;
    db.Open(Lib().path);
    sqlite3* raw = db.Connection()->Db();
    for (auto _ : state) {
        double sum = 0;
        for (int g = 1; g <= 1000; ++g) {
            // The query text is the same as the recordset's, with the ID written into it, so each
            // layer needs its own prepare here too.
            const std::string sql = "SELECT * from SpectralData where GlazingID=" + std::to_string(g) + " and AngleIndex=1";
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
                // Columns 0 to 2 are the integer keys, 3 is Wavelength, 4 is T, and 5 to 7 are Rf,
                // Rb and Tb; all eight are read although the sum uses two.
                for (int c = 0; c < 3; ++c) benchmark::DoNotOptimize(sqlite3_column_int(st, c));
                const float wl = static_cast<float>(sqlite3_column_double(st, 3));
                const float t = static_cast<float>(sqlite3_column_double(st, 4));
                for (int c = 5; c < 8; ++c) benchmark::DoNotOptimize(static_cast<float>(sqlite3_column_double(st, c)));
                sum += t + wl;
            }
            sqlite3_finalize(st);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000 * kWavelengths);
}
BENCHMARK(BM_SpectralPerLayer_PlainStep)->Unit(benchmark::kMillisecond);

// --- the whole spectral table (1,000,000 rows) in one recordset

void BM_WalkAllSpectral_Recordset(benchmark::State& state) {
    DaoDatabase db;
    db.Open(Lib().path);
    for (auto _ : state) {
        SpectralRS rs(&db);
        // Opens the default table with no query given, so GetDefaultSQL supplies the source, and a
        // pass goes through all 1,000,000 rows.
        rs.Open(static_cast<int>(state.range(0)));
        double sum = 0;
        for (; !rs.IsEOF(); rs.MoveNext()) sum += rs.T;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kHeads * kWavelengths);
}
// The snapshot type is not among the arguments here, unlike in the head walk.
BENCHMARK(BM_WalkAllSpectral_Recordset)->Arg(dbOpenDynaset)->Arg(dbOpenForwardOnly)->Unit(benchmark::kMillisecond);

void BM_WalkAllSpectral_PlainStep(benchmark::State& state) {
    DaoDatabase db;
    db.Open(Lib().path);
    sqlite3* raw = db.Connection()->Db();
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        // The sort follows the primary key column by column, so SQLite can read the rows in key
        // order through its index instead of sorting a million of them.
        sqlite3_prepare_v2(raw, "SELECT * FROM SpectralData ORDER BY GlazingID, AngleIndex, WavelengthIndex", -1, &st, nullptr);
        double sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 3; ++c) benchmark::DoNotOptimize(sqlite3_column_int(st, c));
            for (int c = 3; c < 8; ++c) benchmark::DoNotOptimize(static_cast<float>(sqlite3_column_double(st, c)));
            // Adds T as the double SQLite returns; the build stored it from a float, so the value
            // is the same as the recordset's.
            sum += sqlite3_column_double(st, 4);
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kHeads * kWavelengths);
}
BENCHMARK(BM_WalkAllSpectral_PlainStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
