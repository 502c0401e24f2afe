// Units: numbered connections to files and to standard output.
//
// A disk file that a unit opened gets the unit's records in one go, when
// the unit is closed or the run ends, replacing its contents: until then
// it keeps what it held. Anything else gets every record in one write,
// right when it is complete. The table is shared with the console-event
// thread, which writes out the records and closes the units when it ends
// the run; the table's lock is held only while the table changes, never
// across a system call that may block.
#include "io/units.hpp"

#include "io/error_report.hpp"
#include "io/file_names.hpp"
#include "io/record_terminators.hpp"
#include "platform/console_signals.hpp"
#include "platform/files.hpp"

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace sshsum {

namespace {

std::mutex &table_lock() {
  static std::mutex lock;
  return lock;
}

// Held while a disk file is opened and its unit connected, and while a
// unit's records replace a disk file's contents: a run that ends meanwhile
// waits for either to be done. Never destroyed (another thread may hold it
// while the process ends).
std::recursive_timed_mutex &disk_write_lock() {
  static auto *lock = new std::recursive_timed_mutex;
  return *lock;
}

// Entries are never erased, so references handed out stay valid.
std::map<int, UnitRecord> &table() {
  static auto *units = new std::map<int, UnitRecord>;
  return *units;
}

// The files the run reads: those its reading units opened, and those it
// The files the run reads: those its reading units opened, and those it
// will open later by name (their full paths); the full path of the report
// file, named before it is opened; and the files units have written or may
// write. Changed under the table's lock, and copied under it by readers.
std::vector<FileIdentity> &files_read() {
  static auto *read = new std::vector<FileIdentity>;
  return *read;
}
std::vector<std::string> &files_to_read() {
  static auto *later = new std::vector<std::string>;
  return *later;
}
std::vector<FileIdentity> &files_written() {
  static auto *written = new std::vector<FileIdentity>;
  return *written;
}
std::string &report_to_write() {
  static auto *report = new std::string;
  return *report;
}

// Whether `id` is a file the run reads or, `with_written`, one a unit
// writes or has written, or the report file named before its open.
// `missing_path`, the full path of a name that reaches no file (`id`
// unknown), is compared with the full paths of the files named before
// their opens.
bool is_run_file(const FileIdentity &id, const std::string &missing_path,
                 bool with_written) {
  std::vector<FileIdentity> identities;
  std::vector<std::string> paths;
  {
    std::lock_guard<std::mutex> guard(table_lock());
    identities = files_read();
    paths = files_to_read();
    if (with_written) {
      identities.insert(identities.end(), files_written().begin(),
                        files_written().end());
      if (!report_to_write().empty())
        paths.push_back(report_to_write());
    }
  }
  for (const FileIdentity &known : identities)
    if (id.same_file(known))
      return true;
  for (const std::string &path : paths)
    if (id.known ? id.same_file(identity_of_path(path))
                 : !missing_path.empty() && missing_path == path)
      return true;
  return false;
}

// Whether the disk file open on `handle` is one the run reads.
bool is_input_of_the_run(FileHandle handle) {
  return is_run_file(identity_of(handle), std::string(), false);
}

// An output opened on a file the run reads (a link to it, or its own
// name) takes no write: it is read-only, and its first record is refused
// (47) before anything is written or cut.
bool writes_refused(const OpenedFile &file) {
  return file.read_only ||
         (file.disk_file && is_run_file(file.identity, std::string(), false));
}

[[noreturn]] void fail_open(int number, const std::string &name,
                            ErrorNumber error) {
  UnitRecord failed;
  failed.number = number;
  failed.file_name = name;
  raise_io_error(failed, error);
}

// The full path of the name formed from `text`; a name the open cannot
// take as given (too long, ending in blanks) ends the run with 43.
std::string usable_full_path(int number, const char *text, std::size_t length) {
  const FormedName formed = form_file_name(text, length);
  if (formed.too_long)
    fail_open(number, formed.name, kErrorFileName);
  const std::string path = full_path_name(formed.name);
  if (formed.ends_in_blank)
    fail_open(number, path, kErrorFileName);
  return path;
}

// The console unit's connection: standard output, or the file FOR_PRINT
// names. Made at the first write, outside the table lock (a failed open
// ends the run, and the ending closes the units through the table).
UnitRecord connect_console() {
  UnitRecord console;
  console.number = kConsoleUnit;
  console.terminator = record_terminator(kConsoleUnit);
  const char *print_file = std::getenv("FOR_PRINT");
  if (print_file != nullptr && *print_file != '\0') {
    const std::string path = usable_full_path(
        kConsoleUnit, print_file, std::char_traits<char>::length(print_file));
    const OpenedFile file = open_file_for_writing(path);
    if (file.handle == kNoFile)
      fail_open(kConsoleUnit, path, open_error_number(file.failure));
    console.file_name = path;
    console.handle = file.handle;
    // Held by another run, or a file this run reads: 47.
    console.read_only = writes_refused(file);
    console.disk_file = file.disk_file;
    console.held = file.held;
    console.created = file.created;
    if (file.disk_file) {
      console.identity = file.identity;
      std::lock_guard<std::mutex> guard(table_lock());
      files_written().push_back(console.identity);
    }
  } else {
    const OpenedFile output = standard_output();
    console.file_name = kConsoleName;
    console.handle = output.handle;
    console.disk_file = output.disk_file;
    // Standard output on a file the run reads: 47, as for FOR_PRINT.
    console.read_only = output.disk_file && is_input_of_the_run(output.handle);
  }
  console.connected = true;
  return console;
}

// The console unit on standard output: the unit lets go of it, the process
// keeps it open.
bool holds_standard_output(const UnitRecord &unit) {
  return unit.number == kConsoleUnit && unit.file_name == kConsoleName;
}

// A unit whose records wait for the end: a disk file the unit opened.
bool keeps_records(const UnitRecord &unit) {
  return unit.disk_file && !holds_standard_output(unit);
}

// Replaces the contents of the file of unit `number` by the records it
// kept, if it kept any since its file was last replaced: true when done
// (or nothing to do). The caller holds the disk write lock.
bool replace_with_records(int number) {
  UnitRecord unit;
  {
    std::lock_guard<std::mutex> guard(table_lock());
    UnitRecord &entry = table()[number];
    if (!entry.connected || !keeps_records(entry) || entry.read_only ||
        entry.records.size() == entry.records_in_file)
      return true;
    unit = entry;
    // Tried once: an ending that follows a refusal does not try again.
    entry.records_in_file = entry.records.size();
  }
  FileHandle handle = unit.handle;
  const StoreResult stored =
      replace_contents(handle, unit.file_name, unit.records);
  // A new file in the old one's place is the run's file from now on; the
  // old one is gone, and its identity may come back for another file.
  const bool renewed = handle != unit.handle;
  const FileIdentity id = renewed ? identity_of(handle) : unit.identity;
  std::lock_guard<std::mutex> guard(table_lock());
  UnitRecord &entry = table()[number];
  entry.handle = handle;
  entry.written = entry.written || stored == StoreResult::stored;
  if (renewed) {
    std::erase_if(files_written(), [&](const FileIdentity &written) {
      return written.same_file(unit.identity);
    });
    files_written().push_back(id);
    entry.identity = id;
  }
  return stored == StoreResult::stored;
}

// The way a unit uses a file that is not a disk file: the report unit
// writes, every other unit reads.
FileDirection unit_direction(int number) {
  return number == kReportUnit ? FileDirection::writing
                               : FileDirection::reading;
}

} // namespace

ErrorNumber open_error_number(OpenFailure failure) {
  switch (failure) {
  case OpenFailure::not_found:
    return kErrorFileNotFound;
  case OpenFailure::access_denied:
    return kErrorAccessDenied;
  case OpenFailure::bad_name:
    return kErrorFileName;
  case OpenFailure::no_device:
    return kErrorNoSuchDevice;
  case OpenFailure::none:
  case OpenFailure::other:
    break;
  }
  return kErrorOpenFailure;
}

UnitRecord &open_unit(int number, const char *name, std::size_t length,
                      const char *status, const char *form) {
  // A unit that is still connected is closed first.
  close_unit(number);

  // 1. The name: trimmed, then made a full path against the current
  //    directory of this moment.
  const std::string path = usable_full_path(number, name, length);

  // 2. The keywords: "OLD" must exist, "UNKNOWN" is created when missing.
  const std::string status_value = keyword_value(status);
  const std::string form_value = keyword_value(form);
  const bool create = status_value == "UNKNOWN";
  if ((!create && status_value != "OLD") || form_value != "FORMATTED")
    fail_open(number, path, kErrorOpenFailure);

  // 3. Read-write, falling back to read-only when access is refused or
  //    another open holds the file for writing. A FIFO or device is opened
  //    only the way the unit uses it. A run that ends meanwhile waits until
  //    the unit is connected, so that it knows of a file the open created.
  std::unique_lock<std::recursive_timed_mutex> opening(disk_write_lock());
  const OpenedFile file = open_file(path, create, unit_direction(number));
  if (file.handle == kNoFile)
    fail_open(number, path, open_error_number(file.failure));

  // 4. A file read is remembered; a file written must not be one read.
  const bool writing = unit_direction(number) == FileDirection::writing;
  const bool read_only = writing ? writes_refused(file) : file.read_only;
  const FileIdentity id = file.disk_file ? file.identity : FileIdentity{};

  // 5. Connected: a disk file gets its records when the unit is closed.
  std::lock_guard<std::mutex> guard(table_lock());
  if (id.known)
    (writing ? files_written() : files_read()).push_back(id);
  UnitRecord &unit = table()[number];
  unit = UnitRecord{};
  unit.number = number;
  unit.file_name = path;
  unit.handle = file.handle;
  unit.read_only = read_only;
  unit.disk_file = file.disk_file;
  unit.held = file.held;
  unit.identity = id;
  unit.created = file.created;
  unit.terminator = record_terminator(number);
  unit.connected = true;
  return unit;
}

void will_read_file(const char *name, std::size_t length) {
  std::string path = full_path_name(form_file_name(name, length).name);
  std::lock_guard<std::mutex> guard(table_lock());
  files_to_read().push_back(std::move(path));
}

void will_write_report(const char *name, std::size_t length) {
  std::string path = full_path_name(form_file_name(name, length).name);
  std::lock_guard<std::mutex> guard(table_lock());
  report_to_write() = std::move(path);
}

bool is_file_of_the_run(const std::string &path) {
  const FileIdentity id = identity_of_path(path);
  return is_run_file(id, id.known ? std::string() : full_path_name(path), true);
}

bool is_file_of_the_run(FileHandle handle) {
  return is_run_file(identity_of(handle), std::string(), true);
}

void write_standard_output(std::string_view bytes) {
  const OpenedFile output = standard_output();
  const bool refused = output.disk_file && is_input_of_the_run(output.handle);
  if (!refused && write_all(output.handle, bytes))
    return;
  UnitRecord console;
  if (const UnitRecord *connected = find_unit(kConsoleUnit)) {
    console = *connected;
  } else {
    console.number = kConsoleUnit;
    console.file_name = kConsoleName;
  }
  raise_io_error(console, refused ? kErrorReadOnly : kErrorWrite);
}

void write_out_records(bool report_failures) {
  std::vector<int> keeping;
  {
    std::lock_guard<std::mutex> guard(table_lock());
    for (const auto &[number, unit] : table())
      if (unit.connected && keeps_records(unit))
        keeping.push_back(number);
  }
  for (int number : keeping) {
    bool done;
    {
      // An ending waits for a write in progress a second at most.
      std::unique_lock<std::recursive_timed_mutex> writing(disk_write_lock(),
                                                           std::defer_lock);
      if (report_failures)
        writing.lock();
      else if (!writing.try_lock_for(std::chrono::seconds(1)))
        return;
      done = replace_with_records(number);
    }
    if (!done && report_failures)
      if (const UnitRecord *unit = find_unit(number))
        raise_io_error(*unit, kErrorWrite);
  }
}

void close_unit(int number) {
  // The kept records first: a refused write ends the run with the unit
  // still connected, so that the ending knows of it.
  {
    bool done;
    {
      std::lock_guard<std::recursive_timed_mutex> writing(disk_write_lock());
      done = replace_with_records(number);
    }
    if (!done)
      if (const UnitRecord *unit = find_unit(number))
        raise_io_error(*unit, kErrorWrite);
  }
  UnitRecord closing;
  {
    std::lock_guard<std::mutex> guard(table_lock());
    auto found = table().find(number);
    if (found == table().end() || !found->second.connected)
      return;
    closing = found->second;
    found->second.connected = false;
    found->second.handle = kNoFile;
  }
  // Standard output stays open for the exit procedures; only the unit
  // lets go of it.
  if (holds_standard_output(closing))
    return;
  if (!close_file(closing.handle))
    raise_io_error(closing, kErrorClose);
}

void write_record(int number, const char *bytes, std::size_t length) {
  if (number == kConsoleUnit && find_unit(kConsoleUnit) == nullptr) {
    UnitRecord console = connect_console();
    std::lock_guard<std::mutex> guard(table_lock());
    table()[kConsoleUnit] = std::move(console);
  }
  UnitRecord unit;
  {
    std::lock_guard<std::mutex> guard(table_lock());
    UnitRecord &entry = table()[number];
    // A disk file the unit opened keeps the record until the end.
    if (entry.connected && !entry.read_only && keeps_records(entry)) {
      entry.records.append(bytes, length);
      entry.records += entry.terminator;
      return;
    }
    unit = entry;
  }
  if (!unit.connected) {
    unit.number = number;
    raise_io_error(unit, kErrorWrite);
  }
  if (unit.read_only)
    raise_io_error(unit, kErrorReadOnly);

  std::string record(bytes, length);
  record += unit.terminator;
  // Standard output on a disk file takes the record whole or not at all;
  // anything else gets it as it comes.
  const bool stored =
      unit.disk_file ? store_whole(unit.handle, record) == StoreResult::stored
                     : write_all(unit.handle, record);
  if (!stored)
    raise_io_error(unit, kErrorWrite);
}

long read_unit(const UnitRecord &unit, char *buffer, std::size_t capacity) {
  // Reading a long disk file waits for nothing but the disk: a console
  // event that came meanwhile is taken here, between blocks, where the
  // reader holds no lock. Asking costs a call to the system, so it is
  // asked before the first block and then once per MiB read (a few
  // milliseconds of reading); the end of the run asks once more. Only the
  // main thread reads.
  constexpr std::size_t kBytesBetweenChecks = std::size_t{1} << 20;
  static std::size_t unchecked = kBytesBetweenChecks;
  if (unchecked >= kBytesBetweenChecks) {
    (void)take_pending_console_event();
    unchecked = 0;
  }
  const long count = read_file(unit.handle, buffer, capacity);
  if (count > 0)
    unchecked += static_cast<std::size_t>(count);
  return count;
}

const UnitRecord *find_unit(int number) {
  std::lock_guard<std::mutex> guard(table_lock());
  auto found = table().find(number);
  if (found == table().end() || !found->second.connected)
    return nullptr;
  return &found->second;
}

void close_open_units(bool report_failures) {
  if (report_failures) {
    std::vector<int> open;
    {
      std::lock_guard<std::mutex> guard(table_lock());
      for (const auto &[number, unit] : table())
        if (unit.connected)
          open.push_back(number);
    }
    for (int number : open)
      close_unit(number);
    return;
  }
  // The run is ending, perhaps on the console-event thread while the main
  // thread is inside a unit operation. A file being opened or replaced is
  // let finish (for a second at most); the lock stays taken, so nothing
  // starts after it. Then the records kept go out, whatever happened to
  // the run: the report of a failed second reading keeps its extremes
  // block.
  if (disk_write_lock().try_lock_for(std::chrono::seconds(1)))
    write_out_records(false);
  // Never wait for the table.
  std::unique_lock<std::mutex> guard(table_lock(), std::try_to_lock);
  if (!guard.owns_lock())
    return;
  for (auto &[number, unit] : table()) {
    if (!unit.connected)
      continue;
    if (!holds_standard_output(unit)) {
      // Only a file this run holds is its own to remove: another run may
      // have taken one that this run created.
      if (unit.created && !unit.written && unit.held)
        (void)close_and_remove_if_empty(unit.handle, unit.file_name);
      else
        (void)close_file(unit.handle);
    }
    unit.connected = false;
  }
}

} // namespace sshsum
