/*
 * Runs sshsum-mpi on every process from MPI_Init to MPI_Finalize: it parses the command line,
 * learns the field's shape, splits the field into a grid of blocks, gives each process its block,
 * drops fill values and NaNs, computes the global sums, and has the first process print them.
 * Every process parses the same arguments and computes the same grid, so those checks end every
 * process alike without any messages between them. Failures that can differ between processes,
 * such as opening a file or reading a block, go through agree, which every process must reach at
 * the same step. A NetCDF field is read by each process itself; a text field is read by rank 0 and
 * scattered. An exception that escapes run ends every process through MPI_Abort.
 */
#include "mpi/mpi_run.hpp"

#include "mpi/decomposition.hpp"
#include "mpi/fixed_point_words.hpp"
#include "mpi/global_sums.hpp"
#include "mpi/global_sums_output.hpp"
#include "mpi/netcdf_field.hpp"
#include "mpi/text_field.hpp"
#include "numerics/fp_environment.hpp"
#include "run/version.hpp"

#include <mpi.h>
#include <sys/resource.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace sshsum {
namespace {

constexpr char kUsage[] =
    "Usage: mpirun -n P sshsum-mpi [--json] [--timings] FILE.nc:VARIABLE\n"
    "       mpirun -n P sshsum-mpi [--json] [--timings] FILE --grid "
    "ROWSxCOLS\n"
    "       sshsum-mpi --help | --version\n"
    "\n"
    "The global sum of a field split over P processes as a parallel model\n"
    "splits it: a near-square grid of blocks, one per process. Each process\n"
    "sums its block by seven methods (recursive, pairwise, compensated,\n"
    "double_double, binned, fixed_point, exact) and the parts are combined\n"
    "across the processes: recursive and pairwise with MPI_SUM, the methods\n"
    "with a state by an MPI operation that merges the states, fixed_point's\n"
    "limbs as 64-bit integers. The first process prints, per method, the\n"
    "result (shortest round-trip decimal and hexadecimal), its error in\n"
    "ulps of the correctly rounded sum, and the process count.\n"
    "\n"
    "FIELD:\n"
    "  FILE.nc:VARIABLE      a 2-D double or float variable of a NetCDF\n"
    "                        file (rows: its first dimension); each process\n"
    "                        reads its own block. Fill values and NaNs are\n"
    "                        counted and left out. --grid, when given, must\n"
    "                        match the variable.\n"
    "  FILE --grid ROWSxCOLS decimal numbers separated by blanks, line ends\n"
    "                        or one comma, row after row (sshsum's reader\n"
    "                        and conversion, 53-bit setting); the first\n"
    "                        process reads them and sends each its block.\n"
    "                        NaNs are counted and left out.\n"
    "\n"
    "Options:\n"
    "  --json                one JSON document instead of the table\n"
    "  --timings             also time each sum (the slowest process,\n"
    "                        median of 5 runs), the read, and the peak\n"
    "                        memory of each process\n"
    "  --help, --version     show this text, or the version, and exit\n"
    "\n"
    "Exit status: 0 done; 2 the command line; 3 the file cannot be opened\n"
    "or read, or a text value is not a number; 4 no such variable, or it\n"
    "is not 2-D, double or float; 5 the grid does not match the file; 6\n"
    "more processes than the field has rows or columns for; 7 a process\n"
    "cannot read its block; 8 a process cannot go on (no memory).\n";

// With --timings, global_sums gets this as its repeat count; otherwise each sum runs once.
constexpr int kTimingRepeats = 5;

// Filled by parse_options; path and variable are split out of field only after every argument has
// been seen.
struct Options {
  std::string field;                        // as given
  std::string path, variable;               // variable empty: a text field
  std::optional<std::size_t> rows, columns; // --grid
  bool json = false;
  bool timings = false;
  bool help = false;
  bool version = false;
};

// "ROWSxCOLS", both at least 1.
bool parse_grid(const std::string &text, std::size_t &rows,
                std::size_t &columns) {
  // Splits at the first 'x': "64x120" gives 64 rows and 120 columns; "64x12x0" fails because
  // "12x0" is not all digits.
  const std::size_t x = text.find('x');
  const auto number = [](const std::string &digits, std::size_t &value) {
    // At most 12 digits keeps stoull far below overflow; an empty part, a sign or a space fails,
    // and value > 0 rejects "0".
    if (digits.empty() || digits.size() > 12 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    value = std::stoull(digits);
    return value > 0;
  };
  return x != std::string::npos && number(text.substr(0, x), rows) &&
         number(text.substr(x + 1), columns);
}

// The command line; an empty string, or what is wrong with it.
std::string parse_options(int argc, char **argv, Options &o) {
  // Options may come in any order; a later --grid replaces an earlier one, and a repeated flag
  // changes nothing.
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--help")
      o.help = true;
    else if (arg == "--version")
      o.version = true;
    else if (arg == "--json")
      o.json = true;
    else if (arg == "--timings")
      o.timings = true;
    else if (arg == "--grid" || arg.rfind("--grid=", 0) == 0) {
      std::string value;
      if (arg == "--grid") {
        if (k + 1 == argc)
          return "--grid needs ROWSxCOLS";
        value = argv[++k];
      } else {
        value = arg.substr(7);
      }
      std::size_t rows = 0, columns = 0;
      if (!parse_grid(value, rows, columns))
        return "--grid takes ROWSxCOLS (two whole numbers from 1, such as "
               "64x120), not '" +
               value + "'";
      o.rows = rows;
      o.columns = columns;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option '" + arg + "'";
    } else if (!o.field.empty()) {
      return "one FIELD only ('" + o.field + "', then '" + arg + "')";
    } else {
      o.field = arg;
    }
  }
  // Help and version need no FIELD, but an argument error found in the loop has already returned
  // and wins over them.
  if (o.help || o.version)
    return "";
  if (o.field.empty())
    return "no FIELD";
  // FILE:VARIABLE (split at the last colon, a variable name without a
  // slash) is a NetCDF variable; anything else a text file.
  const std::size_t colon = o.field.rfind(':');
  if (colon != std::string::npos && colon > 0 && colon + 1 < o.field.size() &&
      o.field.find('/', colon) == std::string::npos) {
    o.path = o.field.substr(0, colon);
    o.variable = o.field.substr(colon + 1);
  } else {
    o.path = o.field;
    if (!o.rows)
      return "a text field needs --grid ROWSxCOLS (a NetCDF field is "
             "FILE.nc:VARIABLE)";
  }
  return "";
}

// This process's communicator, rank and process count, filled in by run_global_sums.
struct World {
  MPI_Comm comm = MPI_COMM_WORLD;
  int rank = 0;
  int size = 1;
};

// The whole line is built first so it goes to stderr in a single fwrite.
void print_error(const std::string &message) {
  const std::string line = "sshsum-mpi: " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Collective: the status of the lowest-numbered process that failed (0
// when none did). That process prints its message, named by its rank
// unless it is the first process or `named` is false.
int agree(const World &w, int status, const std::string &message, bool named) {
  // A failing process offers its rank, the others offer w.size, so MPI_MIN gives the lowest
  // failing rank, or w.size when none failed. With 8 processes where ranks 2 and 5 fail, first is
  // 2; rank 2's status is broadcast and returned by all 8, and rank 5's message is never printed.
  // A process that skips this call leaves the others waiting in the collective.
  int first = status != 0 ? w.rank : w.size;
  MPI_Allreduce(MPI_IN_PLACE, &first, 1, MPI_INT, MPI_MIN, w.comm);
  if (first == w.size)
    return 0;
  MPI_Bcast(&status, 1, MPI_INT, first, w.comm);
  if (w.rank == first)
    print_error(named && w.rank != 0
                    ? "process " + std::to_string(w.rank) + " of " +
                          std::to_string(w.size) + ": " + message
                    : message);
  return status;
}

// A process that cannot go on ends them all.
[[noreturn]] void abort_all(const World &w, const std::string &message) {
  // The message names the rank because the other processes print nothing; _Exit ends this process
  // even if MPI_Abort returns.
  print_error("process " + std::to_string(w.rank) + " of " +
              std::to_string(w.size) + ": " + message);
  MPI_Abort(w.comm, kGlobalAborted);
  std::_Exit(kGlobalAborted);
}

// The first process's packing of a text field for MPI_Scatterv: each
// process's block after the one before it, row by row.
std::vector<double> packed_blocks(const std::vector<double> &field,
                                  const ProcessGrid &grid, std::size_t rows,
                                  std::size_t columns, int processes) {
  // Blocks go in rank order, each row by row, which is the layout the counts and offsets built in
  // run describe for MPI_Scatterv. In the row-major field, row i of a block starts at i * columns
  // + first_column: with 10 columns and a block at row 2, column 5, five columns wide, that row
  // copies field[25] to field[29].
  std::vector<double> packed;
  packed.reserve(field.size());
  for (int r = 0; r < processes; ++r) {
    const Block b = block_of(r, grid, rows, columns);
    for (std::size_t i = b.first_row; i < b.first_row + b.rows; ++i) {
      const auto start = field.begin() + static_cast<std::ptrdiff_t>(
                                             i * columns + b.first_column);
      packed.insert(packed.end(), start,
                    start + static_cast<std::ptrdiff_t>(b.columns));
    }
  }
  return packed;
}

std::uint64_t peak_memory_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is the process's peak resident size, not its current size, so a later reading is
  // never smaller than an earlier one.
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024u; // KiB on Linux
}

// The run after MPI_Init; the exit status.
int run(const World &w, int argc, char **argv) {
  // 1. The methods' floating-point mode: rounding to nearest, gradual
  // underflow. The memory MPI and the program take before any field.
  prepare_floating_point_environment();
  // Taken before the command line is handled or any field read, so it measures MPI and the program
  // alone.
  const std::uint64_t start_bytes = peak_memory_bytes();
  // 2. The command line: the same on every process.
  Options o;
  // Every process parses the same arguments and returns the same status, but only rank 0 prints
  // the message.
  if (const std::string wrong = parse_options(argc, argv, o); !wrong.empty()) {
    if (w.rank == 0)
      print_error(wrong + " (sshsum-mpi --help shows the usage)");
    return kGlobalUsage;
  }
  if (o.help || o.version) {
    if (w.rank == 0)
      std::fputs(
          o.help
              ? kUsage
              : ("sshsum-mpi " + std::string(program_version()) + "\n").c_str(),
          stdout);
    return kGlobalOk;
  }
  GlobalRun g;
  g.field = o.field;
  g.processes = w.size;
  g.timings = o.timings;
  g.repeats = o.timings ? kTimingRepeats : 1;
  // Checked before any file is opened, so every process gives up before the first collective call.
  if (w.size > kFixedPointMostProcesses) {
    if (w.rank == 0)
      print_error("at most " + std::to_string(kFixedPointMostProcesses) +
                  " processes (the fixed-point sum's limbs must add up "
                  "within 64 bits)");
    return kGlobalProcesses;
  }

  // 3. The field's shape: from the NetCDF variable (every process opens
  // it), or from --grid.
  NetcdfField nc;
  // A variable name is what marks a NetCDF field; without one the field is a text file.
  const bool netcdf = !o.variable.empty();
  if (netcdf) {
    const NetcdfFailure f = open_netcdf_field(o.path, o.variable, nc);
    // Open can fail only as file or variable, so those are the only two kinds mapped here.
    const int status = f.kind == NetcdfFailure::none   ? 0
                       : f.kind == NetcdfFailure::file ? kGlobalFile
                                                       : kGlobalVariable;
    // If any process failed, every process closes its own handle and returns the agreed status;
    // close_netcdf_field skips a file whose id is -1.
    if (const int agreed = agree(w, status, f.message, true)) {
      close_netcdf_field(nc);
      return agreed;
    }
    g.rows = nc.rows;
    g.columns = nc.columns;
    // Every process makes this comparison on its own copy of the shape, so all return kGlobalGrid
    // together while only rank 0 prints.
    if (o.rows && (*o.rows != g.rows || *o.columns != g.columns)) {
      if (w.rank == 0)
        print_error(o.field + ": the grid " + std::to_string(*o.rows) + "x" +
                    std::to_string(*o.columns) + " does not match the " +
                    std::to_string(g.rows) + "x" + std::to_string(g.columns) +
                    " variable");
      close_netcdf_field(nc);
      return kGlobalGrid;
    }
  } else {
    g.rows = *o.rows;
    g.columns = *o.columns;
  }

  // 4. The grid of blocks.
  g.grid = process_grid(w.size, g.rows, g.columns);
  // Every process computes the same grid from the same numbers, so all take this branch together
  // without talking.
  if (!fits(g.grid, g.rows, g.columns)) {
    if (w.rank == 0)
      print_error("more processes than the field has rows or columns for: " +
                  std::to_string(w.size) + " processes make a " +
                  std::to_string(g.grid.rows) + " x " +
                  std::to_string(g.grid.columns) +
                  " grid of blocks, the field is " + std::to_string(g.rows) +
                  " x " + std::to_string(g.columns));
    // For a text field nc was never opened, and closing it does nothing.
    close_netcdf_field(nc);
    return kGlobalProcesses;
  }
  const Block block = block_of(w.rank, g.grid, g.rows, g.columns);

  // 5. Each process's block.
  std::vector<double> values;
  // The barrier starts the clock on every process together; the MPI_MAX reduce below then gives
  // rank 0 the slowest process's read.
  MPI_Barrier(w.comm);
  const double read_start = MPI_Wtime();
  if (netcdf) {
    const NetcdfFailure f = read_netcdf_block(nc, block, values);
    // The file is closed straight after the read, before agree, so no process returns with it
    // still open.
    close_netcdf_field(nc);
    if (const int agreed =
            agree(w, f.kind == NetcdfFailure::none ? 0 : kGlobalBlock,
                  f.message, true))
      return agreed;
  } else {
    // The first process reads the whole field and sends each its block.
    std::vector<double> packed;
    int status = 0;
    std::string message;
    if (w.rank == 0) {
      std::vector<double> field;
      TextFieldFailure f;
      // MPI_Scatterv takes int counts and offsets, so the packed field must be indexable within
      // INT_MAX; 50000 x 50000 is 2.5e9 values and is refused before anything is read.
      if (g.rows * g.columns > static_cast<std::size_t>(INT_MAX))
        f = {TextFieldFailure::grid, o.path + ": a text field holds at most " +
                                         std::to_string(INT_MAX) +
                                         " values (NetCDF has no limit)"};
      else
        f = read_text_field(o.path, g.rows, g.columns, field);
      // Text failures other than grid and file, the memory case among them, map to kGlobalAborted,
      // but they are returned through agree rather than ending every process with MPI_Abort.
      status = f.kind == TextFieldFailure::none   ? 0
               : f.kind == TextFieldFailure::grid ? kGlobalGrid
               : f.kind == TextFieldFailure::file ? kGlobalFile
                                                  : kGlobalAborted;
      message = f.message;
      // Packing makes a second copy of the field; field itself goes out of scope at the end of
      // this block.
      if (status == 0)
        packed = packed_blocks(field, g.grid, g.rows, g.columns, w.size);
    }
    // Only rank 0 can fail here, and its message is never prefixed with a rank; the others call
    // agree with status 0.
    if (const int agreed = agree(w, status, message, false))
      return agreed;
    // Send buffer, counts and offsets matter only on the root, so other ranks pass empty vectors.
    std::vector<int> counts, offsets;
    if (w.rank == 0) {
      // Offsets are running totals of block sizes in rank order, matching packed_blocks: sizes 6,
      // 6, 4 give offsets 0, 6, 12.
      for (int r = 0, at = 0; r < w.size; ++r) {
        const int n =
            static_cast<int>(block_of(r, g.grid, g.rows, g.columns).size());
        counts.push_back(n);
        offsets.push_back(at);
        at += n;
      }
    }
    // Each process sizes its receive buffer to its own block, the same count the root computed for
    // it.
    values.resize(block.size());
    MPI_Scatterv(packed.data(), counts.data(), offsets.data(), MPI_DOUBLE,
                 values.data(), static_cast<int>(values.size()), MPI_DOUBLE, 0,
                 w.comm);
  }
  const double read_seconds = MPI_Wtime() - read_start;
  MPI_Reduce(&read_seconds, &g.read_seconds, 1, MPI_DOUBLE, MPI_MAX, 0, w.comm);
  // Taken before fill values and NaNs are dropped, so it is the full block as read.
  const std::uint64_t block_bytes = values.size() * sizeof(double);

  // 6. Fill values and NaNs counted and left out, the rest kept in order.
  unsigned long long counted[3] = {0, 0, 0}; // summed, fill, NaN
  std::size_t kept = 0;
  // Compacts in place: kept never passes the element being read, so no value is overwritten before
  // it is looked at. For [1, fill, NaN, 2] this keeps [1, 2] and counts 2 summed, 1 fill and 1
  // NaN. The fill is compared with ==, so a NaN fill never matches and such values are counted as
  // NaNs; a text field leaves nc.fill empty, so only NaNs are dropped there.
  for (const double x : values) {
    if (nc.fill && x == *nc.fill)
      ++counted[1];
    else if (std::isnan(x))
      ++counted[2];
    else
      values[kept++] = x;
  }
  values.resize(kept);
  counted[0] = kept;
  // The three counts share one array so a single Allreduce gives every process all three totals.
  MPI_Allreduce(MPI_IN_PLACE, counted, 3, MPI_UNSIGNED_LONG_LONG, MPI_SUM,
                w.comm);
  g.values = counted[0];
  g.fill_values = counted[1];
  g.nans = counted[2];

  // 7. The global sums.
  g.sums = global_sums(values, w.comm, g.repeats);

  // 8. Each process's peak memory and block, then the output.
  if (o.timings) {
    // The second reading comes after the sums, so it covers the block and the sums' own work; rank
    // r's three numbers land at all[3 * r].
    const std::uint64_t mine[3] = {start_bytes, peak_memory_bytes(),
                                   block_bytes};
    std::vector<std::uint64_t> all(3 * static_cast<std::size_t>(w.size));
    MPI_Gather(mine, 3, MPI_UINT64_T, all.data(), 3, MPI_UINT64_T, 0, w.comm);
    for (std::size_t r = 0; r < static_cast<std::size_t>(w.size); ++r) {
      g.start_bytes.push_back(all[3 * r]);
      g.peak_bytes.push_back(all[3 * r + 1]);
      g.block_bytes.push_back(all[3 * r + 2]);
    }
  }
  // Only rank 0 builds and writes the output; the others return at once with success.
  if (w.rank == 0) {
    const std::string out = o.json ? global_sums_json(g) : global_sums_text(g);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }
  return kGlobalOk;
}

} // namespace

// An exception thrown out of run leaves its process unable to join the collectives the others wait
// in, so it ends them all; MPI_Finalize is reached on every returned status, error statuses
// included.
int run_global_sums(int argc, char **argv) {
  MPI_Init(&argc, &argv);
  World w;
  MPI_Comm_rank(w.comm, &w.rank);
  MPI_Comm_size(w.comm, &w.size);
  int status = kGlobalOk;
  try {
    status = run(w, argc, argv);
  } catch (const std::bad_alloc &) {
    abort_all(w, "out of memory");
  } catch (const std::exception &e) {
    abort_all(w, e.what());
  }
  MPI_Finalize();
  return status;
}

} // namespace sshsum
