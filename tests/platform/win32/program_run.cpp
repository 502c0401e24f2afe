#include "platform/win32/program_run.hpp"
#include "support/report_layout.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace sshsum::test {

namespace {

std::atomic<int> scratch_count{0};

// Everything a handle delivers until its writer closes it.
std::string drain(HANDLE handle) {
  std::string bytes;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(handle, buffer, sizeof buffer, &n, nullptr) && n > 0)
    bytes.append(buffer, n);
  return bytes;
}

HANDLE inheritable_file(const std::string &path, DWORD access,
                        DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE handle =
      CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    throw std::runtime_error("cannot open " + path);
  return handle;
}

// A pipe whose end `child_end` (0 read, 1 write) the program inherits.
void make_pipe(HANDLE ends[2], int child_end) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(&ends[0], &ends[1], &inherit, 0))
    throw std::runtime_error("CreatePipe");
  SetHandleInformation(ends[1 - child_end], HANDLE_FLAG_INHERIT, 0);
}

// The test's environment without its FOR_ variables, with `changes`.
std::string environment_block(
    const std::map<std::string, std::optional<std::string>> &changes) {
  std::map<std::string, std::string> variables;
  char *strings = GetEnvironmentStringsA();
  for (const char *entry = strings; *entry; entry += std::strlen(entry) + 1) {
    const std::string text = entry;
    const std::size_t equals = text.find('=', 1);
    if (equals == std::string::npos)
      continue;
    const std::string name = text.substr(0, equals);
    if (name.rfind("FOR", 0) == 0)
      continue; // FOR_..., FORT0
    variables[name] = text.substr(equals + 1);
  }
  FreeEnvironmentStringsA(strings);
  for (const auto &[name, value] : changes) {
    if (value)
      variables[name] = *value;
    else
      variables.erase(name);
  }
  std::string block;
  for (const auto &[name, value] : variables) {
    block += name + "=" + value;
    block += '\0';
  }
  block += '\0';
  return block;
}

} // namespace

std::string windows_path(const std::string &path) {
  if (path.empty() || path[0] != '/')
    return path;
  std::string converted = "Z:" + path;
  for (char &c : converted)
    if (c == '/')
      c = '\\';
  return converted;
}

ScratchFolder::ScratchFolder() {
  const char *tmp = std::getenv("TMPDIR");
  const std::string base =
      windows_path(tmp && *tmp == '/' ? std::string(tmp) : "/tmp");
  for (;;) {
    path = base + "\\sshsum-win-" + std::to_string(GetCurrentProcessId()) +
           "-" + std::to_string(scratch_count++);
    if (CreateDirectoryA(path.c_str(), nullptr))
      return;
    if (GetLastError() != ERROR_ALREADY_EXISTS)
      throw std::runtime_error("cannot make " + path);
  }
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Read-only files are left read-only by some tests: make them writable.
  for (const auto &entry : fs::recursive_directory_iterator(path, ignored))
    SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
  fs::remove_all(path, ignored);
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool file_exists(const std::string &path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool read_only_attribute_holds(const ScratchFolder &scratch) {
  const std::string probe = scratch.file("read-only-probe");
  write_file(probe, "");
  SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_READONLY);
  const HANDLE handle =
      CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool holds = handle == INVALID_HANDLE_VALUE;
  if (!holds)
    CloseHandle(handle);
  SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(probe.c_str());
  return holds;
}

ProgramResult run_sshsum(const ProgramRun &run) {
  ScratchFolder capture;
  const std::string input_path = capture.file("stdin");
  write_file(input_path, run.input);

  std::vector<HANDLE> to_close;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;

  HANDLE input_pipe[2] = {nullptr, nullptr};
  if (run.input_stays_open) {
    make_pipe(input_pipe, 0);
    startup.hStdInput = input_pipe[0];
  } else {
    startup.hStdInput =
        inheritable_file(input_path, GENERIC_READ, OPEN_EXISTING);
    to_close.push_back(startup.hStdInput);
  }

  HANDLE out_pipe[2] = {nullptr, nullptr}, err_pipe[2] = {nullptr, nullptr};
  if (run.output == OutputTo::file) {
    startup.hStdOutput =
        inheritable_file(capture.file("stdout"), GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError =
        inheritable_file(capture.file("stderr"), GENERIC_WRITE, CREATE_ALWAYS);
    to_close.push_back(startup.hStdOutput);
    to_close.push_back(startup.hStdError);
  } else {
    make_pipe(out_pipe, 1);
    make_pipe(err_pipe, 1);
    startup.hStdOutput = out_pipe[1];
    startup.hStdError = err_pipe[1];
    if (run.output == OutputTo::closed_pipe) {
      CloseHandle(out_pipe[0]); // nobody reads: every write fails
      out_pipe[0] = nullptr;
    }
  }

  std::string command = "\"" + windows_path(SSHSUM_EXE) + "\"";
  if (!run.arguments.empty())
    command += " " + run.arguments;
  std::string environment = environment_block(run.environment);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr,
                                      TRUE, 0, environment.data(),
                                      run.folder.c_str(), &startup, &process);
  // The program holds its own copies now.
  for (HANDLE handle : to_close)
    CloseHandle(handle);
  for (HANDLE handle : {input_pipe[0], out_pipe[1], err_pipe[1]})
    if (handle)
      CloseHandle(handle);
  if (!started)
    throw std::runtime_error("CreateProcessA failed");

  ProgramResult result;
  std::thread out_reader, err_reader;
  if (out_pipe[0])
    out_reader = std::thread([&] { result.out = drain(out_pipe[0]); });
  if (err_pipe[0])
    err_reader = std::thread([&] { result.err = drain(err_pipe[0]); });
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &result.status);
  if (input_pipe[1])
    CloseHandle(input_pipe[1]);
  if (out_reader.joinable())
    out_reader.join();
  if (err_reader.joinable())
    err_reader.join();
  for (HANDLE handle :
       {out_pipe[0], err_pipe[0], process.hProcess, process.hThread})
    if (handle)
      CloseHandle(handle);
  if (run.output == OutputTo::file) {
    result.out = read_file(capture.file("stdout"));
    result.err = read_file(capture.file("stderr"));
  }
  result.err = program_lines(result.err);
  return result;
}

std::string program_lines(const std::string &err) {
  static const std::regex wine_line(
      "wine: .*|[0-9a-f]{4}:(err|fixme|warn|trace):.*");
  std::string kept;
  std::size_t at = 0;
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(at, end - at);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
      text.pop_back();
    if (!std::regex_match(text, wine_line))
      kept += line;
    at = end;
  }
  return kept;
}

std::string first_line(const std::string &text) {
  return text.substr(0, text.find_first_of("\r\n"));
}

std::string check_report_layout(const std::string &err,
                                const std::string &line) {
  return check_report_layout(err, line, "[0-9A-F]{8}");
}

} // namespace sshsum::test
