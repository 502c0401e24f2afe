#include "run/run_sequence.hpp"

#include "chooser/file_chooser.hpp"
#include "input/decimal/x87_setting.hpp"
#include "io/console_events.hpp"
#include "io/run_ending.hpp"
#include "io/units.hpp"
#include "numerics/binary128_sums.hpp"
#include "numerics/binary64_sums.hpp"
#include "numerics/dataset_array.hpp"
#include "numerics/extremes.hpp"
#include "numerics/fp_environment.hpp"
#include "numerics/sum_results.hpp"
#include "platform/console_signals.hpp"
#include "platform/files.hpp"
#include "platform/memory.hpp"
#include "platform/processor_state.hpp"
#include "report/report_layout.hpp"
#include "run/explained_run.hpp"
#include "run/unit_reader.hpp"

#include <cstring>
#include <memory>

namespace sshsum {
namespace {

constexpr char kTitle[] = "Selecteaza Fisierul de date (\"ssh.dat\")";
constexpr char kDataFile[] = "ssh.dat";
constexpr char kReportFile[] = "ssh.rez";

// Everything the run owns, zero from the start (no page of it is touched
// before it is used): ssh all +0.0, `file_name` 260 zero bytes.
struct RunState {
  DatasetArray ssh;
  char dialog_title[kDialogTitleLength] = {};
  char file_name[kFileNameLength] = {};
  int chooser_result = 0; // kept, never looked at
  SumResults results;
};
constinit RunState run;

// ssh_ext, the matrix of the second reading, starts as all +0.0 like ssh.
// ssh is never looked at after the binary128 sums, so ssh_ext takes its
// place, cleared first: the values a second reading leaves unset (after a
// slash, or null values) are +0.0, as in a matrix of its own.
DatasetArray &reuse_as_ssh_ext(DatasetArray &ssh) {
  std::memset(ssh.data(), 0, sizeof ssh.values);
  return ssh;
}

// The title field: the text, a NUL, then blanks to its 80 characters.
void set_dialog_title(char (&field)[kDialogTitleLength]) {
  std::memset(field, ' ', sizeof field);
  std::memcpy(field, kTitle, sizeof kTitle); // with its NUL
}

// The numbers are converted under `setting`, the x87 setting the run has
// made in the control word for this reading.
void read_data_file(const char *name, std::size_t length, const char *status,
                    X87Setting setting, DatasetArray &into,
                    const TokenObserver *observer = nullptr) {
  UnitRecord &unit = open_unit(kDataUnit, name, length, status, "formatted");
  read_dataset(unit, into, setting, observer);
  close_unit(kDataUnit);
}

} // namespace

int run_program() { return run_program(RunOptions{}); }

int run_program(const RunOptions &options) {
  // Before anything is opened: a standard descriptor the run was started
  // without keeps its place (no file of the run takes it), and a write
  // beyond a file-size limit is a failed write (38), not the end of the
  // process.
  ensure_standard_handles();
  make_size_limit_a_write_failure();
  // Before the first stage: console events are taken by their own thread,
  // and the processor starts from the run's floating-point state (53-bit
  // x87 precision, every exception masked).
  install_console_event_handler();
  prepare_floating_point_environment();
  SumResults &r = run.results;
  // An explanation of the run (only with its options): what it keeps.
  std::unique_ptr<ExplainedRun> explained;
  if (options.any()) {
    explained = std::make_unique<ExplainedRun>();
    prepare_explained_run(*explained, options);
  }
  // Opening the plot may wait without end (a FIFO, a device): console
  // events are taken the moment they come from the start.
  if (!options.plot.empty())
    console_events_may_wait();
  // The console unit gets the report unless the JSON document replaces it.
  const bool console_report = !options.json;

  // 1. Flush-to-zero, and denormals-are-zero where the processor rates it.
  start_analysis_modes();
  // 2. The data file chooser; its result code is kept and not looked at.
  set_dialog_title(run.dialog_title);
  run.chooser_result = choose_data_file(run.dialog_title, run.file_name);
  // The run's own files, now that the chooser has made the data file's
  // folder current: "ssh.dat" of this folder, read at stage 12, and the
  // report file. No output writes over the one, no error report is
  // appended to either, from here on (the chosen file joins them when it
  // is opened).
  // Their names, and those of the units opened below, are made full
  // against this folder, whose path is read once here.
  hold_current_folder();
  will_read_file(kDataFile, std::strlen(kDataFile));
  will_write_report(kReportFile, std::strlen(kReportFile));
  // 3-5. The chosen file, read into ssh (whose pages are first made
  // present in one request, not one fault at a time).
  make_pages_present(run.ssh.data(), sizeof run.ssh.values);
  if (explained)
    observe_first_reading(*explained, run.ssh);
  read_data_file(run.file_name, sizeof run.file_name, "OLD", kX87Nearest53,
                 run.ssh, explained ? &explained->observer : nullptr);
  // 6. The report file, which must not be a file the run reads: the
  // chosen file, or "ssh.dat" of this folder.
  open_unit(kReportUnit, kReportFile, std::strlen(kReportFile), "unknown",
            "formatted");
  // 7. ssh_max, then ssh_min.
  r.ssh_max = dataset_max(run.ssh);
  r.ssh_min = dataset_min(run.ssh);
  // 8. The extremes block, to the console and to the report file.
  if (console_report)
    write_report_block(kConsoleUnit, ReportBlock::extremes, r);
  write_report_block(kReportUnit, ReportBlock::extremes, r);
  // 9. The seven binary64 sums over ssh. sum_col visits in storage order,
  // exactly as sum_row does: the report prints the same sum twice.
  r.sum_row = interleaved_sum(run.ssh, VisitingOrder::storage);
  r.sum_row_reverse = interleaved_sum(run.ssh, VisitingOrder::records_reversed);
  r.sum_col = interleaved_sum(run.ssh, VisitingOrder::storage);
  r.sum_col_reverse =
      interleaved_sum(run.ssh, VisitingOrder::positions_reversed);
  r.sum_plus = interleaved_sum_positive(run.ssh);
  r.sum_minus = interleaved_sum_negative(run.ssh);
  r.sum_plus_minus = add_binary64(r.sum_plus, r.sum_minus);
  // 10. The two binary128 sums over ssh.
  const Binary128Sums sums128 = binary128_sums(run.ssh);
  r.sum_row_16 = sums128.position_major;
  r.sum_col_16 = sums128.storage_order;
  // 11. The x87 unit to a 64-bit significand.
  set_x87_precision(x87_control_bits(kX87Nearest64));
  // 12. "ssh.dat" of the current directory, read again into ssh_ext.
  if (explained)
    keep_first_reading(*explained, run.ssh, run.ssh);
  DatasetArray &ssh_ext = reuse_as_ssh_ext(run.ssh);
  read_data_file(kDataFile, std::strlen(kDataFile), "old", kX87Nearest64,
                 ssh_ext, explained ? &explained->observer : nullptr);
  // 13. sum_row_10, then sum_col_10.
  r.sum_row_10 = interleaved_sum(ssh_ext, VisitingOrder::storage);
  r.sum_col_10 = interleaved_sum(ssh_ext, VisitingOrder::storage);
  // 14. The sums block, to the console and to the report file.
  if (console_report)
    write_report_block(kConsoleUnit, ReportBlock::sums, r);
  write_report_block(kReportUnit, ReportBlock::sums, r);
  // 15. The report file is complete.
  close_unit(kReportUnit);
  if (explained)
    return finish_explained_run(*explained, options, ssh_ext, r);
  // 16. The normal end.
  return finish_run();
}

} // namespace sshsum
