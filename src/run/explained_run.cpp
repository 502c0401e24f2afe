#include "run/explained_run.hpp"

#include "io/error_numbers.hpp"
#include "io/error_report.hpp"
#include "io/run_ending.hpp"
#include "io/units.hpp"
#include "numerics/processor_level.hpp"
#include "numerics/summation_comparison.hpp"
#include "platform/files.hpp"
#include "platform/processor_state.hpp"
#include "report/explanation.hpp"
#include "report/methods_output.hpp"
#include "report/report_layout.hpp"

namespace sshsum {
namespace {

#if defined(_WIN32)
constexpr char kLineEnd[] = "\r\n";
#else
constexpr char kLineEnd[] = "\n";
#endif

// The token of every element that a number of the reading reaches; at the
// first one, the identity of the file its unit reads.
void note_token(void *context, const double *element, int count,
                const char *token, std::size_t length) {
  auto &run = *static_cast<ExplainedRun *>(context);
  if (run.file && !run.file->known)
    if (const UnitRecord *unit = find_unit(kDataUnit))
      *run.file = unit->identity;
  ReadingTokens &tokens = *run.tokens;
  const auto index = static_cast<std::size_t>(element - run.base);
  const std::size_t in_record =
      kValuesPerRecord - index % kValuesPerRecord; // elements left in it
  const std::size_t n =
      std::min(static_cast<std::size_t>(count < 1 ? 1 : count), in_record);
  const auto start = static_cast<std::uint32_t>(tokens.bytes.size());
  tokens.bytes.append(token, length);
  for (std::size_t k = 0; k < n && index + k < tokens.size.size(); ++k) {
    tokens.start[index + k] = start;
    tokens.size[index + k] = static_cast<std::uint32_t>(length);
  }
}

// Writes the plot to `path`, which must not be a file the run reads or
// writes otherwise (the data files, the report files): such a file is
// left as it is and the status is 47, as for a report file that is one.
// Otherwise the plot replaces the file whole, or nothing changes and the
// status is 38. The message of a failure goes to standard error.
int write_plot(const std::string &path, const std::string &svg) {
  std::string reason;
  int status = 0;
  if (is_file_of_the_run(path)) {
    reason = "it is a file this run reads or writes";
    status = kErrorReadOnly;
  } else if (!write_file_replacing(path, svg, reason)) {
    status = kErrorWrite;
  }
  if (status != 0)
    report_message("sshsum: cannot write the plot to " + path + ": " + reason +
                   "\n");
  return status;
}

} // namespace

void prepare_explained_run(ExplainedRun &run, const RunOptions &options) {
  if (!options.plot.empty())
    run.plot_path = full_path_name(options.plot);
}

namespace {

// Points the observer at `tokens` and `file`, for the reading into the
// matrix at `base`: every element starts with no token.
void observe_reading(ExplainedRun &run, ReadingTokens &tokens,
                     FileIdentity *file, const double *base) {
  tokens.start.assign(kDatasetSize, 0);
  tokens.size.assign(kDatasetSize, 0);
  run.tokens = &tokens;
  run.file = file;
  run.base = base;
  run.observer = TokenObserver{note_token, &run};
}

} // namespace

void observe_first_reading(ExplainedRun &run, const DatasetArray &first) {
  observe_reading(run, run.first_tokens, &run.first_file, first.data());
}

void keep_first_reading(ExplainedRun &run, const DatasetArray &first,
                        const DatasetArray &second) {
  run.first = first;
  observe_reading(run, run.second_tokens, &run.second_file, second.data());
}

int finish_explained_run(ExplainedRun &run, const RunOptions &options,
                         const DatasetArray &second,
                         const SumResults &results) {
  RunFacts facts;
  facts.processor_level = current_processor_level();
  const std::uint32_t mxcsr = read_mxcsr();
  facts.flush_to_zero = (mxcsr & kMxcsrFlushToZero) != 0;
  facts.denormals_are_zero = (mxcsr & kMxcsrDenormalsAreZero) != 0;
  facts.first_tokens = std::move(run.first_tokens);
  facts.second_tokens = std::move(run.second_tokens);
  if (run.first_file.known && run.second_file.known)
    facts.second_reading_same_file = run.first_file.same_file(run.second_file);
  // The explanation computes with gradual underflow (it follows the run's
  // modes in software where it needs them), as every target does.
  // So do the summation methods, whose error-free transformations hold
  // only there.
  write_mxcsr(mxcsr & ~(kMxcsrFlushToZero | kMxcsrDenormalsAreZero));
  std::optional<MethodComparison> methods;
  if (options.methods)
    methods = compare_summation_methods({run.first.data(), kDatasetSize},
                                        {.records = kRecordCount,
                                         .per_record = kValuesPerRecord,
                                         .random_orders = options.random_orders,
                                         .seed = options.seed});
  const MethodComparison *compared = methods ? &*methods : nullptr;
  std::optional<RunAnalysis> e;
  if (options.explain || options.json || !run.plot_path.empty())
    e = analyse_run(run.first, second, results, facts);
  std::string output;
  if (options.json) {
    output = explanation_json(*e, report_lines(results),
                              methods ? methods_json(*methods) : "");
  } else {
    if (options.explain)
      output = kLineEnd + explanation_text(*e, kLineEnd);
    if (methods)
      output += kLineEnd + methods_text(*methods, kLineEnd);
  }
  const std::string plot =
      run.plot_path.empty() ? std::string() : explanation_svg(*e, compared);
  write_mxcsr(mxcsr);

  const int plot_status =
      run.plot_path.empty() ? 0 : write_plot(run.plot_path, plot);
  const bool plot_failed = plot_status != 0;
  if (!output.empty() && !(plot_failed && options.json))
    write_standard_output(output);
  const int status = finish_run();
  return plot_failed ? plot_status : status;
}

} // namespace sshsum
